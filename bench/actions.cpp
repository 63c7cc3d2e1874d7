// Action lists and the event bus, each against a floor or a peer in the same run:
//   instant/floor          a bare loop of the same virtual calls over 1,000 steps
//   instant/Actions        Actions.Execute of a list of those 1,000 instant steps
//   instant/lua            the same list scripted in Lua 5.4: 1,000 functions run in order
//   frames/floor           per step, a bare C++20 coroutine made, resumed to its yield and to its end
//   frames/Actions         a list of 1,000 steps that each wait one frame, run to its end
//                          by whole frames of the runtime
//   frames/Actions_routines  the same run with only the routine scheduler driven each
//                          frame, without the rest of the frame loop (which visits every
//                          component, the 1,000 steps included, three times a frame)
//   frames/lua             the same in Lua 5.4 coroutines, resumed once a frame by the host
//   dispatch/floor         a bare loop of 1,000 std::function calls
//   dispatch/Dispatch      EventDispatchManager.Dispatch to 1,000 listeners
// Times are per step (or per listener). The Loomwork entries carry counters:
// vs_floor and vs_lua are ours over theirs (below 1 is faster); allocs_per_step
// and allocs_per_run count heap allocations through a replaced operator new.
// Floors and peers run first so their figures are known when the ratios are made.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <coroutine>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "core/actions.hpp"
#include "core/event_dispatch_manager.hpp"
#include "loomwork/modules.hpp"
#include "platform/scene/runtime.hpp"

// --- allocation counting ----------------------------------------------------------

// The replacement pairs malloc with free; g++ cannot see that and warns.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<int64_t> ALLOCATIONS{0};
}  // namespace

