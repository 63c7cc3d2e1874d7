// Registration of the test-only steps and checks, so scene documents can name them.
#include "support/core_fixture.hpp"

#include "platform/scene/register.hpp"

namespace Loomwork::Core::Testing {

LOOMWORK_COMPONENT(RecordStep, IAction);
LOOMWORK_COMPONENT(YieldStep, IAction);
LOOMWORK_COMPONENT(SecondsStep, IAction);
LOOMWORK_COMPONENT(ThrowStep, IAction);
LOOMWORK_COMPONENT(RecordCheck, ICondition);

}  // namespace Loomwork::Core::Testing
