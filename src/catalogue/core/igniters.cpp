#include "catalogue/core/igniters.hpp"

#include "core/event_dispatch_manager.hpp"
#include "core/trigger.hpp"
#include "platform/diagnostics/log.hpp"
#include "platform/render/camera.hpp"
#include "platform/scene/register.hpp"
#include "platform/scene/runtime.hpp"

namespace Loomwork::Core {

void IgniterOnDisable::OnDisable() {
    if (Trigger* t = GetTrigger()) t->NoteDisabling();
    ExecuteTrigger();
}

template <bool WhenVisible>
void IgniterVisibility<WhenVisible>::LateUpdate() {
    const Platform::Vec3 position = transform().position();
    bool now = false;
    for (const Platform::Camera* camera : Platform::Runtime::Require().EnabledComponents<Platform::Camera>())
        if (!camera->IsDestroyRequested() && camera->Sees(position)) {
            now = true;
            break;
        }
    if (now == visible) return;
    visible = now;
    if (now == WhenVisible) ExecuteTrigger();
}

template class IgniterVisibility<true>;
template class IgniterVisibility<false>;

void IgniterEventReceive::Start() {
    EventDispatchManager* events = EventDispatchManager::Instance();
    if (!events || subscribed) return;
    subscribedName = eventName;
    listener = events->Subscribe(
        subscribedName, [this](const Ref<SceneObject>& invoker) { OnReceive(invoker); }, this);
    subscribed = true;
}

void IgniterEventReceive::OnReceive(const Ref<SceneObject>& invoker) {
    // A variable of another type refuses the object: that is this receiver's
    // authoring mistake, so it is reported here and the event still fires;
    // the dispatching list and the other receivers carry on.
    try {
        storeInvoker.Set(Variables::AnyValue(invoker), invoker);
    } catch (const std::exception& e) {
        Platform::Log::Error("the invoker of event \"" + eventName + "\" could not be stored: " + e.what(), this);
    }
    ExecuteTrigger(invoker);
}

void IgniterEventReceive::OnDestroy() {
    // Never makes a manager just to leave it: without one there is nothing to
    // leave, and none may be made while the application quits.
    if (!subscribed || EventDispatchManager::IS_EXITING) return;
    if (EventDispatchManager* events = EventDispatchManager::instance.get())
        events->Unsubscribe(subscribedName, listener);
}

void IgniterEventReceive::Fields(Platform::FieldList<IgniterEventReceive>& f) {
    LOOMWORK_FIELD(f, eventName);
    LOOMWORK_FIELD(f, storeInvoker);
}

}  // namespace Loomwork::Core
