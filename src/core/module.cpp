#include "core/module.hpp"

#include "core/actions.hpp"

namespace Loomwork::Core {

const Platform::Module MODULE{
    .name = "core",
    .resetStatics = [] { Actions::IS_BLOCKING_ACTION_RUNNING = false; },
};

}  // namespace Loomwork::Core
