// Instantiate of a three-object template (a car: its root carries a Trigger
// with an event igniter and an Actions with two steps, each of its two wheels
// a local variable), against the floor: building the same objects with the
// same fields by hand in C++. Both run in every iteration, in alternating
// order, BATCH copies each (the reported time is a batch's); "us_per_copy"
// and "us_per_build" are per object tree and "ratio" is copy time over build
// time. Before timing, the two are checked to give the same dump.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "catalogue/core/debug_actions.hpp"
#include "catalogue/core/flow_actions.hpp"
#include "catalogue/core/igniters.hpp"
#include "core/actions.hpp"
#include "core/trigger.hpp"
#include "loomwork/modules.hpp"
#include "platform/scene/runtime.hpp"
#include "platform/scene/scene_file.hpp"
#include "timing.hpp"
#include "variables/local_variables.hpp"

namespace {

using namespace Loomwork;
using namespace Loomwork::Core;
using Platform::Ref;
using Platform::SceneObject;

constexpr int BATCH = 100;

const char* const CAR = R"({"name": "Car", "tag": "Traffic", "components": [
  {"type": "Trigger", "igniters": {"-1": {"type": "IgniterEventReceive", "eventName": "horn"}},
   "items": [{"option": "Actions", "actions": {"ref": "car.actions"}}]},
  {"type": "Actions", "id": "car.actions", "actionsList": {"type": "IActionsList", "actions": [
    {"type": "ActionDebugMessage", "message": "beep"}, {"type": "ActionWait", "waitTime": 0.5}]}}],
 "children": [
  {"name": "WheelFront", "position": [0, 0, 1.2], "components": [
    {"type": "MBVariable", "variable": {"name": "spin", "type": "Number", "value": 0}}]},
  {"name": "WheelBack", "position": [0, 0, -1.2], "components": [
    {"type": "MBVariable", "variable": {"name": "spin", "type": "Number", "value": 0}}]}]})";

SceneObject& Wheel(const char* name, float z, SceneObject& car) {
    SceneObject& wheel = SceneObject::Create(name);
    wheel.SetActive(false);
    wheel.transform().SetParent(&car.transform(), false);
    wheel.transform().SetLocalPosition({0, 0, z});
    auto& spin = wheel.AddComponent<Variables::MBVariable>();
    spin.variable = Variables::Variable("spin", Variables::DataType::Number, 0.0f, true);
    return wheel;
}

// The car as game code would build it: inactive while its fields are set,
// so that its components wake with them.
SceneObject& BuildByHand() {
    SceneObject& car = SceneObject::Create("Car");
    car.SetActive(false);
    car.tag = "Traffic";
    auto& trigger = car.AddComponent<Trigger>();
    auto& actions = car.AddComponent<Actions>();
    auto& horn = car.AddComponent<IgniterEventReceive>();
    horn.eventName = "horn";
    auto& list = car.AddComponent<IActionsList>();
    auto& beep = car.AddComponent<ActionDebugMessage>();
    beep.message = "beep";
    auto& wait = car.AddComponent<ActionWait>();
    wait.waitTime = 0.5f;
    list.actions = {Ref<IAction>(&beep), Ref<IAction>(&wait)};
    actions.actionsList = Ref<IActionsList>(&list);
    trigger.igniters.Set(Trigger::ALL_PLATFORMS_KEY, Ref<Igniter>(&horn));
    trigger.items = {Trigger::Item(actions)};
    Wheel("WheelFront", 1.2f, car).SetActive(true);
    Wheel("WheelBack", -1.2f, car).SetActive(true);
    car.SetActive(true);
    return car;
}

void Destroy(std::vector<SceneObject*>& objects, Platform::Runtime& rt) {
    for (SceneObject* o : objects) Platform::Destroy(o);
    objects.clear();
    rt.Tick(0.02f);
}

void InstantiateTemplate(benchmark::State& state) {
    Platform::Runtime rt(WithModules());
    const Platform::JsonDocument document = Platform::SceneLoader::Parse(CAR, "car.json");
    const SceneObject& car = Platform::SceneLoader::BuildTemplate(document.Root(), "car.json", rt);
    rt.Tick(0.02f);

    {
        std::vector<SceneObject*> check = {Platform::Instantiate(car), &BuildByHand()};
        const std::string copied = Platform::SceneLoader::DumpText(*check[0]);
        const std::string built = Platform::SceneLoader::DumpText(*check[1]);
        if (copied != built) {
            std::fprintf(stderr, "the copy and the hand-built car differ:\n%s\n%s\n", copied.c_str(), built.c_str());
            std::abort();
        }
        Destroy(check, rt);
    }

    double copySeconds = 0;
    double buildSeconds = 0;
    bool copyFirst = false;
    std::vector<SceneObject*> made;
    made.reserve(2 * BATCH);
    for (auto _ : state) {
        const auto copy = [&] {
            for (int i = 0; i < BATCH; ++i) made.push_back(Platform::Instantiate(car));
        };
        const auto build = [&] {
            for (int i = 0; i < BATCH; ++i) made.push_back(&BuildByHand());
        };
        double copyTime = 0;
        if (copyFirst) copyTime = SecondsOf(copy);
        const double buildTime = SecondsOf(build);
        if (!copyFirst) copyTime = SecondsOf(copy);
        copyFirst = !copyFirst;
        copySeconds += copyTime;
        buildSeconds += buildTime;
        state.SetIterationTime(copyTime);
        state.PauseTiming();
        Destroy(made, rt);
        state.ResumeTiming();
    }
    const double copies = static_cast<double>(state.iterations()) * BATCH;
    state.counters["us_per_copy"] = copySeconds * 1e6 / copies;
    state.counters["us_per_build"] = buildSeconds * 1e6 / copies;
    state.counters["ratio"] = copySeconds / buildSeconds;
}

}  // namespace

BENCHMARK(InstantiateTemplate)->UseManualTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
