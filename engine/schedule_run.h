// ScheduleRun: one automatic scheduling run over an assembled problem: the
// first phase, the completion step when lessons are missing or an "at most"
// count is broken, then the 2025 or 2021 optimisation (and the completion step
// again when the run would end with lessons missing or violations), returning
// the final placement state. It touches no database and no window: the caller stores the
// result (SavePai) and shows progress. A run takes a seed and replays exactly
// for the same seed and input (wall-clock stop rules aside; give a clock to
// make those reproducible too). It may run on any thread; the callbacks are
// called on that thread.
//
//   auto problem = assembleProblem(db, model, checkedClasses);   // Result<Problem>
//   ScheduleRun run(*problem, options, seedFromClock());
//   run.setCancelFlag(&cancel);
//   run.setProgress([](int percent, const std::string& label) { ... });
//   RunResult r = run.run();
//   if (r.end == RunEnd::Completed) lines = SavePai(db, *problem, r.state, &options);
//   else lines = cancelledReportLines(r.end == RunEnd::Conflict);
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/placement_state.h"
#include "engine/placer.h"
#include "engine/problem.h"
#include "engine/run_context.h"
#include "engine/run_options.h"

namespace karvela::engine {

enum class RunEnd {
    Completed,  // store the result
    Cancelled,  // the cancel flag was set: nothing is stored
    Conflict,   // the 2021 optimisation found no movable lesson: nothing is stored
};

// How long the completion step may search each time it runs, by default.
inline constexpr int64_t kDefaultCompletionBudgetMs = 5000;

struct RunResult {
    RunEnd end = RunEnd::Completed;
    uint64_t seed = 0;
    PlacementState state;     // the final state, kept lessons included
    EvalResult evaluation;    // full evaluation of the final state
    int64_t needTotal = 0;    // tenths, all assignments
    int64_t placedTotal = 0;  // tenths placed in the final state
    int64_t runNeedTotal = 0, runPlacedTotal = 0;  // the same for the classes in the run
    int givenUp = 0;          // assignments the first phase gave up
    int64_t missingAfterFirstPhase = 0;  // tenths of the run's classes the first phase left out
    int64_t firstPhaseMs = 0, totalMs = 0;
    int64_t completionMs = 0;   // spent in the completion step (both times it runs)
    int forcedPlacements = 0;   // units the completion step placed by evicting others
    int64_t reachedZeroMs = -1;  // first time every lesson stood with no violation; -1 never
    int64_t moves = 0, accepted = 0;
    int64_t rejectedByFull = 0;   // moves the quick test accepted and the full evaluation undid
    bool stoppedByVotes = false;  // the 2025 edition ended on its stop votes
    std::string selfCheckFailure;  // empty unless the self-check found a breach
};

class ScheduleRun {
public:
    ScheduleRun(const Problem& problem, RunOptions options, uint64_t seed);

    // The flag is read, never written; the run ends at its next check once set.
    void setCancelFlag(const std::atomic<bool>* cancel) { cancel_ = cancel; }
    // Percentage and the label text of the progress display.
    void setProgress(ProgressFn progress) { progress_ = std::move(progress); }
    // Called whenever the accepted state improves (violations down or score up).
    void setImprovementListener(ImprovementFn f) { improvement_ = std::move(f); }
    // Milliseconds since the run started; by default the steady clock.
    void setClock(std::function<int64_t()> elapsedMs) { clock_ = std::move(elapsedMs); }
    // Replaces the strength's StopTime of the 2025 edition (benchmarks and tests).
    void setStopTime(std::optional<int64_t> ms) { stopTime_ = ms; }
    // Re-runs the full evaluation and the invariant checks after every accepted move.
    void setSelfCheck(bool on) { selfCheck_ = on; }
    // The time the completion step may take each time it runs, ms of the run's clock.
    void setCompletionBudget(int64_t ms) { completionBudgetMs_ = ms; }

    RunResult run();

private:
    const Problem& problem_;
    RunOptions options_;
    uint64_t seed_;
    const std::atomic<bool>* cancel_ = nullptr;
    ProgressFn progress_;
    ImprovementFn improvement_;
    std::function<int64_t()> clock_;
    std::optional<int64_t> stopTime_;
    bool selfCheck_ = false;
    int64_t completionBudgetMs_ = kDefaultCompletionBudgetMs;
};

// A seed from the clock, for runs started by a user.
uint64_t seedFromClock();

}  // namespace karvela::engine
