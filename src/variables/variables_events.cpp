/*
 * Turns a change of a variable or list into calls to the listeners stored under its key.
 * Registering, firing and removing must arrive at the same key, so they share the two ID helpers,
 * or use the bare name for a global. Registering creates an entry on demand, while firing and
 * removing only look one up. A list change goes to the map for its kind first and then to
 * onListAny.
 */
#include "variables/variables_events.hpp"

namespace Loomwork::Variables {

using Platform::ListenerId;

// The colon after the number keeps keys apart. Without it, object 1 with name "2x" and object 12
// with name "x" would both give "local:12x"; with it they give "local:1:2x" and "local:12:x".
std::string VariablesEvents::GetLocalID(const SceneObject& object, std::string_view variableID) {
    std::string key = "local:";
    key += std::to_string(object.GetInstanceID());
    key += ':';
    key += variableID;
    return key;
}

std::string VariablesEvents::GetListID(const SceneObject& object) {
    return "list:" + std::to_string(object.GetInstanceID());
}

void VariablesEvents::OnChangeGlobal(std::string_view variableID) {
    if (onVariableChange.empty()) return;
    auto it = onVariableChange.find(variableID);
    if (it == onVariableChange.end()) return;
    // The listeners get a name that stays valid whatever they write meanwhile.
    const std::string name(variableID);
    // A listener may register new keys during this call: growing an unordered_map does not move
    // its elements, so the event stays in place.
    it->second.Invoke(name);
}

void VariablesEvents::OnChangeLocal(const SceneObject* object, std::string_view variableID) {
    // The empty test comes before GetLocalID so that a write builds no key string when no event
    // exists.
    if (!object || onVariableChange.empty()) return;
    auto it = onVariableChange.find(GetLocalID(*object, variableID));
    if (it == onVariableChange.end()) return;
    const std::string name(variableID);
    it->second.Invoke(name);
}

void VariablesEvents::InvokeList(EventMap<ListEvent>& map, const std::string& key, std::int32_t index,
                                 const AnyValue& previous, const AnyValue& next) {
    // Uses find rather than operator[], so changing a list nobody listens to adds no entry.
    if (auto it = map.find(key); it != map.end()) it->second.Invoke(index, previous, next);
}

void VariablesEvents::OnListChange(const SceneObject* object, std::int32_t index, const AnyValue& previous,
                                   const AnyValue& next) {
    if (!object) return;
    // The key is built once up front, so the second lookup does not need the object after the
    // first listeners have run.
    const std::string key = GetListID(*object);
    InvokeList(onListChg, key, index, previous, next);
    InvokeList(onListAny, key, index, previous, next);
}

void VariablesEvents::OnListAdd(const SceneObject* object, std::int32_t index, const AnyValue& next) {
    if (!object) return;
    const std::string key = GetListID(*object);
    // An added element replaces nothing, so listeners get an empty AnyValue as the previous one.
    // OnListRemove mirrors this with an empty next value.
    InvokeList(onListAdd, key, index, AnyValue(), next);
    InvokeList(onListAny, key, index, AnyValue(), next);
}

void VariablesEvents::OnListRemove(const SceneObject* object, std::int32_t index, const AnyValue& previous) {
    if (!object) return;
    const std::string key = GetListID(*object);
    InvokeList(onListRmv, key, index, previous, AnyValue());
    InvokeList(onListAny, key, index, previous, AnyValue());
}

ListenerId VariablesEvents::SetOnChangeGlobal(VarEvent::Function listener, std::string_view variableID,
                                              const Platform::Object* owner) {
    auto it = onVariableChange.find(variableID);
    // The lookup by view comes first, so a std::string is made only for a name not yet in the map.
    if (it == onVariableChange.end()) it = onVariableChange.emplace(std::string(variableID), VarEvent()).first;
    return it->second.AddListener(std::move(listener), owner);
}

ListenerId VariablesEvents::SetOnChangeLocal(VarEvent::Function listener, const SceneObject* object,
                                             std::string_view variableID, const Platform::Object* owner) {
    if (!object) return 0;
    return onVariableChange[GetLocalID(*object, variableID)].AddListener(std::move(listener), owner);
}

ListenerId VariablesEvents::ListenList(EventMap<ListEvent>& map, ListEvent::Function listener,
                                       const SceneObject* object, const Platform::Object* owner) {
    if (!object) return 0;
    return map[GetListID(*object)].AddListener(std::move(listener), owner);
}

ListenerId VariablesEvents::StartListenListAny(ListEvent::Function l, const SceneObject* o, const Platform::Object* w) {
    return ListenList(onListAny, std::move(l), o, w);
}
ListenerId VariablesEvents::StartListenListChg(ListEvent::Function l, const SceneObject* o, const Platform::Object* w) {
    return ListenList(onListChg, std::move(l), o, w);
}
ListenerId VariablesEvents::StartListenListAdd(ListEvent::Function l, const SceneObject* o, const Platform::Object* w) {
    return ListenList(onListAdd, std::move(l), o, w);
}
ListenerId VariablesEvents::StartListenListRmv(ListEvent::Function l, const SceneObject* o, const Platform::Object* w) {
    return ListenList(onListRmv, std::move(l), o, w);
}

void VariablesEvents::RemoveVariableListener(std::string_view key, ListenerId listener) {
    // A key with no event is skipped, which lets a subscription stop after Clear has emptied the
    // maps.
    if (auto it = onVariableChange.find(key); it != onVariableChange.end()) it->second.RemoveListener(listener);
}

void VariablesEvents::RemoveListListener(EventMap<ListEvent>& map, std::string_view key, ListenerId listener) {
    if (auto it = map.find(key); it != map.end()) it->second.RemoveListener(listener);
}

void VariablesEvents::RemoveChangeGlobal(ListenerId listener, std::string_view variableID) {
    RemoveVariableListener(variableID, listener);
}
void VariablesEvents::RemoveChangeLocal(ListenerId listener, const SceneObject* object, std::string_view variableID) {
    // The key is rebuilt from the object, so with null nothing is removed. Code that may outlive
    // the object has to store the key and call RemoveVariableListener instead.
    if (object) RemoveVariableListener(GetLocalID(*object, variableID), listener);
}
void VariablesEvents::StopListenListAny(ListenerId listener, const SceneObject* object) {
    if (object) RemoveListListener(onListAny, GetListID(*object), listener);
}
void VariablesEvents::StopListenListChg(ListenerId listener, const SceneObject* object) {
    if (object) RemoveListListener(onListChg, GetListID(*object), listener);
}
void VariablesEvents::StopListenListAdd(ListenerId listener, const SceneObject* object) {
    if (object) RemoveListListener(onListAdd, GetListID(*object), listener);
}
void VariablesEvents::StopListenListRmv(ListenerId listener, const SceneObject* object) {
    if (object) RemoveListListener(onListRmv, GetListID(*object), listener);
}

void VariablesEvents::Clear() {
    onVariableChange.clear();
    onListAny.clear();
    onListChg.clear();
    onListAdd.clear();
    onListRmv.clear();
}

}  // namespace Loomwork::Variables
