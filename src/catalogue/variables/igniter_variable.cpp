/*
 * Ties one variable subscription to the igniter's life: a start drops earlier listening first, so
 * repeated starts do not stack up, and destruction ends it.
 */
#include "catalogue/variables/igniter_variable.hpp"

#include "platform/scene/register.hpp"

namespace Loomwork::Variables {

void IgniterVariable::Start() {
    const Ref<SceneObject> self(&sceneObject());
    subscription.Stop();
    subscription.Listen(
        variable, self, [this] { ExecuteTrigger(Ref<SceneObject>(&sceneObject())); }, this);
}

void IgniterVariable::OnDestroy() { subscription.Stop(); }

void IgniterVariable::Fields(Platform::FieldList<IgniterVariable>& f) { LOOMWORK_FIELD(f, variable); }

}  // namespace Loomwork::Variables
