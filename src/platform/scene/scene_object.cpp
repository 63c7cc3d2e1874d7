#include "platform/scene/scene_object.hpp"

#include <algorithm>

#include "platform/scene/runtime.hpp"
#include "platform/reflection/type_info.hpp"

namespace Loomwork::Platform {

const TypeInfo* EnsureComponentType(const std::type_info& cpp, TypeInfo& info, std::unique_ptr<Object> (*create)(),
                                     void* (*fromObject)(Object*), bool hasFixedUpdate, bool hasUpdate,
                                     bool hasLateUpdate) {
    info.hasFixedUpdate = hasFixedUpdate;
    info.hasUpdate = hasUpdate;
    info.hasLateUpdate = hasLateUpdate;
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
Component::~Component() {
    if (Runtime* rt = Runtime::Current()) rt->ForgetComponent(*this);
}

Transform& Component::transform() const { return owner->transform(); }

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

// --- Transform -------------------------------------------------------------------

Transform* Transform::parent() const { return sceneObject().parentTransform; }

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    SceneObject& self = sceneObject();
    if (newParent == self.parentTransform) return;
    // Refuse cycles: a transform cannot go under its own descendant.
    for (Transform* t = newParent; t; t = t->parent())
        if (t == this) return;

    const Vec3 worldPos = position();
    const Quat worldRot = rotation();
    const Vec3 worldScale = lossyScale();

    // Take ownership out of the current holder.
    std::unique_ptr<SceneObject> owned;
    auto takeFrom = [&](std::vector<std::unique_ptr<SceneObject>>& list) {
        auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &self; });
        if (it != list.end()) {
            owned = std::move(*it);
            list.erase(it);
        }
    };
    if (self.parentTransform)
        takeFrom(self.parentTransform->sceneObject().children);
    else if (self.ownerScene)
        takeFrom(self.ownerScene->roots);
    if (!owned) return;

    if (newParent) {
        SceneObject& p = newParent->sceneObject();
        self.parentTransform = newParent;
        p.children.push_back(std::move(owned));
        if (self.ownerScene != p.ownerScene) {
            Scene* scene = p.ownerScene;
            self.ForEachInHierarchy([&](SceneObject& o) { o.ownerScene = scene; });
        }
    } else {
        self.parentTransform = nullptr;
        self.ownerScene->roots.push_back(std::move(owned));
    }

    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        const Vec3 parentScale = newParent ? newParent->lossyScale() : Vec3::one;
        auto div = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
        localScale = {div(worldScale.x, parentScale.x), div(worldScale.y, parentScale.y),
                      div(worldScale.z, parentScale.z)};
    }
    const bool parentActive = newParent ? newParent->sceneObject().activeInHierarchy() : true;
    const bool before = self.activeInHierarchy();
    self.UpdateActiveInHierarchy(parentActive);
    if (before != self.activeInHierarchy())
        if (Runtime* rt = Runtime::Current()) rt->OnActiveChanged(self);
}

int Transform::childCount() const { return static_cast<int>(sceneObject().children.size()); }

Transform& Transform::GetChild(int index) const {
    const auto& kids = sceneObject().children;
    if (index < 0 || static_cast<size_t>(index) >= kids.size())
        throw std::out_of_range("child index " + std::to_string(index) + " out of range");
    return kids[static_cast<size_t>(index)]->transform();
}

std::vector<Transform*> Transform::Children() const {
    std::vector<Transform*> out;
    for (const auto& c : sceneObject().children) out.push_back(&c->transform());
    return out;
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent()) t = t->parent();
    return *t;
}

bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent())
        if (t == &other) return true;
    return false;
}

int Transform::GetSiblingIndex() const {
    const SceneObject& self = sceneObject();
    const auto& list = self.parentTransform ? self.parentTransform->sceneObject().children : self.ownerScene->roots;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == &self) return static_cast<int>(i);
    return 0;
}

Transform* Transform::Find(std::string_view path) const {
    const Transform* current = this;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (const auto& c : current->sceneObject().children)
            if (c->name == part) {
                next = &c->transform();
                break;
            }
        if (!next) return nullptr;
        current = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<Transform*>(current);
}

Vec3 Transform::position() const {
    const Transform* p = parent();
    return p ? p->TransformPoint(localPosition) : localPosition;
}

