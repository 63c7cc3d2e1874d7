// The assign steps: write a constant, or a value taken from the player, the
// invoker or another variable, into a variable. One template over a kinds
// table; each kind is a named class for scene files.
#pragma once

#include <cstdint>

#include "core/action.hpp"
#include "platform/reflection/enum_table.hpp"
#include "variables/helper_variables.hpp"
#include "variables/properties.hpp"

namespace Loomwork::Variables {

using Core::ActionContext;
using Core::ActionSpan;

class IActionVariablesAssign : public Core::IAction {
public:
    LOOMWORK_NESTED_ENUM(ValueFrom, std::int32_t, Player = 0, Invoker = 1, Constant = 2, GlobalVariable = 3,
                         LocalVariable = 4, ListVariable = 5)

    // Used only by the text, object and vector kinds; the others always write their constant.
    ValueFrom valueFrom = ValueFrom::Constant;
    HelperGlobalVariable global;
    HelperLocalVariable local;
    HelperGetListVariable list;

    virtual void ExecuteAssignement(const Ref<SceneObject>& target) = 0;

    static void Fields(Platform::FieldList<IActionVariablesAssign>& f);

protected:
    bool OnInstantExecute(const ActionContext& context) override;
};

// One row per assign kind: the constant's type and default, and, for the kinds
// that read a source, the value an object gives (its name, itself, its
// position, or its position on the ground plane).
#define LOOMWORK_CONSTANT_KIND_(Kind, ValueType)   \
    struct Kind {                                  \
        using Value = ValueType;                   \
        static constexpr bool USES_SOURCE = false; \
        static Value Default();                    \
    }
#define LOOMWORK_SOURCE_KIND_(Kind, ValueType)           \
    struct Kind {                                        \
        using Value = ValueType;                         \
        static constexpr bool USES_SOURCE = true;        \
        static Value Default();                          \
        static AnyValue FromObject(SceneObject& object); \
    }
LOOMWORK_CONSTANT_KIND_(AssignBool, bool);
LOOMWORK_CONSTANT_KIND_(AssignColor, ColorRGBA);
LOOMWORK_CONSTANT_KIND_(AssignNumber, float);
LOOMWORK_CONSTANT_KIND_(AssignSprite, SpriteRef);
LOOMWORK_CONSTANT_KIND_(AssignTexture2D, TextureRef);
LOOMWORK_SOURCE_KIND_(AssignString, Text);
LOOMWORK_SOURCE_KIND_(AssignGameObject, ObjectRef);
LOOMWORK_SOURCE_KIND_(AssignVector2, Vec2);
LOOMWORK_SOURCE_KIND_(AssignVector3, Vec3);
#undef LOOMWORK_CONSTANT_KIND_
#undef LOOMWORK_SOURCE_KIND_

template <class Kind>
class ActionVariablesAssignOf : public IActionVariablesAssign {
public:
    VariableProperty variable;  // the destination
    typename Kind::Value value = Kind::Default();

    // Writes with the invoker, except an object taken from the player or the
    // invoker, which is written without one. A missing player or invoker
    // writes nothing.
    void ExecuteAssignement(const Ref<SceneObject>& target) override;

protected:
    template <class T>
    static void AddFields(Platform::FieldList<T>& f) {
        LOOMWORK_FIELD(f, variable);
        LOOMWORK_FIELD(f, value);
    }
};

#define LOOMWORK_ASSIGN_ACTION_(Name, Kind)                                \
    class Name final : public ActionVariablesAssignOf<Kind> {              \
    public:                                                                \
        static void Fields(Platform::FieldList<Name>& f) { AddFields(f); } \
    }
LOOMWORK_ASSIGN_ACTION_(ActionVariablesAssignBool, AssignBool);
LOOMWORK_ASSIGN_ACTION_(ActionVariablesAssignColor, AssignColor);
LOOMWORK_ASSIGN_ACTION_(ActionVariablesAssignNumber, AssignNumber);
LOOMWORK_ASSIGN_ACTION_(ActionVariablesAssignSprite, AssignSprite);
LOOMWORK_ASSIGN_ACTION_(ActionVariablesAssignTexture2D, AssignTexture2D);
LOOMWORK_ASSIGN_ACTION_(ActionVariablesAssignString, AssignString);
LOOMWORK_ASSIGN_ACTION_(ActionVariablesAssignGameObject, AssignGameObject);
LOOMWORK_ASSIGN_ACTION_(ActionVariablesAssignVector2, AssignVector2);
LOOMWORK_ASSIGN_ACTION_(ActionVariablesAssignVector3, AssignVector3);
#undef LOOMWORK_ASSIGN_ACTION_

}  // namespace Loomwork::Variables
