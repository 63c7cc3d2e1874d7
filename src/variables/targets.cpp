/*
 * Turns a descriptor's selected source into an object, a point, a rotation or a direction. Nothing
 * is cached: each call reads `target` and the matching fields again, so a result reflects the
 * scene and the variables at that moment. Positions and directions share two helpers, one reading
 * a point out of a variable and one applying an offset, while object lookups go through
 * GetGameObject. Change listening is the one part with state: a start binds to the variable chosen
 * at that time and lasts until the next start or stop.
 */
#include "variables/targets.hpp"

#include <optional>

#include "platform/scene/register.hpp"
#include "variables/peers.hpp"

namespace Loomwork::Core {

using Variables::AnyValue;
using Variables::DataType;
using Variables::ObjectRef;

namespace {

// The kind is tested first because the TryGet result is dereferenced without a null check. Callers
// must test the returned pointer.
SceneObject* ObjectIn(const AnyValue& value) {
    if (value.kind() != AnyValue::Kind::Object) return nullptr;
    return value.TryGet<ObjectRef>()->get();
}

// A point read from a variable: by its data type, the origin for types that give none.
struct VariablePoint {
    Vec3 point;
    SceneObject* object = nullptr;  // when the variable holds an object
};

// The declared type picks the branch and the value must then match it. A Vector3 variable whose
// value is of another kind leaves `point` at the origin instead of raising an error.
VariablePoint ReadPoint(DataType type, const AnyValue& value) {
    VariablePoint out;
    switch (type) {
        case DataType::Vector3:
            if (const Vec3* v = value.TryGet<Vec3>()) out.point = *v;
            break;
        case DataType::Vector2:
            // The ground plane, as the assign steps write positions into a Vector2.
            if (const Platform::Vec2* v = value.TryGet<Platform::Vec2>()) out.point = {v->x, 0, v->y};
            break;
        case DataType::GameObject:
            out.object = ObjectIn(value);
            if (out.object) out.point = out.object->transform().position();
            break;
        default: break;
    }
    return out;
}

// The variable source of a position or direction, read for invoker (globals without).
template <class Descriptor, class TargetEnum>
std::optional<VariablePoint> FromVariable(const Descriptor& d, TargetEnum target, const Ref<SceneObject>& invoker) {
    // Each descriptor class has its own Target enum, so the enum is a template parameter and the
    // cases match by enumerator name. An empty optional means that `target` is no variable source;
    // a variable without a usable point still returns a filled optional, holding the origin.
    switch (target) {
        case TargetEnum::LocalVariable: return ReadPoint(d.local.GetDataType(invoker), d.local.Get(invoker));
        case TargetEnum::GlobalVariable: return ReadPoint(d.global.GetDataType(ObjectRef()), d.global.Get(ObjectRef()));
        case TargetEnum::ListVariable: return ReadPoint(d.list.GetDataType(invoker), d.list.Get(invoker));
        default: return std::nullopt;
    }
}

// `position` plus `offset`, the offset turned by `reference`'s rotation in self space.
Vec3 WithOffset(const Transform& reference, Vec3 offset, Space space) {
    // With the reference at (10, 0, 0), turned 180 degrees about the y axis, an offset of (0, 0,
    // 2) gives (10, 0, 2) in world space and (10, 0, -2) in self space.
    const Vec3 turned = space == Space::Self ? reference.TransformDirection(offset) : offset;
    return reference.position() + turned;
}

}  // namespace

// ---- TargetGameObject ----

SceneObject* TargetGameObject::GetGameObject(const Ref<SceneObject>& invoker) const {
    switch (target) {
        case Target::Player: return Variables::Peers::PlayerObject();
        case Target::Camera: return Variables::Peers::CameraObject();
        case Target::Invoker: return invoker.get();
        case Target::GameObject: return gameObject.get();
        case Target::LocalVariable: return ObjectIn(local.Get(invoker));
        case Target::ListVariable: return ObjectIn(list.Get(invoker));
        case Target::GlobalVariable: return ObjectIn(global.Get(invoker));
    }
    // Reached when `target` holds a number outside the enum, since each enumerator returns above.
    return nullptr;
}

Transform* TargetGameObject::GetTransform(const Ref<SceneObject>& invoker) const {
    SceneObject* object = GetGameObject(invoker);
    return object ? &object->transform() : nullptr;
}

Platform::Component* TargetGameObject::GetComponent(const Ref<SceneObject>& invoker, std::string_view typeName) const {
    SceneObject* object = GetGameObject(invoker);
    return object ? object->GetComponent(typeName) : nullptr;
}

void TargetGameObject::StartListeningVariableChanges(const Ref<SceneObject>& invoker) {
    // Stopping comes before the switch, so a descriptor whose `target` was changed to a
    // non-variable source also drops its earlier registration.
    listening.Stop();
    // The callbacks keep a plain pointer to this descriptor, so it must stay at the same address
    // while listening is on.
    auto fire = [this] { eventChangeVariable.Invoke(); };
    switch (target) {
        case Target::LocalVariable:
            // The object is resolved once, here. If `local` would later resolve to another object,
            // listening stays with the first until it is started again.
            listening.ListenLocal(local.GetGameObject(invoker), local.name, [fire](const std::string&) { fire(); });
            break;
        case Target::GlobalVariable:
            // A global variable without a name has nothing to register under, so no listening
            // starts.
            if (global.name) listening.ListenGlobal(*global.name, [fire](const std::string&) { fire(); });
            break;
        case Target::ListVariable:
            // The callback's arguments are dropped because the event carries none; a listener has
            // to read the value again.
            listening.ListenList(list.GetGameObject(invoker),
                                 [fire](std::int32_t, const AnyValue&, const AnyValue&) { fire(); });
            break;
        default: break;
    }
}

void TargetGameObject::StopListeningVariableChanges(const Ref<SceneObject>&) { listening.Stop(); }

// `listening` is left out because it is a run-time registration, not authored data.
void TargetGameObject::Fields(Platform::FieldList<TargetGameObject>& f) {
    LOOMWORK_FIELD(f, target);
    LOOMWORK_FIELD(f, gameObject);
    LOOMWORK_FIELD(f, global);
    LOOMWORK_FIELD(f, local);
    LOOMWORK_FIELD(f, list);
    LOOMWORK_FIELD(f, eventChangeVariable);
}

// ---- TargetPosition ----

Vec3 TargetPosition::GetPosition(const Ref<SceneObject>& invoker, Space offsetSpace) const {
    switch (target) {
        case Target::Player:
        case Target::Camera: {
            SceneObject* hook =
                target == Target::Player ? Variables::Peers::PlayerObject() : Variables::Peers::CameraObject();
            // A missing player or camera gives the origin, which a caller cannot tell from an
            // object standing there.
            return hook ? WithOffset(hook->transform(), offset, offsetSpace) : Vec3::zero;
        }
        case Target::Invoker: return invoker ? invoker->transform().position() + offset : Vec3::zero;
        case Target::Transform: return targetTransform ? WithOffset(*targetTransform, offset, offsetSpace) : Vec3::zero;
        case Target::Position: return targetPosition;
        default: break;
    }
    // The variable sources arrive here through `default`. A number outside the enum does too, gets
    // an empty optional and ends at the origin.
    if (const std::optional<VariablePoint> p = FromVariable(*this, target, invoker)) return p->point;
    return Vec3::zero;
}

Quat TargetPosition::GetRotation(const Ref<SceneObject>& invoker) const {
    switch (target) {
        case Target::Player:
            if (SceneObject* player = Variables::Peers::PlayerObject()) return player->transform().rotation();
            break;
        case Target::Transform:
            if (targetTransform) return targetTransform->rotation();
            break;
        case Target::LocalVariable:
        case Target::GlobalVariable:
        case Target::ListVariable:
            // A variable has a rotation to give when it holds an object. One holding a vector
            // passes this test by and takes the fallback below.
            if (const std::optional<VariablePoint> p = FromVariable(*this, target, invoker); p && p->object)
                return p->object->transform().rotation();
            break;
        default: break;
    }
    // The shared fallback, for sources without a case above and for those whose object or
    // transform is missing.
    return invoker ? invoker->transform().rotation() : Quat::identity;
}

void TargetPosition::Fields(Platform::FieldList<TargetPosition>& f) {
    LOOMWORK_FIELD(f, target);
    LOOMWORK_FIELD(f, offset);
    LOOMWORK_FIELD(f, targetTransform);
    LOOMWORK_FIELD(f, targetPosition);
    LOOMWORK_FIELD(f, local);
    LOOMWORK_FIELD(f, global);
    LOOMWORK_FIELD(f, list);
}

// ---- TargetDirection ----

Vec3 TargetDirection::GetDirection(const Ref<SceneObject>& invoker, Space offsetSpace) const {
    // A direction is measured from the invoker's position, so without one there is nothing to
    // compute. The code below relies on this check and uses `invoker` freely.
    if (!invoker) return Vec3::zero;
    // Handled before the switch because it needs no target point; `offset` plays no part in it.
    if (target == Target::CurrentDirection) return invoker->transform().forward().normalized();
    Vec3 point;
    switch (target) {
        case Target::Player:
        case Target::Camera: {
            SceneObject* hook =
                target == Target::Player ? Variables::Peers::PlayerObject() : Variables::Peers::CameraObject();
            if (!hook) return Vec3::zero;
            point = WithOffset(hook->transform(), offset, offsetSpace);
            break;
        }
        case Target::Transform:
            if (!targetTransform) return Vec3::zero;
            point = WithOffset(*targetTransform, offset, offsetSpace);
            break;
        case Target::Point: point = targetPoint; break;
        default:
            // A variable that yields no point leaves `point` at the origin, so the result then
            // points from the invoker towards the world origin.
            if (const std::optional<VariablePoint> p = FromVariable(*this, target, invoker)) point = p->point;
            break;
    }
    // With the invoker at (1, 0, 0) and the point at (4, 0, 4), the difference is (3, 0, 4), its
    // length 5 and the result (0.6, 0, 0.8).
    return (point - invoker->transform().position()).normalized();
}

void TargetDirection::Fields(Platform::FieldList<TargetDirection>& f) {
    LOOMWORK_FIELD(f, target);
    LOOMWORK_FIELD(f, offset);
    LOOMWORK_FIELD(f, targetTransform);
    LOOMWORK_FIELD(f, targetPoint);
    LOOMWORK_FIELD(f, local);
    LOOMWORK_FIELD(f, global);
    LOOMWORK_FIELD(f, list);
}

}  // namespace Loomwork::Core
