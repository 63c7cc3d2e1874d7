// The render layer's part of a runtime: its classes (cameras, textures and
// sprites).
#pragma once

#include "platform/scene/module.hpp"

namespace Loomwork::Platform {

extern const Module RENDER_MODULE;

}  // namespace Loomwork::Platform
