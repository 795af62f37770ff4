// The evaluation on the three sample schools: the full evaluation (testEEA) and
// the quick one (testEEA_sim) of a complete timetable, the state the
// optimisation evaluates thousands of times per run.
#include <benchmark/benchmark.h>

#include "bench_samples.h"
#include "engine/evaluator.h"

namespace {

using namespace karvela;

template <bool Full>
void evaluate(benchmark::State& state, sample::SampleSize size) {
    bench::LoadedSample& s = bench::loadSample(size);
    engine::Evaluator ev(*s.problem, engine::RunOptions{});
    for (auto _ : state) {
        const engine::EvalResult r = Full ? ev.testEEA(s.witness) : ev.testEEA_sim(s.witness);
        benchmark::DoNotOptimize(r);
    }
    state.counters["cells"] = s.problem->NCells;
    state.counters["assignments"] = s.problem->RenKeNum;
}

void testEEA_small(benchmark::State& st) { evaluate<true>(st, sample::SampleSize::Small); }
void testEEA_medium(benchmark::State& st) { evaluate<true>(st, sample::SampleSize::Medium); }
void testEEA_large(benchmark::State& st) { evaluate<true>(st, sample::SampleSize::Large); }
void testEEA_sim_small(benchmark::State& st) { evaluate<false>(st, sample::SampleSize::Small); }
void testEEA_sim_medium(benchmark::State& st) { evaluate<false>(st, sample::SampleSize::Medium); }
void testEEA_sim_large(benchmark::State& st) { evaluate<false>(st, sample::SampleSize::Large); }

BENCHMARK(testEEA_small)->Unit(benchmark::kMicrosecond);
BENCHMARK(testEEA_medium)->Unit(benchmark::kMicrosecond);
BENCHMARK(testEEA_large)->Unit(benchmark::kMicrosecond);
BENCHMARK(testEEA_sim_small)->Unit(benchmark::kMicrosecond);
BENCHMARK(testEEA_sim_medium)->Unit(benchmark::kMicrosecond);
BENCHMARK(testEEA_sim_large)->Unit(benchmark::kMicrosecond);

}  // namespace
