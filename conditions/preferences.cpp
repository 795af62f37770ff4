/*
 * Holds, per day and period, the preference level of each subject in each class and of each
 * teacher. It copies these from the model into 1-based tables of 8 days by 28 periods, where index
 * 0 is unused. Reads and writes go through bounds-checked accessors that treat out-of-range slots
 * as level 0. The multi-selection helpers fold or apply one level across a set of cells. Saving
 * deletes both database tables, writes every non-zero level back with days mapped to weekdays, and
 * reloads the model.
 */
#include "conditions/preferences.h"

#include <algorithm>

#include "model/editors/editor_save.h"
#include "store/database.h"
#include "store/school_rows.h"

namespace karvela::conditions {

using model::kMaxPeriodsPerDay;

// Level 0 and any unknown level both give an empty text.
const char* levelText(int level) {
    switch (level) {
        case model::kPrefer: return "尽量排";
        case model::kMust: return "一定排";
        case model::kNever: return "不排";
        default: return "";
    }
}

// Each count is the smallest of the model's count, the fixed limit and the table extent less one,
// so every copied index stays inside m's tables. A negative or empty source gives a count of 0.
PreferenceSet PreferenceSet::fromModel(const model::SchoolModel& m) {
    PreferenceSet s;
    s.subjects_ = std::max(0, std::min({m.KemuOldNum, model::kMaxSubjects,
                                        m.TeshuKe.empty() ? 0 : static_cast<int>(m.TeshuKe.extent(0)) - 1}));
    s.classes_ = std::max(0, std::min(m.MaxBanID, m.TeshuKe.empty() ? 0 : static_cast<int>(m.TeshuKe.extent(1)) - 1));
    s.teachers_ = std::max(0, std::min({m.TeaOldNum, model::kMaxTeachers,
                                        m.TeshuTea.empty() ? 0 : static_cast<int>(m.TeshuTea.extent(0)) - 1}));
    s.ke_.resize({static_cast<std::size_t>(s.subjects_ + 1), static_cast<std::size_t>(s.classes_ + 1), 8, 28}, 0);
    s.tea_.resize({static_cast<std::size_t>(s.teachers_ + 1), 8, 28}, 0);
    for (int k = 1; k <= s.subjects_; ++k)
        for (int b = 1; b <= s.classes_; ++b)
            for (int d = 1; d <= 7; ++d)
                for (int p = 1; p <= kMaxPeriodsPerDay; ++p) s.ke_(k, b, d, p) = m.TeshuKe(k, b, d, p);
    for (int t = 1; t <= s.teachers_; ++t)
        for (int d = 1; d <= 7; ++d)
            for (int p = 1; p <= kMaxPeriodsPerDay; ++p) s.tea_(t, d, p) = m.TeshuTea(t, d, p);
    return s;
}

namespace {
bool slotInRange(int d, int p) { return d >= 1 && d <= 7 && p >= 1 && p <= kMaxPeriodsPerDay; }
}  // namespace

// Out-of-range indices read as 0, the same as "no preference", so callers can probe any cell
// without checking it first.
uint8_t PreferenceSet::subject(int k, int b, int d, int p) const {
    if (k < 1 || k > subjects_ || b < 1 || b > classes_ || !slotInRange(d, p)) return 0;
    return ke_(k, b, d, p);
}

void PreferenceSet::setSubject(int k, int b, int d, int p, uint8_t level) {
    // Out-of-range cells and levels above 3 are dropped silently rather than reported.
    if (k < 1 || k > subjects_ || b < 1 || b > classes_ || !slotInRange(d, p) || level > 3) return;
    ke_(k, b, d, p) = level;
}

uint8_t PreferenceSet::teacher(int t, int d, int p) const {
    if (t < 1 || t > teachers_ || !slotInRange(d, p)) return 0;
    return tea_(t, d, p);
}

void PreferenceSet::setTeacher(int t, int d, int p, uint8_t level) {
    if (t < 1 || t > teachers_ || !slotInRange(d, p) || level > 3) return;
    tea_(t, d, p) = level;
}

// Folds the cells of every subject and class pair into one level. The first differing level ends
// the scan with {0, true}, marking the selection as mixed; for example, levels 1,1,2 return mixed
// at the third pair. Empty lists leave the default CellLevel.
CellLevel PreferenceSet::subjectCell(const std::vector<int>& subjects, const std::vector<int>& classes, int d,
                                     int p) const {
    CellLevel cell;
    bool first = true;
    for (int k : subjects)
        for (int b : classes) {
            const uint8_t level = subject(k, b, d, p);
            if (first) {
                cell.level = level;
                first = false;
            } else if (level != cell.level) {
                return {0, true};
            }
        }
    return cell;
}

// Same folding as subjectCell, over teachers only.
CellLevel PreferenceSet::teacherCell(const std::vector<int>& teachers, int d, int p) const {
    CellLevel cell;
    bool first = true;
    for (int t : teachers) {
        const uint8_t level = teacher(t, d, p);
        if (first) {
            cell.level = level;
            first = false;
        } else if (level != cell.level) {
            return {0, true};
        }
    }
    return cell;
}

void PreferenceSet::setSubjects(const std::vector<int>& subjects, const std::vector<int>& classes, int d, int p,
                                uint8_t level) {
    for (int k : subjects)
        for (int b : classes) setSubject(k, b, d, p, level);
}

void PreferenceSet::setTeachers(const std::vector<int>& teachers, int d, int p, uint8_t level) {
    for (int t : teachers) setTeacher(t, d, p, level);
}

// Resets every slot of the selection to 0, including periods beyond the school's day, because
// setSubject only bounds-checks against the table size.
void PreferenceSet::clearSubjects(const std::vector<int>& subjects, const std::vector<int>& classes) {
    for (int d = 1; d <= 7; ++d)
        for (int p = 1; p <= kMaxPeriodsPerDay; ++p) setSubjects(subjects, classes, d, p, 0);
}

void PreferenceSet::clearTeachers(const std::vector<int>& teachers) {
    for (int d = 1; d <= 7; ++d)
        for (int p = 1; p <= kMaxPeriodsPerDay; ++p) setTeachers(teachers, d, p, 0);
}

// Rewrites the whole table; the delete runs even when there are no classes, which leaves the table
// empty.
void writeSubjectPreferences(store::Database& db, const model::SchoolModel& m, const PreferenceSet& set) {
    db.exec("DELETE FROM teshuke");
    const int classes = set.classCount(), perDay = m.PeriodsPerDay();
    if (classes == 0) return;
    for (int k = 1; k <= set.subjectCount(); ++k)
        for (int d = 1; d <= std::min(m.theDay, 7); ++d) {
            // Table days are schedule days; the stored row uses the weekday from DayToWeek, and
            // days with no valid weekday are skipped.
            const int weekday = m.DayToWeek[d];
            if (weekday < 1 || weekday > 7) continue;
            for (int p = 1; p <= std::min(perDay, kMaxPeriodsPerDay); ++p) {
                const uint8_t first = set.subject(k, 1, d, p);
                bool same = true;
                // With 3 classes at levels 2,2,2 a single whole-school row is written; at 2,0,2
                // the loop below writes rows for classes 1 and 3 only. A shared level of 0 writes
                // nothing.
                for (int b = 2; b <= classes && same; ++b) same = set.subject(k, b, d, p) == first;
                if (same) {
                    // A whole-school row: banid NULL, which the relation to banbd accepts.
                    if (first != 0) store::insertSubjectPreference(db, k, std::nullopt, weekday, p, first);
                    continue;
                }
                for (int b = 1; b <= classes; ++b)
                    if (const uint8_t level = set.subject(k, b, d, p); level != 0)
                        store::insertSubjectPreference(db, k, b, weekday, p, level);
            }
        }
}

// Teacher rows have no whole-school form; each non-zero level becomes its own row.
void writeTeacherPreferences(store::Database& db, const model::SchoolModel& m, const PreferenceSet& set) {
    db.exec("DELETE FROM teshutea");
    const int perDay = m.PeriodsPerDay();
    for (int t = 1; t <= set.teacherCount(); ++t)
        for (int d = 1; d <= std::min(m.theDay, 7); ++d) {
            const int weekday = m.DayToWeek[d];
            if (weekday < 1 || weekday > 7) continue;
            for (int p = 1; p <= std::min(perDay, kMaxPeriodsPerDay); ++p)
                if (const uint8_t level = set.teacher(t, d, p); level != 0)
                    store::insertTeacherPreference(db, t, weekday, p, level);
        }
}

Status savePreferences(store::Database& db, model::SchoolModel& m, const PreferenceSet& set) {
    // Both tables are rewritten inside one transaction. The model is reloaded only after it
    // succeeds, so a failure returns before m changes.
    Status st = model::saveInTransaction(db, [&] {
        writeSubjectPreferences(db, m, set);
        writeTeacherPreferences(db, m, set);
    });
    if (!st) return st;
    return model::reloadModel(db, m);
}

Status clearAllPreferences(store::Database& db, model::SchoolModel& m) {
    Status st = model::saveInTransaction(db, [&] {
        db.exec("DELETE FROM teshuke");
        db.exec("DELETE FROM teshutea");
    });
    if (!st) return st;
    return model::reloadModel(db, m);
}

// A positive scope is one class, kept only when it does not exceed MaxBanID. A scope of 0 selects
// every class. A negative scope selects the classes whose BanInJi entry equals its magnitude; for
// example, -2 picks classes with BanInJi[b] == 2. Classes past the end of BanInJi are never
// matched.
std::vector<int> classesOfScope(const model::SchoolModel& m, int scope) {
    std::vector<int> out;
    if (scope > 0) {
        if (scope <= m.MaxBanID) out.push_back(scope);
        return out;
    }
    for (int b = 1; b <= m.MaxBanID; ++b)
        if (scope == 0 || (b < static_cast<int>(m.BanInJi.size()) && m.BanInJi[b] == -scope)) out.push_back(b);
    return out;
}

}  // namespace karvela::conditions
