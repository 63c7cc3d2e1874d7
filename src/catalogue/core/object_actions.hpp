// Steps on scene objects: activate, toggle, destroy, retag, and set the
// parent, position, rotation and scale. All instant; a target that resolves
// to no object completes without effect.
#pragma once

#include <cstdint>
#include <string>

#include "core/action.hpp"
#include "platform/base/math.hpp"
#include "platform/reflection/enum_table.hpp"
#include "platform/reflection/fields.hpp"
#include "variables/targets.hpp"

namespace Loomwork::Core {

// A step that changes the one object `target` resolves to for the invoker.
class ActionObjectBase : public IAction {
public:
    TargetGameObject target{TargetGameObject::Target::GameObject};

    static void Fields(Platform::FieldList<ActionObjectBase>& f);

protected:
    bool OnInstantExecute(const ActionContext& context) final;
    virtual void Apply(SceneObject& object) = 0;
};

class ActionSetActive final : public ActionObjectBase {
public:
    bool active = true;

    static void Fields(Platform::FieldList<ActionSetActive>& f);

protected:
    void Apply(SceneObject& object) override { object.SetActive(active); }
};

// Inverts the object's own active flag (not whether it is active in the hierarchy).
class ActionToggleActive final : public ActionObjectBase {
protected:
    void Apply(SceneObject& object) override { object.SetActive(!object.activeSelf()); }
};

// Destroys the object at the end of the frame, as every destroy is.
class ActionDestroy final : public ActionObjectBase {
protected:
    void Apply(SceneObject& object) override;
};

class ActionChangeTag final : public ActionObjectBase {
public:
    std::string newTag;

    static void Fields(Platform::FieldList<ActionChangeTag>& f);

protected:
    void Apply(SceneObject& object) override { object.tag = newTag; }
};

// Sets, in this order and each only when asked, the object's parent, its
// position, its rotation and its scale.
class ActionTransform final : public IAction {
public:
    LOOMWORK_NESTED_ENUM(PARENT, std::int32_t, DontChange = 0, ChangeParent = 1, ClearParent = 2)
    LOOMWORK_NESTED_ENUM(RELATIVE, std::int32_t, Local = 0, Global = 1)

    TargetGameObject target{TargetGameObject::Target::Player};

    // Both keep the object's world pose; a new parent that resolves to no
    // object, or that lies under the object itself, leaves the parent as it is.
    PARENT changeParent = PARENT::DontChange;
    TargetGameObject newParent{TargetGameObject::Target::GameObject};

    // `position` is resolved in world space and set as the world or the local position.
    bool changePosition = false;
    RELATIVE positionRelativity = RELATIVE::Global;
    TargetPosition position{TargetPosition::Target::Position};

    bool changeRotation = false;
    RELATIVE rotationRelativity = RELATIVE::Global;
    Platform::Vec3 rotation;  // Euler degrees

    bool changeScale = false;
    Platform::Vec3 scale = Platform::Vec3::one;  // always the local scale

    static void Fields(Platform::FieldList<ActionTransform>& f);

protected:
    bool OnInstantExecute(const ActionContext& context) override;
};

}  // namespace Loomwork::Core
