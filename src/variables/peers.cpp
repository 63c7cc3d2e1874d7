#include "variables/peers.hpp"

#include "core/databases.hpp"
#include "persistence/save_load_manager.hpp"
#include "variables/global_variables.hpp"
#include "variables/list_variables.hpp"

namespace Loomwork::Variables::Peers {

// The player and camera hooks come with the scripting core; until then there
// is no player and no camera.
Platform::SceneObject* PlayerObject() { return nullptr; }
Platform::SceneObject* CameraObject() { return nullptr; }
ListVariables* PlayerListVariables() { return nullptr; }
ListVariables* CameraListVariables() { return nullptr; }

void RegisterSave(Persistence::IGameSave& save) {
    if (Core::SaveLoadManager* manager = Core::SaveLoadManager::Instance())
        manager->Initialize(&save, static_cast<int>(Core::SaveLoadManager::Priority::Normal), false);
}

void DestroyedSave(Persistence::IGameSave& save) {
    // A manager that does not exist yet holds no records to keep this one with.
    if (Core::SaveLoadManager::IS_EXITING) return;
    if (Core::SaveLoadManager* manager = Core::SaveLoadManager::instance.get())
        manager->OnDestroyIGameSave(&save);
}

DatabaseVariables* LoadDatabase() {
    if (!Platform::Runtime::Current()) return nullptr;
    return Core::IDatabase::LoadDatabase<DatabaseVariables>(false);
}

std::unique_ptr<DatabaseVariables> LoadDatabaseCopy() {
    if (!Platform::Runtime::Current()) return nullptr;
    return Core::IDatabase::LoadDatabaseCopy<DatabaseVariables>();
}

}  // namespace Loomwork::Variables::Peers
