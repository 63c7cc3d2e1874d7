// The UI layer's part of a runtime: the UI event system's state as a
// service. It reads the input state, so the input module comes first.
#pragma once

#include "platform/scene/module.hpp"

namespace Loomwork::Platform {

extern const Module UI_MODULE;

}  // namespace Loomwork::Platform
