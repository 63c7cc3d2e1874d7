// Global variables: authored in the variables database, held for the whole
// run by the GlobalVariablesManager and saved as "variables:global".
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/databases.hpp"
#include "core/singleton.hpp"
#include "persistence/game_save.hpp"
#include "platform/scene/resources.hpp"
#include "variables/asset_slot.hpp"
#include "variables/tags.hpp"
#include "variables/variable.hpp"
#include "variables/variable_map.hpp"
#include "variables/variables_record.hpp"

namespace Loomwork::Variables {

// One authored global variable.
class SOVariable : public Platform::DataAsset {
public:
    Variable variable;

    static void Fields(Platform::FieldList<SOVariable>& f);
};

class GlobalVariables : public Platform::DataAsset {
public:
    std::vector<AssetSlot<SOVariable>> references;

    static void Fields(Platform::FieldList<GlobalVariables>& f);
};

// The stored variables database: resources/Loomwork/Databases/DatabaseVariables.json,
//   {"type": "DatabaseVariables",
//    "variables": {"type": "GlobalVariables", "references": [
//        {"type": "SOVariable", "variable": {"name": "score", "type": "Number", "value": 0}}]}}
// (`tags` and `variables` may also name stored assets: {"asset": "path"}).
class DatabaseVariables : public Core::IDatabase {
public:
    using Container = VariablesContainer;

    AssetSlot<GlobalTags> tags;
    AssetSlot<GlobalVariables> variables;

    GlobalVariables* GetGlobalVariables() const { return variables.get(); }
    // The shared database (not a copy); a default one when none is stored.
    static DatabaseVariables* Load();

    static void Fields(Platform::FieldList<DatabaseVariables>& f);
};

class GlobalVariablesManager final : public Core::Singleton<GlobalVariablesManager>, public Persistence::IGameSave {
public:
    static constexpr const char* UNIQUE_NAME = "variables:global";

    // The global variables; built on first use.
    std::optional<VariableMap> variables;
    // Set once the manager has registered with the save system.
    bool igamesaveInitialized = false;

    void OnCreate() override { RequireInit(false); }

    // Initialises if needed; null when there is no such variable.
    Variable* Get(std::string_view name);
    // Every name, in the order the variables were added.
    std::vector<std::string> GetNames();
    // Builds the map from a copy of the database unless it exists (or `force`).
    void RequireInit(bool force);

    std::string GetUniqueName() override { return UNIQUE_NAME; }
    const Persistence::SaveDataType& GetSaveDataType() override { return VariablesContainer::Type(); }
    std::shared_ptr<Persistence::SaveRecord> GetSaveData() override;
    // Rebuilds the map from the database; no change events.
    void ResetData() override { RequireInit(true); }
    void OnLoad(std::shared_ptr<Persistence::SaveRecord> generic) override;
};

struct GlobalVariablesUtilities {
    static Variable* Get(std::string_view name);
};

}  // namespace Loomwork::Variables
