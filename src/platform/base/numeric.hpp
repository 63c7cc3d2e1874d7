#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace Loomwork::Platform {

// Float to int32 without undefined behaviour: truncates toward zero, saturates
// at the int32 range, and gives 0 for NaN. Round or floor first for other rules.
inline std::int32_t ToFloatSaturatingInt(float value) {
    constexpr float LIMIT = 2147483648.0f;  // 2^31, exactly representable
    if (std::isnan(value)) return 0;
    if (value >= LIMIT) return std::numeric_limits<std::int32_t>::max();
    if (value < -LIMIT) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

}  // namespace Loomwork::Platform
