/*
 * Answers the free-teacher query, runs the substitution tool and builds the distribution table,
 * each working on a TimetableState read at one undo position. ReShowTea and whyNotListed both run
 * reasonFor for a teacher. reasonFor walks the selected slots of a FreeQuery and, in substitution
 * mode, checks the subject, grade and class filters against the shown timetable's lesson, which
 * lessonAt looks up. ChnTea reads the working position through shownLesson and records one undo
 * step before it clears and places lessons slot by slot, keeping a message for every slot it
 * leaves alone. The fill functions write results into a workbook's first sheet, adding a sheet
 * when there is none.
 */
#include "versions/free_teachers.h"

#include <algorithm>

#include "common/text.h"
#include "model/school_model.h"
#include "spreadsheet/workbook.h"

namespace karvela::versions {

using timetable::kNone;
using timetable::TimetableState;

namespace {

// J maps to a day, the day to an index into WeekName, and J to a period number into JieName; the
// two names are joined with nothing between them.
std::string slotName(const model::SchoolModel& m, int J) {
    return m.WeekName[m.DayToWeek[m.JieToDay[J]]] + m.JieName[m.JieToPeriod[J]];
}

// The real assignments of each teacher (ad-hoc ones are no teaching assignment).
std::vector<std::vector<int>> assignmentsByTeacher(const TimetableState& s) {
    const model::SchoolModel& m = s.model();
    // Sized teachers() + 1 so that a 1-based teacher id indexes it directly; entry 0 stays empty.
    // Only indices below RenKeNum are read, and an assignment whose teacher lies outside
    // 1..teachers() is dropped.
    std::vector<std::vector<int>> out(static_cast<std::size_t>(s.teachers()) + 1);
    for (int r = 0; r < m.RenKeNum; ++r)
        if (m.RenkeTea[r] >= 1 && m.RenkeTea[r] <= s.teachers()) out[m.RenkeTea[r]].push_back(r);
    return out;
}

int32_t lessonAt(const TimetableState& s, int pos, const FreeQuery& q, int J) {
    // There is no shown timetable below id 1, and an id past the last teacher or class also gives
    // kNone, so the filters have no lesson to compare.
    if (q.shownId < 1) return kNone;
    int32_t a, b;
    if (q.teacherView) {
        if (q.shownId > s.teachers()) return kNone;
        a = s.Renke_T_undo(pos, q.shownId, J);
        b = s.Renke_T2_undo(pos, q.shownId, J);
    } else {
        if (q.shownId > s.classes()) return kNone;
        a = s.Renke_B_undo(pos, q.shownId, J);
        b = s.Renke_B2_undo(pos, q.shownId, J);
    }
    // The first position wins. When it is negative (empty, or -2 for a second-half-only slot), the
    // second position is used, and kNone only when both are negative.
    return a >= 0 ? a : b >= 0 ? b : kNone;
}

// The filter of the tool that teacher t fails at slot J (its caption), or nullptr.
const char* failedFilter(const TimetableState& s, const FreeQuery& q, const std::vector<int>& own, int32_t L) {
    // Filters apply only in the substitution tool and only where the shown timetable has a lesson
    // at the slot.
    if (!q.substitution || L < 0) return nullptr;
    const model::SchoolModel& m = s.model();
    // A teacher with no assignments fails every filter that is switched on.
    auto any = [&](auto pred) { return std::any_of(own.begin(), own.end(), pred); };
    // Checked in the order subject, grade, class, and only the first failing caption is returned.
    if (q.onlyKe && !any([&](int r) { return m.RenkeKe[r] == m.RenkeKe[L]; })) return "只显示同科";
    const int c = m.RenkeBan[L];
    // BanInJi gives the grade of a class, so this compares the grades of the teacher's classes
    // with the grade of the replaced lesson's class.
    if (q.onlyJi && !any([&](int r) { return m.BanInJi[m.RenkeBan[r]] == m.BanInJi[c]; })) return "只显示同级";
    if (q.onlyBan && !any([&](int r) { return m.RenkeBan[r] == c; })) return "只显示同班";
    return nullptr;
}

// The first reason t fails the query, "" when he meets it.
std::string reasonFor(const TimetableState& s, int pos, const FreeQuery& q, const std::vector<int>& own, int t) {
    const model::SchoolModel& m = s.model();
    // Bounded by both S() and the vector size, so a query built for fewer slots is never read past
    // its end. Slots are visited in increasing J, so the message names the earliest failing slot.
    for (int J = 1; J <= s.S() && J < static_cast<int>(q.JieVar.size()); ++J) {
        const int v = q.JieVar[J];
        if (v == kUnselected) continue;
        // Only the first position is read. A second-half-only slot holds -2, which is not kNone,
        // so that teacher counts as having a lesson (design note 2).
        const int32_t x = s.Renke_T_undo(pos, t, J);
        if (v == kFree && x != kNone) return m.TeaName[t] + "在" + slotName(m, J) + "有课。";
        if (v == kBusy && x == kNone) return m.TeaName[t] + "在" + slotName(m, J) + "没有课。";
        // Filters are checked only at slots marked free, after the teacher has passed the free
        // test there.
        if (v == kFree)
            if (const char* f = failedFilter(s, q, own, lessonAt(s, pos, q, J)))
                return m.TeaName[t] + "在" + slotName(m, J) + "不符合“" + f + "”。";
    }
    return {};
}

// The assignments of r's combined group (r alone when not combined).
bool combined(const model::SchoolModel& m, int r) {
    // Group 0 means the assignment is in no combined group.
    const int g = m.RenkeHeban[r];
    if (g == 0) return false;
    int n = 0;
    for (int x = 0; x < m.RenKeNum; ++x) n += m.RenkeHeban[x] == g ? 1 : 0;
    // A group counts as combined only with at least two members. Example: three assignments
    // carrying RenkeHeban 4 give n = 3, so the result is true.
    return n >= 2;
}

}  // namespace

// ---- the query grid ------------------------------------------------------------------------

FreeQuery FreeQuery::forSlots(int S, bool substitution) {
    FreeQuery q;
    // Two entries beyond S leave index 0 and index S+1 unused, so slots index from 1 to S. A
    // negative S clamps to 0 and gives two entries.
    q.JieVar.assign(static_cast<std::size_t>(std::max(S, 0)) + 2, kUnselected);
    q.substitution = substitution;
    return q;
}

void FreeQuery::toggle(int J) {
    // Accepts only 1..size-2, that is 1..S.
    if (J < 1 || J + 1 >= static_cast<int>(JieVar.size())) return;
    // The query cycles 0→1→2→0 (2+1 = 3, and 3 % 3 = 0). In the tool the modulus is 2, so kBusy
    // never appears there.
    JieVar[J] = (JieVar[J] + 1) % (substitution ? 2 : 3);
}

// Keeps the vector's size, so the slot range stays as forSlots set it.
void FreeQuery::clear() { std::fill(JieVar.begin(), JieVar.end(), kUnselected); }

void FreeQuery::setOnlyJi(bool on) {
    onlyJi = on;
    // Switching one off leaves the other as it was.
    if (on) onlyBan = false;
}

void FreeQuery::setOnlyBan(bool on) {
    onlyBan = on;
    if (on) onlyJi = false;
}

bool FreeQuery::anySelected() const {
    return std::any_of(JieVar.begin(), JieVar.end(), [](int v) { return v != kUnselected; });
}

std::vector<int> ReShowTea(const TimetableState& s, int pos, const FreeQuery& q) {
    std::vector<int> out;
    // Without a loaded state or any selected slot, no teacher is listed, not every teacher.
    if (!s.loaded() || !q.anySelected()) return out;
    // Built once and shared by every teacher's check.
    const auto own = assignmentsByTeacher(s);
    for (int t = 1; t <= s.teachers(); ++t)
        if (reasonFor(s, pos, q, own[t], t).empty()) out.push_back(t);
    return out;
}

std::string whyNotListed(const TimetableState& s, int pos, const FreeQuery& q, int t) {
    if (!s.loaded() || t < 1 || t > s.teachers()) return {};
    // Rebuilds the assignment lists on each call.
    return reasonFor(s, pos, q, assignmentsByTeacher(s)[t], t);
}

int32_t shownLesson(const TimetableState& s, const FreeQuery& q, int J) { return lessonAt(s, s.AtdoNum(), q, J); }

// ---- ChnTea ----------------------------------------------------------------------------------

Substitution ChnTea(TimetableState& s, const FreeQuery& q, int NewTea, int SelKe) {
    Substitution out;
    const model::SchoolModel& m = s.model();
    if (!s.loaded() || NewTea < 1 || NewTea > s.teachers()) return out;
    // The undo step is recorded before any slot is cleared, so everything below is undone as one
    // step.
    s.undoStep((q.teacherView ? timetable::kTeacherCode : timetable::kClassCode) + q.shownId);
    for (int J = 1; J <= s.S() && J < static_cast<int>(q.JieVar.size()); ++J) {
        // Skips unselected slots; in the tool toggle only ever gives 0 or kFree.
        if (q.JieVar[J] < kFree) continue;
        const std::string where = slotName(m, J);
        const int32_t L = shownLesson(s, q, J);
        // In the teacher view the class is the one the shown teacher teaches at J (0 when he has
        // nothing there). In the class view it is the shown class.
        const int d = q.teacherView ? (L >= 0 ? m.RenkeBan[L] : 0) : q.shownId;
        // A chosen subject overrides; otherwise the subject of the replaced lesson is used, 0 when
        // there is none.
        const int k = SelKe >= 1 ? SelKe : (L >= 0 ? m.RenkeKe[L] : 0);
        if (d < 1 || d > s.classes()) {
            out.skipped.push_back(where + "没有课，不能代课。");
            continue;
        }
        if (!m.GudinKe(d, J).empty()) {
            out.skipped.push_back(where + "在" + m.BanName[d] + "中被设为" + m.GudinKe(d, J) + "，不能代课。");
            continue;
        }
        if (k < 1) {
            out.skipped.push_back(where + "没有科目，不能代课。");
            continue;
        }
        // Never split a combined group (see the design notes).
        if (L >= 0 && combined(m, L)) {
            out.skipped.push_back(where + "是合班课，不能代课。");
            continue;
        }
        // The substitute must be free once class d's slot (and, in the teacher
        // view, the shown teacher's) is cleared.
        bool busy = false;
        // Both halves of NewTea's slot are checked. A lesson in class d does not block, since d is
        // cleared below. Nor does anything when NewTea is himself the shown teacher in the teacher
        // view, since his slot is cleared as well.
        for (int32_t x : {s.teacherFirst(NewTea, J), s.teacherSecond(NewTea, J)})
            if (x >= 0 && m.RenkeBan[x] != d && !(q.teacherView && NewTea == q.shownId)) busy = true;
        if (busy) {
            out.skipped.push_back(m.TeaName[NewTea] + "在" + where + "有课。");
            continue;
        }
        // A negative index means no ad-hoc position is left for (d, NewTea, k).
        const int r = s.adHocAssignment(d, NewTea, k);
        if (r < 0) {
            out.skipped.push_back(where + "没有空余的临时任课位置，不能代课。");
            continue;
        }
        // The index returned can be an assignment in a combined group, which is refused for the
        // same reason as the replaced lesson.
        if (combined(m, r)) {
            out.skipped.push_back(where + "是合班课，不能代课。");
            continue;
        }
        // The shown teacher's entry at J is cleared before class d's, so his lesson leaves both
        // views.
        if (q.teacherView) s.ClearJie(2, q.shownId, J, 0);
        // Class d is emptied whole: the replaced lesson and any half lesson
        // beside it leave for the temporary area, so the full lesson fits.
        s.ClearJie(1, d, J, 0);
        // A failed placement leaves the slot cleared and reports the slot as busy.
        if (s.placeLesson(r, J, 0))
            out.placed.push_back(J);
        else
            out.skipped.push_back(m.TeaName[NewTea] + "在" + where + "有课。");
    }
    return out;
}

// ---- distribution ----------------------------------------------------------------------------

Distribution distribution(const TimetableState& s, int pos) {
    Distribution d;
    const model::SchoolModel& m = s.model();
    const int ppd = m.PeriodsPerDay(), days = m.theDay;
    // The column order is a blank name column, the total, one column per period and then one per
    // day; fillDistributionSheet writes the rows in the same order.
    d.columns.push_back("");
    d.columns.push_back("合计");
    for (int p = 1; p <= ppd; ++p) d.columns.push_back(m.JieName[p]);
    for (int day = 1; day <= days; ++day) d.columns.push_back(m.WeekName[m.DayToWeek[day]]);
    auto row = [&](int id, const std::string& name) {
        DistributionRow r;
        r.id = id;
        r.name = name;
        r.periods.assign(static_cast<std::size_t>(ppd), 0);
        r.days.assign(static_cast<std::size_t>(days), 0);
        return r;
    };
    auto count = [&](DistributionRow& r, int J) {
        // JieToPeriod and JieToDay are 1-based, hence the -1.
        ++r.periods[static_cast<std::size_t>(m.JieToPeriod[J] - 1)];
        ++r.days[static_cast<std::size_t>(m.JieToDay[J] - 1)];
        ++r.total;
    };
    // Without loaded data the header columns are still returned, with no rows.
    if (!s.loaded()) return d;
    for (int t = 1; t <= s.teachers(); ++t) {
        DistributionRow r = row(t, m.TeaName[t]);
        for (int J = 1; J <= s.S(); ++J)
            if (s.Renke_T_undo(pos, t, J) >= 0 || s.Renke_T2_undo(pos, t, J) >= 0) count(r, J);
        d.teachers.push_back(std::move(r));
    }
    // Capped at kMaxSubjects, so subject k's row is at index k-1 and any higher subject number is
    // not counted.
    const int subjects = std::min(m.KemuOldNum, model::kMaxSubjects);
    for (int k = 1; k <= subjects; ++k) d.subjects.push_back(row(k, m.KemuName[k]));
    for (int b = 1; b <= s.classes(); ++b)
        for (int J = 1; J <= s.S(); ++J) {
            const int32_t r1 = s.Renke_B_undo(pos, b, J), r2 = s.Renke_B2_undo(pos, b, J);
            const int k1 = r1 >= 0 ? m.RenkeKe[r1] : 0, k2 = r2 >= 0 ? m.RenkeKe[r2] : 0;
            if (k1 >= 1 && k1 <= subjects) count(d.subjects[static_cast<std::size_t>(k1 - 1)], J);
            // The k2 != k1 test counts a slot once when both halves hold the same subject.
            // Example: mathematics in both halves adds 1 to mathematics, not 2.
            if (k2 >= 1 && k2 <= subjects && k2 != k1) count(d.subjects[static_cast<std::size_t>(k2 - 1)], J);
        }
    return d;
}

std::string countText(int n) { return n == 0 ? std::string() : std::to_string(n); }

void fillDistributionSheet(spreadsheet::Workbook& book, const Distribution& d) {
    // The first sheet is reused when the book has one, otherwise a sheet is added.
    spreadsheet::Worksheet& sheet = book.sheetCount() > 0 ? book.sheet(0) : book.addSheet();
    for (std::size_t c = 0; c < d.columns.size(); ++c) sheet.cell(1, static_cast<int>(c) + 1).setText(d.columns[c]);
    int rowNo = 2;
    // Teacher rows come first, then subject rows, numbered on from row 2 without a gap.
    for (const auto* rows : {&d.teachers, &d.subjects})
        for (const DistributionRow& r : *rows) {
            sheet.cell(rowNo, 1).setText(r.name);
            std::vector<int> values{r.total};
            values.insert(values.end(), r.periods.begin(), r.periods.end());
            values.insert(values.end(), r.days.begin(), r.days.end());
            for (std::size_t i = 0; i < values.size(); ++i)
                if (values[i] != 0) sheet.cell(rowNo, static_cast<int>(i) + 2).setNumber(values[i]);
            ++rowNo;
        }
    sheet.autoFitColumns();
}

void fillFreeListSheet(spreadsheet::Workbook& book, const model::SchoolModel& m, const std::vector<int>& teachers) {
    spreadsheet::Worksheet& sheet = book.sheetCount() > 0 ? book.sheet(0) : book.addSheet();
    sheet.cell(1, 1).setText("姓名");
    sheet.cell(1, 2).setText("节数");
    sheet.cell(1, 3).setText("任课");
    int rowNo = 2;
    for (int t : teachers) {
        sheet.cell(rowNo, 1).setText(m.TeaName[t]);
        int sum = 0, col = 3;
        // Only assignments below RenKeNum are listed, each in its own column from column 3 on.
        for (int r = 0; r < m.RenKeNum; ++r) {
            if (m.RenkeTea[r] != t) continue;
            sum += m.RenkeJieshu[r];
            sheet.cell(rowNo, col++)
                .setText(m.BanName[m.RenkeBan[r]] + "【" + m.KemuName[m.RenkeKe[r]] + "】" +
                         formatTenths(m.RenkeJieshu[r]) + "节");
        }
        // RenkeJieshu is in tenths of a lesson. Example: 35 and 20 give a sum of 55, written as
        // 5.5.
        sheet.cell(rowNo, 2).setNumber(sum / 10.0);
        ++rowNo;
    }
    sheet.autoFitColumns();
}

}  // namespace karvela::versions
