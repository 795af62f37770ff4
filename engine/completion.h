// Completion: the step that places the lessons the first phase left out and
// repairs broken "at most" counts, by ejection chains over the run's placement
// state. It runs after the first phase when lessons are missing or an "at most"
// count is broken, and again after the optimisation when the run ends with
// lessons missing or violations.
//
// Design notes. The step moves units: a full lesson, a pair of half lessons
// sharing a cell, a lone half lesson, or a combined lesson in all its member
// classes at once. Every state it passes through keeps, besides the invariants
// of placement_state.h:
//   1. no teacher or class clash, no lesson in a fixed period or a forbidden slot;
//   2. no "at most" count (subject or teacher per day, period or half-day; rooms
//      and per-slot limits) above its limit, unless it already was at the start
//      and nothing movable stood there;
//   3. a combined lesson stands in every member class at one slot or in none;
//   4. classes outside the run and groups that reach them are never touched.
// "At least" counts, "一定排" slots and the soft terms are left to the
// optimisation. The step keeps its result only when (missing lessons,
// violations) is no worse than before; otherwise the state is restored exactly.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/run_context.h"

namespace karvela::engine {

struct CompletionOutcome {
    bool ran = false;        // something was missing or broken, the step searched
    bool cancelled = false;  // the cancel flag ended it; the state is as before
    bool kept = false;       // the new state was kept (false: restored or nothing to do)
    int64_t missingBefore = 0, missingAfter = 0;  // tenths of the run's classes not placed
    EvalResult before, after;  // full evaluations of the state before and after
    int forcedPlacements = 0;  // units placed by evicting what stood in the way
    int64_t chainCalls = 0;    // placement tries, all depths
    int64_t ms = 0;
};

class Completion {
public:
    // Sizes every buffer once for the run's problem. The step reads and writes
    // ctx.state and draws from ctx.rng; `ctx` must outlive it.
    explicit Completion(RunContext& ctx);

    // Limits of the search: the depth of an ejection chain and the placement
    // tries of one chain (2n + 200 by default, n the lessons of the run).
    int maxDepth = 14;
    int64_t callBudget = 0;

    // True when a lesson of a class in the run is missing that the step could
    // place, or an "at most" count is above its limit with a movable lesson in it.
    bool needed();

    // Runs the step on ctx.state for at most `budgetMs` milliseconds of the
    // run's clock. Reports progress through ctx.report. On cancel the state is
    // restored and the outcome says so. Deterministic for the state and the
    // generator's position (when the time budget is not what ends it).
    CompletionOutcome run(int64_t budgetMs);

    // Checks the state against the step's own counts and the rules above
    // (recounted from scratch); "" when all hold, else the first breach.
    std::string checkState();

private:
    enum Kind : uint8_t { kFullUnit, kGroupUnit, kPairUnit, kHalfUnit };
    struct Unit {
        Kind kind = kFullUnit;
        int a = -1, b = -1;  // the lesson; b the second half of a pair
        int g = 0;           // the combined group
        int fromJ = 0;       // the slot it was ejected from, 0 none
        int difficulty = 0;  // slots where none of its lessons is forbidden
    };
    // A lesson standing in a cell: position 0 the whole cell, 1 first half, 2 second.
    struct Inst {
        int x, c, pos;
    };
    struct Candidate {
        int J, variant;
        int64_t key;  // cost, then a random tie-break
        int ejected;
    };
    struct Level {
        std::vector<Candidate> candidates;
        std::vector<Unit> ejected;
        std::vector<Inst> eject;
    };
    // The places an "at most" count is kept for, as overPlace() names them.
    enum Place { kSubjectDay, kSubjectPeriod, kSubjectNoon, kTeacherDay, kTeacherPeriod, kTeacherNoon, kCapacity };
    static constexpr int kMaxEject = 48;
    static constexpr int kMaxMembers = 52;

