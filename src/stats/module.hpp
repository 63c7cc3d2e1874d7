// The stats' part of a runtime: their classes.
#pragma once

#include "platform/scene/module.hpp"

namespace Loomwork::Stats {

extern const Platform::Module MODULE;

}  // namespace Loomwork::Stats
