// Evaluator: the evaluation of a complete placement state (testEEA) and its quick
// variant (testEEA_sim). The violation count is what the engine drives down
// first, the score what it drives up second; the full evaluation also fills the
// three steering arrays of placement and optimisation.
//
// Every count an evaluation needs is built in one pass over the cells at its
// start; the condition tests then read only those counts through index lists
// compiled once from the problem (only the class-subject pairs, teachers and
// slots that carry something). Buffers are sized in the constructor; an
// evaluation allocates nothing. Fractions are rounded exactly (halves to even).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/problem.h"
#include "engine/run_options.h"

namespace karvela::engine {

// Weights of the evaluation.
inline constexpr int WLunch = 1000, WLian = 1000, WDist = 200000, WTogether = 5000, WJdyz = 1000,
                     WMust = 1000, WPrefer = 30, WNoon = 5, WStep = 5;

struct EvalResult {
    int64_t ViolCount = 0;
    int64_t Score = 0;
    bool operator==(const EvalResult&) const = default;
};

class Evaluator {
public:
    // Compiles the problem's conditions for the given run options. `p` must
    // outlive the evaluator.
    Evaluator(const Problem& p, const RunOptions& options);

    // The full evaluation: the two numbers, and CellBad [NCells + 1], CellGood
    // [NCells + 2] (entry 0 the sum over all cells) and SlotPref [RenKeNum * S + 2]
    // (entry r * S + J, never negative) afterwards readable here. Any state,
    // complete or not, is accepted.
    EvalResult testEEA(const int32_t* rAtCell, const int32_t* r2AtCell);
    EvalResult testEEA(const PlacementState& s) { return testEEA(s.rAtCell.data(), s.r2AtCell.data()); }

    // The same two numbers without the teacher-pair term, filling no array.
    EvalResult testEEA_sim(const int32_t* rAtCell, const int32_t* r2AtCell);
    EvalResult testEEA_sim(const PlacementState& s) { return testEEA_sim(s.rAtCell.data(), s.r2AtCell.data()); }

    const std::vector<int32_t>& CellBad() const { return cellBad_; }
    const std::vector<int32_t>& CellGood() const { return cellGood_; }
    const std::vector<int32_t>& SlotPref() const { return slotPref_; }

private:
    template <bool Full>
    EvalResult evaluate(const int32_t* rA, const int32_t* r2A);

    // Cells of class b in a place (0 day d, 1 period p, 2 half-day n): calls f(cell).
    template <typename F>
    void forPlaceCells(int b, int place, int x, F&& f) const;
    template <typename F>
    void forPlaceSlots(int place, int x, F&& f) const;

    struct SubjectCond {
        int pair, place, x;  // place: 0 day ordinal, 1 period, 2 half-day
        int32_t mn, mx, fx;
    };
    struct TeacherCond {
        int t, place, x;
        int32_t mn, mx, fx;
    };
    struct Capacity {
        int capacity;
        int firstR, endR;  // assignments using it: capR_[firstR..endR)
    };

    const Problem& p_;
    RunOptions o_;
    int S_, ppd_, days_, words_;

    // Class-subject pairs that carry lessons or conditions.
    std::vector<int> pairIndex_;  // [b * (KemuOldNum + 1) + k] -> pair or -1
    std::vector<int> pairBan_, pairKe_, pairRStart_, pairR_, pairLowR_;
    std::vector<int> renkePair_;  // [r]
    std::vector<SubjectCond> subjectConds_;
    std::vector<TeacherCond> teacherConds_;
    std::vector<int> teaRStart_, teaR_;        // assignments of each teacher
    std::vector<std::pair<int, int>> teaPairs_;  // (t, u) with TeaPair[t] = u
    std::vector<std::pair<int, int>> nearPairs_, xorPairs_;
    std::vector<uint8_t> nearFirst_;           // [k]: subject is A of a near pair
    std::vector<Capacity> capacities_;         // rooms (UseRooms) or subjects with maxjie
    std::vector<int> capR_;
    std::vector<int> capOfRenke_;              // [r] -> index into capacities_ or -1
    std::vector<int> lianPairs_;               // pairs whose subject wants doubles or may form them
    int64_t lianSum_ = 0;
    std::vector<int> togetherPairs_;           // pairs with KemuJieshu > 10 (LianMode 3)
    struct PaceGroup {
        int k;
        std::vector<int> classes;
    };
    std::vector<PaceGroup> paceGroups_;
    std::vector<uint8_t> prevSameNoon_, nextSameNoon_;  // [J]
    // Bounds of the even spread, per assignment ([r]) and per teacher ([t]): a
    // day's count within lo..hi, a window of D + 1 days within wlo..whi, a
    // period's within perLo..perHi, a half-day's within noonLo..noonHi.
    struct SpreadBounds {
        int32_t lo, hi, wlo, whi, perLo, perHi;
        int32_t noonLo[4], noonHi[4];
    };
    std::vector<SpreadBounds> renkeSpread_, teaSpread_;
    int spreadWindow_ = 0;  // D
    std::vector<int> noonSlotStart_, noonSlotEnd_;      // [n]: periods of half-day n

    // Counts of one evaluation.
    std::vector<int32_t> banKeDay_, banKeJie_, banKeNoon_, doubles_;
    std::vector<int32_t> teaDay_, teaJie_, teaNoon_, teaDayNoon_;
    std::vector<uint64_t> teaBusy_, teaFirst_;
    std::vector<int32_t> capUse_;  // [cap * (S + 1) + J]
    std::vector<int32_t> doubleCells_;
    int doubleCount_ = 0;
    std::vector<int32_t> rCells_, rCellCount_;  // [r * S + i], full evaluation only
    std::vector<uint8_t> pairStatus_;
    std::vector<uint8_t> dayFlags_, periodFlags_;  // per day / period of one assignment: 1 good, 2 mark
    std::vector<int32_t> negativeFavours_;         // SlotPref entries lowered in this evaluation
    int negativeCount_ = 0;
    bool negativeOverflow_ = false;

    // Outputs of the full evaluation.
    std::vector<int32_t> cellBad_, cellGood_, slotPref_;
};

}  // namespace karvela::engine
