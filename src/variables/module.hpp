// The variables' part of a runtime: their classes, the local register and the change events, and the global variables
// made at start-up.
#pragma once

#include "platform/scene/module.hpp"

namespace Loomwork::Variables {

extern const Platform::Module MODULE;

}  // namespace Loomwork::Variables
