// The characters' part of a runtime: their classes and the statics the scene steps hand over.
#pragma once

#include "platform/scene/module.hpp"

namespace Loomwork::Characters {

extern const Platform::Module MODULE;

}  // namespace Loomwork::Characters
