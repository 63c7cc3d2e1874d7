/*
 * Copies a value into a destination variable, the value being a stored constant or one read
 * through the source chosen in `valueFrom`. OnInstantExecute hands the invoker to
 * ExecuteAssignement, a single template steered by its Kind, which supplies the default constant,
 * says whether a source is read and turns an object into a value. The base lists the source
 * fields, and the template adds the destination and the constant.
 */
#include "catalogue/variables/assign_actions.hpp"

#include "platform/scene/register.hpp"
#include "variables/peers.hpp"

namespace Loomwork::Variables {

bool IActionVariablesAssign::OnInstantExecute(const ActionContext& context) {
    ExecuteAssignement(context.target);
    return true;
}

void IActionVariablesAssign::Fields(Platform::FieldList<IActionVariablesAssign>& f) {
    LOOMWORK_FIELD(f, valueFrom);
    LOOMWORK_FIELD(f, global);
    LOOMWORK_FIELD(f, local);
    LOOMWORK_FIELD(f, list);
}

// ---- the kinds ----

bool AssignBool::Default() { return true; }
ColorRGBA AssignColor::Default() { return ColorRGBA::white; }
float AssignNumber::Default() { return 1; }
SpriteRef AssignSprite::Default() { return SpriteRef(); }
TextureRef AssignTexture2D::Default() { return TextureRef(); }
Text AssignString::Default() { return MakeText(""); }
ObjectRef AssignGameObject::Default() { return ObjectRef(); }
Vec2 AssignVector2::Default() { return Vec2::zero; }
Vec3 AssignVector3::Default() { return Vec3::zero; }

AnyValue AssignString::FromObject(SceneObject& object) { return AnyValue(object.name); }
AnyValue AssignGameObject::FromObject(SceneObject& object) { return AnyValue(&object); }
AnyValue AssignVector2::FromObject(SceneObject& object) {
    const Vec3 p = object.transform().position();
    // The height is dropped and z becomes the second component: an object at (3, 5, 7) gives (3,
    // 7).
    return AnyValue(Vec2{p.x, p.z});
}
AnyValue AssignVector3::FromObject(SceneObject& object) { return AnyValue(object.transform().position()); }

template <class Kind>
void ActionVariablesAssignOf<Kind>::ExecuteAssignement(const Ref<SceneObject>& target) {
    // This must be a compile-time branch: the constant kinds have no FromObject, so the source
    // code below would not compile for them.
    if constexpr (!Kind::USES_SOURCE) {
        variable.Set(AnyValue(value), target);
    } else {
        // An object taken from the player or the invoker is written without an invoker.
        const Ref<SceneObject> writeFor = std::is_same_v<Kind, AssignGameObject> ? Ref<SceneObject>() : target;
        switch (valueFrom) {
            case ValueFrom::Player:
                if (SceneObject* player = Peers::PlayerObject()) variable.Set(Kind::FromObject(*player), writeFor);
                break;
            case ValueFrom::Invoker:
                if (SceneObject* invoker = target.get()) variable.Set(Kind::FromObject(*invoker), writeFor);
                break;
            case ValueFrom::Constant: variable.Set(AnyValue(value), target); break;
            // The same invoker resolves both the source and the destination. The value goes to Set
            // as it was read, with no check here that it fits the Kind.
            case ValueFrom::GlobalVariable: variable.Set(global.Get(target), target); break;
            case ValueFrom::LocalVariable: variable.Set(local.Get(target), target); break;
            case ValueFrom::ListVariable: variable.Set(list.Get(target), target); break;
        }
    }
}

// The template's body lives in this source file, so other files link against these instantiations;
// a new kind needs its own line here.
template class ActionVariablesAssignOf<AssignBool>;
template class ActionVariablesAssignOf<AssignColor>;
template class ActionVariablesAssignOf<AssignNumber>;
template class ActionVariablesAssignOf<AssignSprite>;
template class ActionVariablesAssignOf<AssignTexture2D>;
template class ActionVariablesAssignOf<AssignString>;
template class ActionVariablesAssignOf<AssignGameObject>;
template class ActionVariablesAssignOf<AssignVector2>;
template class ActionVariablesAssignOf<AssignVector3>;

}  // namespace Loomwork::Variables
