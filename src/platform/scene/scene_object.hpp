// The scene model: objects with a transform and components, grouped in scenes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/base/math.hpp"
#include "platform/reflection/object.hpp"
#include "platform/reflection/type_info.hpp"
#include "platform/scene/contacts.hpp"
#include "platform/scene/routine.hpp"

namespace Loomwork::Platform {

class SceneObject;
class Transform;
class Scene;
class Runtime;
struct TypeInfo;
template <class T>
class FieldList;

// A part of a SceneObject. Lifecycle notifications arrive in this order:
// Awake, OnEnable, Start (before the first Update), FixedUpdate, the contact
// messages, Update, LateUpdate, OnDisable, OnDestroy; OnApplicationQuit when
// the run ends (runtime.hpp has the whole frame).
//
// The per-frame notifications (FixedUpdate, Update, LateUpdate) reach the
// components of all classes by their class's execution order, lowest first,
// then in creation order. A class sets its order with a static member, which
// its subclasses inherit (0 when none declares one):
//   static constexpr int EXECUTION_ORDER = 100;  // after what it follows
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

    // Contact messages (contacts.hpp has when each is sent). They reach every
    // component of the object, enabled or not.
    virtual void OnTriggerEnter(const Contact& /*other*/) {}
    virtual void OnTriggerStay(const Contact& /*other*/) {}
    virtual void OnTriggerExit(const Contact& /*other*/) {}
    virtual void OnCollisionEnter(const Contact& /*collision*/) {}
    virtual void OnCollisionStay(const Contact& /*collision*/) {}
    virtual void OnCollisionExit(const Contact& /*collision*/) {}

    // Lifecycle bookkeeping, owned by the runtime.
    bool IsAwake() const { return awoken; }
    bool IsStarted() const { return started; }

    // Its object's name once it is awake.
    const std::string& LogName() const override;

protected:
    // Whether the component counts itself as enabled; behaviours override.
    virtual bool SelfEnabled() const { return true; }

private:
    friend class SceneObject;
    friend class Runtime;
    friend class Behaviour;
    SceneObject* owner = nullptr;
    const TypeInfo* type = nullptr;
    uint64_t sequence = 0;      // creation order, for deterministic update order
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

// How an object's transform is laid out: chosen when the object is created
// and fixed for its life.
enum class TransformKind : uint8_t {
    Plain = 0,  // Transform
    Rect = 1,   // RectTransform, the UI toolkit's rectangle
};

// Position, rotation and scale relative to the parent; every SceneObject has
// one. The pose is read through accessors and written through setters only.
//
// World values (position(), rotation(), lossyScale(), the matrices) are
// cached. A write marks the transform and its descendants stale, stopping at
// those already stale; a read refreshes only the stale part of the chain above
// it, with the same arithmetic as the recursive definition (the parent's
// local-to-world matrix times this transform's TRS), so cached and recomputed
// values are equal bit for bit. A stale transform's descendants are always
// stale too.
//
// Change counts, for services that mirror poses (physics bodies):
// - changeCount() grows with every write of this transform's own pose: a
//   local or world setter, Translate, Rotate, LookAt..., and re-parenting
//   (which also counts the local writes that keep the world pose). A write
//   counts even when it stores the value already there.
// - worldChangeCount() differs from a value read earlier exactly when the
//   world pose has been written since, by this transform, an ancestor or a
//   re-parent. Several writes between two reads may count once.
// Reads never change either count.
class Transform : public Component {
public:
    Transform() : Transform(TransformKind::Plain) {}

    TransformKind kind() const { return transformKind; }

    Vec3 localPosition() const { return local.position; }
    Quat localRotation() const { return local.rotation; }
    Vec3 localScale() const { return local.scale; }
    void SetLocalPosition(Vec3 position);
    void SetLocalRotation(Quat rotation);
    void SetLocalScale(Vec3 scale);

    uint64_t changeCount() const { return ownChanges; }
    uint64_t worldChangeCount() const { return World().changes; }

    Transform* parent() const { return parentTransform; }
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

    Vec3 position() const { return World().position; }
    void SetPosition(Vec3 world);
    Quat rotation() const { return World().rotation; }
    void SetRotation(Quat world);
    Vec3 eulerAngles() const { return rotation().eulerAngles(); }
    void SetEulerAngles(Vec3 euler) { SetRotation(Quat::Euler(euler)); }
    Vec3 localEulerAngles() const { return local.rotation.eulerAngles(); }
    void SetLocalEulerAngles(Vec3 euler) { SetLocalRotation(Quat::Euler(euler)); }
    Vec3 lossyScale() const { return World().lossyScale; }
    void SetPositionAndRotation(Vec3 p, Quat r);

