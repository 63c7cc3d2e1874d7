// The step contract: every step of an action list is an IAction.
#pragma once

#include <any>
#include <span>

#include "platform/routine.hpp"
#include "platform/scene_object.hpp"

namespace Loomwork::Core {

using Platform::Ref;
using Platform::Routine;
using Platform::SceneObject;

class IAction;

// The whole step array of the running list, and the values handed to a run.
using ActionSpan = std::span<const Ref<IAction>>;
using Parameters = std::span<const std::any>;

// A step either completes at once (InstantExecute returns true) or runs as a
// routine (Execute) whose last yielded integer is a jump in the list.
// Lists always call the forms with parameters; a step overrides the form it
// needs. The overloads form one family: a class that overrides one form must
// bring the others into scope (`using IAction::InstantExecute;`) so calls
// through the class itself still see them.
class IAction : public Platform::Behaviour {
public:
    virtual bool InstantExecute(Ref<SceneObject> target, ActionSpan actions, int index);
    virtual bool InstantExecute(Ref<SceneObject> target, ActionSpan actions, int index, Parameters parameters);
    virtual Routine Execute(Ref<SceneObject> target, ActionSpan actions, int index);
    virtual Routine Execute(Ref<SceneObject> target, ActionSpan actions, int index, Parameters parameters);
    virtual void Stop() {}
};

}  // namespace Loomwork::Core
