// Steps on list variables. Each resolves its list with its list reference for
// the invoker; without a list it does nothing.
#pragma once

#include <cstdint>

#include "core/action.hpp"
#include "core/actions.hpp"
#include "core/conditions.hpp"
#include "platform/reflection/enum_table.hpp"
#include "variables/helper_variables.hpp"
#include "variables/properties.hpp"
#include "variables/targets.hpp"

namespace Loomwork::Variables {

using Core::ActionContext;
using Core::ActionSpan;
using Platform::Routine;

// Inserts the object `item` gives at the reference's position.
class ActionListVariableAdd final : public Core::IAction {
public:
    HelperGetListVariable listVariables;
    Core::TargetGameObject item{Core::TargetGameObject::Target::GameObject};

    static void Fields(Platform::FieldList<ActionListVariableAdd>& f);

protected:
    bool OnInstantExecute(const ActionContext& context) override;
};

// Removes every element from the last to the first, or (ClearEmpty) only
// those that are missing, absent or refer to a destroyed object; ClearEmpty
// reads each element and so leaves the iterator on the last one read.
class ActionListVariableClear final : public Core::IAction {
public:
    LOOMWORK_NESTED_ENUM(ClearType, std::int32_t, ClearAll = 0, ClearEmpty = 1)

    ClearType clear = ClearType::ClearAll;
    HelperListVariable listVariables;

    static void Fields(Platform::FieldList<ActionListVariableClear>& f);

protected:
    bool OnInstantExecute(const ActionContext& context) override;
};

class ActionListVariableIterator final : public Core::IAction {
public:
    LOOMWORK_NESTED_ENUM(Operation, std::int32_t, VariableToIterator = 0, IteratorToVariable = 1, IteratorToNext = 2,
                         IteratorToPrevious = 3)

    Operation operation = Operation::VariableToIterator;
    HelperListVariable listVariables;
    VariableProperty variable;
    NumberProperty pointer{0.0f};

    static void Fields(Platform::FieldList<ActionListVariableIterator>& f);

protected:
    bool OnInstantExecute(const ActionContext& context) override;
};

// Runs an action list or a conditions check once for every live object of a
// list, as a multi-frame step: each object's run is waited for before the next.
class ActionListVariableLoop final : public Core::IAction {
public:
    LOOMWORK_NESTED_ENUM(Source, std::int32_t, Actions = 0, Conditions = 1, VariableWithActions = 2,
                         VariableWithConditions = 3)

    HelperListVariable listVariables;
    Source source = Source::Actions;
    Ref<Core::Actions> actions;
    Ref<Core::Conditions> conditions;
    // For the Variable sources: an object whose Actions (or Conditions) component is the body.
    VariableProperty variable{VariableProperty::GetVarType::LocalVariable};

    // Ends the loop after the running body, which is stopped.

    static void Fields(Platform::FieldList<ActionListVariableLoop>& f);

protected:
    Routine OnExecute(ActionContext context) override;
    void OnStop() override;

private:
    void OnBodyFinished() { executionComplete = true; }

    bool executionComplete = false;
    bool forceStop = false;
};

// Removes the element at the reference's position, when the list has any.
class ActionListVariableRemove final : public Core::IAction {
public:
    HelperGetListVariable listVariables;

    static void Fields(Platform::FieldList<ActionListVariableRemove>& f);

protected:
    bool OnInstantExecute(const ActionContext& context) override;
};

// Writes the live object of the list nearest to (or farthest from) `to`'s
// object into `assignToVariable`, without invoker; ties keep the earlier element.
class ActionListVariableSelect final : public Core::IAction {
public:
    LOOMWORK_NESTED_ENUM(Select, std::int32_t, Nearest = 0, Farthest = 1)

    HelperListVariable fromListVariables;
    Select select = Select::Nearest;
    Core::TargetGameObject to{Core::TargetGameObject::Target::Invoker};
    VariableProperty assignToVariable;

    static void Fields(Platform::FieldList<ActionListVariableSelect>& f);

protected:
    bool OnInstantExecute(const ActionContext& context) override;
};

}  // namespace Loomwork::Variables
