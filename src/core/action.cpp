#include "core/action.hpp"

#include "platform/register.hpp"

namespace Loomwork::Core {

bool IAction::InstantExecute(Ref<SceneObject>, ActionSpan, int) { return false; }

bool IAction::InstantExecute(Ref<SceneObject> target, ActionSpan actions, int index, Parameters) {
    return InstantExecute(target, actions, index);
}

Routine IAction::Execute(Ref<SceneObject>, ActionSpan, int) { co_yield 0; }

Routine IAction::Execute(Ref<SceneObject> target, ActionSpan actions, int index, Parameters) {
    // Runs the three-argument form and passes on everything it yields.
    Routine inner = Execute(target, actions, index);
    while (inner.MoveNext()) co_yield Platform::YieldValue(inner.Current());
}

LOOMWORK_ABSTRACT(IAction, Platform::Behaviour);

}  // namespace Loomwork::Core
