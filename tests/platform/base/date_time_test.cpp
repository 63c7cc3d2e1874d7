/*
 * Checks the date type that the clock and culture tests also rely on: validation of its parts,
 * conversion to and from Unix time, weekdays, adding time, ordering and the ISO text form.
 * Impossible parts are refused, but arithmetic and Unix milliseconds that leave the years 1 to
 * 9999 stop at MinValue or MaxValue. Several cases lie before 1970, where the millisecond count is
 * negative and rounding towards zero would give the wrong day or second.
 */
#include "platform/base/date_time.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace Loomwork::Platform {
namespace {

TEST(DateTime, ChecksEveryPart) {
    // The leap-year rows cover each branch of the rule: 2024 divides by 4, 1900 by 100 but not
    // 400, and 2000 by 400. The others step just past one limit at a time, so a failure points at
    // a single part.
    const struct {
        int year, month, day, hour, minute, second, millisecond;
        bool valid;
    } CASES[] = {
        {2024, 2, 29, 0, 0, 0, 0, true},  {2000, 2, 29, 0, 0, 0, 0, true},  {2023, 2, 29, 0, 0, 0, 0, false},
        {1900, 2, 29, 0, 0, 0, 0, false}, {2026, 4, 31, 0, 0, 0, 0, false}, {2026, 12, 31, 23, 59, 59, 999, true},
        {1, 1, 1, 0, 0, 0, 0, true},      {9999, 12, 31, 0, 0, 0, 0, true}, {0, 1, 1, 0, 0, 0, 0, false},
        {10000, 1, 1, 0, 0, 0, 0, false}, {2026, 0, 1, 0, 0, 0, 0, false},  {2026, 13, 1, 0, 0, 0, 0, false},
        {2026, 1, 0, 0, 0, 0, 0, false},  {2026, 1, 1, 24, 0, 0, 0, false}, {2026, 1, 1, -1, 0, 0, 0, false},
        {2026, 1, 1, 0, 60, 0, 0, false}, {2026, 1, 1, 0, 0, 60, 0, false}, {2026, 1, 1, 0, 0, 0, 1000, false},
    };
    for (const auto& c : CASES) {
        // TryCreate and the constructor must agree on what is valid; the first returns an empty
        // optional where the second throws.
        const auto made = DateTime::TryCreate(c.year, c.month, c.day, c.hour, c.minute, c.second, c.millisecond);
        EXPECT_EQ(made.has_value(), c.valid) << c.year << "-" << c.month << "-" << c.day << " " << c.hour;
        if (c.valid) {
            EXPECT_EQ(made->year(), c.year);
            EXPECT_EQ(made->month(), c.month);
            EXPECT_EQ(made->day(), c.day);
            EXPECT_EQ(made->hour(), c.hour);
            EXPECT_EQ(made->minute(), c.minute);
            EXPECT_EQ(made->second(), c.second);
            EXPECT_EQ(made->millisecond(), c.millisecond);
        } else {
            EXPECT_THROW(DateTime(c.year, c.month, c.day, c.hour, c.minute, c.second, c.millisecond),
                         std::out_of_range);
        }
    }
}

TEST(DateTime, ConvertsToAndFromUnixTime) {
    EXPECT_EQ(DateTime(1970, 1, 1).ToUnixMilliseconds(), 0);
    EXPECT_EQ(DateTime(2000, 1, 1).ToUnixMilliseconds(), 946684800000);
    // One millisecond before the epoch belongs to the previous day, so the split into days must
    // round down, not towards zero.
    EXPECT_EQ(DateTime::FromUnixMilliseconds(-1), DateTime(1969, 12, 31, 23, 59, 59, 999));
    // A quarter second is exact in binary, so no rounding blurs this check.
    EXPECT_EQ(DateTime::FromUnixSeconds(1769860800.25), DateTime(2026, 1, 31, 12, 0, 0, 250));
    EXPECT_DOUBLE_EQ(DateTime(2026, 1, 31, 12, 0, 0, 250).ToUnixSeconds(), 1769860800.25);
    EXPECT_EQ(DateTime(), DateTime::MinValue());
    EXPECT_EQ(DateTime::MinValue(), DateTime(1, 1, 1));
    EXPECT_EQ(DateTime::MaxValue(), DateTime(9999, 12, 31, 23, 59, 59, 999));
    // Far outside the supported years, the result is clamped instead of refused.
    EXPECT_EQ(DateTime::FromUnixMilliseconds(std::numeric_limits<std::int64_t>::max()), DateTime::MaxValue());
    EXPECT_EQ(DateTime::FromUnixMilliseconds(std::numeric_limits<std::int64_t>::min()), DateTime::MinValue());
}

TEST(DateTime, KnowsTheDayOfTheWeek) {
    // Sunday is 0, so the epoch, a Thursday, is 4.
    EXPECT_EQ(DateTime(1970, 1, 1).dayOfWeek(), 4);
    EXPECT_EQ(DateTime(1, 1, 1).dayOfWeek(), 1);
    EXPECT_EQ(DateTime(2026, 1, 31).dayOfWeek(), 6);
    // This is day -4 from the epoch, and 4 - 4 gives Sunday. Cutting the part day towards zero
    // would give -3 and Monday.
    EXPECT_EQ(DateTime(1969, 12, 28, 23, 59).dayOfWeek(), 0);
}

TEST(DateTime, AddsTimeAcrossBoundariesAndSaturates) {
    // Adding 1.5 seconds lands on 00:00:00.500, written here as one second past midnight less 500
    // ms.
    EXPECT_EQ(DateTime(2026, 12, 31, 23, 59, 59).AddSeconds(1.5),
              DateTime(2027, 1, 1, 0, 0, 1, 0).AddMilliseconds(-500));
    EXPECT_EQ(DateTime(2024, 2, 28, 12).AddSeconds(86400), DateTime(2024, 2, 29, 12));
    EXPECT_EQ(DateTime(2026, 1, 1).AddSeconds(-0.001), DateTime(2025, 12, 31, 23, 59, 59, 999));
    EXPECT_EQ(DateTime(2026, 1, 1).AddSeconds(0.0005), DateTime(2026, 1, 1, 0, 0, 0, 1));  // nearest millisecond
    // 1e20 seconds is 1e23 ms, beyond a 64-bit integer, and converting such a double is undefined
    // in C++, so the limit must apply first.
    EXPECT_EQ(DateTime(2026, 1, 1).AddSeconds(1e20), DateTime::MaxValue());
    EXPECT_EQ(DateTime(2026, 1, 1).AddSeconds(-1e20), DateTime::MinValue());
    EXPECT_EQ(DateTime(2026, 1, 1).AddSeconds(std::numeric_limits<double>::infinity()), DateTime::MaxValue());
    EXPECT_EQ(DateTime::MaxValue().AddMilliseconds(1), DateTime::MaxValue());
    // The start is already negative, so a plain 64-bit addition would overflow before any
    // clamping.
    EXPECT_EQ(DateTime::MinValue().AddMilliseconds(std::numeric_limits<std::int64_t>::min()), DateTime::MinValue());
    // NaN has no direction in which to clamp, so it is an error.
    EXPECT_THROW((void)DateTime(2026, 1, 1).AddSeconds(std::nan("")), std::invalid_argument);
}

TEST(DateTime, ComparesInTimeOrder) {
    EXPECT_LT(DateTime(2025, 12, 31, 23, 59, 59, 999), DateTime(2026, 1, 1));
    EXPECT_LT(DateTime(1969, 1, 1), DateTime(1970, 1, 1));
    EXPECT_EQ(DateTime(2026, 1, 31, 12), DateTime(2026, 1, 31, 12, 0, 0, 0));
}

TEST(DateTime, ReadsAndWritesTheIsoFormStrictly) {
    // Milliseconds are left out when zero and otherwise written with three digits, as the next
    // check shows.
    EXPECT_EQ(DateTime(2026, 1, 31, 12).ToIso(), "2026-01-31T12:00:00");
    EXPECT_EQ(DateTime(5, 3, 4, 5, 6, 7, 8).ToIso(), "0005-03-04T05:06:07.008");
    // The form has a fixed width: a missing zero, a one-digit fraction, a zone mark or a leading
    // space is refused. The "+026" row catches a number reader that would take the sign as part of
    // the year.
    const struct {
        const char* text;
        std::optional<DateTime> value;
    } CASES[] = {
        {"2026-01-31T12:00:00", DateTime(2026, 1, 31, 12)},
        {"2026-01-31T12:00:00.250", DateTime(2026, 1, 31, 12, 0, 0, 250)},
        {"2024-02-29T23:59:59", DateTime(2024, 2, 29, 23, 59, 59)},
        {"2026-1-31T12:00:00", std::nullopt},
        {"2026-01-31 12:00:00", std::nullopt},
        {"2026-01-31T12:00", std::nullopt},
        {"2026-02-30T00:00:00", std::nullopt},
        {"2026-01-31T24:00:00", std::nullopt},
        {"2026-01-31T12:00:00Z", std::nullopt},
        {"2026-01-31T12:00:00.5", std::nullopt},
        {" 2026-01-31T12:00:00", std::nullopt},
        {"+026-01-31T12:00:00", std::nullopt},
        {"0000-01-01T00:00:00", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : CASES) EXPECT_EQ(DateTime::ParseIso(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace Loomwork::Platform
