// The free-teacher query ("查询空闲或有课的老师"), the substitution tool it
// becomes inside an open task ("临时代课", ChnTea), and the distribution table
// ("教师、课程分布情况"): plain functions of a timetable state, shared by the
// windows and karvela-cli free / temp substitute.
//
// Design notes:
//   1. The query reads one undo position: 0 for the query (the permanent
//      timetable with the tasks in force), AtdoNum for the substitution tool.
//   2. A teacher is free at J when his first position there is -1; a teacher
//      with only a second-half lesson (first position -2) is not free.
//   3. ChnTea is one undo step. A combined lesson is never split: its slot is
//      skipped with a message, since a substitute placed in one class would leave
//      the absent teacher in the group's other classes with his entry cleared.
//   4. The distribution counts a slot once when either half holds a lesson, so
//      a lesson in the second half of a split slot counts too.
#pragma once

#include <string>
#include <vector>

#include "timetable/timetable_state.h"

namespace karvela::spreadsheet {
class Workbook;
}

namespace karvela::versions {

// JieVar values.
inline constexpr int kUnselected = 0, kFree = 1, kBusy = 2;

struct FreeQuery {
    std::vector<int> JieVar;       // [J], S + 2 entries
    bool substitution = false;     // isChn: the tool "临时代课"
    // The shown timetable in substitution mode (the filters read its lessons).
    bool teacherView = false;
    int shownId = 0;
    bool onlyKe = false, onlyJi = false, onlyBan = false;  // 只显示同科 / 同级 / 同班

    // All slots unselected, for a state of S slots.
    static FreeQuery forSlots(int S, bool substitution = false);
    // LbMouseDown: 0 -> 1 -> 2 -> 0 in the query, 0 <-> 1 in the tool.
    void toggle(int J);
    // "复位重选".
    void clear();
    // "只显示同级" and "只显示同班" exclude each other.
    void setOnlyJi(bool on);
    void setOnlyBan(bool on);
    bool anySelected() const;
};

// ReShowTea: the teachers (1 .. teachers()) that meet every selected slot of `q`
// in undo position `pos`, in id order; empty when nothing is selected.
std::vector<int> ReShowTea(const timetable::TimetableState& s, int pos, const FreeQuery& q);

// Why teacher t is not in ReShowTea's list, naming the first slot that fails
// ("王老师在星期一第1节有课。"), or "" when he is listed.
std::string whyNotListed(const timetable::TimetableState& s, int pos, const FreeQuery& q, int t);

// The lesson of the shown class or teacher at J in the working state that the
// substitution replaces: first position, else the second; -1 when none.
int32_t shownLesson(const timetable::TimetableState& s, const FreeQuery& q, int J);

struct Substitution {
    std::vector<int> placed;             // slots covered
    std::vector<std::string> skipped;    // one message per slot left as it was
};

// ChnTea(NewTea): one undo step over the working state (a temporary task must
// be open), covering every selected slot with NewTea as a full lesson, in the
// subject `SelKe` when >= 1, else the subject of the replaced lesson. A slot is
// skipped (with a message) at a fixed period of the class, without a class or a
// subject, for a combined lesson, when no ad-hoc index is free, or when NewTea
// is not free there.
Substitution ChnTea(timetable::TimetableState& s, const FreeQuery& q, int NewTea, int SelKe);

// ---- distribution -----------------------------------------------------------------------

struct DistributionRow {
    int id = 0;
    std::string name;
    int total = 0;
    std::vector<int> periods;  // [period number - 1]
    std::vector<int> days;     // [taught day - 1]
};

struct Distribution {
    std::vector<std::string> columns;  // "", "合计", the period names, the day names
    std::vector<DistributionRow> teachers, subjects;
};

// FrmSeePos: every teacher, then every subject (1 .. KemuOldNum), counted on
// undo position `pos`.
Distribution distribution(const timetable::TimetableState& s, int pos);
// A count as the table shows it: zero is an empty cell.
std::string countText(int n);

// The workbooks of "导出至电子表格" and "导出名单" (one sheet each).
void fillDistributionSheet(spreadsheet::Workbook& book, const Distribution& d);
// Row 1 "姓名", "节数", "任课"; then per teacher his weekly amount and one cell
// per assignment: BanName + "【" + KemuName + "】" + amount + "节".
void fillFreeListSheet(spreadsheet::Workbook& book, const model::SchoolModel& m, const std::vector<int>& teachers);

}  // namespace karvela::versions
