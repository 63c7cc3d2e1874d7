#include "catalogue/variables/variable_actions.hpp"

#include "platform/base/culture.hpp"
#include "platform/diagnostics/log.hpp"
#include "platform/base/numeric.hpp"
#include "platform/base/random.hpp"
#include "platform/scene/register.hpp"
#include "platform/scene/runtime.hpp"
#include "stats/expression.hpp"
#include "variables/variables_manager.hpp"

namespace Loomwork::Variables {

namespace {

// The variable's number: absent counts as 0, anything else but a number is an error.
float NumberOf(const VariableProperty& variable, const Ref<SceneObject>& target) {
    const AnyValue value = variable.Get(target);
    if (value.IsAbsent()) return 0;
    if (value.IsNumber()) return value.NumberAsFloat();
    throw InvalidTypeError("variable \"" + variable.ToString() + "\": expected a number, got " + value.Describe());
}

}  // namespace

// ---- arithmetic ----

bool ActionVariableOperationBase::OnInstantExecute(const ActionContext& context) {
    variable.Set(Operate(NumberOf(variable, context.target), value), context.target);
    return true;
}

void ActionVariableOperationBase::Fields(Platform::FieldList<ActionVariableOperationBase>& f) {
    LOOMWORK_FIELD(f, variable);
    LOOMWORK_FIELD(f, value);
}

// ---- toggle ----

bool ActionVariablesToggleBool::OnInstantExecute(const ActionContext& context) {
    const AnyValue current = variable.Get(context.target);
    const bool* flag = current.TryGet<bool>();
    if (!flag)
        throw InvalidTypeError("variable \"" + variable.ToString() + "\": expected a bool, got " + current.Describe());
    variable.Set(!*flag, context.target);
    return true;
}

void ActionVariablesToggleBool::Fields(Platform::FieldList<ActionVariablesToggleBool>& f) {
    LOOMWORK_FIELD(f, variable);
}

// ---- math ----

bool ActionVariableMath::OnInstantExecute(const ActionContext& context) {
    const float r = NumberOf(result, context.target);
    const float a = NumberOf(variable1, context.target);
    const float b = NumberOf(variable2, context.target);
    const std::string text = Platform::Culture::Invariant().Format(expression, r, a, b);
    result.Set(Core::ExpressionEvaluator::Evaluate(text), context.target);
    return true;
}

void ActionVariableMath::Fields(Platform::FieldList<ActionVariableMath>& f) {
    LOOMWORK_FIELD(f, expression);
    LOOMWORK_FIELD(f, result);
    LOOMWORK_FIELD(f, variable1);
    LOOMWORK_FIELD(f, variable2);
}

// ---- random ----

bool ActionVariableRandom::OnInstantExecute(const ActionContext& context) {
    Platform::Random& random = Platform::Runtime::Require().random();
    if (step == Step::Integer) {
        const int low = Platform::ToFloatSaturatingInt(minValue);
        const int high = Platform::ToFloatSaturatingInt(maxValue);
        variable.Set(static_cast<float>(random.Range(low, high)), context.target);
    } else {
        variable.Set(random.Range(minValue, maxValue), context.target);
    }
    return true;
}

void ActionVariableRandom::Fields(Platform::FieldList<ActionVariableRandom>& f) {
    LOOMWORK_FIELD(f, minValue);
    LOOMWORK_FIELD(f, maxValue);
    LOOMWORK_FIELD(f, step);
    LOOMWORK_FIELD(f, variable);
}

// ---- debug and reset ----

bool ActionVariableDebug::OnInstantExecute(const ActionContext& context) {
    Platform::Log::Info(
        Platform::Culture::Invariant().Format(LOG_FMT, variable.ToString(), variable.ToStringValue(context.target)), this);
    return true;
}

void ActionVariableDebug::Fields(Platform::FieldList<ActionVariableDebug>& f) {
    LOOMWORK_FIELD(f, variable);
}

bool ActionVariablesReset::OnInstantExecute(const ActionContext&) {
    VariablesManager::Reset();
    return true;
}

}  // namespace Loomwork::Variables
