// The change listeners one component or descriptor registered for a variable
// reference, kept by key and id so that stopping removes exactly those, even
// when the objects the keys were built from are gone or the reference now
// resolves elsewhere.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/event_hook.hpp"
#include "variables/variables_events.hpp"

namespace Loomwork::Variables {

class VariableProperty;

class VariableSubscription {
public:
    using OnChange = std::function<void()>;

    VariableSubscription() = default;
    // A copy starts unsubscribed: the listeners belong to the original.
    VariableSubscription(const VariableSubscription&) {}
    VariableSubscription& operator=(const VariableSubscription& other) {
        if (this != &other) Stop();
        return *this;
    }
    ~VariableSubscription() { Stop(); }

    // With an `owner`, the listeners also go when that object is destroyed.
    void ListenGlobal(std::string_view name, VariablesEvents::VarEvent::Function fn,
                      const Platform::Object* owner = nullptr);
    void ListenLocal(const SceneObject* object, std::string_view name, VariablesEvents::VarEvent::Function fn,
                     const Platform::Object* owner = nullptr);
    // Any change of the first list of `object`.
    void ListenList(const SceneObject* object, VariablesEvents::ListEvent::Function fn,
                    const Platform::Object* owner = nullptr);

    // By the store the reference points into, resolved for `invoker`: a global
    // by name, a local by (its object, name), a list by its object. Nothing
    // when the local object or the list cannot be found.
    void Listen(const VariableProperty& property, const Ref<SceneObject>& invoker, const OnChange& onChange,
                const Platform::Object* owner = nullptr);

    // Removes every listener this subscription registered.
    void Stop();
    bool IsListening() const { return !entries.empty(); }

private:
    struct Entry {
        bool list = false;  // onListAny, else onVariableChange
        std::string key;
        Platform::ListenerId id = 0;
    };
    std::vector<Entry> entries;
};

}  // namespace Loomwork::Variables
