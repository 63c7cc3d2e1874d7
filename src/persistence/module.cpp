#include "persistence/module.hpp"

#include "persistence/save_load_manager.hpp"

namespace Loomwork::Persistence {

using Core::SaveLoadManager;

const Platform::Module MODULE{
    .name = "persistence",
    .resetStatics =
        [] {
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
