// Game code reaches the services above the scene model through static
// facades (Input::GetKey, Device::batteryLevel) that look the service up in
// the current runtime's table. Each benchmark runs 1,000 queries through the
// facade against the floor: the same queries on the service object at hand.
// Both run in every iteration, in alternating order; "ns_per_query" is the
// facade's cost per query and "ratio" facade time over floor time. The
// runtime has every module's services, so the lookup walks a full table.
#include <benchmark/benchmark.h>

#include "loomwork/modules.hpp"
#include "platform/input/device.hpp"
#include "platform/input/input.hpp"
#include "platform/scene/runtime.hpp"
#include "timing.hpp"

namespace {

using namespace Loomwork::Platform;

constexpr int QUERIES = 1000;
constexpr KeyCode KEYS[] = {KeyCode::Space, KeyCode::W, KeyCode::A, KeyCode::S, KeyCode::D, KeyCode::LeftShift};

template <class Facade, class Floor>
void FacadeAgainstFloor(benchmark::State& state, Facade&& facade, Floor&& floor) {
    double facadeSeconds = 0;
    double floorSeconds = 0;
    bool facadeFirst = false;
    const auto queries = [](auto&& query) {
        return [&] {
            for (int i = 0; i < QUERIES; ++i) benchmark::DoNotOptimize(query(i));
        };
    };
    for (auto _ : state) {
        double facadeTime = 0;
        if (facadeFirst) facadeTime = SecondsOf(queries(facade));
        const double floorTime = SecondsOf(queries(floor));
        if (!facadeFirst) facadeTime = SecondsOf(queries(facade));
        facadeFirst = !facadeFirst;
        facadeSeconds += facadeTime;
        floorSeconds += floorTime;
        state.SetIterationTime(facadeTime);
    }
    state.counters["ns_per_query"] = facadeSeconds * 1e9 / static_cast<double>(state.iterations()) / QUERIES;
    state.counters["ratio"] = facadeSeconds / floorSeconds;
}

void InputGetKey(benchmark::State& state) {
    Runtime rt(Loomwork::WithModules());
    InputState& input = rt.services().Get<InputState>();
    input.PressKey(KeyCode::W);
    rt.Tick(0.02f);
    FacadeAgainstFloor(
        state, [](int i) { return Input::GetKey(KEYS[i % std::size(KEYS)]); },
        [&](int i) { return input.GetKey(KEYS[i % std::size(KEYS)]); });
}

void DeviceBatteryLevel(benchmark::State& state) {
    Runtime rt(Loomwork::WithModules());
    const DeviceInfo& device = rt.services().Get<DeviceInfo>();
    FacadeAgainstFloor(
        state, [](int) { return Device::batteryLevel(); }, [&](int) { return device.facts.batteryLevel; });
}

}  // namespace

BENCHMARK(InputGetKey)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(DeviceBatteryLevel)->UseManualTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
