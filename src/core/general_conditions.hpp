// The general checks: a fixed answer, and a repeating pattern of answers.
#pragma once

#include <vector>

#include "core/condition.hpp"
#include "platform/reflection/fields.hpp"

namespace Loomwork::Core {

class ConditionSimple final : public ICondition {
public:
    bool satisfied = true;

    static void Fields(Platform::FieldList<ConditionSimple>& f);

protected:
    bool OnCheck(const ConditionContext&) override { return satisfied; }
};

// Each check consumes the next value of the pattern, wrapping around; the
// position is kept for the life of the component.
class ConditionPattern final : public ICondition {
public:
    LOOMWORK_NESTED_ENUM(Value, int32_t, True = 0, False = 1)

    std::vector<Value> pattern = {Value::True, Value::False};

    // False for an empty pattern.

    static void Fields(Platform::FieldList<ConditionPattern>& f);

protected:
    bool OnCheck(const ConditionContext&) override;

private:
    size_t patternIndex = 0;
};

}  // namespace Loomwork::Core