    Vec3 forward() const { return rotation() * Vec3::forward; }
    Vec3 right() const { return rotation() * Vec3::right; }
    Vec3 up() const { return rotation() * Vec3::up; }
    void SetForward(Vec3 direction) { SetRotation(Quat::LookRotation(direction)); }

    Matrix4x4 localToWorldMatrix() const { return World().localToWorld; }
    Matrix4x4 worldToLocalMatrix() const { return Inverse(); }
    Vec3 TransformPoint(Vec3 p) const { return World().localToWorld.MultiplyPoint3x4(p); }
    Vec3 InverseTransformPoint(Vec3 p) const { return Inverse().MultiplyPoint3x4(p); }
    Vec3 TransformDirection(Vec3 d) const { return rotation() * d; }
    Vec3 InverseTransformDirection(Vec3 d) const { return Quat::Inverse(rotation()) * d; }
    Vec3 TransformVector(Vec3 v) const { return World().localToWorld.MultiplyVector(v); }
    Vec3 InverseTransformVector(Vec3 v) const { return Inverse().MultiplyVector(v); }

    enum class Space { World = 0, Self = 1 };
    void Translate(Vec3 translation, Space relativeTo = Space::Self);
    void Rotate(Vec3 eulers, Space relativeTo = Space::Self);
    void RotateAround(Vec3 point, Vec3 axis, float angle);
    void LookAt(Vec3 worldPosition, Vec3 worldUp = Vec3::up);

protected:
    explicit Transform(TransformKind kind) : transformKind(kind) {}

private:
    struct Pose {
        Vec3 position;
        Quat rotation;
        Vec3 scale = Vec3::one;
    };
    // The world values of the local pose under the parent's, and the count
    // of the times they went stale. What a read or a stale mark touches
    // comes first, next to the local pose, on as few cache lines as may be.
    struct WorldCache {
        bool stale = true;
        bool inverseStale = true;
        uint64_t changes = 0;
        Vec3 position;
        Quat rotation;
        Vec3 lossyScale = Vec3::one;
        Matrix4x4 localToWorld;
        Matrix4x4 worldToLocal;  // valid only while !inverseStale
    };

    const WorldCache& World() const {
        if (cache.stale) Refresh();
        return cache;
    }
    void Refresh() const;
    // The world-to-local matrix, inverted once per refresh and on demand.
    const Matrix4x4& Inverse() const;
    // Counts a write of the own pose and marks the world values stale.
    void Changed();
    void MarkStale();
    static void MarkChildrenStale(const SceneObject& object);

    Pose local;
    mutable WorldCache cache;
    uint64_t ownChanges = 0;
    Transform* parentTransform = nullptr;  // the parent object's transform; null for a root
    const TransformKind transformKind;
};

// A transform laid out as a rectangle by the UI toolkit. An object has one
// when it was created with TransformKind::Rect, and keeps it for its life.
class RectTransform final : public Transform {
public:
    RectTransform() : Transform(TransformKind::Rect) {}
};

// A named object of a scene. It owns its components and its child objects.
class SceneObject final : public Object {
public:
    std::string tag = "Untagged";

    // Creates an object in the active scene (or `scene`) with a transform of
    // the given kind; active objects get Awake and OnEnable on their
    // components as these are added.
    static SceneObject& Create(std::string name, Scene* scene = nullptr, TransformKind kind = TransformKind::Plain);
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

    Object* ComponentFor(const std::function<bool(Object*)>& isT) const override;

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
    auto found =
        FindComponents([](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; }, includeInactive);
    return found.empty() ? nullptr : static_cast<T*>(found.front());
}
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
    std::vector<T*> out;
    for (Component* c :
         FindComponents([](const Component* each) { return dynamic_cast<const T*>(each) != nullptr; }, includeInactive))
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
                                    bool hasLateUpdate, int executionOrder);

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
template <class T>
constexpr int ExecutionOrderOf() {
    if constexpr (requires { T::EXECUTION_ORDER; })
        return T::EXECUTION_ORDER;
    else
        return 0;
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
        [](Object* o) -> void* { return static_cast<T*>(o); }, Detail::Overrides<T>(&T::FixedUpdate),
        Detail::Overrides<T>(&T::Update), Detail::Overrides<T>(&T::LateUpdate), Detail::ExecutionOrderOf<T>());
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
    for (const Transform* up = &transform(); up; up = up->parent()) {
        const SceneObject& o = up->sceneObject();
        if (!includeInactive && !o.activeInTree) continue;
        if (T* t = o.GetComponent<T>()) return t;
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
