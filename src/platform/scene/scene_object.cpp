/*
 * Implements the components, objects and scenes declared in the header, together with the free
 * functions that search or change the live scenes. Objects own their components and children
 * through unique pointers, so the raw pointers handed out here never own anything. Each new
 * component passes through Attach, which links it to its object and then tells the current
 * runtime. Changes of active or enabled state are stored first and reported to the runtime
 * afterwards. Services that cannot work without a runtime call Runtime::Require, while lookups and
 * notifications use Runtime::Current and do nothing or return an empty result when there is none.
 */
#include "platform/scene/scene_object.hpp"

#include <algorithm>

#include "platform/reflection/type_info.hpp"
#include "platform/scene/runtime.hpp"

namespace Loomwork::Platform {

// ComponentTypeOf calls this once per class, through its static local. The frame flags and
// execution order are written each time because only the C++ class knows them, whereas fromObject
// and create are filled in only where still missing. The returned pointer is the address of the
// caller's info, which therefore has to outlive every component that stores it.
const TypeInfo* EnsureComponentType(const std::type_info& cpp, TypeInfo& info, std::unique_ptr<Object> (*create)(),
                                    void* (*fromObject)(Object*), bool hasFixedUpdate, bool hasUpdate,
                                    bool hasLateUpdate, int executionOrder) {
    info.hasFixedUpdate = hasFixedUpdate;
    info.hasUpdate = hasUpdate;
    info.hasLateUpdate = hasLateUpdate;
    info.executionOrder = executionOrder;
    if (!info.fromObject) info.fromObject = fromObject;
    if (info.name.empty()) {
        // Not registered by name: known under its C++ name, so copies still work.
        info.name = QualifiedTypeName(cpp);
        info.qualifiedName = info.name;
        info.kind = TypeKind::Component;
        info.create = create;
        TypeRegistry::Get().Add(info, std::type_index(cpp));
    } else if (!info.create && info.kind == TypeKind::Component) {
        info.create = create;
    }
    return &info;
}

// --- Component -----------------------------------------------------------------

Component::Component() = default;
// A component can outlive the runtime or exist without one, so the current runtime is checked
// before being asked to drop it.
Component::~Component() {
    if (Runtime* rt = Runtime::Current()) rt->ForgetComponent(*this);
}

Transform& Component::transform() const { return owner->transform(); }

const std::string& Component::LogName() const { return awoken && owner ? owner->name : name; }

// The owner test comes first because a component that has not been attached yet has none.
bool Component::isActiveAndEnabled() const {
    return owner && !destroyed && owner->activeInHierarchy() && SelfEnabled();
}

bool Component::CompareTag(std::string_view t) const { return owner && owner->tag == t; }

RoutineHandle Component::StartCoroutine(Routine routine) {
    return Runtime::Require().routines().Start(this, std::move(routine));
}

void Component::StopCoroutine(const RoutineHandle& handle) { Runtime::Require().routines().Stop(handle); }

void Component::StopAllCoroutines() { Runtime::Require().routines().StopAll(this); }

void Behaviour::SetEnabled(bool value) {
    if (enabledFlag == value) return;
    enabledFlag = value;
    if (Runtime* rt = Runtime::Current()) rt->OnBehaviourEnabledChanged(*this);
}

// --- SceneObject -------------------------------------------------------------------

SceneObject::SceneObject() = default;

// Children are cleared before components, so this object's transform still exists while the
// descendants whose parent pointer refers to it are destroyed.
SceneObject::~SceneObject() {
    // Children and components go with the object; the runtime has already
    // delivered their notifications.
    children.clear();
    components.clear();
}

// The object joins the scene's roots before its transform is attached, so the runtime is told of a
// component whose object already has a scene and an active state. A root has no parent to consult,
// hence activeInTree is simply true. The reference stays valid after the move because only the
// owning pointer changes hands.
SceneObject& SceneObject::Create(std::string name, Scene* scene, TransformKind kind) {
    Runtime& rt = Runtime::Require();
    Scene& target = scene ? *scene : rt.GetActiveScene();
    std::unique_ptr<SceneObject> obj(new SceneObject());
    obj->name = std::move(name);
    obj->ownerScene = &target;
    SceneObject& ref = *obj;
    target.roots.push_back(std::move(obj));
    ref.activeInTree = true;
    if (kind == TransformKind::Rect)
        ref.Attach(std::make_unique<RectTransform>(), ComponentTypeOf<RectTransform>());
    else
        ref.Attach(std::make_unique<Transform>(), ComponentTypeOf<Transform>());
    return ref;
}

// Owner and type are set before the runtime hears of the component, since its callbacks may use
// both. The first Transform attached becomes the object's transform; a later one is stored as an
// ordinary component and does not replace it.
Component& SceneObject::Attach(std::unique_ptr<Component> component, const TypeInfo* type) {
    Component& c = *component;
    c.owner = this;
    c.type = type;
    if (auto* t = dynamic_cast<Transform*>(&c); t && !transformComponent) transformComponent = t;
    components.push_back(std::move(component));
    if (Runtime* rt = Runtime::Current()) rt->OnComponentAttached(c);
    return c;
}

// Out-of-range layers are pulled to the nearest end: 40 becomes 31 and -3 becomes 0.
void SceneObject::SetLayer(int layer) { layerIndex = std::clamp(layer, 0, Layers::COUNT - 1); }

// The runtime is told only when the effective state flips. Under an inactive parent, switching the
// own flag from false to true leaves activeInTree false, so nothing is sent. The whole subtree is
// updated before the notification, so callbacks see consistent states.
void SceneObject::SetActive(bool value) {
    if (activeFlag == value) return;
    activeFlag = value;
    const Transform* parent = transform().parent();
    const bool parentActive = parent ? parent->sceneObject().activeInHierarchy() : true;
    const bool before = activeInTree;
    UpdateActiveInHierarchy(parentActive);
    if (before != activeInTree)
        if (Runtime* rt = Runtime::Current()) rt->OnActiveChanged(*this);
}

// Children keep their own flags; only the derived state is recomputed. A child switched off by
// itself stays inactive when its parent is switched on again.
void SceneObject::UpdateActiveInHierarchy(bool parentActive) {
    activeInTree = parentActive && activeFlag;
    for (auto& child : children) child->UpdateActiveInHierarchy(activeInTree);
}

Component* SceneObject::GetComponent(std::string_view typeName) const {
    const TypeInfo* wanted = TypeRegistry::Get().Find(typeName);
    if (!wanted) return nullptr;
    for (const auto& c : components) {
        if (c->destroyed) continue;
        const TypeInfo* t = TypeRegistry::Get().Of(*c);
        if (t && t->IsA(*wanted)) return c.get();
    }
    return nullptr;
}

Component* SceneObject::AddComponent(std::string_view typeName) {
    const TypeInfo* type = TypeRegistry::Get().Find(typeName);
    return type ? AddComponent(*type) : nullptr;
}

Component* SceneObject::AddComponent(const TypeInfo& typeInfo) {
    const TypeInfo* type = &typeInfo;
    if (type->kind != TypeKind::Component || !type->create) return nullptr;
    std::unique_ptr<Object> made = type->create();
    auto* c = dynamic_cast<Component*>(made.get());
    if (!c) return nullptr;
    // Ownership is released only after the cast succeeded, so an object of another kind is still
    // freed by the early return above.
    made.release();
    return &Attach(std::unique_ptr<Component>(c), type);
}

Object* SceneObject::ComponentFor(const std::function<bool(Object*)>& isT) const {
    for (const auto& c : components)
        if (!c->IsDestroyRequested() && isT(c.get())) return c.get();
    return nullptr;
}

Object* Scene::FindByFileId(std::string_view id) const {
    auto it = fileIds.find(std::string(id));
    return it == fileIds.end() ? nullptr : it->second.get();
}

std::vector<SceneObject*> Scene::GetRootGameObjects() const {
    std::vector<SceneObject*> out;
    for (const auto& r : roots) out.push_back(r.get());
    return out;
}

// --- free functions -------------------------------------------------------------------

SceneObject* SceneObjectOf(Object* object) {
    if (auto* o = dynamic_cast<SceneObject*>(object)) return o;
    if (auto* c = dynamic_cast<Component*>(object)) return &c->sceneObject();
    return nullptr;
}

void Destroy(Object* object) {
    if (!object) return;
    if (Runtime* rt = Runtime::Current()) rt->RequestDestroy(*object);
}

void DontDestroyOnLoad(SceneObject& object) { Runtime::Require().MoveToSurviveLoad(object); }

SceneObject* Instantiate(const SceneObject& original, Vec3 position, Quat rotation, Transform* parent) {
    return Runtime::Require().Instantiate(original, &position, &rotation, parent);
}

SceneObject* Instantiate(const SceneObject& original, Transform* parent) {
    return Runtime::Require().Instantiate(original, nullptr, nullptr, parent);
}

namespace {
// The first match in scene order, then depth first among active objects. The hierarchy walk cannot
// be stopped, so once something is found the remaining visits under that root skip the test, and
// the loop ends after that root.
template <class F>
SceneObject* FindFirst(F&& match) {
    Runtime* rt = Runtime::Current();
    if (!rt) return nullptr;
    for (Scene* s : rt->LiveScenes())
        for (SceneObject* root : s->GetRootGameObjects()) {
            SceneObject* found = nullptr;
            root->ForEachInHierarchy(
                [&](SceneObject& o) {
                    if (!found && !o.IsDestroyRequested() && match(o)) found = &o;
                },
                false);
            if (found) return found;
        }
    return nullptr;
}
}  // namespace

SceneObject* FindSceneObject(std::string_view name) {
    return FindFirst([&](const SceneObject& o) { return o.name == name; });
}

SceneObject* FindWithTag(std::string_view tag) {
    return FindFirst([&](const SceneObject& o) { return o.tag == tag; });
}

std::vector<SceneObject*> FindSceneObjectsWithTag(std::string_view tag) {
    std::vector<SceneObject*> out;
    Runtime* rt = Runtime::Current();
    if (!rt) return out;
    for (Scene* s : rt->LiveScenes())
        for (SceneObject* root : s->GetRootGameObjects())
            root->ForEachInHierarchy(
                [&](SceneObject& o) {
                    if (o.tag == tag && !o.IsDestroyRequested()) out.push_back(&o);
                },
                false);
    return out;
}

std::vector<Component*> FindComponents(bool (*match)(const Component*), bool includeInactive) {
    std::vector<Component*> out;
    Runtime* rt = Runtime::Current();
    if (!rt) return out;
    for (Scene* s : rt->LiveScenes())
        for (SceneObject* root : s->GetRootGameObjects())
            root->ForEachInHierarchy(
                [&](SceneObject& o) {
                    for (const auto& c : o.Components()) {
                        if (c->IsDestroyRequested() || !match(c.get())) continue;
                        // The walk already leaves out inactive objects in this case; this check
                        // also drops disabled behaviours on active ones.
                        if (!includeInactive && !c->isActiveAndEnabled()) continue;
                        out.push_back(c.get());
                    }
                },
                includeInactive);
    return out;
}

// --- Layers --------------------------------------------------------------------------

int Layers::NameToLayer(std::string_view name) {
    Runtime* rt = Runtime::Current();
    // An empty name is refused, as it would otherwise match the first unnamed slot.
    if (!rt || name.empty()) return -1;
    for (int i = 0; i < COUNT; ++i)
        if (rt->layerNames[i] == name) return i;
    return -1;
}

std::string Layers::LayerToName(int layer) {
    Runtime* rt = Runtime::Current();
    if (!rt || layer < 0 || layer >= COUNT) return "";
    return rt->layerNames[layer];
}

void Layers::SetName(int layer, std::string name) {
    Runtime* rt = Runtime::Current();
    if (rt && layer >= 0 && layer < COUNT) rt->layerNames[layer] = std::move(name);
}

}  // namespace Loomwork::Platform
