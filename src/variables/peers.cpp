/*
 * Looks up hooks, the save manager and the database loader at the moment of each call, keeping no
 * pointer between calls. An absent hook or runtime comes back as null. Player and camera lookups
 * share two templates and differ only in the hook type.
 */
#include "variables/peers.hpp"

#include "core/databases.hpp"
#include "core/hooks.hpp"
#include "persistence/save_load_manager.hpp"
#include "variables/global_variables.hpp"
#include "variables/list_variables.hpp"

namespace Loomwork::Variables::Peers {

namespace {
template <class Hook>
Platform::SceneObject* HookObject() {
    Hook* hook = Hook::Instance.get();
    return hook ? &hook->sceneObject() : nullptr;
}
template <class Hook>
ListVariables* HookList() {
    Hook* hook = Hook::Instance.get();
    return hook ? hook->template Get<ListVariables>() : nullptr;
}
}  // namespace

Platform::SceneObject* PlayerObject() { return HookObject<Core::HookPlayer>(); }
Platform::SceneObject* CameraObject() { return HookObject<Core::HookCamera>(); }
ListVariables* PlayerListVariables() { return HookList<Core::HookPlayer>(); }
ListVariables* CameraListVariables() { return HookList<Core::HookCamera>(); }

void RegisterSave(Persistence::IGameSave& save) {
    // The result is tested, so without a manager the component is simply left unregistered.
    if (Core::SaveLoadManager* manager = Core::SaveLoadManager::Instance())
        manager->Initialize(&save, static_cast<int>(Core::SaveLoadManager::Priority::Normal), false);
}

void DestroyedSave(Persistence::IGameSave& save) {
    // A manager that does not exist yet holds no records to keep this one with.
    if (Core::SaveLoadManager::IS_EXITING) return;
    // Reads the stored pointer instead of calling `Instance()`, so destroying a component does not
    // create a manager.
    if (Core::SaveLoadManager* manager = Core::SaveLoadManager::instance.get()) manager->OnDestroyIGameSave(&save);
}

DatabaseVariables* LoadDatabase() {
    // The loader is called only while a runtime is current, so callers must handle null.
    if (!Platform::Runtime::Current()) return nullptr;
    return Core::IDatabase::LoadDatabase<DatabaseVariables>(false);
}

std::unique_ptr<DatabaseVariables> LoadDatabaseCopy() {
    if (!Platform::Runtime::Current()) return nullptr;
    return Core::IDatabase::LoadDatabaseCopy<DatabaseVariables>();
}

}  // namespace Loomwork::Variables::Peers
