// The capacity check before a run on the sample schools: on the assembled
// problem the run holds (what the scheduling tab and `schedule` call), and from
// the model and the condition tables alone (Precheck, which assembles its own).
#include <benchmark/benchmark.h>

#include "bench_samples.h"
#include "conditions/precheck.h"

namespace {

using namespace karvela;

// Times the check on the problem the sample already holds, as the scheduling tab and `schedule`
// call it; the assignment counter reports that problem's RenKeNum.
void onProblem(benchmark::State& state, sample::SampleSize size, sample::SampleKind kind) {
    bench::LoadedSample& s = bench::loadSample(size, kind);
    std::size_t findings = 0;
    for (auto _ : state) {
        const auto fs = conditions::precheckProblem(*s.problem, s.model);
        // Only the count from the last iteration survives; each iteration checks the same
        // unchanged problem.
        findings = fs.size();
        // Passing the result's data to DoNotOptimize keeps the compiler from dropping the whole
        // call as unused.
        benchmark::DoNotOptimize(fs.data());
    }
    state.counters["findings"] = static_cast<double>(findings);
    state.counters["assignments"] = s.problem->RenKeNum;
}

// Times Precheck from the model and the problem's condition tables, so each iteration also pays
// for assembling its own problem.
void fromModel(benchmark::State& state, sample::SampleSize size, sample::SampleKind kind) {
    bench::LoadedSample& s = bench::loadSample(size, kind);
    std::size_t findings = 0;
    for (auto _ : state) {
        const auto fs = conditions::Precheck(s.model, s.problem->conditions, {});
        findings = fs.size();
        benchmark::DoNotOptimize(fs.data());
    }
    state.counters["findings"] = static_cast<double>(findings);
}

// Each wrapper fixes one sample size and kind, since each BENCHMARK registration takes a function
// with a plain State argument.
void precheckProblem_medium(benchmark::State& st) {
    onProblem(st, sample::SampleSize::Medium, sample::SampleKind::Ordinary);
}
void precheckProblem_large(benchmark::State& st) {
    onProblem(st, sample::SampleSize::Large, sample::SampleKind::Ordinary);
}
void precheckProblem_large_tight(benchmark::State& st) {
    onProblem(st, sample::SampleSize::Large, sample::SampleKind::Tight);
}
void Precheck_large(benchmark::State& st) { fromModel(st, sample::SampleSize::Large, sample::SampleKind::Ordinary); }
void Precheck_large_tight(benchmark::State& st) {
    fromModel(st, sample::SampleSize::Large, sample::SampleKind::Tight);
}

// Results are reported in milliseconds.
BENCHMARK(precheckProblem_medium)->Unit(benchmark::kMillisecond);
BENCHMARK(precheckProblem_large)->Unit(benchmark::kMillisecond);
BENCHMARK(precheckProblem_large_tight)->Unit(benchmark::kMillisecond);
BENCHMARK(Precheck_large)->Unit(benchmark::kMillisecond);
BENCHMARK(Precheck_large_tight)->Unit(benchmark::kMillisecond);

}  // namespace
