// The placement preferences ("尽量排", "一定排", "不排") as the grid dialogs and
// karvela-cli edit them: a working copy of the subject and teacher levels taken
// from the loaded model, the click rule every grid shares, and the one writer
// of the tables teshuke and teshutea. The engine reads what this writes through
// the loaders (TeshuKe, TeshuTea), so:
//   1. A level every class of the school shares is stored once with banid NULL
//      (the whole school), never 0; every other non-zero level per class.
//   2. A save rewrites both tables in one transaction and then reloads the
//      model; a failure leaves the file and the model as they were.
//   3. The working copy covers the loaded subjects and teachers only (not the
//      500 and 1000 the model's arrays are sized for).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/result.h"
#include "model/grid.h"
#include "model/school_model.h"

namespace karvela::store {
class Database;
}

namespace karvela::conditions {

// "尽量排", "一定排", "不排"; "" for 自动 and any other value.
const char* levelText(int level);
// The cycle of a left click: 自动 → 尽量排 → 一定排 → 不排 → 自动.
inline uint8_t nextLevel(uint8_t level) { return static_cast<uint8_t>(level >= 3 ? 0 : level + 1); }

// What one cell of a grid shows for several objects: their common level, or
// that they differ.
struct CellLevel {
    uint8_t level = 0;
    bool differs = false;
    bool operator==(const CellLevel&) const = default;
};
// The level a left click sets: the next one after a common level; 自动 when the
// objects differ (the dialogs ask first where they do).
inline uint8_t clickedLevel(CellLevel cell) { return cell.differs ? 0 : nextLevel(cell.level); }

// A working copy of the levels, [subject][class][day ordinal][period] and
// [teacher][day ordinal][period]; class 0 is not used (a whole-school level is
// held in every class). Day ordinals run 1..7 and periods 1..27 as in the model.
class PreferenceSet {
public:
    PreferenceSet() = default;
    // The levels of `m`'s loaded subjects (1..KemuOldNum), classes (1..MaxBanID)
    // and teachers (1..TeaOldNum).
    static PreferenceSet fromModel(const model::SchoolModel& m);

    int subjectCount() const { return subjects_; }
    int classCount() const { return classes_; }
    int teacherCount() const { return teachers_; }

    // Out-of-range objects read as 自动 and are not written.
    uint8_t subject(int k, int b, int d, int p) const;
    void setSubject(int k, int b, int d, int p, uint8_t level);
    uint8_t teacher(int t, int d, int p) const;
    void setTeacher(int t, int d, int p, uint8_t level);

    // The cell of every subject of `subjects` in every class of `classes`; an
    // empty list gives 自动.
    CellLevel subjectCell(const std::vector<int>& subjects, const std::vector<int>& classes, int d, int p) const;
    CellLevel teacherCell(const std::vector<int>& teachers, int d, int p) const;
    void setSubjects(const std::vector<int>& subjects, const std::vector<int>& classes, int d, int p, uint8_t level);
    void setTeachers(const std::vector<int>& teachers, int d, int p, uint8_t level);
    // Every slot of the objects back to 自动.
    void clearSubjects(const std::vector<int>& subjects, const std::vector<int>& classes);
    void clearTeachers(const std::vector<int>& teachers);

    bool operator==(const PreferenceSet& o) const {
        return subjects_ == o.subjects_ && classes_ == o.classes_ && teachers_ == o.teachers_ &&
               ke_.flat() == o.ke_.flat() && tea_.flat() == o.tea_.flat();
    }

private:
    int subjects_ = 0, classes_ = 0, teachers_ = 0;
    model::Grid<uint8_t, 4> ke_;   // [k][b][d][p]
    model::Grid<uint8_t, 3> tea_;  // [t][d][p]
};

// Writes the rows of teshuke (rule 1 above) and teshutea for `set` after deleting
// the old ones, without a transaction of its own. Slots on days that are not
// taught or in periods beyond the day are not written.
void writeSubjectPreferences(store::Database& db, const model::SchoolModel& m, const PreferenceSet& set);
void writeTeacherPreferences(store::Database& db, const model::SchoolModel& m, const PreferenceSet& set);

// The save of a dialog: both tables in one transaction, then the model is
// reloaded. The refusal is saveInTransaction's text; nothing is written then.
Status savePreferences(store::Database& db, model::SchoolModel& m, const PreferenceSet& set);

// "全清": deletes every row of both tables in one transaction and reloads.
Status clearAllPreferences(store::Database& db, model::SchoolModel& m);

// The classes of a scope of the tree "全校" / grade / class: 0 the whole school,
// a negative number -g grade g, a positive number that class.
std::vector<int> classesOfScope(const model::SchoolModel& m, int scope);

}  // namespace karvela::conditions
