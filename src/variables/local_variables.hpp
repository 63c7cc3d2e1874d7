// Local variables: a set of named variables on a scene object, saved as
// "variables:local:{gid}".
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "persistence/game_save.hpp"
#include "persistence/global_id.hpp"
#include "variables/variable.hpp"
#include "variables/variable_map.hpp"
#include "variables/variables_record.hpp"

namespace Loomwork::Variables {

// One authored local variable or list element, as a component:
//   {"type": "MBVariable", "variable": {"name": "speed", "type": "Number", "value": 12}}
class MBVariable : public Platform::Behaviour {
public:
    Variable variable;

    static void Fields(Platform::FieldList<MBVariable>& f);
};

class LocalVariables : public Persistence::GlobalID, public Persistence::IGameSave {
public:
    // Every initialised local or list store of the running scenes, by gid.
    static inline std::map<std::string, Ref<LocalVariables>> REGISTER;

    // The authored variables (components, usually on the same object).
    std::vector<Ref<MBVariable>> references;
    // The working set has been built.
    bool initalized = false;
    // Set when the component is being destroyed in play.
    bool isBeingDestroyed = false;

    // Registers with the save system once the working set is built.
    void Start() override;
    // Leaves the registry (its own entry only) and hands its record to the save system.
    void OnDestroy() override;

    // The variable of that name in this store; null when none (always for a list).
    Variable* Get(std::string_view name);
    // Enters this store in REGISTER, then RequireInit(force).
    void Initialize(bool force);
    // Builds the working set from copies of the authored variables (first of a name wins).
    virtual void RequireInit(bool force);

    std::string GetUniqueName() override;
    const Persistence::SaveDataType& GetSaveDataType() final { return VariablesContainer::Type(); }
    std::shared_ptr<Persistence::SaveRecord> GetSaveData() override;
    // Rebuilds the working set from the authored data; no change events.
    void ResetData() override;
    void OnLoad(std::shared_ptr<Persistence::SaveRecord> generic) override;

    static void Fields(Platform::FieldList<LocalVariables>& f);

protected:
    // Whether the component's lifecycle is the game's (not the application quitting).
    bool InPlay() const;

private:
    std::optional<VariableMap> variables;
};

}  // namespace Loomwork::Variables
