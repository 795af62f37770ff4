/*
 * Keeps the temporary tasks in two tables and turns them into timetable states: kechenbd_list
 * holds one row per task with its name, period, change time and parent, and kechenbd_tmp holds
 * each task's changed slots. TemporaryTimetables runs the task window's operations, each first
 * passing mayChange and then running in one database transaction. openTask loads one task on top
 * of its ancestor chain through a parent loader set on the state. loadInForce applies every task
 * whose period covers a date to undo position 0. Both first grow the model's assignment arrays
 * through loadWithAdHocArea.
 */
#include "versions/temporary_timetables.h"

#include <algorithm>
#include <ctime>
#include <set>
#include <tuple>

#include "common/text.h"
#include "model/school_loader.h"
#include "model/school_model.h"
#include "session/session.h"
#include "store/database.h"

namespace karvela::versions {

namespace {

// Counted in UTF-8 characters through utf8Length, to match the 50-character message.
constexpr std::size_t kNameLimit = 50;

// Keeps the "YYYY-MM-DD" part of a stored "date time" text; a shorter text is kept whole.
std::string datePart(const std::string& stored) { return stored.size() >= 10 ? stored.substr(0, 10) : stored; }

// A stored value no id can have reads as -1 (refused, or no lesson for theke).
int small(int64_t v) { return v < -1000000 || v > 1000000 ? -1 : static_cast<int>(v); }

// Applies the rows of one task to the base (toBase) or to undo position 0.
void applyRowsOf(store::Database& db, timetable::TimetableState& state, int id, bool toBase) {
    // Rows are applied in rowid order, the order they were inserted; a NULL ishalf reads as 0.
    auto rows =
        db.prepare("SELECT theday, thejie, theban, thetea, theke, ishalf FROM kechenbd_tmp WHERE tmpkbid=?1 ORDER BY rowid");
    rows.bind(1, id);
    while (rows.next())
        state.applyChangeRow(small(rows.integer(0)), small(rows.integer(1)), small(rows.integer(2)),
                             small(rows.integer(3)), small(rows.integer(4)), rows.isNull(5) ? 0 : small(rows.integer(5)),
                             toBase);
}

bool taskExists(store::Database& db, int id) {
    return db.queryInt("SELECT count(*) FROM kechenbd_list WHERE tmpkbid=?1", id) > 0;
}

}  // namespace

bool isIsoDate(const std::string& text) {
    // Checks the shape first, so the std::stoi calls below see only digits.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[i] < '0' || text[i] > '9') return false;
    const int y = std::stoi(text.substr(0, 4)), mo = std::stoi(text.substr(5, 2)), d = std::stoi(text.substr(8, 2));
    if (y < 1 || mo < 1 || mo > 12 || d < 1) return false;
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // Days are checked against the month, with leap years by the Gregorian rule. Example:
    // "2024-02-29" passes (divisible by 4, not by 100), while "2100-02-29" fails.
    return d <= days[mo - 1] + (mo == 2 && leap ? 1 : 0);
}

std::vector<TaskInfo> listTasks(store::Database& db) {
    std::vector<TaskInfo> out;
    // ifnull turns missing texts into "" and a missing parent into 0; the subquery counts each
    // task's slot rows.
    auto st = db.prepare(
        "SELECT l.tmpkbid, ifnull(l.tmpkbname, ''), ifnull(l.begintime, ''), ifnull(l.endtime, ''),"
        " ifnull(l.chntime, ''), ifnull(l.parentid, 0),"
        " (SELECT count(*) FROM kechenbd_tmp t WHERE t.tmpkbid=l.tmpkbid)"
        " FROM kechenbd_list l ORDER BY l.tmpkbid");
    while (st.next()) {
        TaskInfo t;
        t.id = small(st.integer(0));
        t.name = st.text(1);
        t.from = datePart(st.text(2));
        t.to = datePart(st.text(3));
        // A task with only one end of its period is listed as undated.
        if (t.from.empty() || t.to.empty()) t.from.clear(), t.to.clear();
        t.changed = st.text(4);
        // A negative or out-of-range parent reads as 0, the permanent timetable.
        t.parent = std::max(0, small(st.integer(5)));
        t.rows = static_cast<int>(st.integer(6));
        out.push_back(std::move(t));
    }
    return out;
}

// Returns the smallest unused id from 1 up, scanning the ids in order. Example: ids 1, 2, 4 move
// next to 3, then 4 > 3 stops the scan and 3 is returned. A repeated id matches only once.
int firstFreeTaskId(store::Database& db) {
    int next = 1;
    auto ids = db.prepare("SELECT tmpkbid FROM kechenbd_list WHERE tmpkbid >= 1 ORDER BY tmpkbid");
    while (ids.next()) {
        const int64_t id = ids.integer(0);
        if (id > next) break;
        if (id == next) ++next;
    }
    return next;
}

// Walks parent links upward. It stops at a parent below 1, at a parent with no row, or at an id
// already seen; id itself starts in the set, so a loop back to the task ends the walk.
std::vector<int> ancestorsOf(store::Database& db, int id) {
    std::vector<int> chain;  // newest first while walking
    std::set<int> seen{id};
    int at = id;
    for (;;) {
        auto st = db.prepare("SELECT ifnull(parentid, 0) FROM kechenbd_list WHERE tmpkbid=?1");
        st.bind(1, at);
        if (!st.next()) break;
        const int parent = small(st.integer(0));
        if (parent < 1 || !taskExists(db, parent) || !seen.insert(parent).second) break;
        chain.push_back(parent);
        at = parent;
    }
    // Reversed so the oldest ancestor comes first. Example: 5 → 3 → 1 gives {1, 3}.
    std::reverse(chain.begin(), chain.end());
    return chain;
}

// ---- the operations of the task window ----------------------------------------------------

TemporaryTimetables::TemporaryTimetables(session::Session& session) : session_(session) {}

Status TemporaryTimetables::mayChange() const {
    // Without an open data file the session is not asked.
    if (!session_.db()) return refuse("没有打开数据文件。");
    return session_.canModify();
}

Status TemporaryTimetables::knownTask(int id) const {
    if (id >= 1 && taskExists(*session_.db(), id)) return Status::ok();
    return refuse("调代课任务 " + std::to_string(id) + " 不存在。");
}

Result<int> TemporaryTimetables::create(const NewTask& task) {
    KARVELA_TRY(mayChange());
    store::Database& db = *session_.db();
    const std::string name = task.name.empty() ? std::string(kNewTaskName) : task.name;
    if (utf8Length(name) > kNameLimit) return refuse("调代任务名称不能超过50个字。");
    // Both dates or neither; an undated task passes the following checks with both empty.
    if (task.from.empty() != task.to.empty()) return refuse("调代期限要同时填写起始和结束日期。");
    if (!task.from.empty() && (!isIsoDate(task.from) || !isIsoDate(task.to)))
        return refuse("日期应写成“年-月-日”，如 2026-09-01。");
    // Plain string comparison is enough, since both are checked "YYYY-MM-DD" texts.
    if (task.from > task.to) return refuse("起始日期不能晚于结束日期。");
    if (task.parent != 0) KARVELA_TRY(knownTask(task.parent));
    // task.now is used when given, otherwise the current local time.
    const std::string now = task.now.empty() ? localDateTimeText(std::time(nullptr)) : task.now;
    int id = 0;
    Status st = db.transaction([&] {
        // The id is chosen inside the same transaction as the insert that takes it.
        id = firstFreeTaskId(db);
        // Dates are stored with a midnight time appended; datePart strips it again in listTasks.
        const std::string from = task.from.empty() ? "" : task.from + " 00:00:00";
        const std::string to = task.to.empty() ? "" : task.to + " 00:00:00";
        db.exec(
            "INSERT INTO kechenbd_list(tmpkbid, tmpkbname, begintime, endtime, chntime, parentid)"
            " VALUES(?1, ?2, ?3, ?4, ?5, ?6)",
            id, name, from, to, now, task.parent);
    });
    if (!st) return st.refusal();
    return id;
}

Result<bool> TemporaryTimetables::rename(int id, const std::string& name) {
    KARVELA_TRY(mayChange());
    KARVELA_TRY(knownTask(id));
    store::Database& db = *session_.db();
    // false means nothing changed: an empty name, or the name already stored. The length is
    // checked only after that.
    if (name.empty() || db.queryText("SELECT tmpkbname FROM kechenbd_list WHERE tmpkbid=?1", id) == name) return false;
    if (utf8Length(name) > kNameLimit) return refuse("调代任务名称不能超过50个字。");
    Status st = db.transaction([&] { db.exec("UPDATE kechenbd_list SET tmpkbname=?1 WHERE tmpkbid=?2", name, id); });
    if (!st) return st.refusal();
    return true;
}

Result<int> TemporaryTimetables::clone(int id) {
    KARVELA_TRY(mayChange());
    KARVELA_TRY(knownTask(id));
    store::Database& db = *session_.db();
    int n = 0;
    Status st = db.transaction([&] {
        // The copy gets the next free id, the source's name with kCloneSuffix, the same period,
        // change time and parent, and every slot row in rowid order.
        n = firstFreeTaskId(db);
        db.exec(
            "INSERT INTO kechenbd_list(tmpkbid, tmpkbname, begintime, endtime, chntime, parentid)"
            " SELECT ?1, ifnull(tmpkbname, '') || ?2, begintime, endtime, chntime, parentid FROM kechenbd_list"
            " WHERE tmpkbid=?3",
            n, std::string(kCloneSuffix), id);
        db.exec(
            "INSERT INTO kechenbd_tmp(kechenid, theday, thejie, theban, thetea, theke, ishalf, tmpkbid)"
            " SELECT kechenid, theday, thejie, theban, thetea, theke, ishalf, ?1 FROM kechenbd_tmp WHERE tmpkbid=?2"
            " ORDER BY rowid",
            n, id);
    });
    if (!st) return st.refusal();
    return n;
}

Status TemporaryTimetables::remove(int id) {
    KARVELA_TRY(mayChange());
    KARVELA_TRY(knownTask(id));
    store::Database& db = *session_.db();
    return db.transaction([&] {
        // The relation takes the rows with the task; deleting them first keeps a
        // file whose relation was lost just as clean.
        db.exec("DELETE FROM kechenbd_tmp WHERE tmpkbid=?1", id);
        db.exec("DELETE FROM kechenbd_list WHERE tmpkbid=?1", id);
        // Children of the removed task become tasks on the permanent timetable.
        db.exec("UPDATE kechenbd_list SET parentid=0 WHERE parentid=?1", id);
    });
}

// Needs no task id; every task and every slot row goes in one transaction.
Status TemporaryTimetables::removeAll() {
    KARVELA_TRY(mayChange());
    store::Database& db = *session_.db();
    return db.transaction([&] {
        db.exec("DELETE FROM kechenbd_tmp");
        db.exec("DELETE FROM kechenbd_list");
    });
}

// ---- tasks as timetable states ------------------------------------------------------------

void LoadParentKb(store::Database& db, timetable::TimetableState& state, int id) {
    // The ancestors' rows go to the base oldest first, then the task's own.
    if (id < 1 || !taskExists(db, id)) return;
    for (int ancestor : ancestorsOf(db, id)) applyRowsOf(db, state, ancestor, true);
    applyRowsOf(db, state, id, true);
}

void installParentLoader(timetable::TimetableState& state) {
    state.setParentLoader([](store::Database& db, timetable::TimetableState& s) {
        const int self = s.temporary().TmpKbId;
        // A task not yet stored (TmpKbId below 1) builds on ParentKbID's chain including that
        // parent's own rows.
        if (self < 1) {
            LoadParentKb(db, s, s.temporary().ParentKbID);
            return;
        }
        // A stored task: its own chain, so that in a damaged file a loop back to
        // the task ends there instead of applying the task's rows to its base.
        for (int ancestor : ancestorsOf(db, self)) applyRowsOf(db, s, ancestor, true);
    });
}

namespace {

// Loads the model in temporary mode and grows its assignment arrays so that
// every (class, teacher, subject) of the rows of `ids` that is no assignment has
// an ad-hoc index, on top of the usual free area of RenKeNum entries. With none
// left such a row would apply as an empty slot, and the next save would drop
// the lesson from the task.
void loadWithAdHocArea(store::Database& db, model::SchoolModel& m, const std::set<int>& ids) {
    model::actLoadTeaDataExecute(db, m, true);
    std::set<std::tuple<int, int, int>> adHoc;
    auto st = db.prepare("SELECT DISTINCT theban, thetea, theke FROM kechenbd_tmp WHERE tmpkbid=?1 AND theke >= 1");
    for (int id : ids) {
        st.bind(1, id);
        while (st.next()) {
            const int b = small(st.integer(0)), t = small(st.integer(1)), k = small(st.integer(2));
            // A triple outside BTKtoRenkeid's extents is left out, as is any triple that already
            // has an assignment.
            const bool inArrays = b >= 1 && b < static_cast<int>(m.BTKtoRenkeid.extent(0)) && t >= 1 &&
                                  t < static_cast<int>(m.BTKtoRenkeid.extent(1)) && k >= 1 &&
                                  k < static_cast<int>(m.BTKtoRenkeid.extent(2));
            if (inArrays && m.BTKtoRenkeid(b, t, k) < 0) adHoc.insert({b, t, k});
        }
        // Reset so the statement can be bound to the next id.
        st.reset();
    }
    // Twice RenKeNum plus one entry per distinct ad-hoc triple. Example: RenKeNum 100 and 3
    // triples give 203. The arrays only grow, and all six grow together so their lengths stay
    // equal.
    const std::size_t want = static_cast<std::size_t>(2 * m.RenKeNum) + adHoc.size();
    if (want > m.RenkeTea.size())
        for (auto* v : {&m.RenkeTea, &m.RenkeBan, &m.RenkeKe, &m.RenkeJieshu, &m.RenkeHeban, &m.RenkeRoom})
            v->resize(want, 0);
}

}  // namespace

void loadModelForTasks(store::Database& db, model::SchoolModel& m, const std::vector<int>& tasks) {
    std::set<int> ids;
    for (int id : tasks) {
        // Ancestors are added too, since their rows are applied to the base.
        if (id < 1) continue;
        ids.insert(id);
        for (int a : ancestorsOf(db, id)) ids.insert(a);
    }
    loadWithAdHocArea(db, m, ids);
}

Status openTask(store::Database& db, model::SchoolModel& m, timetable::TimetableState& state, int id,
                const std::string& today) {
    timetable::TemporaryTimetable task;
    try {
        // Database errors become Error refusals, and the state is left untouched.
        if (id < 1 || !taskExists(db, id)) return refuse("调代课任务 " + std::to_string(id) + " 不存在。");
        const int parent = small(db.queryInt("SELECT ifnull(parentid, 0) FROM kechenbd_list WHERE tmpkbid=?1", id));
        task.TmpKbId = id;
        // A parent that no longer exists reads as 0.
        task.ParentKbID = parent >= 1 && taskExists(db, parent) ? parent : 0;
        loadModelForTasks(db, m, {id});
    } catch (const std::exception& e) {
        return refuse(e.what(), Severity::Error);
    }
    // The loader is installed before LoadKeChenData runs on the state.
    installParentLoader(state);
    return state.LoadKeChenData(db, 1, task, today);
}

std::vector<int> tasksInForce(store::Database& db, const std::string& date) {
    std::vector<int> out;
    // Only tasks with both dates whose period contains the date, both ends included. They are
    // ordered by start date, then id, and applied in that order.
    auto st = db.prepare(
        "SELECT tmpkbid FROM kechenbd_list WHERE length(begintime) >= 10 AND length(endtime) >= 10"
        " AND substr(begintime, 1, 10) <= ?1 AND substr(endtime, 1, 10) >= ?1"
        " ORDER BY substr(begintime, 1, 10), tmpkbid");
    st.bind(1, date);
    while (st.next()) out.push_back(small(st.integer(0)));
    return out;
}

Status loadInForce(store::Database& db, model::SchoolModel& m, timetable::TimetableState& state,
                   const std::string& date) {
    if (!isIsoDate(date)) return refuse("日期应写成“年-月-日”，如 2026-09-01。");
    std::vector<int> tasks;
    try {
        tasks = tasksInForce(db, date);
        // Only the tasks themselves apply: an ancestor counts when its own period
        // covers the date, and then it is in the list in its own right.
        loadWithAdHocArea(db, m, std::set<int>(tasks.begin(), tasks.end()));
    } catch (const std::exception& e) {
        return refuse(e.what(), Severity::Error);
    }
    timetable::TemporaryTimetable none;
    // No chain applies to the base here; only the tasks in force change undo position 0.
    state.setParentLoader({});
    KARVELA_TRY(state.LoadKeChenData(db, 1, none, date));
    try {
        // If any task fails to apply, the loaded data is freed, so no half-applied timetable stays
        // loaded.
        for (int id : tasks) applyRowsOf(db, state, id, false);
    } catch (const std::exception& e) {
        state.FreeKbData();
        return refuse(e.what(), Severity::Error);
    }
    return Status::ok();
}

std::vector<SlotChange> changesAgainstBase(const timetable::TimetableState& s) {
    std::vector<SlotChange> out;
    for (int b = 1; b <= s.classes(); ++b)
        for (int J = 1; J <= s.S(); ++J) {
            const int32_t b1 = s.Renke_B(b, J), b2 = s.Renke_B2(b, J), w1 = s.first(b, J), w2 = s.second(b, J);
            if (b1 == w1 && b2 == w2) continue;
            // A slot counts as split when either side has a second half.
            const bool split = b2 != timetable::kNone || w2 != timetable::kNone;
            if (!split) {
                // An unsplit slot gives one change of kind 0. A split slot gives kind 1 and kind 2
                // changes for the halves that differ. Example: base 12 with no second half,
                // working 12 with 30 as second, gives only {b, J, 2, kNone, 30}.
                out.push_back({b, J, 0, b1, w1});
                continue;
            }
            if (b1 != w1) out.push_back({b, J, 1, b1, w1});
            if (b2 != w2) out.push_back({b, J, 2, b2, w2});
        }
    return out;
}

}  // namespace karvela::versions
