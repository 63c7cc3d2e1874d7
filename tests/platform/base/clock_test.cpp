/*
 * Checks the clock in its two modes. A fixed clock starts from a parsed or given date and moves by
 * the seconds fed to Advance or set by SetElapsed, while a default-built clock follows the
 * machine's local time. Bad start texts and bad times must throw std::invalid_argument.
 */
#include "platform/base/clock.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <limits>
#include <stdexcept>

namespace Loomwork::Platform {
namespace {

TEST(Clock, FixedClockMovesOnlyWithFedTime) {
    Clock clock = Clock::ParseFixed("2026-01-31T12:00:00");
    EXPECT_EQ(clock.mode(), Clock::Mode::Fixed);
    EXPECT_EQ(clock.Now(), DateTime(2026, 1, 31, 12));
    EXPECT_EQ(clock.Now(), DateTime(2026, 1, 31, 12));  // no machine time leaks in
    clock.Advance(1.5);
    clock.Advance(1.5);
    EXPECT_EQ(clock.Now(), DateTime(2026, 1, 31, 12, 0, 3));
    // Fifty steps of 0.02 add one second to the 3 already elapsed. As 0.02 has no exact binary
    // form, the reading must absorb the tiny error in the sum.
    for (int i = 0; i < 50; ++i) clock.Advance(0.02);
    EXPECT_EQ(clock.Now(), DateTime(2026, 1, 31, 12, 0, 4));
    // SetElapsed replaces the total instead of adding to it: noon plus 43200.25 seconds is
    // 00:00:00.250 the next day.
    clock.SetElapsed(12 * 3600 + 0.25);
    EXPECT_EQ(clock.Now(), DateTime(2026, 2, 1, 0, 0, 0, 250));
    EXPECT_DOUBLE_EQ(clock.elapsed(), 12 * 3600 + 0.25);
}

TEST(Clock, RejectsBadStartTextsAndBadTime) {
    for (const char* text : {"", "2026-01-31", "2026-01-31 12:00:00", "2026-02-30T12:00:00", "31/01/2026 12:00:00",
                             "2026-01-31T12:00:00+01:00", "now"}) {
        try {
            (void)Clock::ParseFixed(text);
            ADD_FAILURE() << text << " accepted";
        } catch (const std::invalid_argument& error) {
            EXPECT_NE(std::string(error.what()).find("yyyy-MM-ddTHH:mm:ss"), std::string::npos) << error.what();
        }
    }
    Clock clock = Clock::Fixed(DateTime(2026, 1, 1));
    for (double bad : {-1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        EXPECT_THROW(clock.Advance(bad), std::invalid_argument);
        EXPECT_THROW(clock.SetElapsed(bad), std::invalid_argument);
    }
    // The refused calls must leave the elapsed time untouched.
    EXPECT_EQ(clock.Now(), DateTime(2026, 1, 1));
}

TEST(Clock, SystemClockReadsTheMachineLocalTime) {
    const Clock clock;
    EXPECT_EQ(clock.mode(), Clock::Mode::System);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ASSERT_NE(localtime_r(&now, &local), nullptr);
    // tm_sec may be 60 in a leap second, which DateTime refuses, hence the cap at 59.
    const DateTime expected(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                            std::min(local.tm_sec, 59));
    const double difference = clock.Now().ToUnixSeconds() - expected.ToUnixSeconds();
    EXPECT_LT(std::abs(difference), 5.0);
}

}  // namespace
}  // namespace Loomwork::Platform
