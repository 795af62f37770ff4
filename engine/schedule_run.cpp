/*
 * Runs one scheduling pass in phases over a RunContext that holds the placement state, the placer
 * and the evaluator. The first phase places lessons, the completion step repairs what it left, one
 * of two optimisers improves the result, and the completion step may run again at the end.
 * ctx.best carries the accepted evaluation from phase to phase, and every timing comes from one
 * clock: the injected one or the steady clock since run() began. The counters are copied into
 * RunResult at the end and the state is moved out.
 */
#include "engine/schedule_run.h"

#include <cassert>
#include <algorithm>
#include <chrono>

#include "engine/completion.h"
#include "engine/optimiser_2021.h"
#include "engine/optimiser_2025.h"

namespace karvela::engine {

ScheduleRun::ScheduleRun(const Problem& problem, RunOptions options, uint64_t seed)
    : problem_(problem), options_(options), seed_(seed) {}

// Raw ticks of the system clock; the tick unit is the clock's own.
uint64_t seedFromClock() {
    return static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

RunResult ScheduleRun::run() {
    const auto started = std::chrono::steady_clock::now();
    // An injected clock takes precedence. The default lambda captures the start time by value and
    // measures from it.
    std::function<int64_t()> clock = clock_;
    if (!clock)
        clock = [started] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
                .count();
        };
    const Problem& p = problem_;
    RunContext ctx(p, options_, seed_);
    ctx.cancel = cancel_;
    ctx.progress = progress_;
    ctx.improvement = improvement_;
    ctx.elapsedMs = clock;
    ctx.selfCheck = selfCheck_;
    // The strength's stop time is replaced only when one was set.
    if (stopTime_) ctx.stopTime = *stopTime_;

    RunResult result;
    result.seed = seed_;
    result.needTotal = p.NeedTotal;
    result.runNeedTotal = p.RunNeedTotal;
    ctx.report(2, "");

    // First phase.
    result.givenUp = ctx.placer.firstPhase(ctx.state, cancel_, progress_);
    assert(checkInvariants(p, ctx.state).empty());
    result.firstPhaseMs = clock();
    // The placed total is recounted from the state, which the first phase changed.
    ctx.placedTotal = ctx.state.recountPaied(p);
    // Only classes in the run count, and std::max clamps over-placement to zero, so an extra
    // lesson never offsets a missing one.
    auto runMissing = [&] {
        int64_t missing = 0;
        for (int r = 0; r < p.RenKeNum; ++r)
            if (p.inRun(p.RenkeBan[r])) missing += std::max(0, p.RenkeJieshu[r] - ctx.state.Paied[r]);
        return missing;
    };
    result.missingAfterFirstPhase = runMissing();
    bool cancelled = ctx.cancelled();
    // When cancelled, no evaluation runs and ctx.best is left as the context had it.
    if (!cancelled) {
        const EvalResult afterFirst = ctx.evaluator.testEEA(ctx.state);
        ctx.best = afterFirst;
        // The zero time is recorded only with no violation and every required tenth placed.
        if (afterFirst.ViolCount == 0 && ctx.placedTotal >= p.NeedTotal) ctx.reachedZeroMs = clock();
        if (improvement_) improvement_({clock(), ctx.placedTotal, afterFirst.ViolCount, afterFirst.Score});
    }

    // Completion: lessons the first phase left out, broken "at most" counts and
    // the other breaches an ejection chain repairs. Returns false when it was
    // cancelled.
    Completion completion(ctx);
    // Returns true when no completion is needed. Time and forced placements add up over both
    // calls, and the placed total is recounted even when the step was cancelled.
    auto complete = [&] {
        if (!completion.needed()) return true;
        const CompletionOutcome o = completion.run(completionBudgetMs_);
        result.completionMs += o.ms;
        result.forcedPlacements += o.forcedPlacements;
        ctx.placedTotal = ctx.state.recountPaied(p);
        if (o.cancelled) return false;
        // ctx.best changes only when the completion result was kept. The listener hears of it when
        // fewer lessons are missing, violations fell, or violations are equal and the score rose.
        if (o.kept) {
            const EvalResult before = ctx.best;
            ctx.best = o.after;
            if (ctx.selfCheck) ctx.checkAfterAccept(o.after);
            // Set only the first time the state reaches zero.
            if (ctx.reachedZeroMs < 0 && o.after.ViolCount == 0 && ctx.placedTotal >= p.NeedTotal)
                ctx.reachedZeroMs = clock();
            if (improvement_ && (o.missingAfter < o.missingBefore || o.after.ViolCount < before.ViolCount ||
                                 (o.after.ViolCount == before.ViolCount && o.after.Score > before.Score)))
                improvement_({clock(), ctx.placedTotal, o.after.ViolCount, o.after.Score});
        }
        return true;
    };
    if (!cancelled) cancelled = !complete();

    // Optimisation.
    ctx.placer.PaiDepth = options_.PaiStrength > 1 ? 2 : 1;
    RunEnd end = RunEnd::Completed;
    if (cancelled) {
        end = RunEnd::Cancelled;
    } else if (options_.PaiAlgo == 2) {
        Optimiser2021 optimiser(ctx);
        switch (optimiser.run()) {
            case Optimisation2021End::Finished: break;
            case Optimisation2021End::Cancelled: end = RunEnd::Cancelled; break;
            case Optimisation2021End::Conflict: end = RunEnd::Conflict; break;
        }
    } else {
        Optimiser2025 optimiser(ctx);
        if (!optimiser.run()) end = RunEnd::Cancelled;
    }
    assert(checkInvariants(p, ctx.state).empty());
    // A run that would end with lessons missing or violations tries once more.
    if (end == RunEnd::Completed) {
        const EvalResult last = ctx.evaluator.testEEA(ctx.state);
        ctx.best = last;
        if ((runMissing() > 0 || last.ViolCount > 0) && !complete()) end = RunEnd::Cancelled;
    }

    result.end = end;
    result.placedTotal = ctx.state.recountPaied(p);
    // runPlacedTotal sums the counts of every class not marked BanNotPai.
    for (int r = 0; r < p.RenKeNum; ++r)
        if (!p.BanNotPai[p.RenkeBan[r]]) result.runPlacedTotal += ctx.state.Paied[r];
    result.evaluation = ctx.evaluator.testEEA(ctx.state);
    result.reachedZeroMs = ctx.reachedZeroMs;
    result.moves = ctx.moves;
    result.accepted = ctx.accepted;
    result.rejectedByFull = ctx.rejectedByFull;
    result.stoppedByVotes = ctx.stoppedByVotes;
    result.selfCheckFailure = ctx.selfCheckFailure;
    result.state = std::move(ctx.state);
    // Read after the state has been moved, so the total includes this final bookkeeping.
    result.totalMs = clock();
    return result;
}

}  // namespace karvela::engine
