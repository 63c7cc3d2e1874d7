// Evaluating an arithmetic text through ExpressionEvaluator, as the variable
// math step does on every run, against muparser in the same process:
//   muparser/parse_and_evaluate  sets the text and evaluates it each iteration
//   muparser/evaluate            evaluates a text parsed once beforehand; its
//                                optimiser folds this constant text to a value
//   muparser/evaluate_bytecode   the same with the optimiser off, so that the
//                                parsed operations run each time
// The ExpressionEvaluator entry reports its time as a ratio to each peer
// (ours / peer: below 1 means ExpressionEvaluator is faster). The peers run
// first so their figures are known when the ratios are computed.

#include <benchmark/benchmark.h>
#include <muParser.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "stats/expression.hpp"

namespace {

// 20 tokens, numbers with and without fractions, both precedence levels,
// parentheses and a unary minus.
const std::string TEXT = "(3.5 + 2) * 4 - 10 / (2 + 0.5) * -1.25 + 7";

struct Figures {
    double muparserParseNs = 0;
    double muparserEvaluateNs = 0;
    double muparserBytecodeNs = 0;
};

using Clock = std::chrono::steady_clock;

double NsPerIteration(Clock::time_point start, const benchmark::State& state) {
    const std::chrono::duration<double, std::nano> elapsed = Clock::now() - start;
    return state.iterations() > 0 ? elapsed.count() / static_cast<double>(state.iterations()) : 0;
}

void MuparserParseAndEvaluate(benchmark::State& state, Figures& figures) {
    mu::Parser parser;
    const auto start = Clock::now();
    for (auto _ : state) {
        parser.SetExpr(TEXT);
        benchmark::DoNotOptimize(parser.Eval());
    }
    figures.muparserParseNs = NsPerIteration(start, state);
}

void MuparserEvaluate(benchmark::State& state, bool optimise, double& figure) {
    mu::Parser parser;
    parser.EnableOptimizer(optimise);
    parser.SetExpr(TEXT);
    parser.Eval();  // the first evaluation parses
    const auto start = Clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(parser.Eval());
    figure = NsPerIteration(start, state);
}

void Evaluator(benchmark::State& state, const Figures& figures) {
    const auto start = Clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(Loomwork::Core::ExpressionEvaluator::Evaluate(TEXT));
    const double ns = NsPerIteration(start, state);
    if (figures.muparserParseNs > 0) state.counters["vs_mu_parse_eval"] = ns / figures.muparserParseNs;
    if (figures.muparserEvaluateNs > 0) state.counters["vs_mu_eval"] = ns / figures.muparserEvaluateNs;
    if (figures.muparserBytecodeNs > 0) state.counters["vs_mu_bytecode"] = ns / figures.muparserBytecodeNs;
}

}  // namespace

int main(int argc, char** argv) {
    const float ours = Loomwork::Core::ExpressionEvaluator::Evaluate(TEXT);
    mu::Parser check;
    check.SetExpr(TEXT);
    const double theirs = check.Eval();
    if (static_cast<double>(ours) != theirs) {
        std::fprintf(stderr, "results differ: %g against muparser's %g\n", ours, theirs);
        return 1;
    }

    Figures figures;
    benchmark::RegisterBenchmark("muparser/parse_and_evaluate",
                                 [&](benchmark::State& state) { MuparserParseAndEvaluate(state, figures); });
    benchmark::RegisterBenchmark("muparser/evaluate", [&](benchmark::State& state) {
        MuparserEvaluate(state, true, figures.muparserEvaluateNs);
    });
    benchmark::RegisterBenchmark("muparser/evaluate_bytecode", [&](benchmark::State& state) {
        MuparserEvaluate(state, false, figures.muparserBytecodeNs);
    });
    benchmark::RegisterBenchmark("ExpressionEvaluator/parse_and_evaluate",
                                 [&](benchmark::State& state) { Evaluator(state, figures); });

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
