/*
 * Supplies the time either from the machine or from a fixed start plus the run time fed in. Both
 * ways of feeding time validate the amount before storing it, so a rejected value leaves the clock
 * unchanged.
 */
#include "platform/base/clock.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <stdexcept>
#include <string>

namespace Loomwork::Platform {
namespace {

void CheckSeconds(double seconds, const char* operation) {
    // The isfinite test is needed for NaN, which would pass `seconds < 0` as false. Zero is
    // accepted.
    if (!std::isfinite(seconds) || seconds < 0) {
        throw std::invalid_argument(std::string("Clock::") + operation +
                                    ": seconds must be finite and not negative, got " + std::to_string(seconds));
    }
}

DateTime LocalNow() {
    const auto now = std::chrono::system_clock::now();
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    // Without a local breakdown, the result comes from the epoch count, with no local offset
    // applied here.
    if (localtime_r(&seconds, &local) == nullptr) return DateTime::FromUnixMilliseconds(sinceEpoch);
    // `%` keeps the sign of the dividend, so a count before 1970 is shifted into 0 to 999: -1
    // gives 999, while 1250 gives 250.
    const int millisecond = static_cast<int>(((sinceEpoch % 1000) + 1000) % 1000);
    // tm_sec is 60 during a leap second.
    const auto value = DateTime::TryCreate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                           local.tm_min, std::min(local.tm_sec, 59), millisecond);
    return value ? *value : DateTime::FromUnixMilliseconds(sinceEpoch);
}

}  // namespace

Clock Clock::Fixed(DateTime start) { return Clock(Mode::Fixed, start); }

Clock Clock::ParseFixed(std::string_view isoText) {
    const auto start = DateTime::ParseIso(isoText);
    if (!start) {
        throw std::invalid_argument("invalid date and time \"" + std::string(isoText) +
                                    "\": expected yyyy-MM-ddTHH:mm:ss, for example 2026-01-31T12:00:00");
    }
    return Fixed(*start);
}

// Adds the total to the unchanged start, so rounding does not build up: 12:00:00 after advances of
// 1.5 and 0.25 reads 12:00:01.750.
DateTime Clock::Now() const { return clockMode == Mode::Fixed ? startTime.AddSeconds(elapsedSeconds) : LocalNow(); }

void Clock::Advance(double seconds) {
    CheckSeconds(seconds, "Advance");
    elapsedSeconds += seconds;
}

// Replaces the total, so it may also move a fixed clock back: SetElapsed(2) after Advance(5) reads
// start plus 2 seconds.
void Clock::SetElapsed(double seconds) {
    CheckSeconds(seconds, "SetElapsed");
    elapsedSeconds = seconds;
}

}  // namespace Loomwork::Platform
