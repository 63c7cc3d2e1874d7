#include "core/coroutines_manager.hpp"

#include "platform/scene/register.hpp"

namespace Loomwork::Core {

Platform::RoutineHandle CoroutinesManager::Start(Platform::Routine routine) {
    return Platform::Runtime::Require().routines().Start(Instance(), std::move(routine));
}

LOOMWORK_COMPONENT(CoroutinesManager, Platform::Behaviour);

}  // namespace Loomwork::Core
