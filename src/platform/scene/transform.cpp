// Transform: the local pose, its place in the hierarchy and the cached world
// values (see scene_object.hpp for the caching and change-count contract).
#include <algorithm>
#include <stdexcept>
#include <string>

#include "platform/scene/runtime.hpp"
#include "platform/scene/scene_object.hpp"

namespace Loomwork::Platform {

// Moves the owning pointer from the old holder's list to the end of the new one, then restores the
// world pose if asked and passes on the active state.
void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    SceneObject& self = sceneObject();
    // The object's own transform holds the link; another Transform component
    // on it moves the object all the same.
    if (this != &self.transform()) return self.transform().SetParent(newParent, worldPositionStays);
    // Setting the same parent again keeps the sibling order and counts no change.
    if (newParent == parentTransform) return;
    // Refuse cycles: a transform cannot go under its own descendant.
    for (Transform* t = newParent; t; t = t->parent())
        if (t == this) return;

    // Read before the link changes, because world values derive from the parent chain and would
    // otherwise come out under the new parent.
    const Vec3 worldPos = position();
    const Quat worldRot = rotation();
    const Vec3 worldScale = lossyScale();

    // Take ownership out of the current holder.
    std::unique_ptr<SceneObject> owned;
    // The pointer is moved out before the erase; erasing it while it still owned the object would
    // destroy the object being moved.
    auto takeFrom = [&](std::vector<std::unique_ptr<SceneObject>>& list) {
        auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &self; });
        if (it != list.end()) {
            owned = std::move(*it);
            list.erase(it);
        }
    };
    if (parentTransform)
        takeFrom(parentTransform->sceneObject().children);
    else if (self.ownerScene)
        takeFrom(self.ownerScene->roots);
    // No list held the object, so nothing has been altered yet and the call ends without effect.
    if (!owned) return;

    if (newParent) {
        SceneObject& p = newParent->sceneObject();
        parentTransform = newParent;
        p.children.push_back(std::move(owned));
        // The whole subtree must name the same scene as its new parent; within one scene the walk
        // is skipped.
        if (self.ownerScene != p.ownerScene) {
            Scene* scene = p.ownerScene;
            self.ForEachInHierarchy([&](SceneObject& o) { o.ownerScene = scene; });
        }
    } else {
        parentTransform = nullptr;
        self.ownerScene->roots.push_back(std::move(owned));
    }
    // With worldPositionStays false no setter runs below, so this call alone makes the subtree's
    // cached world values stale.
    Changed();

    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        const Vec3 parentScale = newParent ? newParent->lossyScale() : Vec3::one;
        // Division undoes the parent's scale per axis: world scale 6 under parent scale 2 gives
        // local 3. A parent axis of 0 gives 0 instead of infinity or NaN.
        auto div = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
        SetLocalScale(
            {div(worldScale.x, parentScale.x), div(worldScale.y, parentScale.y), div(worldScale.z, parentScale.z)});
    }
    const bool parentActive = newParent ? newParent->sceneObject().activeInHierarchy() : true;
    // Kept from before the update, so the runtime hears of the move only when the object's
    // effective active state flips.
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

// The walk starts at this transform, so a transform counts as a child of itself.
bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent())
        if (t == &other) return true;
    return false;
}

int Transform::GetSiblingIndex() const {
    const SceneObject& self = sceneObject();
    const auto& list = parentTransform ? parentTransform->sceneObject().children : self.ownerScene->roots;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == &self) return static_cast<int>(i);
    return 0;
}

// Descends one name per slash-separated part, so "a/b" looks for b under the child a. An empty
// path returns this transform, and "a/" returns a. The first child with a matching name is final:
// if it lacks the next part the result is null, even when a later sibling of the same name has it.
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

void Transform::SetLocalPosition(Vec3 position) {
    local.position = position;
    Changed();
}

void Transform::SetLocalRotation(Quat rotation) {
    local.rotation = rotation;
    Changed();
}

void Transform::SetLocalScale(Vec3 scale) {
    local.scale = scale;
    Changed();
}

// Stored relative to the parent: under an unrotated, unscaled parent at x = 10, world x = 12
// becomes local x = 2.
void Transform::SetPosition(Vec3 worldPosition) {
    const Transform* p = parent();
    SetLocalPosition(p ? p->InverseTransformPoint(worldPosition) : worldPosition);
}

