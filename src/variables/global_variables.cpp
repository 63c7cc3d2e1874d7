/*
 * Builds the run's global variables from a copy of the authored database and carries them to and
 * from save records. Lookup, name listing and loading go through RequireInit, which fills the map
 * at first use and then registers the manager once. Saving only reads what is already built, and
 * loading passes changes on to VariablesManager.
 */
#include "variables/global_variables.hpp"

#include "platform/scene/register.hpp"
#include "variables/peers.hpp"
#include "variables/variables_manager.hpp"

namespace Loomwork::Variables {

void SOVariable::Fields(Platform::FieldList<SOVariable>& f) { LOOMWORK_FIELD(f, variable); }

void GlobalVariables::Fields(Platform::FieldList<GlobalVariables>& f) { LOOMWORK_FIELD(f, references); }

void DatabaseVariables::Fields(Platform::FieldList<DatabaseVariables>& f) {
    LOOMWORK_FIELD(f, tags);
    LOOMWORK_FIELD(f, variables);
}

DatabaseVariables* DatabaseVariables::Load() { return Peers::LoadDatabase(); }

Variable* GlobalVariablesManager::Get(std::string_view variableName) {
    if (!variables) RequireInit(false);
    return variables->Find(variableName);
}

std::vector<std::string> GlobalVariablesManager::GetNames() {
    RequireInit(false);
    std::vector<std::string> names;
    names.reserve(variables->size());
    for (const auto& v : variables->Entries()) names.push_back(v->name);
    return names;
}

// A forced call destroys the old map, so a Variable pointer taken from Get must not be kept across
// a reset.
void GlobalVariablesManager::RequireInit(bool force) {
    if (variables && !force) return;
    // Built before registering: registration may hand over a memorised or
    // stored record at once, and that record must land on the built map
    // rather than be replaced by the database's values right after.
    variables.emplace();
    // The copy lives only for this block, hence the clones put in the map. Without a database or a
    // globals asset the map is still built, just empty.
    if (const std::unique_ptr<DatabaseVariables> database = Peers::LoadDatabaseCopy()) {
        if (GlobalVariables* globals = database->GetGlobalVariables()) {
            for (const AssetSlot<SOVariable>& reference : globals->references)
                // The database copy's own variable: an exact copy, tags kept.
                if (reference) variables->Add(reference->variable.Clone());
        }
    }
    // The flag goes up before the call because registration can come back into this manager; a
    // forced rebuild from there must not register it again.
    if (!igamesaveInitialized) {
        igamesaveInitialized = true;
        Peers::RegisterSave(*this);
    }
}

std::shared_ptr<Persistence::SaveRecord> GlobalVariablesManager::GetSaveData() {
    auto record = std::make_shared<VariablesContainer>();
    if (!variables) return record;
    for (const auto& v : variables->Entries())
        if (v->CanSave() && v->save) record->variables.push_back(v->Clone());
    return record;
}

void GlobalVariablesManager::OnLoad(std::shared_ptr<Persistence::SaveRecord> generic) {
    RequireInit(false);
    const VariablesContainer* record = AsContainer(generic, UNIQUE_NAME);
    if (!record) return;
    ApplyRecord(*variables, *record, UNIQUE_NAME, this,
                [](const Variable& changed) { VariablesManager::NotifyGlobalChanged(changed); });
}

// Null covers both a missing manager and an unknown name.
Variable* GlobalVariablesUtilities::Get(std::string_view name) {
    GlobalVariablesManager* manager = GlobalVariablesManager::Instance();
    return manager ? manager->Get(name) : nullptr;
}

}  // namespace Loomwork::Variables
