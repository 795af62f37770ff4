// The 2025 edition of the timetable optimisation: a randomised local search
// that draws troubled cells, moves their lessons along displacement chains
// (PaiChn2024), tests each move with the quick evaluation and confirms it with
// the full one. A combined lesson in the way leaves and moves on as a unit, in
// all its member classes at once. It stops on time-based votes, after 2000 passes without an
// accepted move, or on cancel. It never adds a lesson the first phase left out.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/random.h"
#include "engine/run_context.h"

namespace karvela::engine {

// One stop check of the 2025 edition (on every hundredth accepted move): whether
// it casts a vote. Only once the run is older than StopTime; `now` is the new
// accepted state, checkViol/checkScore the values at the previous check.
bool stopVote(const StrengthConstants& k, int64_t elapsedMs, int64_t stopTime, const EvalResult& now, int64_t checkViol,
              int64_t checkScore, int64_t moves, int64_t accepted);

class Optimiser2025 {
public:
    explicit Optimiser2025(RunContext& ctx);

    // Runs the optimisation on ctx.state; false when it was cancelled.
    bool run();

    // The move operator: moves lesson R from source cell C0 (0 for a displaced
    // lesson that has none). mode 0 a full lesson, 2 a half lesson, 3 the
    // lessons of a split cell. Returns 1 on success; a failed move leaves the
    // state exactly as it was.
    int PaiChn2024(int R, int C0, int mode, int depth);

private:
    static constexpr int kMaxDepth = 3;
    struct Level {
        std::vector<int32_t> backupA, backupA2, backupB, backupB2;
        std::vector<int64_t> weights;
        RouletteOrder order;
    };
    void save(std::vector<int32_t>& a, std::vector<int32_t>& a2) const;
    void restore(const std::vector<int32_t>& a, const std::vector<int32_t>& a2);
    bool acceptance();
    // Step 6 of the move: R into slot J of its class as a whole lesson (a
    // combined lesson into every member class at once) or a half.
    bool tryWhole(int R, int J, int C0, int depth);
    bool tryHalf(int R, int C, int J, int C0, int depth);
    bool tryPut(int R, int mode, int a2, int C, int J, int C0, int depth);
    bool swapAllowed(int C) const;
    // A combined lesson may leave its slot as a unit: every member class is in
    // the run and the group is not being placed further up the chain.
    bool groupMovable(int x) const;
    // Takes combined lesson x out of slot J in every member class.
    void takeOutGroup(int x, int J);
    void swapHalves(int C);

    RunContext& ctx_;
    const Problem& p_;
    int32_t* rA_;
    int32_t* r2A_;
    std::vector<Level> levels_;
    std::vector<int32_t> passA_, passA2_;
    std::vector<uint8_t> pinned_;  // [g]: the group is being placed by a move further up
    RouletteOrder sourceOrder_;
    std::vector<int64_t> sourceWeights_;
};

}  // namespace karvela::engine
