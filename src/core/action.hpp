// The step contract: every step of an action list is an IAction.
#pragma once

#include <any>
#include <concepts>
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

// A step either completes at once (InstantExecute returns true) or runs as a
// routine (Execute) whose last yielded integer is a jump in the list: the next
// step is index + r + 1, so 0 continues, 1 skips a step, a value that makes the
// index negative restarts the list and one past the end finishes it. A routine
// may also end on a wait object (the list continues with the next step); one
// that ends without yielding any value, or whose last yield is a bare
// next-frame wait, stops its list.
//
// Lists always call the forms with parameters; a step overrides the form it
// needs (normally the three-argument InstantExecute for instant work, or the
// three-argument Execute for work over frames, plus Stop when it waits). The
// overloads form one family: a class that overrides one form brings the
// others into scope (`using IAction::InstantExecute;`) so that calls through
// the class itself still see every form; CompleteActionFamily below states it.
class IAction : public Platform::Behaviour {
public:
    virtual bool InstantExecute(Ref<SceneObject> target, ActionSpan actions, int index);
    virtual bool InstantExecute(Ref<SceneObject> target, ActionSpan actions, int index, Parameters parameters);
    virtual Routine Execute(Ref<SceneObject> target, ActionSpan actions, int index);
    virtual Routine Execute(Ref<SceneObject> target, ActionSpan actions, int index, Parameters parameters);
    virtual void Stop() {}
};

// True when every form of the family can be called on T itself, that is when
// T's own overrides do not hide the other forms.
template <class T>
concept CompleteActionFamily =
    requires(T& t, Ref<SceneObject> target, ActionSpan actions, Parameters parameters) {
        { t.InstantExecute(target, actions, 0) } -> std::same_as<bool>;
        { t.InstantExecute(target, actions, 0, parameters) } -> std::same_as<bool>;
        { t.Execute(target, actions, 0) } -> std::same_as<Routine>;
        { t.Execute(target, actions, 0, parameters) } -> std::same_as<Routine>;
    };

}  // namespace Loomwork::Core