void* operator new(std::size_t size) {
    ALLOCATIONS.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace Loomwork;
using Platform::Ref;
using Platform::Routine;
using Platform::SceneObject;
using Clock = std::chrono::steady_clock;

constexpr int STEPS = 1000;
constexpr float DT = 0.02f;

double NsPer(Clock::time_point start, const benchmark::State& state, double unitsPerIteration) {
    const std::chrono::duration<double, std::nano> elapsed = Clock::now() - start;
    const double units = static_cast<double>(state.iterations()) * unitsPerIteration;
    return units > 0 ? elapsed.count() / units : 0;
}

struct Figures {
    double instantFloor = 0, instantLua = 0;
    double framesFloor = 0, framesLua = 0;
    double dispatchFloor = 0;
};

// --- the steps ---------------------------------------------------------------------

class CountStep final : public Core::IAction {
public:
    int64_t count = 0;
    bool OnInstantExecute(const Core::ActionContext&) override {
        ++count;
        return true;
    }
};

class OneFrameStep final : public Core::IAction {
public:
    Routine OnExecute(Core::ActionContext) override { co_yield 0; }
};

// --- a bare coroutine, the floor of a multi-frame step ---------------------------

struct BareTask {
    struct promise_type {
        int value = 0;
        BareTask get_return_object() { return BareTask{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        std::suspend_always yield_value(int v) {
            value = v;
            return {};
        }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    std::coroutine_handle<promise_type> handle;
};

BareTask BareStep() { co_yield 0; }

// --- Lua -------------------------------------------------------------------------------

const char* LUA_SCRIPT = R"(
count = 0
local instant = {}
for i = 1, 1000 do instant[i] = function(target, index) count = count + 1; return true end end
function run_instant(target)
  for i = 1, #instant do
    local step = instant[i]
    if step ~= nil then step(target, i) end
  end
end

local function one_frame_step() coroutine.yield(0) end
local frames = {}
for i = 1, 1000 do frames[i] = one_frame_step end
local runner = nil
function start_frames()
  runner = coroutine.create(function()
    for i = 1, #frames do
      local co = coroutine.create(frames[i])
      coroutine.resume(co)
      while coroutine.status(co) ~= "dead" do
        coroutine.yield()
        coroutine.resume(co)
      end
    end
  end)
  coroutine.resume(runner)
end
function tick() -- one frame; false once the run has ended
  if coroutine.status(runner) ~= "dead" then coroutine.resume(runner) end
  return coroutine.status(runner) ~= "dead"
end
)";

class Lua {
public:
    Lua() : L(luaL_newstate()) {
        luaL_openlibs(L);
        if (luaL_dostring(L, LUA_SCRIPT) != LUA_OK) {
            std::fprintf(stderr, "lua: %s\n", lua_tostring(L, -1));
            std::exit(1);
        }
    }
    ~Lua() { lua_close(L); }
    bool Call(const char* function) {
        lua_getglobal(L, function);
        if (lua_pcall(L, 0, 1, 0) != LUA_OK) {
            std::fprintf(stderr, "lua: %s\n", lua_tostring(L, -1));
            std::exit(1);
        }
        const bool result = lua_toboolean(L, -1);
        lua_pop(L, 1);
        return result;
    }

private:
    lua_State* L;
};

// --- the benchmarks ----------------------------------------------------------------

// A runtime with one object whose Actions holds `steps` steps of kind S.
template <class S>
struct ListWorld {
    std::unique_ptr<Platform::Runtime> rt = std::make_unique<Platform::Runtime>(WithModules());
    Core::Actions* actions = nullptr;
    std::vector<S*> steps;

    ListWorld() {
        SceneObject& o = SceneObject::Create("Bench");
        actions = &o.AddComponent<Core::Actions>();
        for (int i = 0; i < STEPS; ++i) {
            S& s = o.AddComponent<S>();
            steps.push_back(&s);
            actions->actionsList->actions.emplace_back(&s);
        }
        rt->Tick(DT);
    }
};

void InstantFloor(benchmark::State& state, Figures& figures) {
    ListWorld<CountStep> world;
    std::vector<Core::IAction*> calls(world.steps.begin(), world.steps.end());
    const std::vector<Ref<Core::IAction>>& span = world.actions->actionsList->actions;
    const Ref<SceneObject> target;
    const auto start = Clock::now();
    for (auto _ : state) {
        for (int i = 0; i < STEPS; ++i) {
            Core::IAction* step = calls[static_cast<size_t>(i)];
            benchmark::DoNotOptimize(step->InstantExecute(target, span, i, Core::Parameters()));
        }
        benchmark::ClobberMemory();
    }
    figures.instantFloor = NsPer(start, state, STEPS);
}

void InstantLua(benchmark::State& state, Figures& figures) {
    Lua lua;
    const auto start = Clock::now();
    for (auto _ : state) lua.Call("run_instant");
    figures.instantLua = NsPer(start, state, STEPS);
}

void InstantActions(benchmark::State& state, const Figures& figures) {
    ListWorld<CountStep> world;
    world.actions->Execute();  // warm: the first run may size what later runs reuse
    const int64_t allocationsBefore = ALLOCATIONS.load();
    const auto start = Clock::now();
    for (auto _ : state) world.actions->Execute();
    const double ns = NsPer(start, state, STEPS);
    const double allocations = static_cast<double>(ALLOCATIONS.load() - allocationsBefore);
    const double runs = static_cast<double>(state.iterations());
    if (world.steps.front()->count != state.iterations() + 1) state.SkipWithError("steps did not all run");
    state.counters["allocs_per_run"] = runs > 0 ? allocations / runs : 0;
    state.counters["allocs_per_step"] = runs > 0 ? allocations / runs / STEPS : 0;
    if (figures.instantFloor > 0) state.counters["vs_floor"] = ns / figures.instantFloor;
    if (figures.instantLua > 0) state.counters["vs_lua"] = ns / figures.instantLua;
}

void FramesFloor(benchmark::State& state, Figures& figures) {
    const auto start = Clock::now();
    for (auto _ : state) {
        for (int i = 0; i < STEPS; ++i) {
            BareTask task = BareStep();
            task.handle.resume();  // to its yield
            benchmark::DoNotOptimize(task.handle.promise().value);
            task.handle.resume();  // to its end
            task.handle.destroy();
        }
    }
    figures.framesFloor = NsPer(start, state, STEPS);
}

void FramesLua(benchmark::State& state, Figures& figures) {
    Lua lua;
    const auto start = Clock::now();
    for (auto _ : state) {
        lua.Call("start_frames");
        while (lua.Call("tick")) {}
    }
    figures.framesLua = NsPer(start, state, STEPS);
}

// The counters of a frames benchmark: allocations per step, and time per step
// over the floor and over the peer.
void ReportFrames(benchmark::State& state, const Figures& figures, Clock::time_point start, int64_t allocationsBefore) {
    const double ns = NsPer(start, state, STEPS);
    const double runs = static_cast<double>(state.iterations());
    state.counters["allocs_per_step"] =
        runs > 0 ? static_cast<double>(ALLOCATIONS.load() - allocationsBefore) / runs / STEPS : 0;
    if (figures.framesFloor > 0) state.counters["vs_floor"] = ns / figures.framesFloor;
    if (figures.framesLua > 0) state.counters["vs_lua"] = ns / figures.framesLua;
}

void FramesActions(benchmark::State& state, const Figures& figures) {
    ListWorld<OneFrameStep> world;
    Core::IActionsList& list = *world.actions->actionsList;
    const int64_t allocationsBefore = ALLOCATIONS.load();
    const auto start = Clock::now();
    for (auto _ : state) {
        world.actions->Execute();
        while (list.isExecuting) world.rt->Tick(DT);
    }
    ReportFrames(state, figures, start, allocationsBefore);
}

// The same run, driving only the routine scheduler once a "frame".
void FramesActionsRoutines(benchmark::State& state, const Figures& figures) {
    ListWorld<OneFrameStep> world;
    Core::IActionsList& list = *world.actions->actionsList;
    Platform::RoutineScheduler& routines = world.rt->routines();
    int64_t frame = world.rt->time().frameCount;
    const int64_t allocationsBefore = ALLOCATIONS.load();
    const auto start = Clock::now();
    for (auto _ : state) {
        world.actions->Execute();
        while (list.isExecuting) {
            routines.SetClock(++frame, 0, 0);
            routines.Tick();
        }
    }
    ReportFrames(state, figures, start, allocationsBefore);
}

void DispatchFloor(benchmark::State& state, Figures& figures) {
    int64_t calls = 0;
    std::vector<std::function<void(Ref<SceneObject>)>> listeners(STEPS, [&calls](Ref<SceneObject>) { ++calls; });
    const Ref<SceneObject> invoker;
    const auto start = Clock::now();
    for (auto _ : state)
        for (auto& listener : listeners) listener(invoker);
    figures.dispatchFloor = NsPer(start, state, STEPS);
    benchmark::DoNotOptimize(calls);
}

void Dispatch(benchmark::State& state, const Figures& figures) {
    Platform::Runtime rt(WithModules());
    Core::EventDispatchManager& events = *Core::EventDispatchManager::Instance();
    int64_t calls = 0;
    for (int i = 0; i < STEPS; ++i) events.Subscribe("race-start", [&calls](Ref<SceneObject>) { ++calls; });
    const Ref<SceneObject> invoker;
    const auto start = Clock::now();
    for (auto _ : state) events.Dispatch("Race Start", invoker);
    const double ns = NsPer(start, state, STEPS);
    if (calls != state.iterations() * STEPS) state.SkipWithError("listeners missed");
    if (figures.dispatchFloor > 0) state.counters["vs_floor"] = ns / figures.dispatchFloor;
}

}  // namespace

int main(int argc, char** argv) {
    Figures figures;
    benchmark::RegisterBenchmark("instant/floor", [&](benchmark::State& s) { InstantFloor(s, figures); });
    benchmark::RegisterBenchmark("instant/lua", [&](benchmark::State& s) { InstantLua(s, figures); });
    benchmark::RegisterBenchmark("instant/Actions", [&](benchmark::State& s) { InstantActions(s, figures); });
    benchmark::RegisterBenchmark("frames/floor", [&](benchmark::State& s) { FramesFloor(s, figures); });
    benchmark::RegisterBenchmark("frames/lua", [&](benchmark::State& s) { FramesLua(s, figures); });
    benchmark::RegisterBenchmark("frames/Actions", [&](benchmark::State& s) { FramesActions(s, figures); });
    benchmark::RegisterBenchmark("frames/Actions_routines",
                                 [&](benchmark::State& s) { FramesActionsRoutines(s, figures); });
    benchmark::RegisterBenchmark("dispatch/floor", [&](benchmark::State& s) { DispatchFloor(s, figures); });
    benchmark::RegisterBenchmark("dispatch/Dispatch", [&](benchmark::State& s) { Dispatch(s, figures); });
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