void Transform::SetPosition(Vec3 world) {
    const Transform* p = parent();
    localPosition = p ? p->InverseTransformPoint(world) : world;
}

Quat Transform::rotation() const {
    const Transform* p = parent();
    return p ? p->rotation() * localRotation : localRotation;
}

void Transform::SetRotation(Quat world) {
    const Transform* p = parent();
    localRotation = p ? Quat::Inverse(p->rotation()) * world : world;
}

void Transform::SetPositionAndRotation(Vec3 p, Quat r) {
    SetPosition(p);
    SetRotation(r);
}

Vec3 Transform::lossyScale() const {
    const Transform* p = parent();
    return p ? Vec3::Scale(p->lossyScale(), localScale) : localScale;
}

Matrix4x4 Transform::localToWorldMatrix() const {
    const Matrix4x4 local = Matrix4x4::TRS(localPosition, localRotation, localScale);
    const Transform* p = parent();
    return p ? p->localToWorldMatrix() * local : local;
}

Matrix4x4 Transform::worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }

Vec3 Transform::TransformPoint(Vec3 p) const { return localToWorldMatrix().MultiplyPoint3x4(p); }

Vec3 Transform::InverseTransformPoint(Vec3 p) const { return worldToLocalMatrix().MultiplyPoint3x4(p); }

Vec3 Transform::TransformVector(Vec3 v) const { return localToWorldMatrix().MultiplyVector(v); }

Vec3 Transform::InverseTransformVector(Vec3 v) const { return worldToLocalMatrix().MultiplyVector(v); }

void Transform::Translate(Vec3 translation, Space relativeTo) {
    SetPosition(position() + (relativeTo == Space::Self ? TransformDirection(translation) : translation));
}

void Transform::Rotate(Vec3 eulers, Space relativeTo) {
    const Quat q = Quat::Euler(eulers);
    if (relativeTo == Space::Self)
        localRotation = localRotation * q;
    else
        SetRotation(q * rotation());
}

void Transform::RotateAround(Vec3 point, Vec3 axis, float angle) {
    const Quat q = Quat::AngleAxis(angle, axis);
    SetPosition(point + q * (position() - point));
    SetRotation(q * rotation());
}

void Transform::LookAt(Vec3 worldPosition, Vec3 worldUp) {
    const Vec3 dir = worldPosition - position();
    if (dir.sqrMagnitude() == 0) return;
    SetRotation(Quat::LookRotation(dir, worldUp));
}

// --- SceneObject -------------------------------------------------------------------

SceneObject::SceneObject() = default;

SceneObject::~SceneObject() {
    // Children and components go with the object; the runtime has already
    // delivered their notifications.
    children.clear();
    components.clear();
}

SceneObject& SceneObject::Create(std::string name, Scene* scene) {
    Runtime& rt = Runtime::Require();
    Scene& target = scene ? *scene : rt.GetActiveScene();
    std::unique_ptr<SceneObject> obj(new SceneObject());
    obj->name = std::move(name);
    obj->ownerScene = &target;
    SceneObject& ref = *obj;
    target.roots.push_back(std::move(obj));
    ref.activeInTree = true;
    ref.Attach(std::make_unique<Transform>(), ComponentTypeOf<Transform>());
    return ref;
}

Component& SceneObject::Attach(std::unique_ptr<Component> component, const TypeInfo* type) {
    Component& c = *component;
    c.owner = this;
    c.type = type;
    if (auto* t = dynamic_cast<Transform*>(&c); t && !transformComponent) transformComponent = t;
    components.push_back(std::move(component));
    if (Runtime* rt = Runtime::Current()) rt->OnComponentAttached(c);
    return c;
}

void SceneObject::SetLayer(int layer) { layerIndex = std::clamp(layer, 0, Layers::COUNT - 1); }

void SceneObject::SetActive(bool value) {
    if (activeFlag == value) return;
    activeFlag = value;
    const bool parentActive = parentTransform ? parentTransform->sceneObject().activeInHierarchy() : true;
    const bool before = activeInTree;
    UpdateActiveInHierarchy(parentActive);
    if (before != activeInTree)
        if (Runtime* rt = Runtime::Current()) rt->OnActiveChanged(*this);
}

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
    made.release();
    return &Attach(std::unique_ptr<Component>(c), type);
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
