// Listener lists. Authored listeners (from scene files) call a registered
// operation of a component; code adds callables and removes them by the id
// AddListener returned.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/reflection/type_info.hpp"

namespace Loomwork::Platform {

using ListenerId = uint64_t;

// One authored call: `{"target": {"ref": "door.actions"}, "method": "Execute"}`,
// optionally with a constant `"arg"`.
struct PersistentCall {
    Ref<Object> target;
    std::string method;
    MethodArg arg;
    bool hasArg = false;
};

// Runs the authored calls with the event's first argument (when it has one of
// a kind an operation can take).
void InvokePersistentCalls(const std::vector<PersistentCall>& calls, const MethodArg& eventArg);
void ReadPersistentCalls(std::vector<PersistentCall>& calls, const JsonView& j, LoadContext& ctx);
void WritePersistentCalls(const std::vector<PersistentCall>& calls, SaveContext& ctx, JsonWriter& out);
void CopyPersistentCalls(std::vector<PersistentCall>& calls, const std::vector<PersistentCall>& original,
                         CopyContext& ctx);

template <class A>
MethodArg ToMethodArg(const A& a) {
    using D = std::decay_t<A>;
    if constexpr (std::is_same_v<D, bool>)
        return a;
    else if constexpr (std::is_integral_v<D>)
        return static_cast<int>(a);
    else if constexpr (std::is_floating_point_v<D>)
        return static_cast<float>(a);
    else if constexpr (std::is_convertible_v<D, std::string>)
        return std::string(a);
    else if constexpr (requires {
                           typename D::element_type;
                           a.get();
                       }) {
        if constexpr (std::is_base_of_v<Object, typename D::element_type>)
            return Ref<Object>(static_cast<Object*>(a.get()));
        else
            return std::monostate{};
    } else
        return std::monostate{};
}

template <class... Args>
class EventHook {
public:
    using Function = std::function<void(Args...)>;

    std::vector<PersistentCall> calls;

    EventHook() = default;
    // Copies carry the authored calls, not the listeners code added.
    EventHook(const EventHook& other) : calls(other.calls) {}
    EventHook& operator=(const EventHook& other) {
        calls = other.calls;
        return *this;
    }

    // With an `owner`, the listener is dropped once that object is destroyed.
    ListenerId AddListener(Function fn, const Object* owner = nullptr) {
        Entry e;
        e.id = nextId++;
        e.fn = std::move(fn);
        e.owned = owner != nullptr;
        e.owner = Ref<Object>(const_cast<Object*>(owner));
        listeners.push_back(std::move(e));
        return listeners.back().id;
    }

    // Removing an unknown id does nothing.
    void RemoveListener(ListenerId id) {
        for (Entry& e : listeners)
            if (e.id == id && !e.removed) {
                e.removed = true;
                dirty = true;
                break;
            }
        Compact();
    }

    // Takes over the other hook's authored calls and listeners, leaving it
    // empty: for a hook that must outlive the component it belongs to.
    void TakeFrom(EventHook& other) {
        calls = std::move(other.calls);
        listeners = std::move(other.listeners);
        nextId = other.nextId;
        dirty = other.dirty;
        other.calls.clear();
        other.listeners.clear();
        other.dirty = false;
    }

    void RemoveAllListeners() {
        for (Entry& e : listeners) e.removed = true;
        dirty = true;
        Compact();
    }

    size_t ListenerCount() const {
        size_t n = 0;
        for (const Entry& e : listeners)
            if (!e.removed && (!e.owned || e.owner)) ++n;
        return n;
    }
    bool HasListener(ListenerId id) const {
        for (const Entry& e : listeners)
            if (e.id == id && !e.removed) return true;
        return false;
    }

    // Calls the authored calls, then the listeners in the order added. A
    // listener may add or remove listeners or destroy objects: the ones added
    // during the call wait for the next one, the ones removed are skipped.
    void Invoke(Args... args) {
        if (!calls.empty()) {
            if constexpr (sizeof...(Args) > 0)
                InvokePersistentCalls(calls, ToMethodArg(First(args...)));
            else
                InvokePersistentCalls(calls, std::monostate{});
        }
        ++depth;
        const size_t count = listeners.size();
        try {
            for (size_t i = 0; i < count; ++i) {
                Entry& e = listeners[i];
                if (e.removed) continue;
                if (e.owned && !e.owner) {
                    e.removed = true;
                    dirty = true;
                    continue;
                }
                e.fn(args...);
            }
        } catch (...) {
            --depth;
            Compact();
            throw;
        }
        --depth;
        Compact();
    }

    // Authored calls only: a copy starts without the listeners code added.
    static void ReadField(EventHook& hook, const JsonView& j, LoadContext& ctx) {
        ReadPersistentCalls(hook.calls, j, ctx);
    }
    static void WriteField(const EventHook& hook, SaveContext& ctx, JsonWriter& out) {
        WritePersistentCalls(hook.calls, ctx, out);
    }
    static void CopyField(EventHook& hook, const EventHook& original, CopyContext& ctx) {
        CopyPersistentCalls(hook.calls, original.calls, ctx);
    }

private:
    struct Entry {
        ListenerId id = 0;
        Function fn;
        Ref<Object> owner;
        bool owned = false;
        bool removed = false;
    };

    template <class F, class... Rest>
    static const F& First(const F& f, const Rest&...) {
        return f;
    }

    void Compact() {
        if (depth > 0 || !dirty) return;
        std::erase_if(listeners, [](const Entry& e) { return e.removed; });
        dirty = false;
    }

    // A deque keeps entries in place while a listener adds more mid-call.
    std::deque<Entry> listeners;
    ListenerId nextId = 1;
    int depth = 0;
    bool dirty = false;
};

}  // namespace Loomwork::Platform
