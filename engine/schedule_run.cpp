#include "engine/schedule_run.h"

#include <cassert>
#include <chrono>

#include "engine/optimiser_2021.h"
#include "engine/optimiser_2025.h"

namespace karvela::engine {

ScheduleRun::ScheduleRun(const Problem& problem, RunOptions options, uint64_t seed)
    : problem_(problem), options_(options), seed_(seed) {}

uint64_t seedFromClock() {
    return static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

RunResult ScheduleRun::run() {
    const auto started = std::chrono::steady_clock::now();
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
    ctx.placedTotal = ctx.state.recountPaied(p);
    bool cancelled = ctx.cancelled();
    if (!cancelled) {
        const EvalResult afterFirst = ctx.evaluator.testEEA(ctx.state);
        ctx.best = afterFirst;
        if (afterFirst.ViolCount == 0 && ctx.placedTotal >= p.NeedTotal) ctx.reachedZeroMs = clock();
        if (improvement_) improvement_({clock(), ctx.placedTotal, afterFirst.ViolCount, afterFirst.Score});
    }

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

    result.end = end;
    result.placedTotal = ctx.state.recountPaied(p);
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
    result.totalMs = clock();
    return result;
}

}  // namespace karvela::engine
