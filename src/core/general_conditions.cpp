#include "core/general_conditions.hpp"

#include "platform/scene/register.hpp"

namespace Loomwork::Core {

LOOMWORK_COMPONENT(ConditionSimple, ICondition);

bool ConditionPattern::OnCheck(const ConditionContext&) {
    if (pattern.empty()) return false;
    // The pattern may have been shortened since the last check.
    if (patternIndex >= pattern.size()) patternIndex = 0;
    const Value v = pattern[patternIndex];
    patternIndex = (patternIndex + 1) % pattern.size();
    return v == Value::True;
}

LOOMWORK_COMPONENT(ConditionPattern, ICondition);

}  // namespace Loomwork::Core
