// The scene model: objects with a transform and components, grouped in scenes.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/base/math.hpp"
#include "platform/reflection/object.hpp"
#include "platform/scene/routine.hpp"
#include "platform/reflection/type_info.hpp"

namespace Loomwork::Platform {

class SceneObject;
class Transform;
class Scene;
class Runtime;
struct TypeInfo;
template <class T>
class FieldList;

// A part of a SceneObject. Lifecycle notifications arrive in this order:
// Awake, OnEnable, Start (before the first Update), FixedUpdate, Update,
// LateUpdate, OnDisable, OnDestroy; OnApplicationQuit when the run ends.
class Component : public Object {
public:
    Component();
    ~Component() override;

    SceneObject& sceneObject() const { return *owner; }
    Transform& transform() const;

    // Whether the component takes part in the frame: its object is active in
    // the hierarchy and, for behaviours, it is enabled.
    bool isActiveAndEnabled() const;
    bool CompareTag(std::string_view tag) const;

    template <class T>
    T* GetComponent() const;

    // Routines hosted by this component end when it is destroyed.
    RoutineHandle StartCoroutine(Routine routine);
    void StopCoroutine(const RoutineHandle& handle);
    void StopAllCoroutines();

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationQuit() {}

    // Lifecycle bookkeeping, owned by the runtime.
    bool IsAwake() const { return awoken; }
    bool IsStarted() const { return started; }

protected:
    // Whether the component counts itself as enabled; behaviours override.
    virtual bool SelfEnabled() const { return true; }

private:
    friend class SceneObject;
    friend class Runtime;
    friend class Behaviour;
    SceneObject* owner = nullptr;
    const TypeInfo* type = nullptr;
    uint64_t sequence = 0;  // creation order, for deterministic update order
    size_t frameSlots[3] = {};  // slots in the runtime's per-frame lists
    size_t startSlot = 0;       // slot in the runtime's start queue, while queued
    bool awoken = false;
    bool started = false;
    bool enabledNotified = false;  // OnEnable delivered and OnDisable not yet
    bool destroyed = false;
    bool startQueued = false;
};

// A component that can be switched on and off.
class Behaviour : public Component {
public:
    bool enabled() const { return enabledFlag; }
    void SetEnabled(bool value);

protected:
    bool SelfEnabled() const override { return enabledFlag; }

private:
    bool enabledFlag = true;
};

// Position, rotation and scale relative to the parent; every SceneObject has one.
class Transform final : public Component {
public:
    Vec3 localPosition;
    Quat localRotation;
    Vec3 localScale = Vec3::one;

    Transform* parent() const;
    // Keeps the world pose by default, like re-parenting in an editor.
    void SetParent(Transform* newParent, bool worldPositionStays = true);
    int childCount() const;
    Transform& GetChild(int index) const;
    std::vector<Transform*> Children() const;
    Transform& root();
    bool IsChildOf(const Transform& other) const;
    int GetSiblingIndex() const;
    // A descendant by name or by "a/b/c" path; null when none.
    Transform* Find(std::string_view path) const;

    Vec3 position() const;
    void SetPosition(Vec3 world);
    Quat rotation() const;
    void SetRotation(Quat world);
    Vec3 eulerAngles() const { return rotation().eulerAngles(); }
    void SetEulerAngles(Vec3 euler) { SetRotation(Quat::Euler(euler)); }
    Vec3 localEulerAngles() const { return localRotation.eulerAngles(); }
    void SetLocalEulerAngles(Vec3 euler) { localRotation = Quat::Euler(euler); }
    Vec3 lossyScale() const;
    void SetPositionAndRotation(Vec3 p, Quat r);

    Vec3 forward() const { return rotation() * Vec3::forward; }
    Vec3 right() const { return rotation() * Vec3::right; }
    Vec3 up() const { return rotation() * Vec3::up; }
    void SetForward(Vec3 direction) { SetRotation(Quat::LookRotation(direction)); }

