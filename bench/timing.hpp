// Timing shared by the benchmarks that time two sides of one iteration by hand.
#pragma once

#include <chrono>

template <typename Work>
double SecondsOf(Work&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
