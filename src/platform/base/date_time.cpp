/*
 * Converts between calendar fields and one signed count of milliseconds since 1970-01-01, which is
 * the only state a DateTime holds. Field input passes through InvalidPart before ToUnixMs builds
 * the count, while arithmetic ends in a clamp to the supported range, so both routes keep the
 * count between year 1 and year 9999. Reading goes the other way: the count is split by floor
 * division into a day number, which CivilFromDays turns into a date, and a time of day. ToIso and
 * ParseIso are built on those same two paths.
 */
#include "platform/base/date_time.hpp"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <stdexcept>

namespace Loomwork::Platform {
namespace {

constexpr std::int64_t MS_PER_SECOND = 1000;
constexpr std::int64_t MS_PER_MINUTE = 60 * MS_PER_SECOND;
constexpr std::int64_t MS_PER_HOUR = 60 * MS_PER_MINUTE;
constexpr std::int64_t MS_PER_DAY = 24 * MS_PER_HOUR;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t DaysFromCivil(int year, int month, int day) {
    // Years are counted from March, so January and February belong to the previous year and a leap
    // day falls at the very end. For 1970-01-01, y is 1969, era 4, yearOfEra 369, dayOfYear 306
    // and dayOfEra 135080; 4 * 146097 + 135080 - 719468 gives 0.
    const std::int64_t y = year - (month <= 2 ? 1 : 0);
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yearOfEra = y - era * 400;
    // March becomes month 0 and February month 11. (153 * m + 2) / 5 is the number of days before
    // month m: 0 for March, 31 for April, 61 for May.
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

struct CivilDate {
    int year;
    int month;
    int day;
};

// Inverse of DaysFromCivil, undoing its steps in reverse order with the same March-based year.
CivilDate CivilFromDays(std::int64_t days) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    // Takes the leap days out before dividing by 365. The last term matters only on the final day
    // of an era: 146096 - 100 + 4 - 1 = 145999 gives year 399, where 146000 would give 400 and
    // spill into the next era.
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t mp = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const int year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
    return {year, month, day};
}

// Floor division and remainder, so times before 1970 split into a day and a
// non-negative time of day.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0); }
// With a positive b the result lies in 0 to b - 1: -1 modulo a day is 86399999, the last
// millisecond of the day before.
std::int64_t FloorMod(std::int64_t a, std::int64_t b) { return a - FloorDiv(a, b) * b; }

// Which part of a date is out of range, or nullptr when all are fine.
const char* InvalidPart(int year, int month, int day, int hour, int minute, int second, int millisecond) {
    if (year < 1 || year > 9999) return "year (1-9999)";
    // The month must be checked before the day, because DaysInMonth returns 0 for a bad month and
    // the day would be blamed instead.
    if (month < 1 || month > 12) return "month (1-12)";
    if (day < 1 || day > DateTime::DaysInMonth(year, month)) return "day (1 to the days of the month)";
    if (hour < 0 || hour > 23) return "hour (0-23)";
    if (minute < 0 || minute > 59) return "minute (0-59)";
    if (second < 0 || second > 59) return "second (0-59)";
    if (millisecond < 0 || millisecond > 999) return "millisecond (0-999)";
    return nullptr;
}

std::int64_t ToUnixMs(int year, int month, int day, int hour, int minute, int second, int millisecond) {
    // The 64-bit constants widen each int before it is multiplied; a day count times MS_PER_DAY
    // would not fit in 32 bits.
    return DaysFromCivil(year, month, day) * MS_PER_DAY + hour * MS_PER_HOUR + minute * MS_PER_MINUTE +
           second * MS_PER_SECOND + millisecond;
}

// Reads exactly `count` decimal digits at `pos`.
std::optional<int> ReadDigits(std::string_view text, std::size_t pos, std::size_t count) {
    // Keeps the loop inside the text. Signs and spaces fail the digit test below, so the value is
    // never negative.
    if (pos + count > text.size()) return std::nullopt;
    int value = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

void AppendPadded(std::string& out, int value, int width) {
    const std::string digits = std::to_string(value);
    // Compares before subtracting, since the unsigned difference would wrap for a value wider than
    // the field. Such a value is written whole, not cut.
    out.append(digits.size() < static_cast<std::size_t>(width) ? width - digits.size() : 0, '0');
    out += digits;
}

}  // namespace

bool DateTime::IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DateTime::DaysInMonth(int year, int month) {
    static constexpr int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Guards the array index below; the 0 also makes every day of such a month invalid.
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : DAYS[month - 1];
}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, int millisecond) {
    if (const char* part = InvalidPart(year, month, day, hour, minute, second, millisecond)) {
        throw std::out_of_range(std::string("DateTime: ") + part + " out of range");
    }
    unixMs = ToUnixMs(year, month, day, hour, minute, second, millisecond);
}

std::optional<DateTime> DateTime::TryCreate(int year, int month, int day, int hour, int minute, int second,
                                            int millisecond) {
    if (InvalidPart(year, month, day, hour, minute, second, millisecond)) return std::nullopt;
    return DateTime(ToUnixMs(year, month, day, hour, minute, second, millisecond));
}

DateTime DateTime::FromUnixMilliseconds(std::int64_t milliseconds) {
    // This clamp keeps the range invariant for raw counts, as the private constructor stores what
    // it is given.
    return DateTime(std::clamp(milliseconds, MIN_UNIX_MS, MAX_UNIX_MS));
}

DateTime DateTime::FromUnixSeconds(double seconds) { return DateTime(0).AddSeconds(seconds); }

DateTime DateTime::AddSeconds(double seconds) const {
    if (std::isnan(seconds)) throw std::invalid_argument("DateTime: cannot add NaN seconds");
    // Any step larger than the whole range saturates; below that llround is exact.
    constexpr double SPAN_MS = static_cast<double>(MAX_UNIX_MS - MIN_UNIX_MS);
    // Infinities are caught by the two comparisons that follow, so llround only sees values that
    // fit its result. NaN would slip past both, hence the earlier test.
    const double deltaMs = seconds * 1000.0;
    if (deltaMs > SPAN_MS) return MaxValue();
    if (deltaMs < -SPAN_MS) return MinValue();
    return AddMilliseconds(std::llround(deltaMs));
}

DateTime DateTime::AddMilliseconds(std::int64_t milliseconds) const {
    // Both operands are within about 3.2e14 of zero after this check, so the sum cannot overflow.
    constexpr std::int64_t SPAN_MS = MAX_UNIX_MS - MIN_UNIX_MS;
    // Limiting the step does not change the result: a step of the full span already reaches the
    // end from any starting point.
    const std::int64_t delta = std::clamp(milliseconds, -SPAN_MS, SPAN_MS);
    return FromUnixMilliseconds(unixMs + delta);
}

// Floor division puts -1 ms on day -1, 1969-12-31; plain division would give day 0.
int DateTime::year() const { return CivilFromDays(FloorDiv(unixMs, MS_PER_DAY)).year; }
int DateTime::month() const { return CivilFromDays(FloorDiv(unixMs, MS_PER_DAY)).month; }
int DateTime::day() const { return CivilFromDays(FloorDiv(unixMs, MS_PER_DAY)).day; }
// Each time part takes the remainder by the next larger unit, then divides by its own. For 5025006
// ms the minute is 1425006 / 60000 = 23, within 01:23:45.006.
int DateTime::hour() const { return static_cast<int>(FloorMod(unixMs, MS_PER_DAY) / MS_PER_HOUR); }
int DateTime::minute() const { return static_cast<int>(FloorMod(unixMs, MS_PER_HOUR) / MS_PER_MINUTE); }
int DateTime::second() const { return static_cast<int>(FloorMod(unixMs, MS_PER_MINUTE) / MS_PER_SECOND); }
int DateTime::millisecond() const { return static_cast<int>(FloorMod(unixMs, MS_PER_SECOND)); }
// 1970-01-01 was a Thursday.
int DateTime::dayOfWeek() const { return static_cast<int>(FloorMod(FloorDiv(unixMs, MS_PER_DAY) + 4, 7)); }

std::string DateTime::ToIso() const {
    const CivilDate date = CivilFromDays(FloorDiv(unixMs, MS_PER_DAY));
    std::string out;
    out.reserve(23);
    AppendPadded(out, date.year, 4);
    out += '-';
    AppendPadded(out, date.month, 2);
    out += '-';
    AppendPadded(out, date.day, 2);
    out += 'T';
    AppendPadded(out, hour(), 2);
    out += ':';
    AppendPadded(out, minute(), 2);
    out += ':';
    AppendPadded(out, second(), 2);
    // Leaving out a zero fraction gives either 19 or 23 characters, the two lengths ParseIso
    // accepts.
    if (millisecond() != 0) {
        out += '.';
        AppendPadded(out, millisecond(), 3);
    }
    return out;
}

std::optional<DateTime> DateTime::ParseIso(std::string_view text) {
    // Must come first: it makes the fixed positions read below valid indexes.
    if (text.size() != 19 && text.size() != 23) return std::nullopt;
    static constexpr struct {
        std::size_t pos;
        char separator;
    } SEPARATORS[] = {{4, '-'}, {7, '-'}, {10, 'T'}, {13, ':'}, {16, ':'}};
    for (const auto& s : SEPARATORS) {
        if (text[s.pos] != s.separator) return std::nullopt;
    }
    const auto year = ReadDigits(text, 0, 4), month = ReadDigits(text, 5, 2), day = ReadDigits(text, 8, 2),
               hour = ReadDigits(text, 11, 2), minute = ReadDigits(text, 14, 2), second = ReadDigits(text, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
    int millisecond = 0;
    if (text.size() == 23) {
        const auto fraction = ReadDigits(text, 20, 3);
        if (text[19] != '.' || !fraction) return std::nullopt;
        millisecond = *fraction;
    }
    // Digits alone do not make a date; 2023-02-29 gets this far and is turned down here.
    return TryCreate(*year, *month, *day, *hour, *minute, *second, millisecond);
}

std::ostream& operator<<(std::ostream& out, const DateTime& value) { return out << value.ToIso(); }

}  // namespace Loomwork::Platform
