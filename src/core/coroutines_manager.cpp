/*
 * Hands a routine to the runtime's routine scheduler with the manager's instance as its host.
 */
#include "core/coroutines_manager.hpp"

#include "platform/scene/register.hpp"

namespace Loomwork::Core {

Platform::RoutineHandle CoroutinesManager::StartRoutine(Platform::Routine routine) {
    return Platform::Runtime::Require().routines().Start(Instance(), std::move(routine));
}

}  // namespace Loomwork::Core
