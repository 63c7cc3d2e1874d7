// The input layer's part of a runtime: the input state and the device facts
// as services, and the input phase's work. The input state begins each
// frame at INPUT_BEGIN_ORDER and settles at INPUT_SETTLE_ORDER; feeders (the
// input file, tests) add themselves to Phase::Input between the two, at 0.
#pragma once

#include "platform/scene/module.hpp"

namespace Loomwork::Platform {

inline constexpr int INPUT_BEGIN_ORDER = -1000;
inline constexpr int INPUT_SETTLE_ORDER = 1000;

extern const Module INPUT_MODULE;

}  // namespace Loomwork::Platform
