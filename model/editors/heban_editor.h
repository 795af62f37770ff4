// HebanEditor: the working state of the window "合班课". It holds a copy of the
// assignments (renkebd rows) and their combined-class groups; the window picks a
// course (a teacher and a subject), ticks classes of it, combines the ticked
// ones into a new group or dissolves a group, and "确定" stores the groups.
// Nothing reaches the file before "确定".
//
// Invariants:
//   1. Every group of groups() has at least one member, and each entry belongs
//      to at most one group (entry.group is 0 or the id of the group holding it).
//   2. Only entries of the chosen course that are in no group can be ticked, and
//      at most kMaxHebanClasses of them at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/result.h"
#include "model/editors/teacher_editor.h"
#include "model/heban_groups.h"

namespace karvela::store {
class Database;
}

namespace karvela::model {

inline constexpr const char* kHebanTooMany = "一次性合班不能超过50班";
inline constexpr const char* kHebanMayCombine = "符合条件\n可以合班";
inline constexpr const char* kHebanLessonsParked = "合班课调整后，相关课程被下放至暂放区。";
inline constexpr const char* kHebanHint =
    "步骤：第一步.选择要合班的课程；第二步.勾选合班的班级；第三步：点“合班”按钮。完成后点“确定”。";

// The live check of the ticked assignments: "←勾选合班班级" (none), "←至少选两个班"
// (one), "至少选择两个班\n半节课不能合班" (one with half a period), then for two or
// more, the first that applies of "非同一教师", "同班不需合班", "半节课不能合班",
// "节数不一致" (the order the teacher list's drag-to-combine checks them), else
// kHebanMayCombine. Only kHebanMayCombine allows combining.
std::string TestHeban(const std::vector<Assignment>& ticked);

class HebanEditor {
public:
    struct Entry {
        int64_t rowid = 0;  // the renkebd row
        int tea = 0, ban = 0, ke = 0;
        int jieshu = 0;  // tenths
        int group = 0;   // id of the group holding the entry, 0 none
    };
    struct Group {
        int id = 0;
        bool isNew = false;  // created since the window was opened
        std::vector<int> members;  // entry indexes, in the order they joined
    };
    struct Course {
        int tea = 0, ke = 0;
    };

    // Reads teachers, classes, subjects and every assignment of the file (table
    // order); the groups are the assignments' heban numbers. Throws
    // store::DatabaseError; the state is then empty.
    void load(store::Database& db);

    const std::vector<Entry>& entries() const { return entries_; }
    const std::vector<Group>& groups() const { return groups_; }
    bool modified() const { return modified_; }

    // Step 1: every (teacher, subject) with an assignment, by teacher, then subject.
    const std::vector<Course>& courses() const { return courses_; }
    std::string courseText(int course) const;  // teacher + "：" + subject
    // Chooses the course of step 2 (-1: none); the ticks are dropped.
    void chooseCourse(int course);
    int chosenCourse() const { return course_; }

    // Step 2: the entries of the chosen course in no group, in entry order.
    std::vector<int> candidates() const;
    std::string entryText(int entry) const;  // class + "（" + periods + "）"
    // Ticks or unticks a candidate. A 51st tick is refused with kHebanTooMany and
    // leaves the ticks as they were; an entry that is no candidate is a cancel.
    Status setTicked(int entry, bool ticked);
    bool isTicked(int entry) const;
    const std::vector<int>& ticked() const { return ticked_; }
    // TestHeban of the ticked entries.
    std::string check() const;

    // "合班    >>": the ticked entries become a new group; refused with check()'s
    // text unless it allows combining. The ticks are dropped.
    Status combine();
    // "<<  拆分合班": the group at `index` of groups() is dissolved; its members
    // become candidates again.
    void dissolve(int index);
    // "已存在合班课": teacher + "：" + the members as class + "（" + periods + "）"
    // joined by "、".
    std::string groupText(int index) const;

    // "确定", in one transaction: every heban is cleared; the groups of two or
    // more members, numbered 1..n in the order of groups(), are written on their
    // member rows (a group read with one member becomes a plain assignment); the stored
    // lessons of each member of a new group are deleted (they go back to the
    // parking area); then CheckHeban and ClearErrHeban. Returns whether lessons
    // were removed or the repair changed anything (the window then says
    // kHebanLessonsParked). A failure is the refusal ("保存失败，数据没有改动。…")
    // and the file is as it was. The caller checks the user may modify.
    Result<bool> store(store::Database& db) const;

private:
    std::string name(const std::vector<std::string>& names, int id) const;
    int groupIndex(int id) const;

    std::vector<std::string> teaNames_, banNames_, keNames_;  // [id]
    std::vector<Entry> entries_;
    std::vector<Group> groups_;
    std::vector<Course> courses_;
    std::vector<int> ticked_;
    int course_ = -1;
    int nextGroupId_ = 1;
    bool modified_ = false;
};

}  // namespace karvela::model
