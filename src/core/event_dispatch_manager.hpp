// The event bus: named events any list can broadcast and any trigger can
// receive, decoupled by name only, with the invoker as the one payload.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/singleton.hpp"
#include "platform/scene/event_hook.hpp"

namespace Loomwork::Core {

using Platform::SceneObject;

class EventDispatchManager final : public Singleton<EventDispatchManager> {
public:
    using Dispatcher = Platform::EventHook<Ref<SceneObject>>;
    using Callback = std::function<void(Ref<SceneObject>)>;

    // Dispatches nested deeper than this (a receiver dispatching the event
    // that fired it, directly or through others) are dropped with an error.
    static constexpr int MAX_DISPATCH_DEPTH = 64;

    // Leading and trailing white space removed, each space (U+0020) turned
    // into "-", lower-cased independently of culture: "  Door Open " and
    // "door-open" name the same event.
    static std::string Normalize(std::string_view name);

    // Calls every listener of the event with `invoker`, in the order they
    // subscribed, before returning. Re-entrant: listeners added meanwhile wait
    // for the next dispatch; removed ones, and ones whose owner is destroyed,
    // are skipped.
    void Dispatch(std::string_view name, Ref<SceneObject> invoker);
    // With an `owner`, the listener is skipped once the owner is being destroyed.
    Platform::ListenerId Subscribe(std::string_view name, Callback callback, const Platform::Object* owner = nullptr);
    // Removing a listener that was never subscribed does nothing.
    void Unsubscribe(std::string_view name, Platform::ListenerId id);
    // Every name known so far (dispatched or subscribed), in first-use order.
    std::vector<std::string> GetSubscribedKeys() const;

private:
    Dispatcher& Get(std::string name);

    std::unordered_map<std::string, std::unique_ptr<Dispatcher>> events;
    std::vector<std::string> order;
    int depth = 0;
};

}  // namespace Loomwork::Core
