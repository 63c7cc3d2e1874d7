// The general igniters: the object starting, being enabled or disabled, and
// becoming visible or invisible to the cameras.
#pragma once

#include <string>

#include "core/igniter.hpp"
#include "platform/scene/event_hook.hpp"
#include "variables/properties.hpp"

namespace Loomwork::Core {

// Fires in the first frame in which it is enabled.
class IgniterStart final : public Igniter {
public:
    void Start() override { ExecuteTrigger(); }
};

// Fires each time it is enabled, including by its Trigger at creation.
class IgniterOnEnable final : public Igniter {
public:
    void OnEnable() override { ExecuteTrigger(); }
};

// Fires each time it is disabled, including when its object is deactivated
// or destroyed. Its Trigger, switched off by the same change, still executes.
class IgniterOnDisable final : public Igniter {
public:
    void OnDisable() override;
};

// Visibility: the object counts as visible while its position lies in the
// view volume of any active, enabled camera; judged once a frame, after
// LateUpdate's movement. Fires when the visibility turns to `WhenVisible`.
template <bool WhenVisible>
class IgniterVisibility : public Igniter {
public:
    void OnEnable() override { visible = false; }
    void LateUpdate() override;

private:
    bool visible = false;
};

class IgniterVisible final : public IgniterVisibility<true> {};
class IgniterInvisible final : public IgniterVisibility<false> {};

// Fires when the named event is dispatched, with the dispatch's invoker as
// the target, after storing that invoker into `storeInvoker` (resolved for
// the invoker; a reference without a name stores nothing). It listens from
// its start (events dispatched earlier are not delivered) until it is
// destroyed.
class IgniterEventReceive final : public Igniter {
public:
    std::string eventName = "my-event";
    Variables::VariableProperty storeInvoker;

    void Start() override;
    void OnDestroy() override;

    static void Fields(Platform::FieldList<IgniterEventReceive>& f);

private:
    void OnReceive(const Ref<SceneObject>& invoker);

    std::string subscribedName;
    Platform::ListenerId listener = 0;
    bool subscribed = false;
};

}  // namespace Loomwork::Core
