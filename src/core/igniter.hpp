// The igniter contract: a component that watches for one kind of event and
// fires its Trigger.
#pragma once

#include "core/action.hpp"
#include "platform/reflection/fields.hpp"

namespace Loomwork::Core {

class Trigger;

class Igniter : public Platform::Behaviour {
public:
    // The parameters of a firing that has none.
    static const std::span<const std::any> NO_OBJECT;

    // Binds the igniter to the Trigger it fires. Triggers bind the igniters
    // of their map when they are created.
    virtual void Setup(Trigger* trigger);
    virtual void ExecuteTrigger() { ExecuteTrigger(Ref<SceneObject>()); }
    virtual void ExecuteTrigger(Ref<SceneObject> target) { ExecuteTrigger(target, NO_OBJECT); }
    // An absent target becomes the igniter's own object; without a Trigger nothing happens.
    virtual void ExecuteTrigger(Ref<SceneObject> target, Parameters parameters);
    // True when the collider's object is the player's (the object carrying the player hook).
    bool IsColliderPlayer(const SceneObject* colliderObject) const;

    Trigger* GetTrigger() const;
    void OnApplicationQuit() override { isExitingApplication = true; }

    static void Fields(Platform::FieldList<Igniter>& f);

protected:
    Ref<Trigger> trigger;
    // Set when the application quits: igniters that subscribed to a manager
    // skip unsubscribing then, so that no manager is created during shutdown.
    bool isExitingApplication = false;
};

}  // namespace Loomwork::Core
