// The step contract: every step of an action list is an IAction.
#pragma once

#include <any>
#include <span>

#include "platform/scene/routine.hpp"
#include "platform/scene/scene_object.hpp"

namespace Loomwork::Core {

using Platform::Ref;
using Platform::Routine;
using Platform::SceneObject;

class IAction;

// The whole step array of the running list, and the values handed to a run.
using ActionSpan = std::span<const Ref<IAction>>;
using Parameters = std::span<const std::any>;

// What a step is run with: the run's target (the invoker), the step array of
// its list, its own index in it and the values handed to the run.
struct ActionContext {
    Ref<SceneObject> target;
    ActionSpan actions;
    int index = 0;
    Parameters parameters;
};

// A step either completes at once (InstantExecute returns true) or runs as a
// routine (Execute) whose last yielded integer is a jump in the list: the next
// step is index + r + 1, so 0 continues, 1 skips a step, a value that makes the
// index negative restarts the list and one past the end finishes it. A routine
// may also end on a wait object (the list continues with the next step); one
// that ends without yielding any value, or whose last yield is a bare
// next-frame wait, stops its list.
//
// A step overrides one protected operation per thing it does: OnInstantExecute
// for instant work, OnExecute for work over frames (with OnInstantExecute left
// returning false), and OnStop when it waits. The public names are the
// callers' and are not virtual.
class IAction : public Platform::Behaviour {
public:
    bool InstantExecute(const ActionContext& context) { return OnInstantExecute(context); }
    bool InstantExecute(Ref<SceneObject> target, ActionSpan actions, int index, Parameters parameters = {}) {
        return OnInstantExecute(ActionContext{std::move(target), actions, index, parameters});
    }
    Routine Execute(ActionContext context) { return OnExecute(std::move(context)); }
    Routine Execute(Ref<SceneObject> target, ActionSpan actions, int index, Parameters parameters = {}) {
        return OnExecute(ActionContext{std::move(target), actions, index, parameters});
    }
    // Tells a running step to end early (a wait stops waiting).
    void Stop() { OnStop(); }

protected:
    // False: the step has work over frames, and Execute runs it.
    virtual bool OnInstantExecute(const ActionContext& context);
    // The context is taken by value: the routine keeps it across frames.
    virtual Routine OnExecute(ActionContext context);
    virtual void OnStop() {}
};

}  // namespace Loomwork::Core
