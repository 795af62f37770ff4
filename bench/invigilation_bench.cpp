// The invigilation arrangement on the large sample's sample plan (one room per
// class, about 1,700 positions, every teacher scored for every position), with
// the default rules and with every rule on. The goal is at most 1 s median.
#include <benchmark/benchmark.h>

#include "bench_samples.h"
#include "invigilation/arrangement.h"
#include "invigilation/invigilation_plan.h"
#include "invigilation/sample_plan.h"

namespace karvela::bench {
namespace {

using namespace invigilation;

void arrangeLargeSample(benchmark::State& state, bool allRules) {
    LoadedSample& s = loadSample(sample::SampleSize::Large);
    const InvigilationPlan base = buildSamplePlan(s.model, dayNumber(2026, 12, 14));
    uint64_t seed = 1;
    int filled = 0;
    for (auto _ : state) {
        state.PauseTiming();
        InvigilationPlan plan = base;
        if (allRules) plan.rules = {3, 1, 1, 1, 1, 1, 1, 1, 1};
        state.ResumeTiming();
        auto r = arrange(plan, s.model, seed++);
        if (!r) state.SkipWithError(r.message().c_str());
        filled = r ? r->filled : 0;
        benchmark::DoNotOptimize(filled);
    }
    state.counters["positions"] = base.positionCount();
    state.counters["filled"] = filled;
    state.counters["teachers"] = s.model.TeaOldNum;
    state.counters["rooms"] = base.roomCount();
}

void BM_ArrangeLargeDefaultRules(benchmark::State& state) { arrangeLargeSample(state, false); }
void BM_ArrangeLargeAllRules(benchmark::State& state) { arrangeLargeSample(state, true); }

BENCHMARK(BM_ArrangeLargeDefaultRules)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ArrangeLargeAllRules)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace karvela::bench