    // ---- counts ----
    void rebuildCounts();
    void countLesson(int x, int J, int sign);
    // The first place of lesson x at slot J whose count is above its limit, or -1.
    int overPlace(int x, int J) const;
    // ---- state changes, logged for undo ----
    void applyAdd(int x, int c, int pos);
    void applyRemove(int x, int c, int pos);
    void addLesson(int x, int c, int pos);
    void removeLesson(int x, int c, int pos);
    void undoTo(std::size_t mark);
    void lock(int c, int pos);
    void unlockTo(std::size_t mark);
    int posOf(int x, int c) const;
    bool movable(int x, int c, int pos) const;
    // ---- units ----
    bool groupUsable(int g) const { return g > 0 && g < static_cast<int>(groupOk_.size()) && groupOk_[g]; }
    int memberCount(const Unit& u) const;
    int membersAt(const Unit& u, int J, int variant, int* mx, int* mc, int* mpos) const;
    int variants(const Unit& u) const { return u.kind == kPairUnit || u.kind == kHalfUnit ? 2 : 1; }
    int unitKey(const Unit& u) const;
    int difficultyOf(const Unit& u) const;
    void collectMissing(std::vector<Unit>& out);
    int64_t missingTenths() const;
    // ---- the search ----
    // Fills eject[] with what must leave for u to stand at J; -1 when it cannot.
    int conflicts(const Unit& u, int J, int variant, Inst* eject, int& cost);
    bool addEjection(Inst* eject, int& n, int& cost, int x, int c, int pos);
    bool relieve(const int* mx, int m, int J, Inst* eject, int& n, int& cost);
    void toUnits(const Inst* eject, int n, std::vector<Unit>& out) const;
    void place(const Unit& u, int J, int variant, bool lockIt);
    void ejectAll(const Inst* eject, int n);
    int gatherCandidates(const Unit& u, std::vector<Candidate>& out, bool useTabu);
    bool tryPlace(const Unit& u, int depth);
    bool forcePlace(const Unit& u, std::vector<Unit>& queue);
    bool outOfTime();
    void breakBrokenLimits(std::vector<Unit>& queue);

    RunContext& ctx_;
    const Problem& p_;
    int S_, D_, P_, K1_;
    int64_t n_ = 0;  // lessons of the run

    // Combined groups: members (assignments) of each usable group.
    std::vector<uint8_t> groupOk_;
    std::vector<int> groupStart_, groupMembers_;
    std::vector<int> lessonGroup_;  // [r]: 0 not combined, g its movable group, -1 fixed

    // Counts and limits of the "at most" rules; limits 0 = none.
    std::vector<int32_t> sDay_, sPer_, sNoon_, tDay_, tPer_, tNoon_, capUse_;
    std::vector<int32_t> sDayLim_, sPerLim_, sNoonLim_, tDayLim_, tPerLim_, tNoonLim_, capLimit_;
    std::vector<int> capOf_;
    std::vector<uint8_t> hasLimit_;  // [x]: some limit applies to x
    std::array<int, 4> noonFirst_{}, noonLast_{};  // periods of each half-day

    // The state and counts when the last run started (restore and self-check).
    PlacementState before_;
    std::vector<std::vector<int32_t>> startCounts_;
    int startClashes_ = 0;

    struct Op {
        int x, c, pos;
        bool added;
    };
    std::vector<Op> log_;
    std::vector<int> lockStack_;  // c * 3 + pos
    std::vector<uint16_t> lock1_, lock2_;
    std::vector<int64_t> tabu_;  // [key * (S + 1) + J]: iteration until which the slot is tabu
    int64_t iteration_ = 0;
    std::vector<Level> levels_;
    int64_t calls_ = 0, callLimit_ = 0, deadline_ = 0;
    bool stop_ = false, cancelled_ = false;
    std::vector<Inst> scratch_;
};

}  // namespace karvela::engine
