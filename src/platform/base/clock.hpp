#pragma once

#include <string_view>

#include "platform/base/date_time.hpp"

namespace Loomwork::Platform {

// Local date and time for game logic. A system clock reads the machine's local
// time. A fixed clock starts at a given time and moves only with the headless
// run time the runtime feeds it, so runs that read the clock are reproducible.
class Clock {
public:
    enum class Mode { System, Fixed };

    // A system clock.
    Clock() = default;

    static Clock Fixed(DateTime start);
    // Strict "yyyy-MM-ddTHH:mm:ss" (optionally ".fff"); throws
    // std::invalid_argument naming the text and the expected form otherwise.
    static Clock ParseFixed(std::string_view isoText);

    Mode mode() const { return clockMode; }
    // The fixed start; MinValue for a system clock.
    DateTime start() const { return startTime; }
    // Seconds of run time fed so far.
    double elapsed() const { return elapsedSeconds; }

    // System: the machine's local time now. Fixed: the start plus the elapsed
    // seconds, to the nearest millisecond.
    DateTime Now() const;

    // Feed run time. Both throw std::invalid_argument for a negative, infinite
    // or NaN amount; a system clock keeps the count but reads the machine.
    void Advance(double seconds);
    void SetElapsed(double seconds);

private:
    Clock(Mode mode, DateTime start) : clockMode(mode), startTime(start) {}

    Mode clockMode = Mode::System;
    DateTime startTime;
    double elapsedSeconds = 0;
};

}  // namespace Loomwork::Platform
