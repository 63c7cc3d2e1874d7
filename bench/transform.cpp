// World-position reads in deep hierarchies, against the floor of the bare
// matrix products on the same data.
//
// WorldPositions/n/permille: a forest of complete binary trees of 8 levels
// (255 transforms each, n rounded to whole trees). Each frame moves `permille`
// thousandths of the transforms (a fixed random choice per frame, the same on
// both sides) and then reads position() of every transform in creation
// order. The floor holds the same local poses in flat arrays, parents before
// children, and each frame applies the same moves and recomputes every
// world matrix (TRS times the parent's matrix) and every world position: the
// least work that yields all positions when nothing is remembered.
// "ns_per_read" is the frame's cost per transform, "floor_ns_per_read" the
// floor's, and "ratio" frame time over floor time.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/base/math.hpp"
#include "platform/scene/runtime.hpp"
#include "timing.hpp"

namespace {

using namespace Loomwork::Platform;

constexpr int LEVELS = 8;
constexpr int TREE_SIZE = (1 << LEVELS) - 1;

// A small deterministic generator, so both sides see the same poses and moves.
struct Lcg {
    uint64_t state;
    uint32_t Next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(state >> 33);
    }
    float Range(float lo, float hi) { return lo + (hi - lo) * static_cast<float>(Next() % 10001) / 10000.0f; }
    Vec3 Vector(float lo, float hi) { return {Range(lo, hi), Range(lo, hi), Range(lo, hi)}; }
};

struct Pose {
    Vec3 position;
    Quat rotation;
    Vec3 scale;
};

// The floor's data: local poses and parent indices, parents first.
struct Flat {
    std::vector<Pose> local;
    std::vector<int> parent;  // -1 for roots
    std::vector<Matrix4x4> world;
    std::vector<Vec3> position;

    void Recompute() {
        for (size_t i = 0; i < local.size(); ++i) {
            const Pose& p = local[i];
            const Matrix4x4 trs = Matrix4x4::TRS(p.position, p.rotation, p.scale);
            if (parent[i] < 0) {
                world[i] = trs;
                position[i] = p.position;
            } else {
                const Matrix4x4& up = world[static_cast<size_t>(parent[i])];
                world[i] = up * trs;
                position[i] = up.MultiplyPoint3x4(p.position);
            }
        }
    }
};

void WorldPositions(benchmark::State& state) {
    const int count = (static_cast<int>(state.range(0)) + TREE_SIZE / 2) / TREE_SIZE * TREE_SIZE;
    const int moved = static_cast<int>(state.range(0) * state.range(1) / 1000);
    Runtime rt;
    Lcg random{42};
    std::vector<Transform*> transforms;
    Flat flat;
    for (int i = 0; i < count; ++i) {
        const int inTree = i % TREE_SIZE;  // heap order: node k's parent is (k - 1) / 2
        const int parent = inTree == 0 ? -1 : i - inTree + (inTree - 1) / 2;
        const Pose pose{random.Vector(-10, 10), Quat::Euler(random.Vector(0, 360)), random.Vector(0.5f, 2)};
        Transform& t = SceneObject::Create("t").transform();
        if (parent >= 0) t.SetParent(transforms[static_cast<size_t>(parent)], false);
        t.SetLocalPosition(pose.position);
        t.SetLocalRotation(pose.rotation);
        t.SetLocalScale(pose.scale);
        transforms.push_back(&t);
        flat.local.push_back(pose);
        flat.parent.push_back(parent);
    }
    flat.world.resize(flat.local.size());
    flat.position.resize(flat.local.size());

    double frameSeconds = 0;
    double floorSeconds = 0;
    AlternatingTimer timer;
    for (auto _ : state) {
        std::vector<std::pair<int, Vec3>> moves;
        for (int m = 0; m < moved; ++m)
            moves.emplace_back(static_cast<int>(random.Next() % static_cast<uint32_t>(count)), random.Vector(-10, 10));
        const auto runFrame = [&] {
            for (const auto& [index, to] : moves) transforms[static_cast<size_t>(index)]->SetLocalPosition(to);
            Vec3 sum;
            for (const Transform* t : transforms) sum += t->position();
            benchmark::DoNotOptimize(sum);
        };
        const auto runFloor = [&] {
            for (const auto& [index, to] : moves) flat.local[static_cast<size_t>(index)].position = to;
            flat.Recompute();
            Vec3 sum;
            for (const Vec3& p : flat.position) sum += p;
            benchmark::DoNotOptimize(sum);
        };
        const AlternatingTimer::Seconds times = timer.Time(runFrame, runFloor);
        frameSeconds += times.measured;
        floorSeconds += times.floor;
        state.SetIterationTime(times.measured);
    }
    const double reads = static_cast<double>(state.iterations()) * count;
    state.counters["ns_per_read"] = frameSeconds * 1e9 / reads;
    state.counters["floor_ns_per_read"] = floorSeconds * 1e9 / reads;
    state.counters["ratio"] = frameSeconds / floorSeconds;
    state.counters["transforms"] = count;
}

}  // namespace

BENCHMARK(WorldPositions)
    ->ArgsProduct({{1000, 10000, 100000}, {10, 100}})
    ->ArgNames({"transforms", "permille_moved"})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
