// The check contract: every check of a conditions list is an ICondition.
#pragma once

#include "core/action.hpp"

namespace Loomwork::Core {

// What a check is asked with: the target it tests (the invoker) and the
// values handed to the run.
struct ConditionContext {
    Ref<SceneObject> target;
    Parameters parameters;
};

// A check overrides OnCheck; callers use Check, in whichever form they have
// the arguments for.
class ICondition : public Platform::Behaviour {
public:
    bool Check(const ConditionContext& context) { return OnCheck(context); }
    bool Check(Ref<SceneObject> target = {}, Parameters parameters = {}) {
        return OnCheck(ConditionContext{std::move(target), parameters});
    }

protected:
    virtual bool OnCheck(const ConditionContext& context) {
        (void)context;
        return true;
    }
};

}  // namespace Loomwork::Core
