// Checks on variables: the nine comparisons of a variable with a property or
// target (one template over a table of kinds), and two checks on lists.
#pragma once

#include <cstdint>

#include "core/condition.hpp"
#include "platform/reflection/enum_table.hpp"
#include "variables/helper_variables.hpp"
#include "variables/properties.hpp"
#include "variables/targets.hpp"

namespace Loomwork::Variables {

using Core::ConditionContext;

class ConditionVariable : public Core::ICondition {
public:
    LOOMWORK_NESTED_ENUM(Comparison, std::int32_t, Equal = 0, EqualInteger = 1, Less = 2, LessOrEqual = 3, Greater = 4,
                         GreaterOrEqual = 5)

    // Read by the number check only; the others test equality.
    Comparison comparison = Comparison::Equal;

    virtual bool Compare(const Ref<SceneObject>& target) = 0;

    static void Fields(Platform::FieldList<ConditionVariable>& f);

protected:
    bool OnCheck(const ConditionContext& context) override { return Compare(context.target); }
};

// One row per check kind: what the variable is compared with and how. A
// variable holding a value of another kind raises InvalidTypeError.
#define LOOMWORK_CHECK_KIND_(Kind, CompareToType)                                             \
    struct Kind {                                                                             \
        using CompareTo = CompareToType;                                                      \
        static bool Compare(const ConditionVariable& check, const VariableProperty& variable, \
                            const CompareTo& compareTo, const Ref<SceneObject>& target);      \
    }
LOOMWORK_CHECK_KIND_(CheckBool, BoolProperty);
LOOMWORK_CHECK_KIND_(CheckColor, ColorProperty);
LOOMWORK_CHECK_KIND_(CheckGameObject, Core::TargetGameObject);
LOOMWORK_CHECK_KIND_(CheckNumber, NumberProperty);
LOOMWORK_CHECK_KIND_(CheckSprite, SpriteProperty);
LOOMWORK_CHECK_KIND_(CheckString, StringProperty);
LOOMWORK_CHECK_KIND_(CheckTexture2D, Texture2DProperty);
LOOMWORK_CHECK_KIND_(CheckVector2, Vector2Property);
LOOMWORK_CHECK_KIND_(CheckVector3, Vector3Property);
#undef LOOMWORK_CHECK_KIND_

template <class Kind>
class ConditionVariableOf : public ConditionVariable {
public:
    VariableProperty variable;
    typename Kind::CompareTo compareTo{};

    bool Compare(const Ref<SceneObject>& target) override { return Kind::Compare(*this, variable, compareTo, target); }

protected:
    template <class T>
    static void AddFields(Platform::FieldList<T>& f) {
        LOOMWORK_FIELD(f, variable);
        LOOMWORK_FIELD(f, compareTo);
    }
};

#define LOOMWORK_VARIABLE_CHECK_(Name, Kind)                               \
    class Name final : public ConditionVariableOf<Kind> {                  \
    public:                                                                \
        static void Fields(Platform::FieldList<Name>& f) { AddFields(f); } \
    }
LOOMWORK_VARIABLE_CHECK_(ConditionVariableBool, CheckBool);
LOOMWORK_VARIABLE_CHECK_(ConditionVariableColor, CheckColor);
LOOMWORK_VARIABLE_CHECK_(ConditionVariableGameObject, CheckGameObject);
// a = the variable's number (absent 0, bools 0 or 1, text parsed in the
// current culture), b = compareTo: Equal is approximate (relative 1e-6 with a
// floor of 8 denormal steps), EqualInteger compares both rounded halves to even.
LOOMWORK_VARIABLE_CHECK_(ConditionVariableNumber, CheckNumber);
LOOMWORK_VARIABLE_CHECK_(ConditionVariableSprite, CheckSprite);
LOOMWORK_VARIABLE_CHECK_(ConditionVariableString, CheckString);
LOOMWORK_VARIABLE_CHECK_(ConditionVariableTexture2D, CheckTexture2D);
LOOMWORK_VARIABLE_CHECK_(ConditionVariableVector2, CheckVector2);
LOOMWORK_VARIABLE_CHECK_(ConditionVariableVector3, CheckVector3);
#undef LOOMWORK_VARIABLE_CHECK_

// The list exists and its count compares with `count`.
class ConditionListVariableCount final : public Core::ICondition {
public:
    LOOMWORK_NESTED_ENUM(Comparison, std::int32_t, Equals = 0, Different = 1, LessThan = 2, GreaterThan = 3)

    HelperListVariable listVariable;
    Comparison comparison = Comparison::Equals;
    std::int32_t count = 0;

    static void Fields(Platform::FieldList<ConditionListVariableCount>& f);

protected:
    bool OnCheck(const ConditionContext& context) override;
};

// `containsObject` gives an object and a list of type GameObject holds it.
class ConditionGameObjectInList final : public Core::ICondition {
public:
    HelperListVariable listVariables;
    Core::TargetGameObject containsObject{Core::TargetGameObject::Target::GameObject};

    static void Fields(Platform::FieldList<ConditionGameObjectInList>& f);

protected:
    bool OnCheck(const ConditionContext& context) override;
};

}  // namespace Loomwork::Variables
