// Scene hooks: marker components that find the player's and the main camera's
// objects without a search.
#pragma once

#include <typeindex>
#include <unordered_map>

#include "platform/scene/runtime.hpp"
#include "platform/scene/scene_object.hpp"

namespace Loomwork::Core {

using Platform::Behaviour;
using Platform::Component;
using Platform::Ref;

// T is the hook class itself; each T has its own Instance.
template <class T>
class IHook : public Behaviour {
public:
    // The hook created last (a destroyed one reads as absent).
    static inline Ref<T> Instance;

    // The component of type C on the hook's object; null when it has none.
    // Found components are cached; a destroyed cached one is looked up again.
    template <class C>
    C* Get();

    // The instance is reset when the runtime that made the hook ends.
    IHook() {
        if (Platform::Runtime* rt = Platform::Runtime::Current()) rt->AddStaticReset(&ResetStatics);
    }
    void Awake() override { Instance = Ref<T>(static_cast<T*>(this)); }

private:
    static void ResetStatics() { Instance.Reset(); }

    std::unordered_map<std::type_index, Ref<Component>> components;
};

// Marks the player's object.
class HookPlayer final : public IHook<HookPlayer> {};
// Marks the main camera's object.
class HookCamera final : public IHook<HookCamera> {};

template <class T>
template <class C>
C* IHook<T>::Get() {
    const std::type_index key(typeid(C));
    if (auto it = components.find(key); it != components.end()) {
        if (Component* cached = it->second.get()) return static_cast<C*>(cached);
        components.erase(it);
    }
    C* found = sceneObject().template GetComponent<C>();
    if (found) components.emplace(key, Ref<Component>(found));
    return found;
}

}  // namespace Loomwork::Core
