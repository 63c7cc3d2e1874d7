#include "variables/module.hpp"

#include "variables/global_variables.hpp"
#include "variables/local_variables.hpp"
#include "variables/variables_manager.hpp"

namespace Loomwork::Variables {

const Platform::Module MODULE{
    .name = "variables",
    .resetStatics =
        [] {
            LocalVariables::REGISTER.clear();
            VariablesManager::events.Clear();
        },
    // Created at application start, after the save manager, so the global
    // variables are registered for saving before any scene logic runs.
    .startup = [] { GlobalVariablesManager::Instance(); },
};

}  // namespace Loomwork::Variables
