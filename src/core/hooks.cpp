#include "core/hooks.hpp"

#include "platform/scene/register.hpp"

namespace Loomwork::Core {

LOOMWORK_COMPONENT(HookPlayer, Behaviour);
LOOMWORK_COMPONENT(HookCamera, Behaviour);

}  // namespace Loomwork::Core
