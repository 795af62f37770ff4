// SavePai: stores the final placement state of a run in kechenbd and writes the
// run report. One transaction: the timetable, the cleared locks, the time of the
// run and (when given) the option rows are written whole or not at all.
#pragma once

#include <string>
#include <vector>

#include "common/result.h"
#include "engine/placement_state.h"
#include "engine/problem.h"
#include "engine/run_options.h"

namespace karvela::store {
class Database;
}

namespace karvela::engine {

// The report lines of a stored run: the total line, and when something is
// missing the explanation and one line per assignment of a class in the run
// that has lessons missing ("有…节未排。") or too many ("有…节排出。").
std::vector<std::string> runReportLines(const Problem& p, const PlacementState& s);

// Rewrites kechenbd from the state (every class, kept lessons included; a class
// slot carries the teshu value that was stored there), clears every class and
// teacher lock, stores the local time under store::kLastRunSetting and, when
// `options` is given, rewrites PaiOpt with the run's options. Returns the report lines, or the database's message after a
// rollback that left the file as it was.
Result<std::vector<std::string>> SavePai(store::Database& db, const Problem& p, const PlacementState& s,
                                         const RunOptions* options = nullptr);

// The report lines of a run that did not store anything.
std::vector<std::string> cancelledReportLines(bool conflict);

// "用时：" + seconds in the shortest decimal form + "秒".
std::string elapsedLine(int64_t milliseconds);

}  // namespace karvela::engine
