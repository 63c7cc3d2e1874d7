// Change notifications of the variable stores, by key. Events fire
// synchronously inside the write that caused them; listeners may write
// variables again (EventHook invokes over a snapshot).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/scene/event_hook.hpp"
#include "variables/any_value.hpp"

namespace Loomwork::Variables {

// Heterogeneous lookup, so a key given as a view costs no string.
struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

class VariablesEvents {
public:
    // The variable's name, as the writer gave it.
    using VarEvent = Platform::EventHook<const std::string&>;
    // index, previous element, new element.
    using ListEvent = Platform::EventHook<std::int32_t, const AnyValue&, const AnyValue&>;
    template <class E>
    using EventMap = std::unordered_map<std::string, E, KeyHash, std::equal_to<>>;

    EventMap<VarEvent> onVariableChange;  // globals by name, locals by "local:{id}:{name}"
    EventMap<ListEvent> onListAny;        // "list:{id}": every add, remove and change
    EventMap<ListEvent> onListChg;        // element replaced (nothing in this system fires it)
    EventMap<ListEvent> onListAdd;
    EventMap<ListEvent> onListRmv;

    void OnChangeGlobal(std::string_view variableID);
    void OnChangeLocal(const SceneObject* object, std::string_view variableID);
    void OnListChange(const SceneObject* object, std::int32_t index, const AnyValue& previous, const AnyValue& next);
    void OnListAdd(const SceneObject* object, std::int32_t index, const AnyValue& next);
    void OnListRemove(const SceneObject* object, std::int32_t index, const AnyValue& previous);

    // The Set/StartListen operations create the key's event when missing and
    // return the listener's id; with an `owner` the listener goes when that
    // object is destroyed. For an absent object they do nothing and return 0.
    Platform::ListenerId SetOnChangeGlobal(VarEvent::Function listener, std::string_view variableID,
                                           const Platform::Object* owner = nullptr);
    Platform::ListenerId SetOnChangeLocal(VarEvent::Function listener, const SceneObject* object,
                                          std::string_view variableID, const Platform::Object* owner = nullptr);
    Platform::ListenerId StartListenListAny(ListEvent::Function listener, const SceneObject* object,
                                            const Platform::Object* owner = nullptr);
    Platform::ListenerId StartListenListChg(ListEvent::Function listener, const SceneObject* object,
                                            const Platform::Object* owner = nullptr);
    Platform::ListenerId StartListenListAdd(ListEvent::Function listener, const SceneObject* object,
                                            const Platform::Object* owner = nullptr);
    Platform::ListenerId StartListenListRmv(ListEvent::Function listener, const SceneObject* object,
                                            const Platform::Object* owner = nullptr);

    // Remove a listener from its key's event when the event exists; the event stays.
    void RemoveChangeGlobal(Platform::ListenerId listener, std::string_view variableID);
    void RemoveChangeLocal(Platform::ListenerId listener, const SceneObject* object, std::string_view variableID);
    void StopListenListAny(Platform::ListenerId listener, const SceneObject* object);
    void StopListenListChg(Platform::ListenerId listener, const SceneObject* object);
    void StopListenListAdd(Platform::ListenerId listener, const SceneObject* object);
    void StopListenListRmv(Platform::ListenerId listener, const SceneObject* object);

    // Removes by a key already built (subscriptions keep their keys, since the
    // object a key was built from may be gone by the time they stop).
    void RemoveVariableListener(std::string_view key, Platform::ListenerId listener);
    static void RemoveListListener(EventMap<ListEvent>& map, std::string_view key, Platform::ListenerId listener);

    static std::string GetLocalID(const SceneObject& object, std::string_view variableID);
    static std::string GetListID(const SceneObject& object);

    // Drops every event (a new run starts with none).
    void Clear();

private:
    static void InvokeList(EventMap<ListEvent>& map, const std::string& key, std::int32_t index,
                           const AnyValue& previous, const AnyValue& next);
    static Platform::ListenerId ListenList(EventMap<ListEvent>& map, ListEvent::Function listener,
                                           const SceneObject* object, const Platform::Object* owner);
};

}  // namespace Loomwork::Variables
