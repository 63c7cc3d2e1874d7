/*
 * Reads variables, computes and writes the result back within one call, for arithmetic, toggling,
 * formulas and random numbers; two more steps log a variable and reset variables. Numeric operands
 * pass through NumberOf, so a wrong type throws before anything is written. A formula is handled
 * as text: the operands are formatted into the expression, WithPositionalNumbers and Positional
 * spell out exponent forms, and the evaluator gets the finished string.
 */
#include "catalogue/variables/variable_actions.hpp"

#include <algorithm>
#include <string_view>

#include "platform/base/culture.hpp"
#include "platform/base/numeric.hpp"
#include "platform/base/random.hpp"
#include "platform/diagnostics/log.hpp"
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

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The number `mantissa` times 10^exponent in positional form, with the same
// digits: "1", 7 gives "10000000"; "1.5", -5 gives "0.000015".
std::string Positional(std::string_view mantissa, int exponent) {
    std::string digits;
    for (char c : mantissa)
        if (c != '.') digits += c;
    const size_t dot = mantissa.find('.');
    // Digits before the decimal point once the exponent is applied.
    const long point = static_cast<long>(dot == std::string_view::npos ? mantissa.size() : dot) + exponent;
    const long count = static_cast<long>(digits.size());
    // The point falls at or behind the last digit, so zeros fill the gap: "1" with 7 has `point` 8
    // and `count` 1, which adds seven zeros.
    if (point >= count) return digits + std::string(static_cast<size_t>(point - count), '0');
    // The point falls before the first digit: "1.5" with -5 has the digits "15" and `point` -4, so
    // four zeros go between "0." and "15".
    if (point <= 0) return "0." + std::string(static_cast<size_t>(-point), '0') + digits;
    // The point falls among the digits: "1.25" with 1 has `point` 2 and gives "12.5".
    return digits.substr(0, static_cast<size_t>(point)) + "." + digits.substr(static_cast<size_t>(point));
}

// `text` with every number in exponent form ("1E+07", "1.5E-05", as the
// general format writes values from 10^7 up and below 10^-4) rewritten in
// positional form with the same digits, since the expression engine reads no
// exponents.
std::string WithPositionalNumbers(const std::string& text) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        // Signs, operators and brackets are copied as they are, so in "-1E+07" the minus is kept
        // and just the number after it is rewritten.
        if (!IsDigit(text[i])) {
            out += text[i++];
            continue;
        }
        const size_t start = i;
        while (i < text.size() && (IsDigit(text[i]) || text[i] == '.')) ++i;
        const std::string_view mantissa = std::string_view(text).substr(start, i - start);
        // An exponent counts only as a capital E, a sign and at least one digit. Otherwise `i`
        // still stands on the character after the mantissa, and the next turn handles it as
        // ordinary text.
        if (i + 2 < text.size() && text[i] == 'E' && (text[i + 1] == '+' || text[i + 1] == '-') &&
            IsDigit(text[i + 2])) {
            const bool negative = text[i + 1] == '-';
            int exponent = 0;  // floats need at most 45; the cap bounds the text
            for (i += 2; i < text.size() && IsDigit(text[i]); ++i)
                exponent = std::min(exponent * 10 + (text[i] - '0'), 9999);
            out += Positional(mantissa, negative ? -exponent : exponent);
        } else {
            out += mantissa;
        }
    }
    return out;
}

}  // namespace

// ---- arithmetic ----

bool ActionVariableOperationBase::OnInstantExecute(const ActionContext& context) {
    // The current value is the left operand and `value` the right one; an absent variable enters
    // Operate as 0. Reading and writing use the same invoker, so a local reference resolves for
    // the same one both times.
    variable.Set(Operate(NumberOf(variable, context.target), value), context.target);
    return true;
}

void ActionVariableOperationBase::Fields(Platform::FieldList<ActionVariableOperationBase>& f) {
    LOOMWORK_FIELD(f, variable);
    LOOMWORK_FIELD(f, value);
}

// ---- toggle ----

bool ActionVariablesToggleBool::OnInstantExecute(const ActionContext& context) {
    // Unlike NumberOf, this has no default for an absent value: whatever does not yield a bool
    // throws, and the variable is left unwritten.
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
    // The result is an operand too, read before it is overwritten, so an expression can build on
    // its previous value. All three are read even if the expression does not use them, so a wrong
    // type in any of them throws.
    const float r = NumberOf(result, context.target);
    const float a = NumberOf(variable1, context.target);
    const float b = NumberOf(variable2, context.target);
    // The invariant culture matters: the rewriting knows only "." as the decimal mark, and a comma
    // would split a number in two. Rewriting after formatting also covers exponent forms typed
    // into the expression itself.
    const std::string text = WithPositionalNumbers(Platform::Culture::Invariant().Format(expression, r, a, b));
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
    // Taken by reference so that draws advance the runtime's own generator; a copy would start
    // from the same state each time and repeat its numbers.
    Platform::Random& random = Platform::Runtime::Require().random();
    if (step == Step::Integer) {
        // Both bounds become ints before the draw, and the drawn number is turned back into a
        // float, so both branches store the same type.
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
    // The value is resolved for the invoker, so a local variable shows what the other steps would
    // read in this context.
    Platform::Log::Info(
        Platform::Culture::Invariant().Format(LOG_FMT, variable.ToString(), variable.ToStringValue(context.target)),
        this);
    return true;
}

void ActionVariableDebug::Fields(Platform::FieldList<ActionVariableDebug>& f) { LOOMWORK_FIELD(f, variable); }

// The context goes unused because the reset is a static call that is not tied to an invoker.
bool ActionVariablesReset::OnInstantExecute(const ActionContext&) {
    VariablesManager::Reset();
    return true;
}

}  // namespace Loomwork::Variables
