// Resuming 100,000 routines that each wait one frame, once a frame through the
// routine scheduler, against the floor: resuming as many bare C++20 coroutines
// in a plain loop. Both run in every iteration, in alternating order; the
// counter "ratio" is scheduler time over floor time, "ns_per_routine" the
// scheduler's cost of one resume.
#include <benchmark/benchmark.h>

#include <chrono>
#include <coroutine>
#include <memory>
#include <vector>

#include "platform/scene/register.hpp"
#include "platform/scene/routine.hpp"
#include "platform/scene/runtime.hpp"
#include "timing.hpp"

namespace {

using namespace Loomwork::Platform;

constexpr int ROUTINES = 100000;

// The floor: a coroutine that suspends forever, resumed by hand.
struct BareTask {
    struct promise_type {
        BareTask get_return_object() { return BareTask{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() {}
    };
    std::coroutine_handle<promise_type> handle;
};

BareTask Spin(int& counter) {
    for (;;) {
        ++counter;
        co_await std::suspend_always{};
    }
}

// A component whose routines wait one frame at a time, as steps do.
class Ticker : public Behaviour {
public:
    int counter = 0;
    Routine Spin() {
        for (;;) {
            ++counter;
            co_yield {};
        }
    }
};

void RoutinesAgainstBareCoroutines(benchmark::State& state) {
    Runtime rt;
    Ticker& host = SceneObject::Create("host").AddComponent<Ticker>();
    RoutineScheduler& scheduler = rt.routines();
    for (int i = 0; i < ROUTINES; ++i) host.StartCoroutine(host.Spin());

    int bareCounter = 0;
    std::vector<std::coroutine_handle<>> bare;
    bare.reserve(ROUTINES);
    for (int i = 0; i < ROUTINES; ++i) bare.push_back(Spin(bareCounter).handle);

    int64_t frame = 0;
    double schedulerSeconds = 0;
    double bareSeconds = 0;
    bool schedulerFirst = false;
    for (auto _ : state) {
        const auto runScheduler = [&] {
            ++frame;
            scheduler.SetClock(frame, frame * 0.02, frame * 0.02);
            scheduler.Tick();
        };
        const auto runBare = [&] {
            for (std::coroutine_handle<> h : bare) h.resume();
        };
        double schedulerTime = 0;
        if (schedulerFirst) schedulerTime = SecondsOf(runScheduler);
        const double bareTime = SecondsOf(runBare);
        if (!schedulerFirst) schedulerTime = SecondsOf(runScheduler);
        schedulerFirst = !schedulerFirst;
        schedulerSeconds += schedulerTime;
        bareSeconds += bareTime;
        state.SetIterationTime(schedulerTime);
    }
    benchmark::DoNotOptimize(host.counter);
    benchmark::DoNotOptimize(bareCounter);
    for (std::coroutine_handle<> h : bare) h.destroy();
    if (host.counter < ROUTINES) state.SkipWithError("the routines did not run");

    const double iterations = static_cast<double>(state.iterations());
    state.counters["ns_per_routine"] = schedulerSeconds * 1e9 / iterations / ROUTINES;
    state.counters["bare_ns_per_coroutine"] = bareSeconds * 1e9 / iterations / ROUTINES;
    state.counters["ratio"] = schedulerSeconds / bareSeconds;
}

}  // namespace

BENCHMARK(RoutinesAgainstBareCoroutines)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
