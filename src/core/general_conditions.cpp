/*
 * Answers checks from a stored flag or from a repeating list that moves on by one entry per check.
 */
#include "core/general_conditions.hpp"

#include "platform/scene/register.hpp"

namespace Loomwork::Core {

void ConditionSimple::Fields(Platform::FieldList<ConditionSimple>& f) { LOOMWORK_FIELD(f, satisfied); }

bool ConditionPattern::OnCheck(const ConditionContext&) {
    if (pattern.empty()) return false;
    // The pattern may have been shortened since the last check.
    if (patternIndex >= pattern.size()) patternIndex = 0;
    const Value v = pattern[patternIndex];
    // With two values the index runs 0, 1, 0, so the default pattern answers true, false, true.
    patternIndex = (patternIndex + 1) % pattern.size();
    return v == Value::True;
}

void ConditionPattern::Fields(Platform::FieldList<ConditionPattern>& f) { LOOMWORK_FIELD(f, pattern); }

}  // namespace Loomwork::Core
