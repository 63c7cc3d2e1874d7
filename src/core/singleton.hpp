// The framework's managers: found or created on first use, surviving scene loads.
#pragma once

#include <string>

#include "platform/scene/runtime.hpp"
#include "platform/scene/scene_object.hpp"

namespace Loomwork::Core {

using Platform::Behaviour;
using Platform::Ref;

// T is the manager class itself; each T has its own statics, reset by every
// new Runtime.
template <class T>
class Singleton : public Behaviour {
public:
    static inline Ref<T> instance;
    static inline bool IS_EXITING = false;

    bool isExiting() const { return IS_EXITING; }

    // The manager, found in the loaded scenes or created; absent while the
    // application quits (found, if it still exists, but never created then).
    static T* Instance();

    // Called once right after Instance created the manager.
    virtual void OnCreate() {}
    // Does nothing; callers use it to force creation through Instance.
    void WakeUp() {}
    // False makes a created manager die with its scene.
    virtual bool ShouldNotDestroyOnLoad() { return true; }

    // The statics are reset when the runtime that made the manager ends.
    Singleton() {
        if (Platform::Runtime* rt = Platform::Runtime::Current()) rt->AddStaticReset(&ResetStatics);
    }

    void OnApplicationQuit() override { IS_EXITING = true; }

private:
    static void ResetStatics() {
        instance.Reset();
        IS_EXITING = false;
    }
};

template <class T>
T* Singleton<T>::Instance() {
    if (instance) return instance.get();
    if (IS_EXITING) return nullptr;
    if (Platform::Runtime::Current() == nullptr) return nullptr;
    auto found = Platform::FindObjectsOfType<T>();
    if (!found.empty()) {
        instance = Ref<T>(found.front());
        return found.front();
    }
    // A manager that never existed is not made while the application quits:
    // its exiting flag was never raised, but nothing may be created then.
    if (Platform::Application::isQuitting()) return nullptr;
    Platform::SceneObject& object =
        Platform::SceneObject::Create(Platform::QualifiedTypeName(typeid(T)) + "(singleton)");
    T& created = object.AddComponent<T>();
    instance = Ref<T>(&created);
    created.OnCreate();
    if (created.ShouldNotDestroyOnLoad()) Platform::DontDestroyOnLoad(object);
    return &created;
}

}  // namespace Loomwork::Core
