// The save system's part of a runtime: its classes, its statics, and the save manager made at start-up.
#pragma once

#include "platform/scene/module.hpp"

namespace Loomwork::Persistence {

extern const Platform::Module MODULE;

}  // namespace Loomwork::Persistence
