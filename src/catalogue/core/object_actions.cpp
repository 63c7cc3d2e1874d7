/*
 * Carries out the object steps, each within the single call that runs it. The base resolves
 * `target` for the list's target and passes the object to the subclass's Apply, while
 * ActionTransform resolves its own and edits the transform in a fixed order.
 */
#include "catalogue/core/object_actions.hpp"

#include "platform/scene/register.hpp"

namespace Loomwork::Core {

bool ActionObjectBase::OnInstantExecute(const ActionContext& context) {
    if (SceneObject* object = target.GetGameObject(context.target)) Apply(*object);
    return true;
}

void ActionObjectBase::Fields(Platform::FieldList<ActionObjectBase>& f) { LOOMWORK_FIELD(f, target); }

void ActionDestroy::Apply(SceneObject& object) { Platform::Destroy(object); }

bool ActionTransform::OnInstantExecute(const ActionContext& context) {
    SceneObject* object = target.GetGameObject(context.target);
    if (!object) return true;
    Platform::Transform& t = object->transform();

    // The parent changes first because a local position or rotation set below is measured against
    // the parent in place at that moment.
    switch (changeParent) {
        case PARENT::ClearParent: t.SetParent(nullptr, true); break;
        case PARENT::ChangeParent:
            if (Platform::Transform* parent = newParent.GetTransform(context.target)) t.SetParent(parent, true);
            break;
        case PARENT::DontChange: break;
    }
    if (changePosition) {
        // `p` is a world point even for Local, and its numbers are then used unconverted: (5, 0,
        // 0) under an unrotated, unscaled parent at (10, 0, 0) ends up at world (15, 0, 0).
        const Platform::Vec3 p = position.GetPosition(context.target, Space::World);
        if (positionRelativity == RELATIVE::Global)
            t.SetPosition(p);
        else
            t.SetLocalPosition(p);
    }
    if (changeRotation) {
        if (rotationRelativity == RELATIVE::Global)
            t.SetEulerAngles(rotation);
        else
            t.SetLocalEulerAngles(rotation);
    }
    if (changeScale) t.SetLocalScale(scale);
    return true;
}

void ActionTransform::Fields(Platform::FieldList<ActionTransform>& f) {
    LOOMWORK_FIELD(f, target);
    LOOMWORK_FIELD(f, changeParent);
    LOOMWORK_FIELD(f, newParent);
    LOOMWORK_FIELD(f, changePosition);
    LOOMWORK_FIELD(f, positionRelativity);
    LOOMWORK_FIELD(f, position);
    LOOMWORK_FIELD(f, changeRotation);
    LOOMWORK_FIELD(f, rotationRelativity);
    LOOMWORK_FIELD(f, rotation);
    LOOMWORK_FIELD(f, changeScale);
    LOOMWORK_FIELD(f, scale);
}

void ActionSetActive::Fields(Platform::FieldList<ActionSetActive>& f) { LOOMWORK_FIELD(f, active); }

void ActionChangeTag::Fields(Platform::FieldList<ActionChangeTag>& f) { LOOMWORK_FIELD(f, newTag); }

}  // namespace Loomwork::Core
