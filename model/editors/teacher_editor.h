// TeacherEditor: the working state of step 4, shown by two views, the
// assignment grid "4.教师2" (classes by subjects) and the teacher list "4.教师".
// It holds the teacher rows in display order (names, short names, placement
// preferences, the tick boxes the preference window reads) and its own copy of
// the assignment arrays (RenkeTea, RenkeBan, RenkeKe, RenkeJieshu, RenkeHeban),
// so a teacher added since the last save can be assigned, ticked and given
// preferences, and switching views keeps unsaved work. btnSaveTeaClick writes
// teabd, renkebd and teshutea in one transaction, renumbers the teachers 1..n
// by row, drops stored lessons no assignment covers and repairs the combined
// classes.
//
// Every change is published through changes(): teacher rows are the top level
// (parent -1); a Values change with parent kCellParent names the grid cells
// (cellKey(banid, kemuid)) whose assignments changed. Each editing command
// records what it did; takeEdit() hands that over as one step the window can
// undo and redo.
//
// Invariants:
//   1. Every teacher row has an id no other row has, 1..1000; a row added since
//      the last save has one above the number of teachers loaded, so it never
//      takes over the lessons, pairs or groups of a teacher deleted meanwhile.
//   2. An assignment entry either is free (teacher 0, periods 0, group 0) or
//      names a teacher row of the editor, a loaded class and subject, and
//      periods above 0. Deleting a teacher frees their entries.
//   3. The cell and teacher indexes list exactly the entries that are not free,
//      in entry order.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/change_notifier.h"
#include "model/editors/editor_change.h"
#include "model/editors/editor_save.h"
#include "model/grid.h"

namespace karvela {
class Prompter;
}
namespace karvela::store {
class Database;
}

namespace karvela::model {

struct SchoolModel;

struct TeacherRow {
    int id = 0;          // teaid in the file, or the id a new row is inserted with
    bool isNew = false;  // added since the last save
    std::string name;    // "教师全称"
    std::string shortName;
    Grid<uint8_t, 2> teshu;  // [day ordinal 0..7][period 0..27] preference level
    bool ticked = false;     // the tick box the preference window reads; not a change of data
};

// One entry of the assignment arrays.
struct Assignment {
    int tea = 0;     // 0: the entry is free
    int ban = 0;
    int ke = 0;
    int jieshu = 0;  // tenths
    int heban = 0;   // combined-class group, 0 none
    bool isFree() const { return tea == 0; }
    bool operator==(const Assignment&) const = default;
};

// A (class, subject) with periods nobody teaches yet.
struct RemainingEntry {
    int ban = 0;
    int ke = 0;
    int tenths = 0;
    bool operator==(const RemainingEntry&) const = default;
};

// A line of the window "修改任课节数": the entry, its teacher and its periods as text.
struct SplitLine {
    int entry = 0;
    std::string teacher;
    std::string periods;
};

struct TeacherGroup {
    int id = 0;
    std::string name;
    std::vector<int> members;  // teacher ids
};

// A teacher read from a name sheet.
struct ImportedTeacher {
    std::string name;
    std::string shortName;
};

// One teacher of an imported assignment cell: `tenths` periods of (class,
// subject), or, with tenths 0, whatever the cell still has left.
struct AssignmentPiece {
    std::string teacher;
    int ban = 0;
    int ke = 0;
    int tenths = 0;
};

struct AssignmentImportCounts {
    int assignments = 0;    // pieces that added periods
    int teachersAdded = 0;  // rows made for names not yet known
};

enum class TeacherShortName { WithoutSurname, FirstChar, LastChar, Number, FullName };

// How a grid cell looks: no weekly periods (disabled), fully assigned, or under-
// or over-assigned.
enum class CellState { NoPeriods, Complete, Incomplete };

// A typed number of periods in tenths: digits with at most one "."; a decimal
// part makes it the whole part + .5 ("2.3" -> 25). nullopt for anything else
// (text, a sign, empty).
std::optional<int> parseAssignedPeriods(std::string_view text);

class TeacherEditor {
public:
    static constexpr int kMaxTeacherId = 1000;
    static constexpr int kCellParent = -2;
    static constexpr const char* kReplaceTitle = "是否替换原任课教师";
    static constexpr const char* kReplaceQuestion = "任课节数已分配，无需再添加。\r\n是否替换";
    static constexpr const char* kNotANumber = "节数必须录入数字";
    static constexpr const char* kNothingToSplit = "未填充教师，没必要修改。";
    static constexpr const char* kCannotCopy = "此处存在多位教师任课，不能复制。";
    static constexpr const char* kChooseTeacherFirst = "请选择教师进行添加任课。";
    static constexpr const char* kDragToCombine = "将课节拖放在一起就可以合班";
    static constexpr const char* kTooManyTeachers = "教师数量已达上限（1000个）。";

