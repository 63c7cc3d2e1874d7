// Registration of the test-only steps and checks, so scene documents can name them.
#include "support/core_fixture.hpp"

#include "platform/scene/register.hpp"

namespace Loomwork::Core::Testing {

LOOMWORK_STATIC_COMPONENT(RecordStep, IAction);
LOOMWORK_STATIC_COMPONENT(YieldStep, IAction);
LOOMWORK_STATIC_COMPONENT(SecondsStep, IAction);
LOOMWORK_STATIC_COMPONENT(ThrowStep, IAction);
LOOMWORK_STATIC_COMPONENT(RecordCheck, ICondition);

}  // namespace Loomwork::Core::Testing
