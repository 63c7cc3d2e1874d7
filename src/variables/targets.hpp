// Target descriptors: an object, a point or a direction named by source (the
// player, the camera, the invoker, a fixed reference or a variable) and
// resolved against the invoker of the current run. Without an invoker, what
// depends on it resolves to the origin, the identity rotation and the zero
// direction.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/base/math.hpp"
#include "platform/reflection/enum_table.hpp"
#include "platform/reflection/fields.hpp"
#include "platform/scene/event_hook.hpp"
#include "platform/scene/scene_object.hpp"
#include "variables/helper_variables.hpp"
#include "variables/variable_subscription.hpp"

namespace Loomwork::Core {

using Platform::Quat;
using Platform::Ref;
using Platform::SceneObject;
using Platform::Transform;
using Platform::Vec3;
using Space = Platform::Transform::Space;

class TargetGameObject {
public:
    // Note the order: ListVariable comes before GlobalVariable here, and after
    // it in TargetPosition and TargetDirection. Stored data depends on the numbers.
    LOOMWORK_NESTED_ENUM(Target, std::int32_t, Player = 0, Camera = 1, Invoker = 2, GameObject = 3, LocalVariable = 4,
                         ListVariable = 5, GlobalVariable = 6)
    using ChangeEvent = Platform::EventHook<>;

    Target target = Target::GameObject;
    Ref<SceneObject> gameObject;
    Variables::HelperGlobalVariable global;
    Variables::HelperLocalVariable local;
    Variables::HelperGetListVariable list;
    // Fired when the referenced variable changes, while listening.
    ChangeEvent eventChangeVariable;

    TargetGameObject() = default;
    explicit TargetGameObject(Target initial) : target(initial) {}

    // Null when the source gives no object (a variable holding something else included).
    SceneObject* GetGameObject(const Ref<SceneObject>& invoker) const;
    Transform* GetTransform(const Ref<SceneObject>& invoker) const;
    template <class T>
    T* GetComponent(const Ref<SceneObject>& invoker) const {
        SceneObject* object = GetGameObject(invoker);
        return object ? object->GetComponent<T>() : nullptr;
    }
    template <class T>
    T* GetComponentInChildren(const Ref<SceneObject>& invoker) const {
        SceneObject* object = GetGameObject(invoker);
        return object ? object->GetComponentInChildren<T>() : nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(const Ref<SceneObject>& invoker) const {
        SceneObject* object = GetGameObject(invoker);
        return object ? object->GetComponentsInChildren<T>() : std::vector<T*>();
    }
    Platform::Component* GetComponent(const Ref<SceneObject>& invoker, std::string_view typeName) const;

    // Fires eventChangeVariable on every change of the referenced variable (a
    // local one on the object `local` resolves for invoker, a global one by
    // name, any change of the list `list` resolves). Starting again replaces
    // the earlier listening; other sources listen to nothing.
    void StartListeningVariableChanges(const Ref<SceneObject>& invoker);
    // Removes exactly what the last start registered.
    void StopListeningVariableChanges(const Ref<SceneObject>& invoker);

    static void Fields(Platform::FieldList<TargetGameObject>& f);

private:
    Variables::VariableSubscription listening;
};

class TargetPosition {
public:
    LOOMWORK_NESTED_ENUM(Target, std::int32_t, Player = 0, Camera = 1, Invoker = 2, Transform = 3, Position = 4,
                         LocalVariable = 5, GlobalVariable = 6, ListVariable = 7)

    Target target = Target::Position;
    Vec3 offset;  // added to object-based positions
    Ref<Transform> targetTransform;
    Vec3 targetPosition;
    Variables::HelperLocalVariable local;
    Variables::HelperGlobalVariable global;
    Variables::HelperGetListVariable list;

    TargetPosition() = default;
    explicit TargetPosition(Target initial) : target(initial) {}

    // Variable sources give a Vector3 as it is, a GameObject's position, a
    // Vector2 (x, y) as the ground point (x, 0, y), anything else the origin;
    // `offset` applies to the player, camera, invoker (always in world space)
    // and transform sources only.
    Vec3 GetPosition(const Ref<SceneObject>& invoker, Space offsetSpace = Space::World) const;
    Quat GetRotation(const Ref<SceneObject>& invoker) const;

    static void Fields(Platform::FieldList<TargetPosition>& f);
};

class TargetDirection {
public:
    LOOMWORK_NESTED_ENUM(Target, std::int32_t, Player = 0, Camera = 1, CurrentDirection = 2, Transform = 3, Point = 4,
                         LocalVariable = 5, GlobalVariable = 6, ListVariable = 7)

    Target target = Target::CurrentDirection;
    Vec3 offset;
    Ref<Transform> targetTransform;
    Vec3 targetPoint;
    Variables::HelperLocalVariable local;
    Variables::HelperGlobalVariable global;
    Variables::HelperGetListVariable list;

    TargetDirection() = default;
    explicit TargetDirection(Target initial) : target(initial) {}

    // A unit vector from the invoker towards the target point, or zero.
    Vec3 GetDirection(const Ref<SceneObject>& invoker, Space offsetSpace = Space::World) const;

    static void Fields(Platform::FieldList<TargetDirection>& f);
};

}  // namespace Loomwork::Core
