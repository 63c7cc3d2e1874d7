// The catalogue's part of a runtime: the steps, checks, igniters and widgets of every subsystem.
#pragma once

#include "platform/scene/module.hpp"

namespace Loomwork::Catalogue {

extern const Platform::Module MODULE;

}  // namespace Loomwork::Catalogue
