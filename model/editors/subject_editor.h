// SubjectEditor: the working state of the subjects tab "3.科目": one row per
// subject in display order with its names, weekly periods per class (tenths),
// room or per-slot limit, double periods, same-pace flag and placement
// preferences. SaveKe writes kemubd, kemujieshu, teshuke and the setting "场室"
// in one transaction, renumbers the subjects 1..n by row, and brings the
// teaching assignments and the stored timetable in line with the new counts.
//
// Every change is published through changes() (EditorChange: the rows are the
// subjects; a Values change names its fields and, for weekly periods, the class
// ids). Each editing command records what it did; takeEdit() hands that over as
// one step the window can undo and redo.
//
// Invariants:
//   1. A row's data travel with the row: moving or deleting a row never touches
//      another row's periods or preferences.
//   2. A row added since the last save has an id no other row uses and that is
//      above the number of subjects loaded, so it never takes over the lessons,
//      assignments or colours of a subject deleted in the same session.
//   3. Every row knows the weekly periods of every class 1..MaxBanID of the
//      model it was loaded with, also when another tab rebuilt the model since.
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
#include "model/editors/room_editor.h"
#include "model/grid.h"

namespace karvela {
class Prompter;
}
namespace karvela::store {
class Database;
}

namespace karvela::model {

struct SchoolModel;

struct SubjectRow {
    int id = 0;          // kemuid in the file, or the id a new row is inserted with
    bool isNew = false;  // added since the last save
    std::string name;    // "科目全称"
    std::string shortName;
    int roomId = 0;            // shared room (room mode); 0 = none
    int maxJie = 0;            // per-slot limit (limit mode); 0 = none
    int lianpai = 0;           // double periods per week
    bool jdyz = false;         // all classes of a grade progress in step
    std::vector<int> periods;  // [banid] weekly periods in tenths, 1..MaxBanID
    Grid<uint8_t, 3> teshu;    // [banid][day ordinal][period] preference level
};

enum class ShortNameFill { FirstChar, LastChar, Number, FullName };

// A subject sheet as read: the grade headers of row 1 (from column B) and one
// row per subject with its cells under those headers (texts already cleaned).
struct ImportedSubjectSheet {
    struct Row {
        std::string name;
        std::vector<std::string> cells;  // cells[i] stands under headers[i]; "" for a blank cell
    };
    std::vector<std::string> headers;
    std::vector<Row> rows;
};

struct SubjectImportCounts {
    int added = 0;    // new subjects
    int changed = 0;  // existing subjects the sheet named
    std::vector<std::string> unmatchedHeaders;  // columns no grade is named by, ignored
};

// One weekly period entry in tenths: a whole number of periods or one with ".5";
// nullopt for anything else (text, other decimals, a sign).
std::optional<int> parsePeriods(std::string_view text);
// What the cell editor keeps of typed text: at most four characters per value
// (values separated by ","), and a decimal part other than ".5" becomes ".5".
std::string normaliseTypedPeriods(std::string_view text);
// "=序号": the row number, zero-padded to 1, 2 or 3 digits for fewer than 10, fewer
// than 100, or more rows.
std::string paddedRowNumber(int number, int rowCount);

class SubjectEditor {
public:
    static constexpr int kMaxSubjectId = 500;
    static constexpr const char* kNoRoom = "免限制";
    static constexpr const char* kJdyzMark = "√";
    static constexpr const char* kTooManySubjects = "科目数量已达上限（500个）。";

    // The fields a Values change names (EditorChange::fields).
    enum Field : unsigned {
        NameField = 1,
        ShortNameField = 2,
        PeriodsField = 4,  // the change's keys are the class ids
        RoomLimitField = 8,
        LianpaiField = 16,
        JdyzField = 32,
        PreferencesField = 64,
    };

    // One editing step as recorded: what undo() takes back and redo() does again.
    class Edit {
    public:
        bool empty() const { return actions_.empty(); }

