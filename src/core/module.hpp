// The scripting core's part of a runtime: its classes and the blocking flag.
#pragma once

#include "platform/scene/module.hpp"

namespace Loomwork::Core {

extern const Platform::Module MODULE;

}  // namespace Loomwork::Core
