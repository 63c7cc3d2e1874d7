/*
 * Delivers named events to their subscribers, matched by normalized name alone. Dispatching,
 * subscribing and unsubscribing each normalize the name and then fetch its dispatcher, which is
 * created on first use. Listeners run before a dispatch returns and may dispatch again, so one
 * depth counter shared by all events limits the nesting. A subscription with an owner is wrapped
 * in a check that silences it once the owner is on its way out.
 */
#include "core/event_dispatch_manager.hpp"

#include "platform/base/text.hpp"
#include "platform/diagnostics/log.hpp"
#include "platform/scene/register.hpp"

namespace Loomwork::Core {

namespace {

// Unicode white space (the White_Space property), as UTF-8.
bool IsWhiteSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Decodes the code point starting at `at` of well-formed UTF-8; its length in `size`.
char32_t DecodeAt(std::string_view s, size_t at, size_t& size) {
    const auto b = static_cast<unsigned char>(s[at]);
    size = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    // A sequence cut off by the end of the text is returned as one raw byte, which avoids reading
    // past the end and still lets the caller advance.
    if (at + size > s.size()) {
        size = 1;
        return b;
    }
    // The bytes E2 80 83 start with 2, become 0x80 after the second byte and 0x2003 after the
    // third, which IsWhiteSpace accepts.
    char32_t c = size == 1 ? b : size == 2 ? b & 0x1F : size == 3 ? b & 0x0F : b & 0x07;
    for (size_t i = 1; i < size; ++i) c = (c << 6) | (static_cast<unsigned char>(s[at + i]) & 0x3F);
    return c;
}

// The start of the code point that ends just before `end`.
size_t StartBefore(std::string_view s, size_t end) {
    // Requires `end` above zero, or the subtraction would wrap; the loop in Normalize ensures it.
    size_t at = end - 1;
    while (at > 0 && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) --at;
    return at;
}

// True while a listener's owner lives and is not on its way out: a receiver
// destroyed during a dispatch hears nothing more, although it is freed only
// at the end of the frame.
bool Listening(const Platform::Object& owner) {
    if (owner.IsDestroyRequested()) return false;
    const auto* component = dynamic_cast<const Platform::Component*>(&owner);
    if (!component) return true;
    // Walks up through the parents, because a destroy request on any ancestor also silences the
    // component.
    for (const Platform::Transform* t = &component->transform(); t; t = t->parent())
        if (t->sceneObject().IsDestroyRequested()) return false;
    return true;
}

}  // namespace

std::string EventDispatchManager::Normalize(std::string_view name) {
    // Cleaned first because the decoding expects well-formed UTF-8. The view `s` points into this
    // string, so it must stay alive until the trimmed copy is made.
    const std::string text = Platform::SanitizeUtf8(name);
    std::string_view s = text;
    size_t begin = 0;
    while (begin < s.size()) {
        size_t size = 0;
        if (!IsWhiteSpace(DecodeAt(s, begin, size))) break;
        begin += size;
    }
    size_t end = s.size();
    while (end > begin) {
        const size_t start = StartBefore(s, end);
        size_t size = 0;
        if (!IsWhiteSpace(DecodeAt(s, start, size))) break;
        end = start;
    }
    std::string trimmed(s.substr(begin, end - begin));
    // Runs after trimming, so outer spaces do not become dashes: "  Door Open " is cut to the
    // range 2 to 11, then becomes "door-open".
    for (char& c : trimmed)
        if (c == ' ') c = '-';
    return Platform::ToLowerInvariant(trimmed);
}

EventDispatchManager::Dispatcher& EventDispatchManager::Get(std::string eventName) {
    auto it = events.find(eventName);
    if (it != events.end()) return *it->second;
    // Copied into the order list before the name is moved into the map. Nothing here erases
    // entries, so the returned reference stays valid while listeners add new names.
    order.push_back(eventName);
    return *events.emplace(std::move(eventName), std::make_unique<Dispatcher>()).first->second;
}

void EventDispatchManager::Dispatch(std::string_view eventName, Ref<SceneObject> invoker) {
    std::string key = Normalize(eventName);
    Dispatcher& dispatcher = Get(key);
    // The outermost dispatch sees depth 0, so 64 levels run and the 65th is dropped.
    if (depth >= MAX_DISPATCH_DEPTH) {
        Platform::Log::Error("event \"" + key + "\" dropped: dispatched inside " + std::to_string(depth) +
                                 " nested dispatches (does a receiver dispatch the event that fired it?)",
                             this);
        return;
    }
    // The destructor lowers the depth even when a listener throws.
    struct Depth {
        int& d;
        ~Depth() { --d; }
    } nested{++depth};
    dispatcher.Invoke(invoker);
}

Platform::ListenerId EventDispatchManager::Subscribe(std::string_view eventName, Callback callback,
                                                     const Platform::Object* listener) {
    Dispatcher& dispatcher = Get(Normalize(eventName));
    if (!listener) return dispatcher.AddListener(std::move(callback));
    // The Ref is checked at each call, so a listener whose owner is gone is skipped. The
    // const_cast only serves to build the Ref; the owner is just read.
    return dispatcher.AddListener(
        [callback = std::move(callback),
         watched = Ref<Platform::Object>(const_cast<Platform::Object*>(listener))](Ref<SceneObject> invoker) {
            if (const Platform::Object* o = watched.get(); o && Listening(*o)) callback(invoker);
        },
        listener);
}

void EventDispatchManager::Unsubscribe(std::string_view eventName, Platform::ListenerId id) {
    Get(Normalize(eventName)).RemoveListener(id);
}

std::vector<std::string> EventDispatchManager::GetSubscribedKeys() const { return order; }

}  // namespace Loomwork::Core
