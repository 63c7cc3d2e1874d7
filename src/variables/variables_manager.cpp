/*
 * Reads and writes global, local and list variables, and reports changes to the trace and to the
 * listeners. Setters find the variable, update it and then notify, while list operations resolve
 * the object's ListVariables and pass the work on. A missing target or variable is tolerated:
 * reads give an empty, null or zero result and writes do nothing. Local names are resolved by
 * LocalVariablesUtilities, which searches an object's stores, optionally its descendants, and
 * follows paths from one object to another.
 */
#include "variables/variables_manager.hpp"

#include <nlohmann/json.hpp>

#include "platform/diagnostics/trace.hpp"
#include "platform/scene/runtime.hpp"
#include "variables/global_variables.hpp"

namespace Loomwork::Variables {

namespace {

GlobalVariablesManager* Globals() { return GlobalVariablesManager::Instance(); }

// Null covers both a missing manager and an unknown name, so callers need only one test.
Variable* FindGlobal(std::string_view name) {
    GlobalVariablesManager* manager = Globals();
    return manager ? manager->Get(name) : nullptr;
}

ListVariables* ListOf(SceneObject* target) { return target ? target->GetComponent<ListVariables>() : nullptr; }

// Callers test Trace::Enabled() first, so no value is read when not tracing.
void TraceChange(const char* kind, std::string_view name, const SceneObject* object, const AnyValue& value,
                 const char* change = nullptr, std::int32_t index = 0) {
    Platform::OrderedJson fields = Platform::OrderedJson::object();
    fields["kind"] = kind;
    // Fields that do not apply are left out: lists pass no name and globals no object. The index
    // is written only along with a change, so its default 0 does not show up for a plain variable.
    if (!name.empty()) fields["name"] = name;
    if (object) fields["object"] = object->name;
    if (change) {
        fields["change"] = change;
        fields["index"] = index;
    }
    fields["value"] = value.ToString();
    Platform::Trace::Emit("variable", std::move(fields));
}

}  // namespace

void VariablesManager::Reset() {
    if (GlobalVariablesManager* manager = Globals()) manager->ResetData();
    // Copied first: a reset store may touch the register.
    std::vector<Ref<LocalVariables>> stores;
    for (const auto& [gid, store] : LocalVariables::REGISTER)
        if (store) stores.push_back(store);
    for (const Ref<LocalVariables>& store : stores)
        if (store) store->ResetData();
}

AnyValue VariablesManager::GetGlobal(std::string_view name) {
    const Variable* v = FindGlobal(name);
    // An absent variable reads as an empty value; ExistsGlobal tells whether the name is there at
    // all.
    return v ? v->Get() : AnyValue();
}

AnyValue VariablesManager::GetLocal(SceneObject* target, std::string_view name, bool inChildren) {
    const Variable* v = LocalVariablesUtilities::Get(target, name, inChildren);
    return v ? v->Get() : AnyValue();
}

DataType VariablesManager::GetGlobalType(std::string_view name, bool) {
    const Variable* v = FindGlobal(name);
    return v ? v->type : DataType::Null;
}

DataType VariablesManager::GetLocalType(SceneObject* target, std::string_view name, bool inChildren) {
    const Variable* v = LocalVariablesUtilities::Get(target, name, inChildren);
    return v ? v->type : DataType::Null;
}

void VariablesManager::SetGlobal(std::string_view name, const AnyValue& value) {
    Variable* v = FindGlobal(name);
    if (!v) return;
    // Update comes before the notification because listeners run inside it and may read the
    // variable. The old value is not compared here, so writing an equal value still notifies.
    v->Update(value);
    NotifyGlobalChanged(*v);
}

void VariablesManager::SetLocal(SceneObject* target, std::string_view name, const AnyValue& value, bool inChildren) {
    Variable* v = LocalVariablesUtilities::Get(target, name, inChildren);
    if (!v) return;
    v->Update(value);
    // The event is keyed by the target and name as passed in, even when the variable was found on
    // a child or through a path. A listener has to be registered with that same object and name to
    // hear of this write.
    NotifyLocalChanged(target, name, *v);
}

bool VariablesManager::ExistsGlobal(std::string_view name) { return FindGlobal(name) != nullptr; }

bool VariablesManager::ExistsLocal(SceneObject* target, std::string_view name, bool inChildren) {
    return LocalVariablesUtilities::Get(target, name, inChildren) != nullptr;
}

Variable* VariablesManager::GetListItem(SceneObject* target, Position position, std::int32_t index) {
    return GetListItem(ListOf(target), position, index);
}
Variable* VariablesManager::GetListItem(ListVariables* list, Position position, std::int32_t index) {
    return list ? list->Get(position, index) : nullptr;
}

std::int32_t VariablesManager::GetListCount(SceneObject* target) { return GetListCount(ListOf(target)); }
std::int32_t VariablesManager::GetListCount(ListVariables* list) { return list ? list->Count() : 0; }

void VariablesManager::ListPush(SceneObject* target, std::int32_t index, const AnyValue& value) {
    ListPush(ListOf(target), index, value);
}
void VariablesManager::ListPush(SceneObject* target, Position position, const AnyValue& value) {
    ListPush(ListOf(target), position, value);
}
void VariablesManager::ListPush(ListVariables* list, std::int32_t index, const AnyValue& value) {
    if (list) list->Push(value, index);
}
void VariablesManager::ListPush(ListVariables* list, Position position, const AnyValue& value) {
    if (list) list->Push(value, position, 0);
}

void VariablesManager::ListRemove(SceneObject* target, std::int32_t index) { ListRemove(ListOf(target), index); }
void VariablesManager::ListRemove(SceneObject* target, Position position) { ListRemove(ListOf(target), position); }
void VariablesManager::ListRemove(ListVariables* list, std::int32_t index) {
    if (list) list->Remove(index);
}
void VariablesManager::ListRemove(ListVariables* list, Position position) {
    if (list) list->Remove(position, 0);
}

void VariablesManager::ListClear(SceneObject* target) { ListClear(ListOf(target)); }
void VariablesManager::ListClear(ListVariables* list) {
    if (!list) return;
    // Going from the end keeps the remaining indices right: 3 elements are removed as 2, 1, 0. An
    // empty list starts at -1 and skips the loop.
    for (std::int32_t i = list->Count() - 1; i >= 0; --i) list->Remove(i);
}

void VariablesManager::NotifyGlobalChanged(const Variable& variable) {
    // Traced before the listeners run, so the entry shows the value of this write and comes ahead
    // of entries for writes the listeners make.
    if (Platform::Trace::Enabled()) TraceChange("global", variable.name, nullptr, variable.Get());
    // The event copies the name before any listener runs (one may rebuild the store).
    events.OnChangeGlobal(variable.name);
}

void VariablesManager::NotifyLocalChanged(SceneObject* target, std::string_view name, const Variable& variable) {
    if (Platform::Trace::Enabled()) TraceChange("local", name, target, variable.Get());
    events.OnChangeLocal(target, name);
}

void VariablesManager::NotifyListAdded(ListVariables& list, std::int32_t index, const AnyValue& value) {
    if (Platform::Trace::Enabled()) TraceChange("list", {}, &list.sceneObject(), value, "add", index);
    events.OnListAdd(&list.sceneObject(), index, value);
}

void VariablesManager::NotifyListRemoved(ListVariables& list, std::int32_t index, const AnyValue& value) {
    if (Platform::Trace::Enabled()) TraceChange("list", {}, &list.sceneObject(), value, "remove", index);
    events.OnListRemove(&list.sceneObject(), index, value);
}

// ---- local lookup ----

namespace {

Variable* FindOn(const SceneObject& object, std::string_view name) {
    // With several stores on one object, the first in component order that has the name wins.
    for (LocalVariables* store : object.GetComponents<LocalVariables>())
        if (Variable* v = store->Get(name)) return v;
    return nullptr;
}

Variable* FindInDescendants(const SceneObject& object, std::string_view name) {
    for (const auto& child : object.ChildObjects()) {
        // A skipped child takes its whole subtree with it. The starting object gets no such test,
        // so an inactive target is still searched.
        if (!child->activeInHierarchy() || child->IsDestroyRequested()) continue;
        if (Variable* v = FindOn(*child, name)) return v;
        // The search is depth first: with children A and B, and C under A, the order is A, C, B.
        if (Variable* v = FindInDescendants(*child, name)) return v;
    }
    return nullptr;
}

}  // namespace

Variable* LocalVariablesUtilities::GetSingle(SceneObject* target, std::string_view name, bool inChildren) {
    if (!target || name.empty()) return nullptr;
    if (Variable* v = FindOn(*target, name)) return v;
    return inChildren ? FindInDescendants(*target, name) : nullptr;
}

// Each name before a separator must lead to a variable holding an object, on which the next name
// is looked up. If SLASH_CHAR is '/', "squad/leader/hp" splits at 5 and 12: "squad" is found on
// the target, "leader" on the object it holds, and "hp" on the object held by "leader".
Variable* LocalVariablesUtilities::Get(SceneObject* target, std::string_view name, bool inChildren) {
    if (!target || name.empty()) return nullptr;
    size_t slash = name.find(SLASH_CHAR);
    if (slash == std::string_view::npos) return GetSingle(target, name, inChildren);
    Variable* current = GetSingle(target, name.substr(0, slash), inChildren);
    while (current && slash != std::string_view::npos) {
        const size_t start = slash + 1;
        slash = name.find(SLASH_CHAR, start);
        const std::string_view part = name.substr(start, slash == std::string_view::npos ? name.npos : slash - start);
        const AnyValue value = current->Get();
        // Points into the local value above, which therefore has to live until the next GetSingle
        // call has read the object.
        const ObjectRef* holder = value.kind() == AnyValue::Kind::Object ? value.TryGet<ObjectRef>() : nullptr;
        // A value that is not an object reference ends the walk, and the variable reached so far
        // is the result.
        if (!holder) return current;
        // An empty part or a null object gives null here, which ends the loop and makes the whole
        // lookup fail.
        current = GetSingle(holder->get(), part, inChildren);
    }
    return current;
}

}  // namespace Loomwork::Variables
