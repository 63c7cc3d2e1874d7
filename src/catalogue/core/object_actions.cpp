#include "catalogue/core/object_actions.hpp"

#include "platform/scene/register.hpp"

namespace Loomwork::Core {

bool ActionObjectBase::InstantExecute(Ref<SceneObject> invoker, ActionSpan, int) {
    if (SceneObject* object = target.GetGameObject(invoker)) Apply(*object);
    return true;
}

void ActionObjectBase::Fields(Platform::FieldList<ActionObjectBase>& f) { f("target", &ActionObjectBase::target); }

void ActionDestroy::Apply(SceneObject& object) { Platform::Destroy(object); }

bool ActionTransform::InstantExecute(Ref<SceneObject> invoker, ActionSpan, int) {
    SceneObject* object = target.GetGameObject(invoker);
    if (!object) return true;
    Platform::Transform& t = object->transform();

    switch (changeParent) {
        case PARENT::ClearParent: t.SetParent(nullptr, true); break;
        case PARENT::ChangeParent:
            if (Platform::Transform* parent = newParent.GetTransform(invoker)) t.SetParent(parent, true);
            break;
        case PARENT::DontChange: break;
    }
    if (changePosition) {
        const Platform::Vec3 p = position.GetPosition(invoker, Space::World);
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
    f("target", &ActionTransform::target);
    f("changeParent", &ActionTransform::changeParent);
    f("newParent", &ActionTransform::newParent);
    f("changePosition", &ActionTransform::changePosition);
    f("positionRelativity", &ActionTransform::positionRelativity);
    f("position", &ActionTransform::position);
    f("changeRotation", &ActionTransform::changeRotation);
    f("rotationRelativity", &ActionTransform::rotationRelativity);
    f("rotation", &ActionTransform::rotation);
    f("changeScale", &ActionTransform::changeScale);
    f("scale", &ActionTransform::scale);
}

LOOMWORK_ABSTRACT(ActionObjectBase, IAction);
LOOMWORK_COMPONENT(ActionSetActive, ActionObjectBase);
LOOMWORK_COMPONENT(ActionToggleActive, ActionObjectBase);
LOOMWORK_COMPONENT(ActionDestroy, ActionObjectBase);
LOOMWORK_COMPONENT(ActionChangeTag, ActionObjectBase);
LOOMWORK_COMPONENT(ActionTransform, IAction);

}  // namespace Loomwork::Core
