// ClassEditor: the working state of the classes tab "1.班级": grades in display
// order, each with its classes. Edited in memory; save() checks the names, then
// writes jibd and banbd in one transaction, renumbering grades 1..n by position
// and classes 1..n by grade, then position. The relations carry every id change
// to the tables that refer to classes and grades, and delete what belonged to a
// removed grade or class.
//
// Every change is published through changes() (EditorChange: rows are grades at
// the top level, classes under their grade's position). Each editing command
// records what it did; takeEdit() hands that over as one step the window can
// undo and redo.
//
// Invariants:
//   1. A grade or class loaded from the file keeps its stored id until the save;
//      one added since carries 0.
//   2. The editing commands never leave a grade without classes (a grade loaded
//      without classes is shown; the save drops it).
//   3. Every grade and class has a key no other one has: the fill's undo finds
//      names by it, and views name grades by it while positions shift.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/change_notifier.h"
#include "model/editors/editor_change.h"
#include "model/editors/editor_save.h"

namespace karvela {
class Prompter;
}
namespace karvela::store {
class Database;
}

namespace karvela::model {

struct SchoolModel;

struct ClassItem {
    int storedId = 0;  // banid in the file; 0 for a class added since the last save
    std::string name;
    int key = 0;  // unique within the editor, follows the class through moves
};

struct GradeGroup {
    int storedId = 0;  // jiid in the file; 0 for a grade added since the last save
    std::string name;
    std::vector<ClassItem> classes;
    int key = 0;  // unique within the editor (among grades and classes), follows the grade through moves
};

// A place in the list: a class, or a grade itself when cls is -1.
struct ClassPosition {
    int grade = -1;
    int cls = -1;
    bool operator==(const ClassPosition&) const = default;
};

enum class GradeNameFormat { Primary, SevenToNine, Chuji, NineYear, Senior, Complete, College };

// A grade read from a spreadsheet: its name and its class names, as read.
struct ImportedGrade {
    std::string name;
    std::vector<std::string> classes;
};

class ClassEditor {
public:
    static constexpr const char* kNewGrade = "未命名 年级";
    static constexpr const char* kNewClass = "未命名 班级";

    explicit ClassEditor(Prompter& prompter);

    // One editing step as recorded: what undo() takes back and redo() does again.
    class Edit {
    public:
        bool empty() const { return actions_.empty(); }

    private:
        friend class ClassEditor;
        struct Action {
            enum Kind { InsertGrade, RemoveGrade, InsertClass, RemoveClass, MoveGrade, MoveClass, Rename } kind;
            Action(Kind k, ClassPosition at = {}, ClassPosition to = {}) : kind(k), at(at), to(to) {}
            ClassPosition at;  // the grade (cls -1) or class acted on
            ClassPosition to;  // a move's destination, as positions once moved
            GradeGroup grade;  // the grade inserted or removed
            ClassItem item;    // the class inserted or removed
            std::string before, after;  // a rename
        };
        std::vector<Action> actions_;
    };

    // Called after every change of the working state (the tab marks the session dirty).
    std::function<void()> onModified;
    bool modified() const { return modified_; }
    // Every change, as it happens.
    ChangeNotifier<EditorChange>& changes() { return changes_; }

    // Entering the tab: the grades by id, each with its classes by id; published as
    // a reset, and what was recorded is dropped. Throws store::DatabaseError (the
    // list is then empty).
    void load(store::Database& db);

    // What the commands since the last call changed, as one step (empty when nothing).
    Edit takeEdit();
    // Takes a step back or does it again; the state must be the one the step left
    // (undo) or found (redo). Both publish their changes and count as modifications.
    void undo(const Edit& edit);
    void redo(const Edit& edit);

    const std::vector<GradeGroup>& grades() const { return grades_; }
    int classCount() const;
    // "     班级管理", and once anything was changed "     班级管理（共n班）".
    std::string title() const;

    // ---- editing commands -----------------------------------------------------------
    // Appends `count` (at least 1) grades "未命名 年级", each with one class
    // "未命名 班级"; returns the position of the first one.
    int addGrades(int count = 1);
    // Appends `count` (at least 1) classes "未命名 班级" to a grade.
    void addClasses(int grade, int count);
    // Removes a class; a grade left without classes goes too. Returns what to select
    // next: the class now at the same place in the grade, else the one before it,
    // else nothing.
    ClassPosition deleteClass(ClassPosition at);
    // Asks "删除级组时…" and removes the grade with its classes; false when cancelled.
    bool deleteGrade(int grade);
    // Moves a grade one position up (-1) or down (+1); false at the edge.
    bool moveGrade(int grade, int delta);
    // Moves a class to index `toIndex` (0..size) of grade `toGrade`, as a drag and
    // drop does; grades left empty are removed. Returns the class's new position.
    ClassPosition moveClass(ClassPosition from, int toGrade, int toIndex);
    void renameGrade(int grade, const std::string& name);
    void renameClass(ClassPosition at, const std::string& name);
    // "班名填充规则": every class becomes grade name + text1 + its position in the
    // grade (1, 2, 3 ...) + text2.
    void fillClassNames(const std::string& text1, const std::string& text2);
    // "撤消填充班级": the names from before the last fill, for the classes still there.
    bool undoFillClassNames();
    bool canUndoFill() const { return !beforeFill_.empty(); }
    // "导入班级数据..": appends the grades after the existing ones, each with its
    // classes, as one step; what is there stays. A grade without classes adds
    // nothing (the save would drop it). Returns how many grades were added; the
    // names are checked by the save as typed names are.
    int importGrades(const std::vector<ImportedGrade>& grades);
    // Grade names by position; positions beyond the format keep their names. The
    // college format counts back from `currentYear` for the last grade.
    void applyGradeFormat(GradeNameFormat format, int currentYear);
    static std::vector<std::pair<GradeNameFormat, std::string>> gradeFormats();
    static std::vector<std::string> gradeFormatNames(GradeNameFormat format, int gradeCount, int currentYear);

    // The save: the checks in order (the first failure is the refusal, its place
    // kept in offending(), and nothing is written), the question when deleted
    // classes take placed lessons with them ("取消" writes nothing), then one
    // transaction (a failure is the refusal). New classes copy the fixed free periods and weekly periods
    // of their grade's last kept class. Afterwards the combined classes are
    // repaired, the model rebuilt through the loader chain and the list reloaded;
    // the notices say what the repair or the reload found.
    SaveOutcome save(store::Database& db, SchoolModel& model);
    std::optional<ClassPosition> offending() const { return offending_; }

private:
    using Action = Edit::Action;
    void touch();
    // Applies an action and publishes it; record() also keeps it for takeEdit().
    void perform(const Action& action);
    void record(Action action);
    static Action inverse(const Action& action);
    bool invariantsHold() const;
    std::optional<std::string> check();
    bool writeTo(store::Database& db) const;
    ClassItem newClass();

    Prompter& prompter_;
    std::vector<GradeGroup> grades_;
    bool modified_ = false;
    int nextKey_ = 1;
    std::vector<std::pair<int, std::string>> beforeFill_;  // key -> name before the last fill
    std::optional<ClassPosition> offending_;
    ChangeNotifier<EditorChange> changes_;
    std::vector<Action> recording_;
};

}  // namespace karvela::model
