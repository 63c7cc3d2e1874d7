// The igniter that fires its Trigger when a variable changes.
#pragma once

#include "core/igniter.hpp"
#include "variables/properties.hpp"
#include "variables/variable_subscription.hpp"

namespace Loomwork::Variables {

// From its start until it is destroyed, every change of `variable` (a global
// by name, a local by the object its reference resolves to, any change of a
// list) fires the Trigger with the igniter's own object as target. The
// reference is resolved once, at the start, with the igniter's object as
// invoker.
class IgniterVariable final : public Core::Igniter {
public:
    VariableProperty variable;

    void Start() override;
    void OnDestroy() override;

    static void Fields(Platform::FieldList<IgniterVariable>& f);

private:
    VariableSubscription subscription;
};

}  // namespace Loomwork::Variables
