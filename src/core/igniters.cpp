/*
 * Runs a trigger when an igniter is disabled, when its object comes into or goes out of camera
 * view, or when a named event arrives. Each path ends in the inherited ExecuteTrigger, and the
 * event path also passes on the invoker. The event igniter subscribes in Start and leaves in
 * OnDestroy, with the subscribed flag pairing the two.
 */
#include "core/igniters.hpp"

#include "core/event_dispatch_manager.hpp"
#include "core/trigger.hpp"
#include "platform/camera.hpp"
#include "platform/register.hpp"

namespace Loomwork::Core {

void IgniterOnDisable::OnDisable() {
    // NoteDisabling comes first, so the trigger has been told by the time ExecuteTrigger runs.
    if (Trigger* t = GetTrigger()) t->NoteDisabling();
    ExecuteTrigger();
}

template <bool WhenVisible>
void IgniterVisibility<WhenVisible>::LateUpdate() {
    const Platform::Vec3 position = transform().position();
    bool now = false;
    for (const Platform::Camera* camera : Platform::FindObjectsOfType<Platform::Camera>())
        if (camera->Sees(position)) {
            now = true;
            break;
        }
    // Only a change since the last check counts: with WhenVisible false, going from seen to unseen
    // runs the trigger once, and staying unseen does not repeat it.
    if (now == visible) return;
    visible = now;
    if (now == WhenVisible) ExecuteTrigger();
}

template class IgniterVisibility<true>;
template class IgniterVisibility<false>;

void IgniterEventReceive::Start() {
    EventDispatchManager* events = EventDispatchManager::Instance();
    if (!events || subscribed) return;
    // OnDestroy unsubscribes under this stored name, so a later change of eventName does not break
    // the match.
    subscribedName = eventName;
    listener = events->Subscribe(subscribedName, [this](const Ref<SceneObject>& invoker) { OnReceive(invoker); }, this);
    subscribed = true;
}

void IgniterEventReceive::OnReceive(const Ref<SceneObject>& invoker) { ExecuteTrigger(invoker); }

void IgniterEventReceive::OnDestroy() {
    // Never makes a manager just to leave it: without one there is nothing to
    // leave, and none may be made while the application quits.
    if (!subscribed || EventDispatchManager::IS_EXITING) return;
    if (EventDispatchManager* events = EventDispatchManager::instance.get()) events->Unsubscribe(subscribedName, listener);
}

void IgniterEventReceive::Fields(Platform::FieldList<IgniterEventReceive>& f) {
    f("eventName", &IgniterEventReceive::eventName);
}

LOOMWORK_COMPONENT(IgniterStart, Igniter);
LOOMWORK_COMPONENT(IgniterOnEnable, Igniter);
LOOMWORK_COMPONENT(IgniterOnDisable, Igniter);
LOOMWORK_COMPONENT(IgniterVisible, Igniter);
LOOMWORK_COMPONENT(IgniterInvisible, Igniter);
LOOMWORK_COMPONENT(IgniterEventReceive, Igniter);

}  // namespace Loomwork::Core
