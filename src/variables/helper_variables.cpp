/*
 * Turns stored references into reads, writes and type queries on live variables. The global and
 * local helpers hand a name to VariablesManager, the local one after picking an object; the list
 * helpers first find a ListVariables component and then act on it by position. No result is
 * cached, so one helper can serve many invokers.
 */
#include "variables/helper_variables.hpp"

#include "platform/scene/register.hpp"
#include "variables/peers.hpp"
#include "variables/variables_manager.hpp"

namespace Loomwork::Variables {

namespace {
// Shared by the single-variable and list helpers, which have no common base class.
std::string TextOrNull(const AnyValue& value) { return value.IsAbsent() ? "null" : value.ToString(); }
}  // namespace

std::string BaseHelperVariable::ToStringValue(const ObjectRef& invoker) const { return TextOrNull(Get(invoker)); }

void BaseHelperVariable::Fields(Platform::FieldList<BaseHelperVariable>& f) { LOOMWORK_FIELD(f, allowTypesMask); }

// ---- global ----

AnyValue HelperGlobalVariable::Get(const ObjectRef&) const {
    // An unset name gives an absent value without a lookup; an empty name that is set is still
    // looked up.
    return name ? VariablesManager::GetGlobal(*name) : AnyValue();
}

void HelperGlobalVariable::Set(const AnyValue& value, const ObjectRef&) const {
    if (name) VariablesManager::SetGlobal(*name, value);
}

DataType HelperGlobalVariable::GetDataType(const ObjectRef&) const {
    return name ? VariablesManager::GetGlobalType(*name) : DataType::Null;
}

void HelperGlobalVariable::Fields(Platform::FieldList<HelperGlobalVariable>& f) { LOOMWORK_FIELD(f, name); }

// ---- local ----

SceneObject* HelperLocalVariable::GetGameObject(const ObjectRef& invoker) const {
    // GameObject and GameObjectPath both yield targetObject: the path itself travels in `name`.
    // Null comes back after the switch only for a number outside the enum.
    switch (targetType) {
        case Target::Player: return Peers::PlayerObject();
        case Target::Invoker: return invoker.get();
        case Target::GameObject:
        case Target::GameObjectPath: return targetObject.get();
    }
    return nullptr;
}

AnyValue HelperLocalVariable::Get(const ObjectRef& invoker) const {
    // Get, Set and GetDataType pass the same object, name and flag, so all three address the same
    // variable. A null object is passed on unchecked.
    return VariablesManager::GetLocal(GetGameObject(invoker), name, true);
}

void HelperLocalVariable::Set(const AnyValue& value, const ObjectRef& invoker) const {
    VariablesManager::SetLocal(GetGameObject(invoker), name, value, true);
}

DataType HelperLocalVariable::GetDataType(const ObjectRef& invoker) const {
    return VariablesManager::GetLocalType(GetGameObject(invoker), name, true);
}

void HelperLocalVariable::Fields(Platform::FieldList<HelperLocalVariable>& f) {
    LOOMWORK_FIELD(f, name);
    LOOMWORK_FIELD(f, targetType);
    LOOMWORK_FIELD(f, targetObject);
}

// ---- list ----

ListVariables* HelperListVariable::GetListVariables(const ObjectRef& invoker) const {
    switch (targetType) {
        case Target::Player: return Peers::PlayerListVariables();
        case Target::Camera: return Peers::CameraListVariables();
        case Target::Invoker: return invoker ? invoker->GetComponent<ListVariables>() : nullptr;
        case Target::GameObject: return targetObject ? targetObject->GetComponent<ListVariables>() : nullptr;
    }
    return nullptr;
}

// Reads the list's declared type, not an element's, so it also answers for an empty list and
// leaves the iterator alone.
DataType HelperListVariable::GetDataType(const ObjectRef& invoker) const {
    const ListVariables* list = GetListVariables(invoker);
    return list ? list->type : DataType::Null;
}

std::string HelperListVariable::ToString() const {
    if (targetType == Target::GameObject) return targetObject ? targetObject->name : "(null)";
    return Platform::EnumName(targetType);
}

void HelperListVariable::Fields(Platform::FieldList<HelperListVariable>& f) {
    LOOMWORK_FIELD(f, targetType);
    LOOMWORK_FIELD(f, targetObject);
}

AnyValue HelperGetListVariable::Get(const ObjectRef& invoker) const {
    const Variable* element = VariablesManager::GetListItem(GetListVariables(invoker), select, index);
    return element ? element->Get() : AnyValue();
}

void HelperGetListVariable::Set(const AnyValue& value, const ObjectRef& invoker) const {
    // With [a, b, c] and the iterator at 1, Current inserts at index 1 and gives [a, x, b, c]; the
    // iterator stays at 1.
    if (ListVariables* list = GetListVariables(invoker)) list->Push(value, select, index);
}

// The object that carries the list, not one stored in the selected element.
SceneObject* HelperGetListVariable::GetGameObject(const ObjectRef& invoker) const {
    ListVariables* list = GetListVariables(invoker);
    return list ? &list->sceneObject() : nullptr;
}

std::string HelperGetListVariable::ToString() const { return "list[" + Platform::EnumName(select) + "]"; }

// Goes through Get, so asking for the text moves the iterator as well: with three elements, the
// iterator at 0 and Next selected, two calls show elements 1 and 2.
std::string HelperGetListVariable::ToStringValue(const ObjectRef& invoker) const { return TextOrNull(Get(invoker)); }

void HelperGetListVariable::Fields(Platform::FieldList<HelperGetListVariable>& f) {
    LOOMWORK_FIELD(f, select);
    LOOMWORK_FIELD(f, index);
}

}  // namespace Loomwork::Variables
