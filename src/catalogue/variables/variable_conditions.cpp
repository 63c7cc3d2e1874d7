/*
 * Each Compare reads its variable and its compareTo on the same target and returns whether they
 * match; ConditionVariable::OnCheck reaches it through ConditionVariableOf. Held demands a value
 * of the exact kind, while HeldReference lets an absent value stand for null. CheckNumber converts
 * instead, and alone reads the comparison field. The two list checks answer false when there is no
 * list to look at.
 */
#include "catalogue/variables/variable_conditions.hpp"

#include "platform/scene/register.hpp"

namespace Loomwork::Variables {

using Platform::Mathf::Approximately;

namespace {

// The engine's vector tolerance: squared distance below 1e-10.
constexpr float SQR_TOLERANCE = 1e-10f;

// Marked noreturn so that both readers below can end in this call without returning a value.
[[noreturn]] void WrongKind(const VariableProperty& variable, const char* wanted, const AnyValue& value) {
    throw InvalidTypeError("variable \"" + variable.ToString() + "\": expected " + wanted + ", got " +
                           value.Describe());
}

// The variable's value of exactly kind T.
template <class T>
T Held(const VariableProperty& variable, const Ref<SceneObject>& target, const char* wanted) {
    // The local copy must outlive the pointer TryGet returns into it, so the result is copied out
    // before the return.
    const AnyValue value = variable.Get(target);
    if (const T* t = value.TryGet<T>()) return *t;
    WrongKind(variable, wanted, value);
}

// The variable's reference of kind R, absent as null.
template <class R>
R HeldReference(const VariableProperty& variable, const Ref<SceneObject>& target, const char* wanted) {
    const AnyValue value = variable.Get(target);
    // Tested before the kind, so a variable that was never set compares as null instead of raising
    // an error.
    if (value.IsAbsent()) return R();
    if (const R* r = value.TryGet<R>()) return *r;
    WrongKind(variable, wanted, value);
}

// Alpha weighs as much as the other channels. A difference of 0.00002 in one channel gives 4e-10,
// which is over the tolerance; 0.000005 gives 2.5e-11 and passes.
float SqrDistance(ColorRGBA a, ColorRGBA b) {
    const ColorRGBA d = a - b;
    return d.r * d.r + d.g * d.g + d.b * d.b + d.a * d.a;
}

}  // namespace

void ConditionVariable::Fields(Platform::FieldList<ConditionVariable>& f) { LOOMWORK_FIELD(f, comparison); }

bool CheckBool::Compare(const ConditionVariable&, const VariableProperty& variable, const BoolProperty& compareTo,
                        const Ref<SceneObject>& target) {
    // No conversion takes place: a number 1 is an error here, not true.
    return Held<bool>(variable, target, "a bool") == compareTo.GetValue(target);
}

bool CheckColor::Compare(const ConditionVariable&, const VariableProperty& variable, const ColorProperty& compareTo,
                         const Ref<SceneObject>& target) {
    return SqrDistance(Held<ColorRGBA>(variable, target, "a colour"), compareTo.GetValue(target)) < SQR_TOLERANCE;
}

bool CheckGameObject::Compare(const ConditionVariable&, const VariableProperty& variable,
                              const Core::TargetGameObject& compareTo, const Ref<SceneObject>& target) {
    const ObjectRef held = HeldReference<ObjectRef>(variable, target, "a scene object");
    // Compares identity, not content. An absent variable matches a compareTo that yields no
    // object.
    return held.get() == compareTo.GetGameObject(target);
}

bool CheckNumber::Compare(const ConditionVariable& check, const VariableProperty& variable,
                          const NumberProperty& compareTo, const Ref<SceneObject>& target) {
    const std::string owner = "variable \"" + variable.ToString() + "\"";
    // Unlike Held, this converts, so an absent variable takes part as 0.
    const float a = VariableTraits<DataType::Number>::Accept(variable.Get(target), owner);
    const float b = compareTo.GetValue(target);
    switch (check.comparison) {
        // The tolerance grows with the operands: 1000000 and 1000000.5 count as equal, yet Less
        // holds for them too, since the ordered cases compare exactly.
        case ConditionVariable::Comparison::Equal: return Approximately(a, b);
        // Halves go to the even neighbour: 1.5 and 2.5 both round to 2 and match, while 2.5 and
        // 3.5 become 2 and 4 and do not.
        case ConditionVariable::Comparison::EqualInteger: return Platform::Mathf::Round(a) == Platform::Mathf::Round(b);
        case ConditionVariable::Comparison::Less: return a < b;
        case ConditionVariable::Comparison::LessOrEqual: return a <= b;
        case ConditionVariable::Comparison::Greater: return a > b;
        case ConditionVariable::Comparison::GreaterOrEqual: return a >= b;
    }
    // Reached only when comparison holds a number outside the six named values.
    return false;
}

bool CheckSprite::Compare(const ConditionVariable&, const VariableProperty& variable, const SpriteProperty& compareTo,
                          const Ref<SceneObject>& target) {
    return HeldReference<SpriteRef>(variable, target, "a sprite") == compareTo.GetValue(target);
}

bool CheckString::Compare(const ConditionVariable&, const VariableProperty& variable, const StringProperty& compareTo,
                          const Ref<SceneObject>& target) {
    const Text held = HeldReference<Text>(variable, target, "text");
    const Text other = compareTo.GetValue(target);
    // Keeps the dereference below from meeting a null. Null equals only null, so an absent
    // variable differs from text that is present but empty.
    if (!held || !other) return !held && !other;
    return *held == *other;
}

bool CheckTexture2D::Compare(const ConditionVariable&, const VariableProperty& variable,
                             const Texture2DProperty& compareTo, const Ref<SceneObject>& target) {
    return HeldReference<TextureRef>(variable, target, "a texture") == compareTo.GetValue(target);
}

bool CheckVector2::Compare(const ConditionVariable&, const VariableProperty& variable, const Vector2Property& compareTo,
                           const Ref<SceneObject>& target) {
    // The tolerance is on the squared length, so the points must lie less than 0.00001 apart.
    return (Held<Vec2>(variable, target, "a Vector2") - compareTo.GetValue(target)).sqrMagnitude() < SQR_TOLERANCE;
}

bool CheckVector3::Compare(const ConditionVariable&, const VariableProperty& variable, const Vector3Property& compareTo,
                           const Ref<SceneObject>& target) {
    return (Held<Vec3>(variable, target, "a Vector3") - compareTo.GetValue(target)).sqrMagnitude() < SQR_TOLERANCE;
}

// ---- lists ----

bool ConditionListVariableCount::OnCheck(const ConditionContext& context) {
    ListVariables* list = listVariable.GetListVariables(context.target);
    // A missing list fails every comparison, Different included; it is not treated as a count of
    // 0.
    if (!list) return false;
    const std::int32_t n = list->Count();
    switch (comparison) {
        case Comparison::Equals: return n == count;
        case Comparison::Different: return n != count;
        case Comparison::LessThan: return n < count;
        // Strict, so GreaterThan with a count of 2 needs at least 3 elements.
        case Comparison::GreaterThan: return n > count;
    }
    return false;
}

void ConditionListVariableCount::Fields(Platform::FieldList<ConditionListVariableCount>& f) {
    LOOMWORK_FIELD(f, listVariable);
    LOOMWORK_FIELD(f, comparison);
    LOOMWORK_FIELD(f, count);
}

bool ConditionGameObjectInList::OnCheck(const ConditionContext& context) {
    SceneObject* object = containsObject.GetGameObject(context.target);
    // Leaving here keeps a missing object from matching elements that hold a null reference.
    if (!object) return false;
    ListVariables* list = listVariables.GetListVariables(context.target);
    if (!list || list->type != DataType::GameObject || list->Count() == 0) return false;
    for (const auto& element : *list->variables) {
        const AnyValue value = element->Get();
        // An element whose value is not an object reference gives a null pointer and is passed
        // over. The match is by identity.
        if (const ObjectRef* held = value.TryGet<ObjectRef>(); held && held->get() == object) return true;
    }
    return false;
}

void ConditionGameObjectInList::Fields(Platform::FieldList<ConditionGameObjectInList>& f) {
    LOOMWORK_FIELD(f, listVariables);
    LOOMWORK_FIELD(f, containsObject);
}

}  // namespace Loomwork::Variables