    Matrix4x4 localToWorldMatrix() const;
    Matrix4x4 worldToLocalMatrix() const;
    Vec3 TransformPoint(Vec3 p) const;
    Vec3 InverseTransformPoint(Vec3 p) const;
    Vec3 TransformDirection(Vec3 d) const { return rotation() * d; }
    Vec3 InverseTransformDirection(Vec3 d) const { return Quat::Inverse(rotation()) * d; }
    Vec3 TransformVector(Vec3 v) const;
    Vec3 InverseTransformVector(Vec3 v) const;

    enum class Space { World = 0, Self = 1 };
    void Translate(Vec3 translation, Space relativeTo = Space::Self);
    void Rotate(Vec3 eulers, Space relativeTo = Space::Self);
    void RotateAround(Vec3 point, Vec3 axis, float angle);
    void LookAt(Vec3 worldPosition, Vec3 worldUp = Vec3::up);
};

// A named object of a scene. It owns its components and its child objects.
class SceneObject final : public Object {
public:
    std::string tag = "Untagged";

    // Creates an object in the active scene (or `scene`); active objects get
    // Awake and OnEnable on their components as these are added.
    static SceneObject& Create(std::string name, Scene* scene = nullptr);
    ~SceneObject() override;

    Transform& transform() const { return *transformComponent; }
    Scene* scene() const { return ownerScene; }

    int layer() const { return layerIndex; }
    void SetLayer(int layer);

    bool activeSelf() const { return activeFlag; }
    bool activeInHierarchy() const { return activeInTree; }
    void SetActive(bool value);

    bool CompareTag(std::string_view t) const { return tag == t; }

    template <class T>
    T* GetComponent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    // Depth first, the object itself first; inactive objects are skipped
    // unless `includeInactive`.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const;
    template <class T>
    T& AddComponent();

    // By registered type name; also matches derived types.
    Component* GetComponent(std::string_view typeName) const;
    // Null when the name is not a registered component type.
    Component* AddComponent(std::string_view typeName);
    // Of a registered component type; null when it cannot be made.
    Component* AddComponent(const TypeInfo& type);
    const std::vector<std::unique_ptr<Component>>& Components() const { return components; }

    // The children in order (their objects).
    const std::vector<std::unique_ptr<SceneObject>>& ChildObjects() const { return children; }

    // Visits this object and its descendants depth first.
    template <class F>
    void ForEachInHierarchy(F&& fn, bool includeInactive = true) const;

private:
    friend class Transform;
    friend class Runtime;
    friend class Scene;
    friend class SceneLoader;
    SceneObject();
    Component& Attach(std::unique_ptr<Component> component, const TypeInfo* type);
    void UpdateActiveInHierarchy(bool parentActive);

    Transform* transformComponent = nullptr;
    Scene* ownerScene = nullptr;
    Transform* parentTransform = nullptr;
    std::vector<std::unique_ptr<Component>> components;
    std::vector<std::unique_ptr<SceneObject>> children;
    int layerIndex = 0;
    bool activeFlag = true;
    bool activeInTree = true;
};

// Where objects live. The runtime owns the scenes; a scene owns its root objects.
class Scene {
public:
    std::string name;
    std::string path;
    int handle = 0;

    bool isLoaded() const { return loaded; }
    // True while the scene's objects are being destroyed by its unload (or the
    // single load that replaces it), so an OnDestroy can tell an unload from a
    // gameplay destroy.
    bool isUnloading() const { return unloading; }
    std::vector<SceneObject*> GetRootGameObjects() const;
    size_t rootCount() const { return roots.size(); }

    // The object or component that the scene file gave this id, while it
    // lives; null otherwise (copies made later carry no file ids).
    Object* FindByFileId(std::string_view id) const;

private:
    friend class SceneObject;
    friend class Transform;
    friend class Runtime;
    friend class SceneLoader;
    std::vector<std::unique_ptr<SceneObject>> roots;
    std::unordered_map<std::string, Ref<Object>> fileIds;
    bool loaded = false;
    bool unloading = false;
};

// The object itself, or the object a component belongs to; null for other kinds.
SceneObject* SceneObjectOf(Object* object);

// Object-level services, reading the current runtime.
void Destroy(Object* object);
inline void Destroy(Object& object) { Destroy(&object); }
void DontDestroyOnLoad(SceneObject& object);
SceneObject* Instantiate(const SceneObject& original, Vec3 position, Quat rotation, Transform* parent = nullptr);
SceneObject* Instantiate(const SceneObject& original, Transform* parent = nullptr);
SceneObject* FindSceneObject(std::string_view name);
SceneObject* FindWithTag(std::string_view tag);
std::vector<SceneObject*> FindSceneObjectsWithTag(std::string_view tag);
// Components of every loaded scene (the survive-load scene included), in
// scene then hierarchy order; inactive ones only when asked.
std::vector<Component*> FindComponents(bool (*match)(const Component*), bool includeInactive);

template <class T>
T* FindObjectOfType(bool includeInactive = false) {
    auto found = FindComponents([](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; }, includeInactive);
    return found.empty() ? nullptr : static_cast<T*>(found.front());
}
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
    std::vector<T*> out;
    for (Component* c : FindComponents([](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; },
                                       includeInactive))
        out.push_back(static_cast<T*>(c));
    return out;
}

