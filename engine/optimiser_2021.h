// The 2021 edition of the timetable optimisation: draws one troubled cell at a
// time, moves its lesson through a displacement chain steered by the accepted
// state's evaluation, and keeps the move only when the full evaluation improves.
// It stops after MaxFails failures in a row, on cancel, or with a conflict when
// no lesson can be drawn at all.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/run_context.h"

namespace karvela::engine {

enum class Optimisation2021End { Finished, Cancelled, Conflict };

class Optimiser2021 {
public:
    explicit Optimiser2021(RunContext& ctx);
    Optimisation2021End run();

private:
    RunContext& ctx_;
    std::vector<int32_t> wA_, w2A_;
    std::vector<int64_t> sourceWeights_, slotWeights_;
    std::vector<int32_t> notJ_;
};

}  // namespace karvela::engine
