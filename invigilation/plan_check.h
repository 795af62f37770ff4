// PlanCheck: an after-the-fact check of a plan's positions, written apart from
// the arrangement's score so that each can catch the other's faults. It walks
// the stored cells and the assignments directly.
#pragma once

#include <string>
#include <vector>

#include "invigilation/invigilation_plan.h"

namespace karvela::model {
struct SchoolModel;
}

namespace karvela::invigilation {

struct PlanFindings {
    int timeClash = 0;   // a teacher in two positions whose exams overlap (or one exam twice)
    int avoidance = 0;   // a position the avoidance rule (rule 0) forbids
    int preset = 0;      // teachers holding more positions than a preset ≥ 0 allows
    int halfDay = 0;     // rule 7 on: a teacher in a morning and an afternoon exam of one date
    int roomConflicts = 0;  // pairs of exams sharing a room at overlapping times
    int emptyPositions = 0;
    std::vector<std::string> lines;  // one readable line per finding
    int breaches() const { return timeClash + avoidance + preset + halfDay; }
};

PlanFindings checkPlan(const InvigilationPlan& plan, const model::SchoolModel& m);

}  // namespace karvela::invigilation
