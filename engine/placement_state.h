// The engine's working timetable and the rules every part of the engine keeps.
//
// Design notes. A class cell C = (b - 1) * S + J is one slot J of class b; it has
// a first position (rAtCell: a full lesson or the first half lesson) and a second
// position (r2AtCell: the second half lesson). A position holds an assignment
// r >= 0, -1 (nothing) or -2 (empty half of a split cell). Invariants, asserted
// in debug builds by checkInvariants() and after every accepted move when the
// run's self-check is on:
//   1. Every cell is in one of five states: (-1,-1) empty, (r,-1) a full lesson,
//      (r,-2) first half only, (-2,r2) second half only, (r,r2) two halves. So
//      the two positions are never both -1 while one holds a half lesson, never
//      both -2, and -2 stands only opposite a lesson.
//   2. A lesson of assignment r stands only in the cells of its own class
//      RenkeBan[r]; cell 0 is never a cell and holds 0.
//   3. Paied[r] is what the cells hold of r: 10 per full lesson, 5 per half.
//   4. Cells of classes outside the run are never changed by the run.
//   5. The run creates no teacher clash: a teacher holds at most one lesson per
//      position of a slot, except the members of one combined group, and except
//      clashes the kept lessons of classes outside the run brought with them.
//   6. Nothing the run places stands in a fixed free period or a slot that the
//      slot test forbids ("不排", exact conditions of -1).
#pragma once

#include <cassert>
#include <cstdint>
#include <string>
#include <vector>

namespace karvela::engine {

struct Problem;

inline constexpr int kEmpty = -1;      // nothing in this position
inline constexpr int kHalfEmpty = -2;  // the empty half of a split cell

struct PlacementState {
    std::vector<int32_t> rAtCell;   // [NCells + 1]
    std::vector<int32_t> r2AtCell;  // [NCells + 1]
    std::vector<int32_t> Paied;     // [RenKeNum + 1], tenths

    // Sets every cell empty and every placed amount to 0 for the problem's sizes.
    void reset(const Problem& p);
    // Recounts Paied from the cells (invariant 3) and returns the total placed.
    int64_t recountPaied(const Problem& p);
};

// Clears one position of a cell and restores invariant 1: the cleared position
// becomes -2 when the other still holds a lesson, else the cell becomes empty.
inline void clearFirst(int32_t* rA, int32_t* r2A, int c) {
    if (r2A[c] >= 0) {
        rA[c] = kHalfEmpty;
    } else {
        rA[c] = kEmpty;
        r2A[c] = kEmpty;
    }
}
inline void clearSecond(int32_t* rA, int32_t* r2A, int c) {
    if (rA[c] >= 0 && r2A[c] != kEmpty) {
        r2A[c] = kHalfEmpty;
    } else if (rA[c] >= 0) {
        r2A[c] = kEmpty;  // a full lesson keeps its cell
    } else {
        rA[c] = kEmpty;
        r2A[c] = kEmpty;
    }
}
inline void clearCell(int32_t* rA, int32_t* r2A, int c) {
    rA[c] = kEmpty;
    r2A[c] = kEmpty;
}
// Writes a half lesson into a free position; the other turns from -1 into -2.
inline void putFirstHalf(int32_t* rA, int32_t* r2A, int c, int r) {
    assert(rA[c] < 0);
    rA[c] = r;
    if (r2A[c] == kEmpty) r2A[c] = kHalfEmpty;
}
inline void putSecondHalf(int32_t* rA, int32_t* r2A, int c, int r) {
    assert(r2A[c] < 0 && !(rA[c] >= 0 && r2A[c] == kEmpty));  // not into a full lesson's cell
    r2A[c] = r;
    if (rA[c] == kEmpty) rA[c] = kHalfEmpty;
}

// Checks invariants 1 to 3 of a state; returns "" when they hold, else a
// description of the first breach (for assertions and test messages).
std::string checkInvariants(const Problem& p, const PlacementState& s);

// Counts teacher clashes among lessons of classes in the run (invariant 5):
// pairs of lessons of one teacher in one position of one slot that belong to no
// common combined group, where at least one of the two is of a class in the run.
int countRunTeacherClashes(const Problem& p, const PlacementState& s);

}  // namespace karvela::engine
