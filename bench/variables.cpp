// Reading and writing a global variable by name through VariablesManager, per
// call, against a bare std::unordered_map<std::string, float> lookup of the
// same names (the floor):
//   map/get, map/set                   find the name, read or write the float
//   VariablesManager/GetGlobal         the manager, the name, the live holder's value
//   VariablesManager/SetGlobal         the same plus the conversion, the change-event
//                                      lookup and the trace check
// and the variable math step against evaluating its substituted text alone:
//   ExpressionEvaluator/evaluate       the text "3 * 4 + 1"
//   ActionVariableMath/execute         three variable reads, "{1} * {2} + 1"
//                                      filled in, evaluated and written back
// The VariablesManager and ActionVariableMath entries report their time as a
// ratio to their floor (ours / floor). Floors run first.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "catalogue/variables/variable_actions.hpp"
#include "loomwork/modules.hpp"
#include "platform/scene/runtime.hpp"
#include "stats/expression.hpp"
#include "variables/global_variables.hpp"
#include "variables/variables_manager.hpp"

namespace {

using namespace Loomwork;
using Variables::VariablesManager;

// Sizes the maps and the number of plain variables in the database alike. It must not fall below
// NAMES_USED, since the loops index the names modulo that number, nor below 4, since main checks
// names[3].
constexpr int VARIABLES = 100;
constexpr int NAMES_USED = 16;  // cycled through, so no single entry stays hot

using Clock = std::chrono::steady_clock;

// Average nanoseconds since start, so it should be called straight after the loop. 2,000,000 ns
// over 1,000 iterations give 2,000; no iterations give 0, which the ratio code takes as no figure.
double NsPerIteration(Clock::time_point start, const benchmark::State& state) {
    const std::chrono::duration<double, std::nano> elapsed = Clock::now() - start;
    return state.iterations() > 0 ? elapsed.count() / static_cast<double>(state.iterations()) : 0;
}

// Carries the floors' results to the benchmarks that run after them. Zero means the floor hasn't
// run, for instance because a filter left it out, and the ratio is then omitted. The library may
// call a benchmark function several times with different iteration counts; each call overwrites
// the figure, so the last one stands.
struct Figures {
    double mapGetNs = 0;
    double mapSetNs = 0;
    double evaluateNs = 0;
};

std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (int i = 0; i < VARIABLES; ++i) names.push_back("variable_" + std::to_string(i));
    return names;
}

void MapGet(benchmark::State& state, const std::vector<std::string>& names, Figures& figures) {
    std::unordered_map<std::string, float> map;
    // Every name is inserted up front, so find in the timed loop can't return end() and its result
    // is dereferenced without a test.
    for (const std::string& n : names) map[n] = 1;
    size_t i = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        auto it = map.find(names[i++ % NAMES_USED]);
        benchmark::DoNotOptimize(it->second);
    }
    figures.mapGetNs = NsPerIteration(start, state);
}

void MapSet(benchmark::State& state, const std::vector<std::string>& names, Figures& figures) {
    std::unordered_map<std::string, float> map;
    for (const std::string& n : names) map[n] = 1;
    size_t i = 0;
    float v = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        auto it = map.find(names[i++ % NAMES_USED]);
        it->second = v;
        v += 1;
        // Makes the compiler treat memory as observed, so the float has to be written in each
        // iteration instead of once at the end.
        benchmark::ClobberMemory();
    }
    figures.mapSetNs = NsPerIteration(start, state);
}

void ManagerGet(benchmark::State& state, const std::vector<std::string>& names, const Figures& figures) {
    size_t i = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        // The value is received as a whole AnyValue, so building and destroying it counts towards
        // the manager's time.
        Variables::AnyValue value = VariablesManager::GetGlobal(names[i++ % NAMES_USED]);
        benchmark::DoNotOptimize(value);
    }
    const double ns = NsPerIteration(start, state);
    if (figures.mapGetNs > 0) state.counters["vs_map"] = ns / figures.mapGetNs;
}

void ManagerSet(benchmark::State& state, const std::vector<std::string>& names, const Figures& figures) {
    size_t i = 0;
    float v = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        // The number differs from call to call at the start and goes in as a float, so turning it
        // into a variable's value is part of what is timed. The run leaves the named variables
        // changed, which is why main checks an authored value before any benchmark.
        VariablesManager::SetGlobal(names[i++ % NAMES_USED], v);
        v += 1;
    }
    const double ns = NsPerIteration(start, state);
    if (figures.mapSetNs > 0) state.counters["vs_map"] = ns / figures.mapSetNs;
}

