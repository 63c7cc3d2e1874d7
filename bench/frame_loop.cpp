// One frame (Runtime::Tick) of a scene with 10,000 idle behaviours (an empty
// Update each), against the floor: an empty virtual Update called on 10,000
// objects in a plain loop. Both run in every iteration, in alternating order;
// "ns_per_component" is the frame's cost per component and "ratio" frame time
// over floor time.
//
// DestroyHalfTheRoots/n: a frame that destroys every other one of n root
// objects, against the floor of freeing the same objects' worth of plain heap
// objects from a vector. A ratio that stays flat as n grows shows destroys
// cost per object, not per object times siblings.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "platform/scene/register.hpp"
#include "platform/scene/runtime.hpp"
#include "timing.hpp"

namespace {

using namespace Loomwork::Platform;

constexpr int COMPONENTS = 10000;

class Idle : public Behaviour {
public:
    void Update() override {}
};

// The floor's objects: one virtual Update and nothing else. Not inlined, so
// the floor makes a real call even where the compiler guesses the target.
struct Updatable {
    virtual ~Updatable() = default;
    [[gnu::noinline]] virtual void Update() { benchmark::ClobberMemory(); }
};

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

void DestroyHalfTheRoots(benchmark::State& state) {
    const int roots = static_cast<int>(state.range(0));
    double destroySeconds = 0;
    double floorSeconds = 0;
    for (auto _ : state) {
        Runtime rt;
        std::vector<SceneObject*> objects;
        for (int i = 0; i < roots; ++i) {
            objects.push_back(&SceneObject::Create("root"));
            objects.back()->AddComponent<Idle>();
        }
        rt.Tick(0.02f);
        std::vector<std::unique_ptr<Updatable>> floor;
        for (int i = 0; i < roots; ++i) floor.push_back(std::make_unique<Updatable>());

        const double destroyTime = SecondsOf([&] {
            for (int i = 0; i < roots; i += 2) Destroy(objects[static_cast<size_t>(i)]);
            rt.Tick(0.02f);
        });
        const double floorTime = SecondsOf([&] {
            size_t index = 0;
            std::erase_if(floor, [&](const std::unique_ptr<Updatable>&) { return index++ % 2 == 0; });
            benchmark::DoNotOptimize(floor.data());
        });
        destroySeconds += destroyTime;
        floorSeconds += floorTime;
        state.SetIterationTime(destroyTime);
    }
    const double destroys = static_cast<double>(state.iterations()) * (roots / 2);
    state.counters["ns_per_destroy"] = destroySeconds * 1e9 / destroys;
    state.counters["ratio"] = destroySeconds / floorSeconds;
}

}  // namespace

BENCHMARK(FrameOfIdleComponents)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(DestroyHalfTheRoots)->Arg(5000)->Arg(10000)->Arg(20000)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
