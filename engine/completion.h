// Completion: the step that places the lessons the first phase left out and
// repairs the breaches an ejection chain can repair, over the run's placement
// state. It runs after the first phase when lessons are missing or such a
// breach exists, and again after the optimisation when the run would end with
// lessons missing or violations.
//
// Design notes. The step moves units: a full lesson, a pair of half lessons
// sharing a cell, a lone half lesson, a double period (two full lessons of one
// subject in neighbouring periods of a half-day), or a combined lesson in all
// its member classes at once. To place a unit it takes the slot where the
// fewest lessons stand in the way, ejects them and places them again one level
// deeper; when no chain succeeds it places the unit anyway and requeues what it
// evicted (with a tabu list against cycling). Every state it passes through
// keeps, besides the invariants of placement_state.h:
//   1. no teacher or class clash, no lesson in a fixed period or a forbidden slot;
//   2. no "at most" count (subject or teacher per day, period or half-day; rooms
//      and per-slot limits) above its limit, unless it already was at the start
//      and nothing movable stood there;
//   3. a combined lesson stands in every member class at one slot or in none;
//   4. classes outside the run and groups that reach them are never touched.
// A first search also keeps teacher pairs, subjects kept apart and forbidden
// neighbours, never lets a class have fewer double periods of a subject than it
// wants (unless it already had), brings lessons to their "一定排" slots and
// leaves them there; when it cannot place every lesson so, a second search
// keeps only 1 to 4. "At least" counts and the soft terms are left to the
// optimisation. A search keeps its result only
// when (missing lessons, violations, and on a tie the score) is no worse than
// before; otherwise the state is restored exactly.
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
    bool kept = false;       // a new state was kept (false: restored or nothing to do)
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
    // place, or a breach it repairs stands with a movable lesson in it.
    bool needed();

    // Runs the step on ctx.state for at most `budgetMs` milliseconds of the
    // run's clock. Reports progress through ctx.report. On cancel the state is
    // restored and the outcome says so. Deterministic for the state and the
    // generator's position (when the time budget is not what ends it).
    CompletionOutcome run(int64_t budgetMs);

    // Checks the state against the step's own counts and rules 1 to 4 above
    // (recounted from scratch); "" when all hold, else the first breach.
    std::string checkState();

private:
    enum Kind : uint8_t { kFullUnit, kGroupUnit, kPairUnit, kHalfUnit, kDoubleUnit };
    struct Unit {
        Kind kind = kFullUnit;
        int a = -1, b = -1;  // the lesson; b the second half of a pair, or the later lesson of a double
        int g = 0;           // the combined group
        int fromJ = 0;       // the slot it was ejected from, 0 none
        int difficulty = 0;  // slots where none of its lessons is forbidden
        int only = 0;        // the one slot it may take ("一定排"), 0 any
    };
    // A lesson standing in a cell: position 0 the whole cell, 1 first half, 2
    // second; link 1 marks the earlier lesson of a double leaving as one unit,
    // whose later lesson follows it in the list.
    struct Inst {
        int x, c, pos, link;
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
    std::size_t pairKey(int b, int k) const { return static_cast<std::size_t>(b) * K1_ + k; }
    // Double periods of subject k in class b on day d, from the first positions;
    // the cells in `gone` count empty and `put` cells hold the given lessons.
    int doublesOnDay(int b, int k, int d, const Inst* gone, int nGone, const int* putX, const int* putC,
                     const int* putPos, int nPut) const;
    void recountDoubles(int b, int k, int d);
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
    // ---- what stands in the way ----
    // Fills eject[] with what must leave for u to stand at J; -1 when it cannot.
    int conflicts(const Unit& u, int J, int variant, Inst* eject, int& cost);
    bool addEjection(Inst* eject, int& n, int& cost, int x, int c, int pos);
    // Unit members: lesson mx[i] in cell mc[i], position mpos[i].
    bool relieve(const int* mx, const int* mc, int m, Inst* eject, int& n, int& cost);
    bool pairRules(const int* mx, const int* mc, const int* mpos, int m, Inst* eject, int& n, int& cost);
    bool keepsDoubles(const int* mx, const int* mc, const int* mpos, int m, const Inst* eject, int n) const;
    // Whether lesson x at cell c breaks a rule the current search repairs.
    bool breaksRule(int x, int c, int pos) const;
    void toUnits(const Inst* eject, int n, std::vector<Unit>& out) const;
    void place(const Unit& u, int J, int variant, bool lockIt);
    void ejectAll(const Inst* eject, int n);
    // ---- the search ----
    CompletionOutcome search(int64_t deadline);
    int gatherCandidates(const Unit& u, std::vector<Candidate>& out, bool useTabu);
    bool tryPlace(const Unit& u, int depth);
    bool forcePlace(const Unit& u, std::vector<Unit>& queue);
    bool outOfTime();
    void ejectBroken(std::vector<Unit>& queue);  // after collectMissing; rebuildCounts first
    void formDoubles(std::vector<Unit>& queue);
    void formMustSlots(std::vector<Unit>& queue);
    // Whether lesson x stands (or would stand) at one of its "一定排" slots.
    bool mustSlot(int x, int J) const;

    RunContext& ctx_;
    const Problem& p_;
    int S_, D_, P_, K1_;
    int64_t n_ = 0;       // lessons of the run
    bool strict_ = true;  // this search also keeps pairs, neighbours and double periods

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
    std::vector<uint8_t> nextSameNoon_, prevSameNoon_;  // [J]

    // Pair rules: the paired teacher; per subject the subjects kept apart from
    // it, those it must not directly precede and those that must not precede it.
    std::vector<int> teaPartner_;
    std::vector<int> xorStart_, xorList_, afterStart_, afterList_, beforeStart_, beforeList_;
    bool anyPairRule_ = false;
    // Double periods wanted per class and subject ([b * K1 + k], 0 none) and held, per day and in all.
    std::vector<int32_t> want_, have_, dayDoubles_;
    std::vector<int32_t> plannedDoubles_;  // double-period units waiting in the queue
    mutable std::vector<uint8_t> daySubject_;  // scratch of doublesOnDay, [P + 2]

    // The state and counts when the last search started (restore and self-check).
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
