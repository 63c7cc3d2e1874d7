#include "core/hooks.hpp"

#include "platform/scene/register.hpp"

namespace Loomwork::Core {}  // namespace Loomwork::Core
