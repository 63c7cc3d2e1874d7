#pragma once

#include <compare>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace Loomwork::Platform {

// A calendar date and time of day (proleptic Gregorian, years 1 to 9999) with
// millisecond resolution and no time zone: game logic works in local time.
// Stored as milliseconds since 1970-01-01T00:00:00, so every value is valid and
// comparison is plain integer comparison.
class DateTime {
public:
    // 0001-01-01T00:00:00.000.
    constexpr DateTime() = default;

    // Throws std::out_of_range naming the first part outside its range
    // (month 1-12, day within the month, hour 0-23, minute and second 0-59,
    // millisecond 0-999, year 1-9999).
    DateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int millisecond = 0);

    // The same checks without throwing.
    static std::optional<DateTime> TryCreate(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                                             int millisecond = 0);

    static constexpr DateTime MinValue() { return DateTime(MIN_UNIX_MS); }
    static constexpr DateTime MaxValue() { return DateTime(MAX_UNIX_MS); }

    // Conversions to and from time since 1970-01-01T00:00:00. Results outside
    // MinValue..MaxValue saturate at the nearer end; seconds are rounded to the
    // nearest millisecond (halves away from zero). NaN seconds throw
    // std::invalid_argument.
    static DateTime FromUnixMilliseconds(std::int64_t milliseconds);
    static DateTime FromUnixSeconds(double seconds);
    std::int64_t ToUnixMilliseconds() const { return unixMs; }
    double ToUnixSeconds() const { return static_cast<double>(unixMs) / 1000.0; }

    // Saturating like the conversions above.
    DateTime AddSeconds(double seconds) const;
    DateTime AddMilliseconds(std::int64_t milliseconds) const;

    int year() const;
    int month() const;
    int day() const;
    int hour() const;
    int minute() const;
    int second() const;
    int millisecond() const;
    int dayOfWeek() const;  // 0 = Sunday .. 6 = Saturday

    // "yyyy-MM-ddTHH:mm:ss", with ".fff" appended when the milliseconds are not 0.
    std::string ToIso() const;
    // Reads exactly the form ToIso writes: four-digit year, two-digit month, day,
    // hour, minute and second, an optional '.' with exactly three digits; every
    // part in range, no white space, nothing after it.
    static std::optional<DateTime> ParseIso(std::string_view text);

    static bool IsLeapYear(int year);
    static int DaysInMonth(int year, int month);  // 0 for a month outside 1-12

    friend constexpr auto operator<=>(const DateTime&, const DateTime&) = default;

private:
    static constexpr std::int64_t MIN_UNIX_MS = -62135596800000;  // 0001-01-01T00:00:00.000
    static constexpr std::int64_t MAX_UNIX_MS = 253402300799999;  // 9999-12-31T23:59:59.999

    constexpr explicit DateTime(std::int64_t milliseconds) : unixMs(milliseconds) {}

    std::int64_t unixMs = MIN_UNIX_MS;
};

// Writes ToIso(), for logs and test failures.
std::ostream& operator<<(std::ostream& out, const DateTime& value);

}  // namespace Loomwork::Platform
