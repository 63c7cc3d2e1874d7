/*
 * Describes the save system to the runtime as one Module, with callbacks that register its types,
 * reset the save manager's statics and bring the manager up. Registration is split over two
 * namespaces and runs GlobalID's part first, so that a base class is registered before the types
 * that name it.
 */
#include "persistence/module.hpp"

#include "persistence/global_id.hpp"
#include "persistence/remember.hpp"
#include "persistence/save_load_manager.hpp"
#include "platform/scene/register.hpp"

namespace Loomwork::Persistence {

namespace {

void RegisterPersistenceTypes(Platform::TypeRegistry& registry) {
    LOOMWORK_ABSTRACT(registry, GlobalID, Platform::Behaviour);
}

}  // namespace

}  // namespace Loomwork::Persistence

namespace Loomwork::Core {

namespace {

void RegisterCoreTypes(Platform::TypeRegistry& registry) {
    LOOMWORK_ABSTRACT(registry, RememberBase, GlobalID);
    LOOMWORK_COMPONENT(registry, RememberTransform, RememberBase);
    LOOMWORK_COMPONENT(registry, RememberActive, RememberBase);
    // Records must be listed to be savable: SaveDataTypeOf copies the registered flag into
    // serializable, and a false there makes saving raise the non-serialisable error.
    LOOMWORK_RECORD(registry, RememberTransform::Memory);
    LOOMWORK_RECORD(registry, RememberActive::Memory);
    LOOMWORK_RECORD(registry, UniqueInstanceID);
    LOOMWORK_RECORD(registry, SavesData::Profile);
    LOOMWORK_RECORD(registry, SavesData::Profiles::Stored);
    LOOMWORK_RECORD(registry, ScenesData);
    LOOMWORK_RECORD(registry, KeysData::Data);
    LOOMWORK_COMPONENT(registry, SaveLoadManager, Platform::Behaviour);
}

}  // namespace

}  // namespace Loomwork::Core

namespace Loomwork::Persistence {

using Core::SaveLoadManager;

const Platform::Module MODULE{
    .name = "persistence",
    .registerTypes =
        [](Platform::TypeRegistry& registry) {
            ::Loomwork::Persistence::RegisterPersistenceTypes(registry);
            ::Loomwork::Core::RegisterCoreTypes(registry);
        },
    .resetStatics =
        [] {
            // Statics outlive a runtime, so without this reset a later one in the same process
            // would begin with the flags and profile numbers the previous one left behind.
            SaveLoadManager::IsLoading = false;
            SaveLoadManager::IsProfileLoaded = false;
            SaveLoadManager::ActiveProfile = 0;
            SaveLoadManager::LoadedProfile = 0;
        },
    // At application start, before any scene logic runs, the manager exists
    // and has read the profile table.
    .startup = [] { SaveLoadManager::InitializeOnLoad(); },
};

}  // namespace Loomwork::Persistence
