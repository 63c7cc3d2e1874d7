/*
 * Passes a firing on to the bound Trigger, with the igniter's own object as the target when none
 * is given.
 */
#include "core/igniter.hpp"

#include "core/hooks.hpp"
#include "core/trigger.hpp"
#include "platform/scene/register.hpp"

namespace Loomwork::Core {

const std::span<const std::any> Igniter::NO_OBJECT;

void Igniter::Setup(Trigger* t) { trigger = Ref<Trigger>(t); }

void Igniter::ExecuteTrigger(Ref<SceneObject> target, Parameters parameters) {
    if (!target) target = Ref<SceneObject>(&sceneObject());
    if (Trigger* t = trigger.get()) t->Execute(target, parameters);
}

bool Igniter::IsColliderPlayer(const SceneObject* colliderObject) const {
    const HookPlayer* player = HookPlayer::Instance.get();
    // Compares instance IDs, so a collider on a child of the player's object does not match.
    // Without a player hook the answer is false.
    return player && colliderObject && player->sceneObject().GetInstanceID() == colliderObject->GetInstanceID();
}

Trigger* Igniter::GetTrigger() const { return trigger.get(); }

void Igniter::Fields(Platform::FieldList<Igniter>& f) { LOOMWORK_FIELD(f, trigger); }

}  // namespace Loomwork::Core
