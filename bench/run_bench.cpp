// Whole runs until every lesson stands with no violation: one ScheduleRun
// against two runs at once (ParallelRun), on ordinary and tight samples. Each
// iteration schedules the next seed and stops at that moment (the run is
// cancelled there); a run that never gets there ends at its stop time. The
// counters give the run's own time to that state (reached_zero_ms, runs that
// got there only) and the share of runs that got there (complete).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>

#include "bench_samples.h"
#include "engine/parallel_run.h"

namespace {

using namespace karvela;

constexpr int64_t kStopTimeMs = 3000;

void runToZero(benchmark::State& state, sample::SampleSize size, sample::SampleKind kind) {
    const int threads = static_cast<int>(state.range(0));
    const engine::Problem& p = *bench::loadSample(size, kind).problem;
    uint64_t seed = 1;
    int64_t zeroMs = 0, complete = 0, runs = 0;
    for (auto _ : state) {
        std::atomic<bool> stop{false};
        engine::ParallelRun run(p, engine::RunOptions{}, seed++, threads);
        run.setCancelFlag(&stop);
        run.setStopTime(kStopTimeMs);
        run.setImprovementListener([&](const engine::Improvement& i) {
            if (i.placed == p.NeedTotal && i.violations == 0) stop = true;
        });
        const engine::ParallelRunResult r = run.run();
        ++runs;
        // The kept run is one that got there, when any did (complete and clean first).
        if (r.best.reachedZeroMs >= 0) {
            zeroMs += r.best.reachedZeroMs;
            ++complete;
        }
    }
    state.counters["reached_zero_ms"] = complete ? static_cast<double>(zeroMs) / static_cast<double>(complete) : -1;
    state.counters["complete"] = static_cast<double>(complete) / static_cast<double>(runs);
}

void ordinary_small(benchmark::State& s) { runToZero(s, sample::SampleSize::Small, sample::SampleKind::Ordinary); }
void ordinary_medium(benchmark::State& s) { runToZero(s, sample::SampleSize::Medium, sample::SampleKind::Ordinary); }
void tight_small(benchmark::State& s) { runToZero(s, sample::SampleSize::Small, sample::SampleKind::Tight); }
void tight_medium(benchmark::State& s) { runToZero(s, sample::SampleSize::Medium, sample::SampleKind::Tight); }

// Argument: the runs at once.
BENCHMARK(ordinary_small)->Arg(1)->Arg(2)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ordinary_medium)->Arg(1)->Arg(2)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(tight_small)->Arg(1)->Arg(2)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(tight_medium)->Arg(1)->Arg(2)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