    // The fields a Values change of teacher rows names (EditorChange::fields).
    enum Field : unsigned {
        NameField = 1,
        ShortNameField = 2,
        AssignmentsField = 4,  // the summaries; with kCellParent: the cells
        PreferencesField = 8,
        TickField = 16,
    };

    static int cellKey(int banid, int kemuid) { return banid * 512 + kemuid; }
    static int classOfKey(int key) { return key / 512; }
    static int subjectOfKey(int key) { return key % 512; }

    // One editing step as recorded: what undo() takes back and redo() does again.
    class Edit {
    public:
        bool empty() const { return actions_.empty(); }

    private:
        friend class TeacherEditor;
        struct Action {
            enum Kind { SetRows, InsertRow, RemoveRow, MoveRow, SetAssignments } kind;
            Action(Kind k, int row = 0, int to = 0) : kind(k), row(row), to(to) {}
            int row = 0;  // the first row set, the row inserted or removed, a move's source
            int to = 0;   // a move's destination (its index once moved)
            unsigned fields = 0;
            std::vector<TeacherRow> before, after;  // SetRows: each row; Insert/Remove: the row
            // SetAssignments: the array's size before and after, and the entries that differ.
            std::size_t sizeBefore = 0, sizeAfter = 0;
            std::vector<int> entries;
            std::vector<Assignment> entriesBefore, entriesAfter;
        };
        std::vector<Action> actions_;
    };

    explicit TeacherEditor(Prompter& prompter);

    // Called after every change of the working data (the tab marks the session dirty).
    std::function<void()> onModified;
    bool modified() const { return modified_; }
    ChangeNotifier<EditorChange>& changes() { return changes_; }

    // Entering the step: rebuilds `model` from the file (actLoadTeaDataExecute)
    // and takes the teachers, assignments, preferences, classes, subjects,
    // weekly periods and teacher groups from it, published as a reset; what was
    // recorded is dropped. Throws store::DatabaseError (the state is then empty).
    void load(store::Database& db, SchoolModel& model);

    Edit takeEdit();
    void undo(const Edit& edit);
    void redo(const Edit& edit);

    // ---- what was loaded ----------------------------------------------------------
    int rowCount() const { return static_cast<int>(rows_.size()); }
    const TeacherRow& row(int r) const { return rows_[r]; }
    // The row of a teacher id; -1 when no row has it.
    int rowOfId(int teaid) const;
    int classCount() const { return classCount_; }      // classes 1..classCount()
    int subjectCount() const { return subjectCount_; }  // subjects 1..subjectCount()
    std::string className(int banid) const;
    std::string subjectName(int kemuid) const;
    // Weekly periods of the subject in the class, tenths, as loaded.
    int weeklyPeriods(int banid, int kemuid) const;
    const std::vector<TeacherGroup>& groups() const { return groups_; }

