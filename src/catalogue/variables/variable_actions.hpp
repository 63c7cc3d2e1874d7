// Steps that compute into a variable: arithmetic, toggling, a free
// expression, a random number; and the debug and reset steps. All instant.
#pragma once

#include <cstdint>
#include <string>

#include "core/action.hpp"
#include "platform/reflection/enum_table.hpp"
#include "variables/properties.hpp"

namespace Loomwork::Variables {

using Core::ActionContext;
using Core::ActionSpan;

// Reads the variable (absent counts as 0; anything else but a number is an
// invalid-type error), combines it with `value`, and writes the result.
class ActionVariableOperationBase : public Core::IAction {
public:
    VariableProperty variable;
    float value = 1;

    static void Fields(Platform::FieldList<ActionVariableOperationBase>& f);

protected:
    bool OnInstantExecute(const ActionContext& context) override;
    virtual float Operate(float current, float operand) const = 0;
};

class ActionVariableAdd final : public ActionVariableOperationBase {
protected:
    float Operate(float current, float operand) const override { return current + operand; }
};
class ActionVariableSubtract final : public ActionVariableOperationBase {
protected:
    float Operate(float current, float operand) const override { return current - operand; }
};
class ActionVariableMultiply final : public ActionVariableOperationBase {
protected:
    float Operate(float current, float operand) const override { return current * operand; }
};
// Dividing by 0 gives an infinity (or NaN for 0 / 0), as floats do.
class ActionVariableDivide final : public ActionVariableOperationBase {
protected:
    float Operate(float current, float operand) const override { return current / operand; }
};

// Writes the negation of the bool the variable holds.
class ActionVariablesToggleBool final : public Core::IAction {
public:
    VariableProperty variable;

    static void Fields(Platform::FieldList<ActionVariablesToggleBool>& f);

protected:
    bool OnInstantExecute(const ActionContext& context) override;
};

// Fills "{0}", "{1}" and "{2}" of `expression` with the numbers of `result`,
// `variable1` and `variable2` (absent counts as 0), written in the invariant
// culture so that decimals always read as points, evaluates the text and
// writes the value into `result`. Numbers are written in positional form
// with their shortest digits (1e7 as "10000000"), since the expression engine
// reads no exponents. Malformed expressions raise the engine's errors.
class ActionVariableMath final : public Core::IAction {
public:
    std::string expression = "{0} + 1";
    VariableProperty result;
    VariableProperty variable1;
    VariableProperty variable2;

    static void Fields(Platform::FieldList<ActionVariableMath>& f);

protected:
    bool OnInstantExecute(const ActionContext& context) override;
};

class ActionVariableRandom final : public Core::IAction {
public:
    LOOMWORK_NESTED_ENUM(Step, std::int32_t, Integer = 0, Decimal = 1)

    float minValue = 0;
    float maxValue = 10;
    // Integer: in [min, max) with both bounds truncated toward zero (equal
    // bounds give that bound); Decimal: in [min, max], both included.
    Step step = Step::Decimal;
    VariableProperty variable;

    static void Fields(Platform::FieldList<ActionVariableRandom>& f);

protected:
    bool OnInstantExecute(const ActionContext& context) override;
};

// Logs "<reference>: <value>".
class ActionVariableDebug final : public Core::IAction {
public:
    static constexpr const char* LOG_FMT = "{0}: {1}";

    VariableProperty variable;

    static void Fields(Platform::FieldList<ActionVariableDebug>& f);

protected:
    bool OnInstantExecute(const ActionContext& context) override;
};

// Every store back to its authored values.
class ActionVariablesReset final : public Core::IAction {
protected:
    bool OnInstantExecute(const ActionContext& context) override;
};

}  // namespace Loomwork::Variables
