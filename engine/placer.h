// Placer: the slot test, the placement of one lesson with its displacement
// chain, and the first phase of a run that fills the empty placement state.
//
// PaiRenke picks a slot for one lesson by weighted draws steered by the
// evaluation; rToJie puts it there and pushes the lessons in the way out, to be
// placed again one level deeper. Both work on copies and write the caller's
// arrays only on success. Their working arrays are sized once per level of
// depth, so a placement allocates nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/evaluator.h"
#include "engine/problem.h"
#include "engine/random.h"

namespace karvela::engine {

// Results of a placement.
inline constexpr int kNotPossible = 0, kPlaced = 1, kNothingLeft = 2, kChainCut = 100;

// What a teacher holds at one slot: t1/t2 the lesson in the first/second
// position (-1 none, -2 when the cell of the teacher's other lesson is split and
// this half is empty), cell1/cell2 the class cells of those lessons (0 none).
struct TeacherSlot {
    int t1 = kEmpty, t2 = kEmpty;
    int cell1 = 0, cell2 = 0;
};

using ProgressFn = std::function<void(int percent, const std::string& label)>;

class Placer {
public:
    // The placer keeps references to all three; `p` and `ev` must outlive it.
    Placer(const Problem& p, Evaluator& ev, Rng& rng);

    // The deepest displacement level allowed in the current attempt.
    int PaiDepth = 0;

    // The slot test: 0 forbidden, 1 free, 2 the teacher is busy, 3 only the
    // teacher's second half is free, 4 only the first half is free. t1/t2 are the
    // teacher's lessons at J (-1, -1 without teacher knowledge).
    int simJiePaiOk(int R, int J, int t1, int t2) const;

    // What teacher t holds at slot J in a state, read from the cells of its classes.
    TeacherSlot teacherAt(const int32_t* rA, const int32_t* r2A, int t, int J) const;

    // Places one lesson of R into the state; returns a result code. NotJ holds
    // S + 1 entries (slots already used on the chain, 0 = free entry).
    int PaiRenke(int32_t* rA, int32_t* r2A, int R, const int32_t* NotJ, int depth);
    // Puts R (R2 = -1 full lesson, -2 lone half, else the partner half) into slot
    // J of R's class, displacing what is in the way; returns a result code.
    int rToJie(int32_t* rA, int32_t* r2A, int R, int R2, int J, const int32_t* NotJ, int depth);

    // With steering arrays set, PaiRenke and rToJie take CellGood and SlotPref
    // from them instead of evaluating in every call (PaiRenkeNoEEA, rToJieNoEEA).
    // nullptr returns to evaluating.
    void setSteering(const int32_t* cellGood, const int32_t* slotPref) {
        steerGood_ = cellGood;
        steerPref_ = slotPref;
    }

    // Destination weights of lesson R with source cell C0 (0 for none) against a
    // state: 0 where the slot test fails, where R's class already holds R and at
    // C0's slot; else round(P / (CellGood + 1) * (2 * SlotPref + 1)), P the sum of
    // CellGood over R's class. Writes w[1..S].
    void slotWeights(const int32_t* rA, const int32_t* r2A, int R, int C0, const int32_t* cellGood,
                     const int32_t* slotPref, int64_t* w) const;

    // The first phase: places lessons until every one is placed, given up or
    // the run is cancelled. Fills `state` (which starts as the problem's initial
    // state) and reports progress. Returns the number of assignments given up.
    int firstPhase(PlacementState& state, const std::atomic<bool>* cancel, const ProgressFn& progress);

    const std::vector<uint8_t>& GivenUp() const { return givenUp_; }

private:
    struct Level {
        std::vector<int32_t> wA, w2A;     // PaiRenke's working copy
        std::vector<int32_t> xA, x2A;     // rToJie's working copy
        std::vector<int32_t> notJ;        // rToJie's copy of NotJ
        std::vector<int64_t> wt, pw;      // weights and the weights of one pass
        std::vector<int8_t> s1, s2;       // slot test per slot
    };
    bool blocksDeepest(int R, int x) const { return x >= 0 && !p_.sameGroup(R, x); }
    void copyState(const int32_t* fromA, const int32_t* from2A, int32_t* toA, int32_t* to2A) const;
    // Removes lesson x from slot J of its class and of the other classes of its combined group.
    void takeOut(int32_t* xA, int32_t* x2A, int x, int J) const;

    const Problem& p_;
    Evaluator& ev_;
    Rng& rng_;
    const int32_t* steerGood_ = nullptr;
    const int32_t* steerPref_ = nullptr;
    std::vector<Level> levels_;
    std::vector<uint8_t> givenUp_;
    std::vector<int32_t> banFree_;
    std::vector<int32_t> zeroNotJ_;
};

}  // namespace karvela::engine