    // ---- assignments ----------------------------------------------------------------
    const std::vector<Assignment>& assignments() const { return assignments_; }
    // The entries of a cell / of a teacher id that are not free, in entry order.
    const std::vector<int>& entriesOfCell(int banid, int kemuid) const;
    const std::vector<int>& entriesOfTeacher(int teaid) const;
    // Weekly periods minus the periods of the cell's assignments (tenths, may be negative).
    int remaining(int banid, int kemuid) const;
    CellState cellState(int banid, int kemuid) const;
    // The assigned teachers one per line, each followed by "," and the periods when
    // `withPeriods`.
    std::string cellText(int banid, int kemuid, bool withPeriods) const;
    // Every (class, subject) with periods left, by class, then subject.
    std::vector<RemainingEntry> remainingEntries() const;
    // The periods of a teacher row's assignments, tenths.
    int totalOf(int r) const;
    // "共" + total + "节:" + "[class<subject>n节];  " per assignment, the last
    // separator cut; the short form lists the first only, then " ...   ".
    std::string summary(int r, bool shortForm) const;
    // The panel title of a teacher's assignments: "任课情况", once anything is
    // assigned "任课情况（已分配" + total + "节）".
    std::string assignmentTitle(int r) const;

    // The selection rule: teacher row r on (class, subject). With periods left they
    // are added to the teacher; with none, asks whether to replace (OK: the cell's
    // assignments go and the teacher takes the full weekly periods; Cancel: a
    // refusal without message). A pair without weekly periods is refused likewise.
    Status chooseTeacher(int r, int banid, int kemuid);
    // Copy mode: the row of the one teacher of a cell. Refused with
    // kCannotCopy when several teach there, without a message when nobody does.
    Result<int> copySource(int banid, int kemuid) const;
    // Frees every assignment of the cell.
    void clearCell(int banid, int kemuid);
    // The lines of "修改任课节数"; refused with kNothingToSplit for an empty cell.
    Result<std::vector<SplitLine>> splitLines(int banid, int kemuid) const;
    // Sets the cell's assignments to `periods`, one text per line of splitLines
    // (a line at 0 frees its entry). Refused, changing nothing, when a text is not
    // a number (kNotANumber) or the sum exceeds the weekly periods ("设置了…").
    Status applySplit(int banid, int kemuid, const std::vector<std::string>& periods);
    // Adds `text` periods of (class, subject) to teacher row r, as the "节数"
    // window after a drag from "剩余任课" does: a number above 0 and at most what is
    // left. Refused with the reason, changing nothing.
    Status assignRemaining(int r, int banid, int kemuid, const std::string& text);
    // "添任课": `text` periods of any (class, subject) with weekly periods.
    Status addAssignment(int r, int banid, int kemuid, const std::string& text);
    // "批量添加任课": every cell with what is left of it; refused with
    // kChooseTeacherFirst without a teacher.
    Status assignAll(int r, const std::vector<std::pair<int, int>>& cells);
    // "删任课": frees an entry.
    void deleteAssignment(int entry);
    // "取消合班": the entry's whole group becomes plain assignments. A plain entry
    // is refused with kDragToCombine (the hint the button gives).
    Status dissolveCombined(int entry);
    // Dropping entry `from` on entry `onto` of the same teacher and subject makes
    // them (and the groups they are in) one combined class; refused with the
    // reason ("节数不一致", "同班不需合班", "半节课不能合班" ...).
    Status combine(int from, int onto);
    // Assignment import: the teacher row named exactly `teacherName` (a new row
    // when there is none) gets `tenths` of (class, subject). Returns the row;
    // refused for a 1001st teacher, a class or subject outside the loaded ones,
    // or periods not above 0.
    Result<int> inputRenke(const std::string& teacherName, int banid, int kemuid, int tenths);
    // Frees every assignment (the assignment import starts from none).
    void clearAssignments();
    // "导入教师任课信息": every assignment is freed, then the pieces are added in
    // order, as one step: a teacher named exactly so (the first row of that name,
    // else a new row) gets the periods; a piece without periods takes what its
    // cell has left after the pieces before it, and adds nothing when none is.
    // Pieces outside the loaded classes and subjects are passed over. Refused
    // with kTooManyTeachers, changing nothing, when the new names need more ids
    // than are free.
    Result<AssignmentImportCounts> importAssignments(const std::vector<AssignmentPiece>& pieces);
    // "只导入教师姓名 (添加)": appends a row per teacher (with the next free id),
    // as one step; returns how many. Refused with kTooManyTeachers, changing
    // nothing, when there are not that many ids free.
    Result<int> importTeacherNames(const std::vector<ImportedTeacher>& teachers);