void Transform::SetRotation(Quat worldRotation) {
    const Transform* p = parent();
    // World rotation is parent times local, so the parent's inverse must multiply from the left;
    // quaternion products do not commute.
    SetLocalRotation(p ? Quat::Inverse(p->rotation()) * worldRotation : worldRotation);
}

void Transform::SetPositionAndRotation(Vec3 p, Quat r) {
    SetPosition(p);
    SetRotation(r);
}

// --- the world cache ------------------------------------------------------------------

void Transform::Changed() {
    // Counts each write, while cache.changes counts only steps from fresh to stale: three writes
    // with no read between them add three here and at most one there.
    ++ownChanges;
    MarkStale();
}

void Transform::MarkStale() {
    // A stale transform's descendants are stale already.
    if (cache.stale) return;
    cache.stale = true;
    ++cache.changes;
    MarkChildrenStale(sceneObject());
}

void Transform::MarkChildrenStale(const SceneObject& object) {
    // Walks the objects, not the transforms, so as to read one object less
    // per child: this walk is what a write costs.
    for (const auto& child : object.children) {
        Transform& t = child->transform();
        if (t.cache.stale) continue;
        t.cache.stale = true;
        ++t.cache.changes;
        MarkChildrenStale(*child);
    }
}

void Transform::Refresh() const {
    // Fresh values here imply fresh ones above, so the climb stops at the
    // first fresh ancestor. The expressions are those of the recursive
    // definition, evaluated in the same order.
    const Matrix4x4 trs = Matrix4x4::TRS(local.position, local.rotation, local.scale);
    if (const Transform* p = parent()) {
        const WorldCache& up = p->World();
        cache.localToWorld = up.localToWorld * trs;
        cache.position = up.localToWorld.MultiplyPoint3x4(local.position);
        cache.rotation = up.rotation * local.rotation;
        // A per-axis product: parent (2, 1, 1) and local (3, 1, 1) give (6, 1, 1). Shear from a
        // rotated child under uneven scale shows only in localToWorld.
        cache.lossyScale = Vec3::Scale(up.lossyScale, local.scale);
    } else {
        cache.localToWorld = trs;
        cache.position = local.position;
        cache.rotation = local.rotation;
        cache.lossyScale = local.scale;
    }
    cache.stale = false;
    // The inverse is left for Inverse() to compute on demand, so a refresh does not pay for it.
    cache.inverseStale = true;
}

const Matrix4x4& Transform::Inverse() const {
    // World() must come before the test, since a refresh sets inverseStale; testing first could
    // return the inverse of an older matrix.
    const WorldCache& w = World();
    if (w.inverseStale) {
        cache.worldToLocal = w.localToWorld.inverse();
        cache.inverseStale = false;
    }
    return cache.worldToLocal;
}

void Transform::Translate(Vec3 translation, Space relativeTo) {
    SetPosition(position() + (relativeTo == Space::Self ? TransformDirection(translation) : translation));
}

void Transform::Rotate(Vec3 eulers, Space relativeTo) {
    const Quat q = Quat::Euler(eulers);
    // Multiplying on the right turns about the transform's own axes, on the left about the
    // world's.
    if (relativeTo == Space::Self)
        SetLocalRotation(local.rotation * q);
    else
        SetRotation(q * rotation());
}

void Transform::RotateAround(Vec3 point, Vec3 axis, float angle) {
    const Quat q = Quat::AngleAxis(angle, axis);
    // Rotates the offset from the point: position (3, 0, 0) turned 180 degrees about the y axis
    // through (1, 0, 0) has offset (2, 0, 0), which becomes (-2, 0, 0), so it lands at (-1, 0, 0).
    SetPosition(point + q * (position() - point));
    SetRotation(q * rotation());
}

void Transform::LookAt(Vec3 worldPosition, Vec3 worldUp) {
    const Vec3 dir = worldPosition - position();
    // A target at the transform's own position gives no direction, so the rotation is kept.
    if (dir.sqrMagnitude() == 0) return;
    SetRotation(Quat::LookRotation(dir, worldUp));
}

}  // namespace Loomwork::Platform
