// How a touch stick reports its direction. Declared on its own so the general
// settings can name it before the touch controls exist; TouchStick takes it
// as its `Mode`.
#pragma once

#include "platform/reflection/enum_table.hpp"

namespace Orvanta::Mobile {

LOOMWORK_ENUM(TouchStickMode, int, Continuous = 0, Discrete = 1)

}  // namespace Orvanta::Mobile
