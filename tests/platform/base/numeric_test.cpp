/*
 * Checks the conversion of a float to a 32-bit integer: the fraction is dropped toward zero,
 * values beyond the range and the infinities go to the nearer limit, and NaN gives 0.
 */
#include "platform/base/numeric.hpp"

#include <gtest/gtest.h>

namespace Loomwork::Platform {
namespace {

constexpr float FLOAT_INF = std::numeric_limits<float>::infinity();

TEST(Numeric, FloatToIntTruncatesAndSaturates) {
    const struct {
        // Just below 2^31 floats lie 128 apart, so 2147483520 is followed directly by 2147483648,
        // already one past the largest int32.
        float value;
        std::int32_t result;
    } CASES[] = {
        {1.9f, 1},
        {-1.9f, -1},
        {2147483520.0f, 2147483520},  // the largest float below 2^31
        {2147483648.0f, std::numeric_limits<std::int32_t>::max()},
        {-2147483648.0f, std::numeric_limits<std::int32_t>::min()},
        {3e9f, std::numeric_limits<std::int32_t>::max()},
        {-3e9f, std::numeric_limits<std::int32_t>::min()},
        {FLOAT_INF, std::numeric_limits<std::int32_t>::max()},
        {-FLOAT_INF, std::numeric_limits<std::int32_t>::min()},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const auto& c : CASES) EXPECT_EQ(ToFloatSaturatingInt(c.value), c.result) << c.value;
}

}  // namespace
}  // namespace Loomwork::Platform
