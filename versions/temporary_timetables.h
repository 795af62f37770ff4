// TemporaryTimetables: the substitution tasks ("调代课任务") of kechenbd_list and
// their change rows in kechenbd_tmp, for the task window and karvela-cli temp.
// Also what turns tasks into timetable states: a task's ancestor chain applied
// to the base arrays (LoadParentKb), a task opened over that base, and the
// timetable in force on a date (LoadNowKechen for any day).
//
// Design notes:
//   1. A task holds only the class slots that differ from its base: the
//      permanent timetable with every ancestor's rows applied, oldest first.
//      A missing parent contributes nothing; a parent loop (a task its own
//      ancestor, only in a damaged file) ends the chain where it closes.
//   2. A new task or clone takes the smallest id not in use (1 and 3 -> 2).
//   3. Each change to the tables is one transaction, refused for viewers and
//      read-only files through Session::canModify; nothing is half-written.
//   4. Dates are stored as ISO text; only their date part ("YYYY-MM-DD") is
//      compared, so a task starting today counts today. Undated tasks are never
//      in force.
#pragma once

#include <string>
#include <vector>

#include "common/result.h"
#include "timetable/timetable_state.h"

namespace karvela::store {
class Database;
}
namespace karvela::session {
class Session;
}
namespace karvela::model {
struct SchoolModel;
}

namespace karvela::versions {

inline constexpr const char* kNewTaskName = "未命名调代任务";
inline constexpr const char* kCloneSuffix = " 副本";

// One row of kechenbd_list with the number of its change rows.
struct TaskInfo {
    int id = 0;
    std::string name;
    std::string from, to;   // date parts "YYYY-MM-DD", both empty when undated
    std::string changed;    // chntime as stored ("" when never saved)
    int parent = 0;         // 0: the permanent timetable ("原始课表")
    int rows = 0;
    bool dated() const { return !from.empty() && !to.empty(); }
};

// True for a real calendar date written "YYYY-MM-DD".
bool isIsoDate(const std::string& text);

// Every task in id order. Throws store::DatabaseError.
std::vector<TaskInfo> listTasks(store::Database& db);
// The smallest id >= 1 not used by a task. Throws store::DatabaseError.
int firstFreeTaskId(store::Database& db);
// The chain of `id`'s ancestors, oldest first, without `id` itself. A parent
// that does not exist ends the chain (it contributes nothing); so does a parent
// already in the chain. Throws store::DatabaseError.
std::vector<int> ancestorsOf(store::Database& db, int id);

// What a new task starts with (karvela-cli temp new; the window creates its
// task through the timetable's first save).
struct NewTask {
    std::string name = kNewTaskName;
    int parent = 0;
    std::string from, to;  // both empty, or both dates with from <= to
    std::string now;       // chntime; "" for the current local time
};

// The operations of the task window on the tables. Every one is refused for a
// viewer (kViewerRefusal) and for a read-only file, and checks its input
// before writing anything.
class TemporaryTimetables {
public:
    explicit TemporaryTimetables(session::Session& session);

    // A task without change rows; its id. Refused: an unknown parent, bad or
    // reversed dates, only one date, a name longer than 50 characters.
    Result<int> create(const NewTask& task);
    // "改名": an empty name or the same name changes nothing (false); true when stored.
    Result<bool> rename(int id, const std::string& name);
    // "克隆": the name + " 副本", the same period, change time, parent and rows
    // under the first free id; the clone's id.
    Result<int> clone(int id);
    // "删除": the task and its rows go; its children build on the permanent
    // timetable from now on (their rows stay as they are).
    Status remove(int id);
    // "全删": every task and every row.
    Status removeAll();

private:
    Status mayChange() const;
    Status knownTask(int id) const;
    session::Session& session_;
};

// ---- tasks as timetable states -------------------------------------------------------

// LoadParentKb(KbId): applies the rows of `id`'s ancestors (oldest first) and
// then `id`'s own rows to the base arrays of `state`, as change rows. Nothing
// for id < 1 or a task that does not exist. Throws store::DatabaseError.
void LoadParentKb(store::Database& db, timetable::TimetableState& state, int id);

// Makes `state` apply LoadParentKb for its ParentKbID on every temporary load.
void installParentLoader(timetable::TimetableState& state);

// Loads the model's teachers and assignments with room for the ad-hoc
// assignments that the change rows of `tasks` (and their ancestors) need, on
// top of the usual free area of RenKeNum entries. Throws store::DatabaseError.
void loadModelForTasks(store::Database& db, model::SchoolModel& m, const std::vector<int>& tasks);

// Opens task `id` as the timetable tab does (KbOpenMode 1): the model loaded
// with its ad-hoc area, the base = permanent timetable + ancestors, the working
// state = base + the task's rows. `today` fills the dates of an undated task.
// Refused with "调代课任务 N 不存在。" for an unknown id.
Status openTask(store::Database& db, model::SchoolModel& m, timetable::TimetableState& state, int id,
                const std::string& today);

// The tasks in force on `date` ("YYYY-MM-DD"): those whose own period covers it,
// in order of begin date (then id). Throws store::DatabaseError.
std::vector<int> tasksInForce(store::Database& db, const std::string& date);

// LoadNowKechen for any date: the permanent timetable as the base and, in undo
// position 0, every row of the tasks in force on `date` applied in that order
// (a later start overrides an earlier one at the same slot; an ancestor only
// counts when its own period covers the date). The state is in temporary mode
// so that substitute teachers get ad-hoc assignments; the model is loaded here.
Status loadInForce(store::Database& db, model::SchoolModel& m, timetable::TimetableState& state,
                   const std::string& date);

// One changed class slot half of a task against its base.
struct SlotChange {
    int classId = 0, J = 0, half = 0;  // half 0 full slot, 1 first, 2 second
    int32_t before = -1, after = -1;   // assignments, or -1/-2
};
// Every class slot where the working state differs from the base, by class then
// slot: the first position, and the second when either state splits the slot.
std::vector<SlotChange> changesAgainstBase(const timetable::TimetableState& state);

}  // namespace karvela::versions
