/*
 * Packs the variables subsystem into one constant record of callbacks for the platform: register
 * the types, reset shared state, run start-up. Registration goes through two file-local helpers,
 * one per namespace, so types from both `Variables` and `Core` end up in the same registry. The
 * reset callback empties containers that belong to classes rather than to a runtime object.
 */
#include "variables/module.hpp"

#include "platform/scene/register.hpp"
#include "variables/global_variables.hpp"
#include "variables/helper_variables.hpp"
#include "variables/list_variables.hpp"
#include "variables/local_variables.hpp"
#include "variables/properties.hpp"
#include "variables/tags.hpp"
#include "variables/targets.hpp"
#include "variables/variables_manager.hpp"

namespace Loomwork::Variables {

namespace {

// Each entry names a type and, where one is given, its base. The list is not ordered base first:
// `ListVariables` names `LocalVariables`, which is registered two entries later.
void RegisterVariablesTypes(Platform::TypeRegistry& registry) {
    LOOMWORK_ASSET(registry, SOVariable, Platform::DataAsset);
    LOOMWORK_ASSET(registry, GlobalVariables, Platform::DataAsset);
    LOOMWORK_ASSET(registry, DatabaseVariables, Core::IDatabase);
    LOOMWORK_COMPONENT(registry, GlobalVariablesManager, Platform::Behaviour);
    LOOMWORK_RECORD(registry, BaseHelperVariable);
    LOOMWORK_RECORD(registry, HelperGlobalVariable, BaseHelperVariable);
    LOOMWORK_RECORD(registry, HelperLocalVariable, BaseHelperVariable);
    LOOMWORK_RECORD(registry, HelperListVariable);
    LOOMWORK_RECORD(registry, HelperGetListVariable, HelperListVariable);
    LOOMWORK_COMPONENT(registry, ListVariables, LocalVariables);
    LOOMWORK_COMPONENT(registry, MBVariable, Platform::Behaviour);
    LOOMWORK_COMPONENT(registry, LocalVariables, Persistence::GlobalID);
    LOOMWORK_RECORD(registry, VariableGlobalProperty);
    LOOMWORK_RECORD(registry, HexColor);
    LOOMWORK_RECORD(registry, Tag);
    LOOMWORK_ASSET(registry, GlobalTags, Platform::DataAsset);
}

}  // namespace

}  // namespace Loomwork::Variables

namespace Loomwork::Core {

namespace {

// Kept inside `Core` so that the macros can name these three types unqualified.
void RegisterCoreTypes(Platform::TypeRegistry& registry) {
    LOOMWORK_RECORD(registry, TargetGameObject);
    LOOMWORK_RECORD(registry, TargetPosition);
    LOOMWORK_RECORD(registry, TargetDirection);
}

}  // namespace

}  // namespace Loomwork::Core

namespace Loomwork::Variables {

// A namespace-scope `const` has internal linkage by default. The `extern` declaration in the
// included header is what makes this definition visible to other files, so that include has to
// stay.
const Platform::Module MODULE{
    .name = "variables",
    .registerTypes =
        [](Platform::TypeRegistry& registry) {
            ::Loomwork::Variables::RegisterVariablesTypes(registry);
            ::Loomwork::Core::RegisterCoreTypes(registry);
        },
    .resetStatics =
        [] {
            // Both are static, so entries would otherwise outlast the run that added them.
            LocalVariables::REGISTER.clear();
            VariablesManager::events.Clear();
        },
    // Created at application start, after the save manager, so the global
    // variables are registered for saving before any scene logic runs.
    .startup = [] { GlobalVariablesManager::Instance(); },
};

}  // namespace Loomwork::Variables
