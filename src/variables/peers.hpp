// The few calls the variables subsystem makes into the scripting core (the
// player and camera hooks) and the persistence subsystem (save registration,
// the database loader), kept in one place.
#pragma once

#include <memory>

#include "platform/scene/scene_object.hpp"

namespace Loomwork::Persistence {
class IGameSave;
}

namespace Loomwork::Variables {

class DatabaseVariables;
class ListVariables;

namespace Peers {

// The object carrying the player hook (the camera hook); null without one.
Platform::SceneObject* PlayerObject();
Platform::SceneObject* CameraObject();

// The first ListVariables on the hook's object, through the hook's
// component lookup; null without a hook or a list.
ListVariables* PlayerListVariables();
ListVariables* CameraListVariables();

// Registers a saving component with the save manager (priority 50, its
// memorised or stored record applied at once), creating the manager if need be.
void RegisterSave(Persistence::IGameSave& save);
// Hands a component being destroyed to the save manager, which memorises its
// record; nothing while the save manager is exiting.
void DestroyedSave(Persistence::IGameSave& save);

// The shared database at "Loomwork/Databases/DatabaseVariables" (through the
// database loader: a default one when none is stored), and a fresh copy of it.
DatabaseVariables* LoadDatabase();
std::unique_ptr<DatabaseVariables> LoadDatabaseCopy();

}  // namespace Peers
}  // namespace Loomwork::Variables