void Evaluate(benchmark::State& state, Figures& figures) {
    const auto start = Clock::now();
    // The same text the math step arrives at with a = 3 and b = 4, so the ratio shows what
    // reading, substituting and writing back add to the evaluation.
    for (auto _ : state) benchmark::DoNotOptimize(Core::ExpressionEvaluator::Evaluate("3 * 4 + 1"));
    figures.evaluateNs = NsPerIteration(start, state);
}

void MathStep(benchmark::State& state, Variables::ActionVariableMath& step, const Figures& figures) {
    const Platform::Ref<Platform::SceneObject> none;
    const auto start = Clock::now();
    for (auto _ : state) {
        // Puts r back to 0, so each step changes it from 0 to 13 instead of writing the value it
        // already has. This write lies inside the timed loop and counts in vs_evaluate.
        VariablesManager::SetGlobal("r", 0.0f);
        benchmark::DoNotOptimize(step.InstantExecute(none, {}, 0));
    }
    const double ns = NsPerIteration(start, state);
    if (figures.evaluateNs > 0) state.counters["vs_evaluate"] = ns / figures.evaluateNs;
}

}  // namespace

// Sets up the database and the math step, proves with two checks that both work, and only then
// registers and runs the benchmarks. A failed check ends with exit code 1, so no times are
// reported for a set-up that does nothing.
int main(int argc, char** argv) {
    Platform::Runtime runtime(Loomwork::WithModules());
    const std::vector<std::string> names = Names();
    Platform::Json references = Platform::Json::array();
    for (const std::string& n : names)
        references.push_back({{"type", "SOVariable"}, {"variable", {{"name", n}, {"type", "Number"}, {"value", 1}}}});
    // Operands and result of the math step, kept apart from the numbered names so that the
    // SetGlobal benchmark can't disturb them.
    for (const char* n : {"r", "a", "b"})
        references.push_back({{"type", "SOVariable"}, {"variable", {{"name", n}, {"type", "Number"}, {"value", 0}}}});
    // The document has to be in place before the first global variable is read, which is the check
    // below.
    runtime.resources().AddDocument(
        "Loomwork/Databases/DatabaseVariables",
        {{"type", "DatabaseVariables"}, {"variables", {{"type", "GlobalVariables"}, {"references", references}}}});
    // "variable_3" was authored as 1; any other reading means the variables above didn't reach the
    // manager.
    if (VariablesManager::GetGlobal(names[3]).NumberAsFloat() != 1.0f) {
        std::fprintf(stderr, "the database did not load\n");
        return 1;
    }
    VariablesManager::SetGlobal("a", 3.0f);
    VariablesManager::SetGlobal("b", 4.0f);

    Platform::SceneObject& host = Platform::SceneObject::Create("Host");
    auto& math = host.AddComponent<Variables::ActionVariableMath>();
    // {1} and {2} stand for variable1 and variable2: with a = 3 and b = 4 the text becomes "3 * 4
    // + 1", and 13 goes to r.
    math.expression = "{1} * {2} + 1";
    math.result.global.name = "r";
    math.variable1.global.name = "a";
    math.variable2.global.name = "b";
    math.InstantExecute({}, {}, 0);
    if (VariablesManager::GetGlobal("r").NumberAsFloat() != 13.0f) {
        std::fprintf(stderr, "the math step computed %g, not 13\n", VariablesManager::GetGlobal("r").NumberAsFloat());
        return 1;
    }

    // The lambdas hold this, names and math by reference, so all three must live until the
    // benchmarks have run. Benchmarks run in the order of registration, so each floor has to be
    // registered before the entry that divides by it.
    Figures figures;
    benchmark::RegisterBenchmark("map/get", [&](benchmark::State& s) { MapGet(s, names, figures); });
    benchmark::RegisterBenchmark("map/set", [&](benchmark::State& s) { MapSet(s, names, figures); });
    benchmark::RegisterBenchmark("VariablesManager/GetGlobal",
                                 [&](benchmark::State& s) { ManagerGet(s, names, figures); });
    benchmark::RegisterBenchmark("VariablesManager/SetGlobal",
                                 [&](benchmark::State& s) { ManagerSet(s, names, figures); });
    benchmark::RegisterBenchmark("ExpressionEvaluator/evaluate", [&](benchmark::State& s) { Evaluate(s, figures); });
    benchmark::RegisterBenchmark("ActionVariableMath/execute",
                                 [&](benchmark::State& s) { MathStep(s, math, figures); });

    benchmark::Initialize(&argc, argv);
    // Initialize removes the arguments it knows from argv; anything left over is reported and ends
    // the program before a benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
