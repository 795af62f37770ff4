/*
 * Holds and checks the shared state of one run. The constructor builds the members in the header's
 * declaration order, so later members can use earlier ones. acceptEvaluation takes a snapshot of
 * the evaluator's steering arrays when a state is accepted. noteAccepted records the first
 * zero-violation time and reports improvements. With the self-check on, checkAfterAccept
 * re-evaluates the accepted state from scratch with its own Evaluator and checks the rules the run
 * must keep.
 */
#include "engine/run_context.h"

#include <memory>

namespace karvela::engine {

// The initialisers run in declaration order: stopTime reads constants, and placer uses evaluator
// and rng, all built before it. The working state starts as a copy of problem.initial.
RunContext::RunContext(const Problem& problem, const RunOptions& o, uint64_t seed)
    : p(problem),
      options(o),
      constants(strengthConstants(o.PaiStrength)),
      stopTime(constants.StopTime),
      rng(seed),
      evaluator(problem, o),
      placer(problem, evaluator, rng),
      state(problem.initial) {
    // The steering arrays are sized once to match the evaluator's, so acceptEvaluation can copy
    // into them without resizing.
    steerBad.assign(evaluator.CellBad().size(), 0);
    steerGood.assign(evaluator.CellGood().size(), 0);
    steerPref.assign(evaluator.SlotPref().size(), 0);
}

void RunContext::acceptEvaluation(const EvalResult& e) {
    best = e;
    std::copy(evaluator.CellBad().begin(), evaluator.CellBad().end(), steerBad.begin());
    std::copy(evaluator.CellGood().begin(), evaluator.CellGood().end(), steerGood.begin());
    std::copy(evaluator.SlotPref().begin(), evaluator.SlotPref().end(), steerPref.begin());
}

void RunContext::noteAccepted(const EvalResult& before, const EvalResult& now) {
    // reachedZeroMs is set only once, the first time every needed tenth is placed with no
    // violation.
    if (reachedZeroMs < 0 && now.ViolCount == 0 && placedTotal >= p.NeedTotal) reachedZeroMs = elapsedMs();
    // A state counts as better when it has fewer violations, or the same number and a higher
    // score.
    const bool better = now.ViolCount < before.ViolCount || (now.ViolCount == before.ViolCount && now.Score > before.Score);
    if (better && improvement) improvement({elapsedMs(), placedTotal, now.ViolCount, now.Score});
}

namespace {

// The teacher-pair term, counted apart from the evaluator: every slot where
// both teachers of a pair teach, once from each side.
int64_t pairTerm(const Problem& p, const PlacementState& s) {
    // Only the cells of classes where the teacher has an assignment are scanned, checking both
    // halves of each.
    auto busy = [&](int t, int J) {
        for (int i = p.TeaClassStart[t]; i < p.TeaClassStart[t + 1]; ++i) {
            const int c = p.cellOf(p.TeaClassList[i], J);
            if ((s.rAtCell[c] >= 0 && p.RenkeTea[s.rAtCell[c]] == t) ||
                (s.r2AtCell[c] >= 0 && p.RenkeTea[s.r2AtCell[c]] == t))
                return true;
        }
        return false;
    };
    int64_t n = 0;
    for (int t = 1; t <= p.TeaOldNum; ++t) {
        // Each teacher whose TeaPair names a valid partner adds one per shared busy slot, so a
        // pair that names each other counts twice.
        const int u = p.conditions.TeaPair[t];
        if (u < 1 || u > p.TeaOldNum) continue;
        for (int J = 1; J <= p.S; ++J)
            if (busy(t, J) && busy(u, J)) ++n;
    }
    return n;
}

}  // namespace

void RunContext::checkAfterAccept(const EvalResult& claimed) {
    // Only the first failure is kept; once one is stored, later calls return at once.
    if (!selfCheckFailure.empty()) return;
    auto fail = [&](const std::string& what) { selfCheckFailure = "after accepted move " + std::to_string(accepted) + ": " + what; };
    // The checker is built on first use and reused for every later check.
    if (!checker_) checker_ = std::make_unique<Evaluator>(p, options);
    Evaluator& fresh = *checker_;
    const EvalResult full = fresh.testEEA(state);
    if (!(full == claimed)) {
        fail("full evaluation gives " + std::to_string(full.ViolCount) + "/" + std::to_string(full.Score) +
             ", the run holds " + std::to_string(claimed.ViolCount) + "/" + std::to_string(claimed.Score));
        return;
    }
    const EvalResult quick = fresh.testEEA_sim(state);
    // The quick evaluation leaves out the teacher-pair term, so its violations must equal the full
    // count minus pairTerm, and its score must match exactly.
    if (quick.ViolCount != full.ViolCount - pairTerm(p, state) || quick.Score != full.Score) {
        fail("quick evaluation disagrees with the full one");
        return;
    }
    if (std::string breach = checkInvariants(p, state); !breach.empty()) {
        fail(breach);
        return;
    }
    // Cells of classes outside the run must match the start state exactly; lessons in the run's
    // classes must not stand in blocked slots.
    for (int c = 1; c <= p.NCells; ++c) {
        const int b = p.classOfCell(c);
        if (p.BanNotPai[b]) {
            if (state.rAtCell[c] != p.initial.rAtCell[c] || state.r2AtCell[c] != p.initial.r2AtCell[c]) {
                fail("a cell of a class outside the run changed: " + std::to_string(c));
                return;
            }
            continue;
        }
        const int J = p.CellToJ[c];
        // Negative entries mean an empty or half-empty position and are not checked.
        for (int x : {state.rAtCell[c], state.r2AtCell[c]})
            if (x >= 0 && p.slotBlocked(x, J)) {
                fail("a lesson stands in a forbidden slot: cell " + std::to_string(c));
                return;
            }
    }
    if (countRunTeacherClashes(p, state) != 0) fail("a teacher teaches twice in one slot");
}

}  // namespace karvela::engine
