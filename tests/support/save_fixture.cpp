/*
 * Registers the counter record and its saving component through static macros.
 */
#include "support/save_fixture.hpp"

#include "platform/scene/register.hpp"

namespace Loomwork::Testing {

LOOMWORK_STATIC_RECORD(CounterRecord);
LOOMWORK_STATIC_COMPONENT(SavedCounter, Platform::Behaviour);

}  // namespace Loomwork::Testing