// Layers: 32 named slots, "Default" = 0 and "Ignore Raycast" = 2.
struct Layers {
    static constexpr int COUNT = 32;
    static int NameToLayer(std::string_view name);  // -1 when unnamed
    static std::string LayerToName(int layer);      // "" when unnamed
    static void SetName(int layer, std::string name);
};

// --- templates ---------------------------------------------------------------

// Fills in what the loop needs of a component class: registered or not, every
// class added to an object gets a TypeInfo (unregistered ones under their C++ name).
const TypeInfo* EnsureComponentType(const std::type_info& cpp, TypeInfo& info, std::unique_ptr<Object> (*create)(),
                                     void* (*fromObject)(Object*), bool hasFixedUpdate, bool hasUpdate,
                                     bool hasLateUpdate);

namespace Detail {
template <class M>
struct MemberClass;
template <class C, class R>
struct MemberClass<R (C::*)()> {
    using type = C;
};
template <class T>
constexpr bool Overrides(auto member) {
    return !std::is_same_v<typename MemberClass<decltype(member)>::type, Component>;
}
}  // namespace Detail

template <class T>
const TypeInfo* ComponentTypeOf() {
    static const TypeInfo* info = EnsureComponentType(
        typeid(T), TypeOf<T>(),
        []() -> std::unique_ptr<Object> {
            if constexpr (std::is_abstract_v<T> || !std::is_default_constructible_v<T>)
                return nullptr;
            else
                return std::make_unique<T>();
        },
        [](Object* o) -> void* { return static_cast<T*>(o); }, Detail::Overrides<T>(&T::FixedUpdate), Detail::Overrides<T>(&T::Update),
        Detail::Overrides<T>(&T::LateUpdate));
    return info;
}

template <class T>
T* SceneObject::GetComponent() const {
    for (const auto& c : components)
        if (!c->destroyed)
            if (T* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <class T>
std::vector<T*> SceneObject::GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components)
        if (!c->destroyed)
            if (T* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
}

template <class F>
void SceneObject::ForEachInHierarchy(F&& fn, bool includeInactive) const {
    if (!includeInactive && !activeInTree) return;
    fn(const_cast<SceneObject&>(*this));
    for (const auto& child : children) child->ForEachInHierarchy(fn, includeInactive);
}

template <class T>
T* SceneObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInTree) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (const auto& child : children)
        if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
std::vector<T*> SceneObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    ForEachInHierarchy(
        [&](SceneObject& o) {
            for (T* t : o.GetComponents<T>()) out.push_back(t);
        },
        includeInactive);
    return out;
}

template <class T>
T* SceneObject::GetComponentInParent(bool includeInactive) const {
    for (const SceneObject* o = this; o; o = o->parentTransform ? &o->parentTransform->sceneObject() : nullptr) {
        if (!includeInactive && !o->activeInTree) continue;
        if (T* t = o->GetComponent<T>()) return t;
    }
    return nullptr;
}

template <class T>
T& SceneObject::AddComponent() {
    static_assert(std::is_base_of_v<Component, T>);
    const TypeInfo* type = ComponentTypeOf<T>();
    return static_cast<T&>(Attach(std::make_unique<T>(), type));
}

template <class T>
T* Component::GetComponent() const {
    return owner ? owner->GetComponent<T>() : nullptr;
}

}  // namespace Loomwork::Platform
