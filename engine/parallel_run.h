// ParallelRun: several independent scheduling runs of one problem at once, one
// per thread, keeping the best. Run i takes the seed runSeed(seed, i) (seed + i)
// and has its own ScheduleRun with its own run state, evaluator and generator;
// the runs share only what never changes while they work (the problem, the
// options, the cancel flag, which they only read). The kept run is chosen by betterRun, a
// total order ending on the seed, so the same seed and thread count keep the
// same timetable whenever each run replays (see ScheduleRun).
//
//   ParallelRun runs(problem, options, seed, defaultRunThreads());
//   runs.setCancelFlag(&cancel);               // stops every run
//   runs.setProgress(...);                     // the leading run's progress
//   ParallelRunResult r = runs.run();          // r.best as from ScheduleRun::run
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "engine/schedule_run.h"

namespace karvela::engine {

// Seeds up to 2^53 - 1 are held exactly by every JSON reader; the seeds of
// the runs stay in that range when the first one does.
inline constexpr uint64_t kMaxExactSeed = (uint64_t{1} << 53) - 1;

// The seed of run i (from 0): seed + i, wrapping round past kMaxExactSeed to 0
// when seed is at most kMaxExactSeed.
uint64_t runSeed(uint64_t seed, int i);

// Where one run stands, for choosing between runs.
struct RunStanding {
    RunEnd end = RunEnd::Completed;
    uint64_t seed = 0;
    int64_t missing = 0;  // tenths of the run's classes not placed
    int64_t violations = 0;
    int64_t score = 0;
};
RunStanding standingOf(const RunResult& r);

// Whether run a is to be kept rather than run b: a run that may be stored
// (completed) first, then the fewer missing lessons, the fewer violations, the
// higher score, and at last the lower seed.
bool betterRun(const RunStanding& a, const RunStanding& b);

struct ParallelRunResult {
    RunResult best;                  // the kept run; best.seed is the winning seed
    int threads = 1;                 // runs made, one per thread
    std::vector<RunStanding> runs;   // every run, in seed order
};

class ParallelRun {
public:
    // `threads` below 1 counts as 1. `problem` must outlive the object.
    ParallelRun(const Problem& problem, RunOptions options, uint64_t seed, int threads);

    // Read by every run, never written; once set, each run ends at its next check.
    void setCancelFlag(const std::atomic<bool>* cancel) { cancel_ = cancel; }
    // The progress of the leading run (the best by betterRun on the runs'
    // latest improvements; the first run until one reports). Called on the
    // runs' threads, one call at a time.
    void setProgress(ProgressFn progress) { progress_ = std::move(progress); }
    // Called, one call at a time, when a run improves on the best any run has
    // reported so far: the reports never get worse.
    void setImprovementListener(ImprovementFn f) { improvement_ = std::move(f); }
    // Gives each run its own clock (milliseconds since it started); by default
    // the steady clock. Called once per run, before the threads start.
    void setClocks(std::function<std::function<int64_t()>()> makeClock) { makeClock_ = std::move(makeClock); }
    // As ScheduleRun::setStopTime and setSelfCheck, for every run.
    void setStopTime(std::optional<int64_t> ms) { stopTime_ = ms; }
    void setSelfCheck(bool on) { selfCheck_ = on; }

    // Runs every run to its end (on the calling thread when there is one run)
    // and returns the kept one. A self-check failure of any run is reported in
    // best.selfCheckFailure, named by its seed when it is not the kept run's.
    ParallelRunResult run();

private:
    const Problem& problem_;
    RunOptions options_;
    uint64_t seed_;
    int threads_;
    const std::atomic<bool>* cancel_ = nullptr;
    ProgressFn progress_;
    ImprovementFn improvement_;
    std::function<std::function<int64_t()>()> makeClock_;
    std::optional<int64_t> stopTime_;
    bool selfCheck_ = false;
};

// The number of runs `schedule` makes when none is asked for: the machine's cores (at least 1).
int defaultRunThreads();

}  // namespace karvela::engine
