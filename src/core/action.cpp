#include "core/action.hpp"

#include "platform/scene/register.hpp"

namespace Loomwork::Core {

bool IAction::InstantExecute(Ref<SceneObject>, ActionSpan, int) { return false; }

bool IAction::InstantExecute(Ref<SceneObject> target, ActionSpan actions, int index, Parameters) {
    return InstantExecute(target, actions, index);
}

Routine IAction::Execute(Ref<SceneObject>, ActionSpan, int) { co_yield 0; }

Routine IAction::Execute(Ref<SceneObject> target, ActionSpan actions, int index, Parameters) {
    // The three-argument form's routine itself: it yields every value that
    // form yields, in order, and ends when it ends, without a second frame.
    return Execute(target, actions, index);
}

LOOMWORK_ABSTRACT(IAction, Platform::Behaviour);

}  // namespace Loomwork::Core