    private:
        friend class SubjectEditor;
        struct Action {
            enum Kind { SetRows, InsertRow, RemoveRow, MoveRow, SetUseRooms } kind;
            Action(Kind k, int row = 0, int to = 0) : kind(k), row(row), to(to) {}
            int row = 0;  // the first row set, the row inserted or removed, a move's source
            int to = 0;   // a move's destination (its index once moved)
            unsigned fields = 0;
            std::vector<int> keys;                   // SetRows: the class ids of changed periods
            std::vector<SubjectRow> before, after;   // SetRows: the fields of each row; Insert/Remove: the row
            bool roomsBefore = false, roomsAfter = false;
        };
        std::vector<Action> actions_;
    };

    explicit SubjectEditor(Prompter& prompter);

    // Called after every change of the working state (the tab marks the session dirty).
    std::function<void()> onModified;
    bool modified() const { return modified_; }
    // Every change, as it happens.
    ChangeNotifier<EditorChange>& changes() { return changes_; }

    // Entering the tab: rebuilds the subject part of `model` from the file
    // (actLoadKemuDataExecute) and takes the rows from it, published as a reset;
    // what was recorded is dropped. The editor reads the grades, classes,
    // capacities and week names of `model` until the next load. Throws
    // store::DatabaseError (the rows are then empty).
    void load(store::Database& db, SchoolModel& model);
    // Re-reads the room list after the room editor saved: every row's room first
    // follows `renumbering` (old id -> new id; a deleted room is none), so unsaved
    // rows keep the room they named, then rows whose room is gone lose it. Not a
    // step: it follows the file, which undo cannot take back.
    void reloadRooms(store::Database& db, const RoomRenumbering& renumbering);
    // The same renumbering for a recorded step still on an undo stack, so that
    // undoing or redoing it after the room save names the same rooms.
    static void renumberRooms(Edit& edit, const RoomRenumbering& renumbering);

    // What the commands since the last call changed, as one step (empty when nothing).
    Edit takeEdit();
    // Takes a step back or does it again; the state must be the one the step left
    // (undo) or found (redo). Both publish their changes and count as modifications.
    void undo(const Edit& edit);
    void redo(const Edit& edit);

    int rowCount() const { return static_cast<int>(rows_.size()); }
    const SubjectRow& row(int r) const { return rows_[r]; }

    // ---- grades and classes, as loaded ---------------------------------------------
    // The grades in id order (1..MaxJiID), each with its classes in id order.
    std::vector<int> gradeIds() const;
    std::vector<int> classesOf(int jiid) const;
    std::string gradeName(int jiid) const;
    std::string className(int banid) const;

    // ---- weekly periods ---------------------------------------------------------------
    // One number when all classes of the grade have the same count ("" when that is
    // 0), otherwise the counts of the classes joined by ",".
    std::string gradeCellText(int r, int jiid) const;
    // The grade-cell parser: writes the weekly periods of the classes of grade
    // JiTmp for row r from InputStr and returns the text to show. With "," each
    // class in id order takes the next value (missing, non-numeric or bad decimals
    // give "0"); otherwise every class takes the one value (anything that is not a
    // whole or ".5" number gives 0 and an empty text).
    std::string InputJie(const std::string& InputStr, int JiTmp, int r);
    std::string classCellText(int r, int banid) const;
    // A per-class cell: the value, or 0 for anything that is not a whole or ".5" number.
    void setClassPeriods(int r, int banid, const std::string& text);

    // Sum of the weekly periods of every subject per class of the grade, as a grade
    // cell shows it; the capacity ("课时容量") of its classes likewise.
    std::string totalText(int jiid) const;
    std::string capacityText(int jiid) const;
    // Some class of the grade has more periods than its capacity.
    bool overCapacity(int jiid) const;

    // ---- names ---------------------------------------------------------------------
    void setName(int r, const std::string& name);
    void setShortName(int r, const std::string& name);
    // Fills every short name; "撤消" (undoShortNames) restores the names before
    // the last fill or clearing.
    void fillShortNames(ShortNameFill fill);
    void clearShortNames();
    bool undoShortNames();

