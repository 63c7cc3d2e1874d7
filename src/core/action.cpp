/*
 * By default a step is not instant, and its routine yields 0 to continue.
 */
#include "core/action.hpp"

#include "platform/scene/register.hpp"

namespace Loomwork::Core {

bool IAction::OnInstantExecute(const ActionContext&) { return false; }

Routine IAction::OnExecute(ActionContext) { co_yield 0; }

}  // namespace Loomwork::Core
