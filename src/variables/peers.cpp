#include "variables/peers.hpp"

#include "persistence/game_save.hpp"
#include "platform/resources.hpp"
#include "platform/runtime.hpp"
#include "platform/scene_file.hpp"
#include "variables/global_variables.hpp"
#include "variables/list_variables.hpp"

namespace Loomwork::Variables::Peers {

namespace {
constexpr const char* DATABASE_PATH = "Loomwork/Databases/DatabaseVariables";
}

// The player and camera hooks come with the scripting core; until then there
// is no player and no camera.
Platform::SceneObject* PlayerObject() { return nullptr; }
Platform::SceneObject* CameraObject() { return nullptr; }
ListVariables* PlayerListVariables() { return nullptr; }
ListVariables* CameraListVariables() { return nullptr; }

// The save manager comes with the persistence subsystem; until then the
// stores work unsaved.
void RegisterSave(Persistence::IGameSave&) {}
void DestroyedSave(Persistence::IGameSave&) {}

DatabaseVariables* LoadDatabase() {
    Platform::Runtime* rt = Platform::Runtime::Current();
    if (!rt) return nullptr;
    Platform::Resources& resources = rt->resources();
    if (auto* stored = resources.Load<DatabaseVariables>(DATABASE_PATH)) return stored;
    return static_cast<DatabaseVariables*>(resources.Add(DATABASE_PATH, std::make_unique<DatabaseVariables>()));
}

std::unique_ptr<DatabaseVariables> LoadDatabaseCopy() {
    Platform::Runtime* rt = Platform::Runtime::Current();
    DatabaseVariables* database = LoadDatabase();
    if (!rt || !database) return nullptr;
    std::unique_ptr<Platform::DataAsset> copy = Platform::SceneLoader::CloneAsset(*database, *rt);
    auto* typed = dynamic_cast<DatabaseVariables*>(copy.get());
    if (!typed) return nullptr;
    copy.release();
    return std::unique_ptr<DatabaseVariables>(typed);
}

}  // namespace Loomwork::Variables::Peers
