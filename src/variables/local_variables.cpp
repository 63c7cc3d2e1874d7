/*
 * Keeps the named variables of a scene object, copied from authored components, and ties them to
 * the registry and the save system. Start, Get and OnLoad all go through Initialize, which enters
 * the store by id and then builds its set, so a lookup can do this before Start runs. RequireInit
 * is virtual, letting a derived store build another kind of set on the same path.
 */
#include "variables/local_variables.hpp"

#include "platform/scene/register.hpp"
#include "platform/scene/runtime.hpp"
#include "variables/peers.hpp"
#include "variables/variables_manager.hpp"

namespace Loomwork::Variables {

void MBVariable::Fields(Platform::FieldList<MBVariable>& f) { LOOMWORK_FIELD(f, variable); }

void LocalVariables::Fields(Platform::FieldList<LocalVariables>& f) { LOOMWORK_FIELD(f, references); }

bool LocalVariables::InPlay() const {
    return Platform::Application::isPlaying() && !exitingApplication && !Platform::Application::isQuitting();
}

void LocalVariables::Start() {
    Initialize(false);
    if (InPlay()) Peers::RegisterSave(*this);
}

void LocalVariables::OnDestroy() {
    GlobalID::OnDestroy();
    // When the application quits, teardown neither edits the registry nor hands over a record.
    if (!InPlay()) return;
    // Only this store's own entry: another live store may carry the same id.
    if (auto it = REGISTER.find(GetID()); it != REGISTER.end() && it->second == this) REGISTER.erase(it);
    // Raised before the hand-over, so OnLoad ignores any record arriving from here on.
    isBeingDestroyed = true;
    Peers::DestroyedSave(*this);
}

Variable* LocalVariables::Get(std::string_view variableName) {
    Initialize(false);
    // The map can still be unset here, because an override of RequireInit may fill its own storage
    // instead.
    return variables ? variables->Find(variableName) : nullptr;
}

void LocalVariables::Initialize(bool force) {
    const std::string& id = GetID();
    // Stores without an id would all share one key, so they stay out. A live entry is never
    // replaced: of two stores with the same id, the first to initialise keeps it.
    if (!id.empty()) {
        // A dead entry (its store freed) counts as no entry.
        Ref<LocalVariables>& entry = REGISTER[id];
        if (!entry) entry = Ref<LocalVariables>(this);
    }
    RequireInit(force);
}

void LocalVariables::RequireInit(bool force) {
    if (initalized && !force) return;
    initalized = true;
    variables.emplace();
    for (const Ref<MBVariable>& reference : references)
        if (reference) variables->Add(reference->variable);
}

std::string LocalVariables::GetUniqueName() { return "variables:local:" + GetID(); }

std::shared_ptr<Persistence::SaveRecord> LocalVariables::GetSaveData() {
    auto record = std::make_shared<VariablesContainer>();
    if (!variables) return record;
    for (const auto& v : variables->Entries())
        if (v->CanSave() && v->save) record->variables.push_back(v->Clone());
    return record;
}

void LocalVariables::ResetData() { RequireInit(true); }

void LocalVariables::OnLoad(std::shared_ptr<Persistence::SaveRecord> generic) {
    if (!generic || isBeingDestroyed) return;
    const std::string store = GetUniqueName();
    const VariablesContainer* record = AsContainer(generic, store);
    Initialize(false);
    // Held as a Ref because a listener may destroy the object while the record is still being
    // applied.
    Ref<SceneObject> object(&sceneObject());
    ApplyRecord(*variables, *record, store, this, [&object](const Variable& changed) {
        VariablesManager::NotifyLocalChanged(object.get(), changed.name, changed);
    });
}

}  // namespace Loomwork::Variables
