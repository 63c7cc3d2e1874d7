// Timing shared by the benchmarks that time two sides of one iteration by hand.
#pragma once

#include <chrono>

template <typename Work>
double SecondsOf(Work&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Times the two sides of each iteration, the measured one and its floor or
// peer, in an order that alternates from one call to the next, so that
// neither side always runs on caches the other has warmed.
class AlternatingTimer {
public:
    struct Seconds {
        double measured;
        double floor;
    };

    template <typename Measured, typename Floor>
    Seconds Time(Measured&& measured, Floor&& floor) {
        Seconds s{};
        if (measuredFirst) s.measured = SecondsOf(measured);
        s.floor = SecondsOf(floor);
        if (!measuredFirst) s.measured = SecondsOf(measured);
        measuredFirst = !measuredFirst;
        return s;
    }

private:
    bool measuredFirst = false;
};
