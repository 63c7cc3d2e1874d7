// One frame (Runtime::Tick) of a scene with 10,000 idle behaviours (an empty
// Update each), against the floor: an empty virtual Update called on 10,000
// objects in a plain loop. Both run in every iteration, in alternating order;
// "ns_per_component" is the frame's cost per component and "ratio" frame time
// over floor time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "platform/register.hpp"
#include "platform/runtime.hpp"

namespace {

using namespace Loomwork::Platform;

constexpr int COMPONENTS = 10000;

class Idle : public Behaviour {
public:
    void Update() override {}
};
LOOMWORK_COMPONENT(Idle, Behaviour);

// The floor's objects: one virtual Update and nothing else. Not inlined, so
// the floor makes a real call even where the compiler guesses the target.
struct Updatable {
    virtual ~Updatable() = default;
    [[gnu::noinline]] virtual void Update() { benchmark::ClobberMemory(); }
};

template <typename Work>
double SecondsOf(Work&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void FrameOfIdleComponents(benchmark::State& state) {
    Runtime rt;
    for (int i = 0; i < COMPONENTS; ++i) SceneObject::Create("idle").AddComponent<Idle>();
    rt.Tick(0.02f);  // Awake, OnEnable and Start are behind us

    std::vector<std::unique_ptr<Updatable>> floor;
    for (int i = 0; i < COMPONENTS; ++i) floor.push_back(std::make_unique<Updatable>());
    std::vector<Updatable*> order;
    for (auto& u : floor) order.push_back(u.get());

    double frameSeconds = 0;
    double floorSeconds = 0;
    bool frameFirst = false;
    for (auto _ : state) {
        const auto runFrame = [&] { rt.Tick(0.02f); };
        const auto runFloor = [&] {
            for (Updatable* u : order) {
                benchmark::DoNotOptimize(u);
                u->Update();
            }
        };
        double frameTime = 0;
        if (frameFirst) frameTime = SecondsOf(runFrame);
        const double floorTime = SecondsOf(runFloor);
        if (!frameFirst) frameTime = SecondsOf(runFrame);
        frameFirst = !frameFirst;
        frameSeconds += frameTime;
        floorSeconds += floorTime;
        state.SetIterationTime(frameTime);
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["ns_per_component"] = frameSeconds * 1e9 / iterations / COMPONENTS;
    state.counters["floor_ns_per_call"] = floorSeconds * 1e9 / iterations / COMPONENTS;
    state.counters["ratio"] = frameSeconds / floorSeconds;
}

}  // namespace

BENCHMARK(FrameOfIdleComponents)->UseManualTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
