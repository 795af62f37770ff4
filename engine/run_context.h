// RunContext: the state one scheduling run shares between its phases: the
// problem, the options and constants, the one pseudo-random generator, the
// evaluator and placer, the working placement state, the counters and the
// links to the caller (cancel flag, progress, improvements, clock).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/evaluator.h"
#include "engine/placer.h"
#include "engine/problem.h"
#include "engine/random.h"
#include "engine/run_options.h"

namespace karvela::engine {

// One point of a run's quality over time.
struct Improvement {
    int64_t elapsedMs = 0;
    int64_t placed = 0;  // tenths placed in the whole state
    int64_t violations = 0;
    int64_t score = 0;
};
using ImprovementFn = std::function<void(const Improvement&)>;

struct RunContext {
    RunContext(const Problem& problem, const RunOptions& o, uint64_t seed);

    const Problem& p;
    RunOptions options;
    StrengthConstants constants;
    int64_t stopTime;  // StopTime of the 2025 edition, ms
    Rng rng;
    Evaluator evaluator;
    Placer placer;
    PlacementState state;

    const std::atomic<bool>* cancel = nullptr;
    ProgressFn progress;
    ImprovementFn improvement;
    std::function<int64_t()> elapsedMs;  // since the run started
    bool selfCheck = false;

    int64_t moves = 0, accepted = 0, rejectedByFull = 0;
    bool stoppedByVotes = false;
    int64_t reachedZeroMs = -1;
    int64_t placedTotal = 0;
    std::string selfCheckFailure;

    // The accepted state's evaluation and steering arrays.
    EvalResult best;
    std::vector<int32_t> steerBad, steerGood, steerPref;

    bool cancelled() const { return cancel && cancel->load(std::memory_order_relaxed); }
    void report(int percent, const std::string& label) const {
        if (progress) progress(percent, label);
    }
    // Takes the evaluator's last full evaluation as the accepted one.
    void acceptEvaluation(const EvalResult& e);
    // Notes the time the state first holds every lesson with no violation, and
    // tells the listener when the numbers improved on `before`.
    void noteAccepted(const EvalResult& before, const EvalResult& now);
    // With the self-check on: re-runs the full evaluation from scratch on the
    // state, compares it with `claimed` and checks the invariants; the first
    // breach is kept in selfCheckFailure.
    void checkAfterAccept(const EvalResult& claimed);

private:
    std::unique_ptr<Evaluator> checker_;  // the self-check's own evaluator, made on first use
};

}  // namespace karvela::engine
