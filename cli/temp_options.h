// What karvela-cli temp, free and timetable share for substitution tasks: the
// slot lists ("1:1,2:3"), dates, teachers and subjects given by id or name, and
// the two-step change of a data file (tried on a snapshot, then made on the file
// opened for writing, so that a refusal never opens the file for writing).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/result.h"

namespace karvela::session {
class Session;
}
namespace karvela::model {
struct SchoolModel;
}
namespace karvela::store {
class Database;
}
namespace karvela::timetable {
class TimetableState;
}

namespace karvela::cli {

// "W:P,W:P": weekday 1-7 and period of the loaded week; the slot indices in the
// order given. Refused naming the option and the item.
Result<std::vector<int>> parseSlotList(const model::SchoolModel& m, const std::string& option, const std::string& text);
// "YYYY-MM-DD", a real date.
Result<std::string> parseDate(const std::string& option, const std::string& text);
// Today's local date, "YYYY-MM-DD".
std::string todayText();
// A teacher (1 .. TeaOldNum) or subject (1 .. KemuOldNum) by id or exact name.
Result<int> findTeacher(const model::SchoolModel& m, const std::string& option, const std::string& text);
Result<int> findSubject(const model::SchoolModel& m, const std::string& option, const std::string& text);

// "--task ID" (a substitution task's own state) or "--date D" (the timetable in
// force that day) of the reading commands; neither: the stored timetable.
class Args;
struct TimetableChoice {
    int task = 0;
    std::string date;
    bool stored() const { return task == 0 && date.empty(); }
};
// Refused for both options at once, an id that is not a number, a date that is not YYYY-MM-DD.
Result<TimetableChoice> parseTimetableChoice(const Args& args);
// Loads the chosen timetable (and the model it needs) from `db` into `state`;
// refused for a task that does not exist.
Status loadChosenTimetable(store::Database& db, model::SchoolModel& m, timetable::TimetableState& state,
                           const TimetableChoice& choice);

// Runs `change` first on a read-only snapshot of `path` (its return is the exit
// code; kProceed means "go on") and, when it would go on, again on the file
// opened for writing, where a viewer or a read-only file is refused first. The
// model is loaded (teachers and assignments) before each run. Exit codes as the
// commands give them; the reason of a failed open is on stderr.
inline constexpr int kProceed = -1;
int changeDataFile(const std::string& path, const std::function<int(session::Session&, bool trial)>& change);

// Opens a read-only snapshot of `path` with the model loaded; false (reason on stderr) when not.
bool openForReading(session::Session& session, const std::string& path);

}  // namespace karvela::cli