    // ---- teacher rows ------------------------------------------------------------------
    // "添加教师": an empty row with the smallest free id above the number loaded;
    // -1 (after kTooManyTeachers) when all 1000 ids are in use.
    int addTeacher();
    // "删除教师": frees the row's assignments and removes it; returns the row to
    // select (the one now at the same place, else the one before, else -1).
    int deleteTeacher(int r);
    bool moveRow(int from, int to);
    void setName(int r, const std::string& name);
    void setShortName(int r, const std::string& name);
    void fillShortNames(TeacherShortName fill);
    void clearShortNames();
    bool undoShortNames();
    // "查找教师": the first row after `after` (wrapping round) whose name matches
    // `typed` (matchesFind); -1 when none.
    int find(const std::string& typed, int after) const;

    // ---- ticks and preferences ---------------------------------------------------------
    void setTicked(int r, bool ticked);
    void tickAll(bool ticked);
    // Ticks exactly the members of group `g` (an index into groups()).
    void tickGroup(int g);
    std::vector<int> tickedRows() const;
    // "有预设" when any slot has a level, else "...".
    std::string TeshuStr_Tea(int r) const;
    void setPreferences(int r, const Grid<uint8_t, 2>& levels);

    // ---- save -------------------------------------------------------------------------
    // Checks the rows (a failure is the refusal, its row in offendingRow()), asks
    // about duplicate names (cancelled: a refusal without message), then writes in
    // one transaction (a failure is the refusal, the file as it was), reloads the
    // model and the state. The notices say what the combined-class repair or the
    // reload found.
    SaveOutcome btnSaveTeaClick(store::Database& db, SchoolModel& model);
    std::optional<int> offendingRow() const { return offendingRow_; }

private:
    using Action = Edit::Action;
    void touch();
    void perform(const Action& action);
    void record(Action action);
    static Action inverse(const Action& action);
    bool setRow(int r, unsigned fields, const TeacherRow& after);
    // Records the array becoming `next`; false when nothing differs.
    bool commitAssignments(const std::vector<Assignment>& next);
    void reindex();
    void rebuildRowIndex();
    void publishTeacherCells(int teaid);
    bool invariantsHold() const;
    void takeState(store::Database& db, const SchoolModel& m);
    std::optional<std::string> check();
    bool writeTo(store::Database& db) const;
    void setShortNames(const std::vector<std::string>& names);
    bool validCell(int banid, int kemuid) const;
    // Adds periods to an entry of (teacher, class, subject) outside any group, or a
    // new entry (a free one reused, else appended).
    static void addTo(std::vector<Assignment>& next, int teaid, int banid, int kemuid, int tenths);
    int newTeacherId() const;
    // The ids no row uses, from the number loaded + 1 to 1000, ascending.
    std::vector<int> freeTeacherIds() const;

    Prompter& prompter_;
    std::vector<TeacherRow> rows_;
    std::vector<Assignment> assignments_;
    std::vector<int> rowOfId_;                     // [teaid] -> row, -1
    std::vector<std::vector<int>> cellEntries_;    // [banid * (subjects + 1) + kemuid]
    std::vector<std::vector<int>> teacherEntries_;  // [teaid]
    std::vector<std::string> classNames_, subjectNames_;
    Grid<int, 2> weekly_;  // [banid][kemuid]
    std::vector<int> dayToWeek_;
    std::vector<TeacherGroup> groups_;
    int classCount_ = 0, subjectCount_ = 0;
    int loadedCount_ = 0;  // TeaOldNum at load
    bool loaded_ = false;
    bool modified_ = false;
    std::vector<std::pair<int, std::string>> shortNamesBefore_;  // id -> short name
    std::optional<int> offendingRow_;
    ChangeNotifier<EditorChange> changes_;
    std::vector<Action> recording_;
};

}  // namespace karvela::model