    // ---- room or limit, double periods, same pace, preferences ---------------------
    bool useRooms() const { return useRooms_; }
    void setUseRooms(bool rooms);
    // The room name ("" for none) in room mode, the limit ("" for 0) in limit mode.
    std::string roomLimitText(int r) const;
    // The room chooser: "免限制", then the rooms in id order.
    std::vector<std::string> roomChoices() const;
    const std::vector<std::pair<int, std::string>>& rooms() const { return rooms_; }
    // Sets the room by name ("免限制" or an unknown name: none).
    void setRoom(int r, const std::string& roomName);
    // Limit and double periods: a whole number, anything else 0.
    void setMaxJie(int r, const std::string& text);
    void setLianpai(int r, const std::string& text);
    std::string lianpaiText(int r) const;
    void toggleJdyz(int r);
    // The preference summary of the subject column "尽量、不排、一定排".
    std::string TeshuStr_Ke(int r) const;
    // The preference levels of a row, for the preference window; call
    // preferencesChanged afterwards with the levels from before the window.
    Grid<uint8_t, 3>& preferences(int r) { return rows_[r].teshu; }
    void preferencesChanged(int r, const Grid<uint8_t, 3>& before);

    // "导入数据": each header is matched to the grade of exactly that name
    // (columns without one are ignored). Each sheet row names a subject: an
    // existing one (the first of that name) has the cells of the matched grades
    // run through InputJie, a blank cell clearing the grade; an unknown name is
    // appended as "添加科目" appends a row, then filled alike, so a name listed
    // twice is added once and the later row wins. Refused with kTooManySubjects,
    // changing nothing, when the new names need more ids than are free.
    Result<SubjectImportCounts> importSubjects(const ImportedSubjectSheet& sheet);

    // ---- rows ----------------------------------------------------------------------
    // "添加科目": appends an empty row with a new id; -1 (with a message) when all
    // 500 ids are in use.
    int addSubject();
    // "删除科目": removes the row with its periods and preferences; returns the row
    // to select (the one now at the same place, else the one before, else -1).
    int deleteSubject(int r);
    // Moves row `from` to index `to` (0..rowCount()-1) of the resulting list.
    bool moveRow(int from, int to);

    // The save. Checks the names (a failure is the refusal, its row kept in
    // offendingRow()), asks when a grade exceeds its capacity (cancelled: a
    // refusal with no message) and when deleted subjects or lowered weekly
    // periods remove placed lessons (the same), then writes in one transaction (a
    // failure is the refusal); afterwards reloads the model and the rows. The
    // notices say what the repair of the combined classes or the reload found.
    SaveOutcome SaveKe(store::Database& db, SchoolModel& model);
    std::optional<int> offendingRow() const { return offendingRow_; }

private:
    using Action = Edit::Action;
    void touch();
    void perform(const Action& action);
    void record(Action action);
    static Action inverse(const Action& action);
    // Records the fields of row r becoming those of `after`; false when they are already.
    bool setRow(int r, unsigned fields, const SubjectRow& after, std::vector<int> keys = {});
    void setShortNames(const std::vector<std::string>& names);
    bool invariantsHold() const;
    void takeRows(store::Database& db);
    void readRooms(store::Database& db);
    static void renumberRooms(Action& action, const RoomRenumbering& renumbering);
    std::vector<int> classTotals() const;
    bool anyOverCapacity() const;
    std::optional<std::string> check();
    bool writeTo(store::Database& db) const;
    std::string joinedOrSingle(const std::vector<int>& values, bool emptyForZero) const;
    // InputJie on a copy of a row: writes the periods of the grade's classes.
    std::string applyGradeCell(SubjectRow& row, const std::string& InputStr, int JiTmp) const;
    // The ids not yet used by a row, from the loaded count + 1 to 500, ascending.
    std::vector<int> freeIds() const;

    Prompter& prompter_;
    const SchoolModel* model_ = nullptr;
    std::vector<SubjectRow> rows_;
    std::vector<std::pair<int, std::string>> rooms_;  // roomid, roomname in id order
    int loadedCount_ = 0;                             // KemuOldNum at load
    std::size_t classSlots_ = 1;                      // MaxBanID + 1 at load: the length of every row's periods
    bool useRooms_ = false;
    bool modified_ = false;
    std::vector<std::pair<int, std::string>> shortNamesBefore_;  // row id -> short name, for one undo
    std::optional<int> offendingRow_;
    ChangeNotifier<EditorChange> changes_;
    std::vector<Action> recording_;
};

}  // namespace karvela::model
