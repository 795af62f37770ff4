// TimetableState: the placed timetable in memory while a timetable view is open,
// read by the views, the class check, the manual adjustment and the outputs.
// The field names are the system's own; every array is flat, indexed by class,
// teacher or assignment and slot J (0 .. S + 1, where 0 and S + 1 stay -1).
//
// Design notes, asserted by checkInvariants() in debug builds after every edit:
//   1. A cell holds -1 (nothing), -2 (the empty half of a split slot) or an
//      assignment r >= 0. A full lesson is r in the first position and -1 in the
//      second; a split slot has neither position at -1.
//   2. The class and teacher arrays mirror each other: a teacher entry r at J is
//      r in class RenkeBan[r] at J, same half; a class entry r at J is r, or a
//      member of r's combined group, in teacher RenkeTea[r] at J, same half.
//   3. Paied_undo[pos][r] is 10 per full and 5 per half lesson of r placed in
//      state pos; the base Paied likewise for the base arrays.
//   4. The working state is undo position AtdoNum; the base arrays hold the
//      timetable as loaded; Renke_B_Saved/Renke_B2_Saved hold what kechenbd holds.
//      All arrays are sized once per load: an undo step copies, never allocates.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/change_notifier.h"
#include "common/result.h"
#include "conditions/custom_conditions.h"
#include "model/school_model.h"

namespace karvela::store {
class Database;
}

namespace karvela::timetable {

namespace detail {
struct StateArrays;
}

inline constexpr int kUndoStates = 101;
inline constexpr int32_t kNone = -1;      // nothing placed
inline constexpr int32_t kHalfFree = -2;  // the empty half of a split slot

// View codes of the undo ring and the page history.
inline constexpr int kClassCode = 10000, kTeacherCode = 20000;

// The light load (LoadKechenMin): base arrays only, for read-only users.
struct TimetableArrays {
    int S = 0, W = 0;  // slots, and the row stride S + 2
    std::vector<int32_t> Renke_B, Renke_B2;  // [b * W + J]
    std::vector<int32_t> Renke_T, Renke_T2;  // [t * W + J]
    std::vector<int32_t> Paied;              // [r] tenths
    std::vector<int32_t> Teshu_B;            // [b * W + J]
    int ignored_rows = 0;                    // rows of kechenbd not loaded
};

// What changed in the state, published after each change while it is consistent.
struct TimetableChange {
    enum class Kind {
        Loaded,    // LoadKeChenData: everything
        Edited,    // ClearJie or placeLesson at slot J: the classes and teachers whose cells changed
        Stepped,   // undo, redo or a new undo step: the working position moved; redraw what is shown
        Locks,     // a class or teacher lock: the class or teacher named
        Saved,     // actSaveKbExecute committed: the modified flag is clear
        Freed,     // FreeKbData
    };
    Kind kind = Kind::Loaded;
    int J = 0;
    std::vector<int> classes, teachers;  // in id order
};

// Temporary-timetable settings (KbOpenMode 1); kept by the core so that the
// windows only show them. Dates are "YYYY-MM-DD".
struct TemporaryTimetable {
    int TmpKbId = 0;      // 0: new, not stored yet
    int ParentKbID = 0;   // the temporary timetable it derives from, 0 for none
    std::string name = "未命名调代任务";
    bool timed = true;    // "填写调代期限："
    std::string from, to;
};

class TimetableState {
public:
    using TemporaryInfo = TemporaryTimetable;

    // Applies the chain of parent temporary timetables to the base arrays
    // (LoadParentKb); called by LoadKeChenData in temporary mode when ParentKbID > 0.
    using ParentLoader = std::function<void(store::Database&, TimetableState&)>;

    // `m` must hold the full loader chain's arrays and outlive the state;
    // temporary mode records ad-hoc assignments in its assignment arrays (loaded
    // with room for 2 x RenKeNum).
    explicit TimetableState(model::SchoolModel& m) : m_(m) {}

    // ---- loading ------------------------------------------------------------------
    // LoadKeChenData: reloads the custom conditions, sizes every array for the model
    // and fills them from kechenbd (and in temporary mode kechenbd_list/kechenbd_tmp
    // of `temporary.TmpKbId`). Rows outside the week, with ids outside the arrays,
    // without an assignment, at a fixed period, with an unknown ishalf or for a
    // position already filled (the first row wins) are skipped and counted in
    // ignored_rows. `today` ("YYYY-MM-DD") fills the temporary dates. Fails with
    // the database's message; the state is then empty.
    Status LoadKeChenData(store::Database& db, int KbOpenMode = 0, TemporaryInfo temporary = {},
                          const std::string& today = {});
    // LoadKechenMin: the base arrays only, same rules, no undo ring.
    static Result<TimetableArrays> LoadKechenMin(store::Database& db, const model::SchoolModel& m);
    void setParentLoader(ParentLoader loader) { parentLoader_ = std::move(loader); }
    // FreeKbData: releases every array.
    void FreeKbData();
    bool loaded() const { return loaded_; }

    // Subscribers to every change (the views of the window follow them).
    ChangeNotifier<TimetableChange>& changes() { return changes_; }

    // ---- dimensions -----------------------------------------------------------------
    const model::SchoolModel& model() const { return m_; }
    const conditions::CustomConditions& conditions() const { return conditions_; }
    int S() const { return S_; }
    int classes() const { return classes_; }    // MaxBanID
    int teachers() const { return teachers_; }  // TeaOldNum (at most 1000)
    int paiedLength() const { return paiedLen_; }
    int KbOpenMode() const { return KbOpenMode_; }
    int ignoredRows() const { return ignored_rows_; }
    TemporaryInfo& temporary() { return temporary_; }
    const TemporaryInfo& temporary() const { return temporary_; }
    std::size_t undoRingBytes() const { return undo_.size() * sizeof(int32_t); }

    // ---- the arrays by name -----------------------------------------------------------
    // Base state.
    int32_t Renke_B(int b, int J) const { return base_[cls1(b, J)]; }
    int32_t Renke_B2(int b, int J) const { return base_[cls2(b, J)]; }
    int32_t Renke_T(int t, int J) const { return base_[tea1(t, J)]; }
    int32_t Renke_T2(int t, int J) const { return base_[tea2(t, J)]; }
    int32_t Paied(int r) const { return base_[paied(r)]; }
    // Undo positions 0..100.
    int32_t Renke_B_undo(int pos, int b, int J) const { return undo_[at(pos) + cls1(b, J)]; }
    int32_t Renke_B2_undo(int pos, int b, int J) const { return undo_[at(pos) + cls2(b, J)]; }
    int32_t Renke_T_undo(int pos, int t, int J) const { return undo_[at(pos) + tea1(t, J)]; }
    int32_t Renke_T2_undo(int pos, int t, int J) const { return undo_[at(pos) + tea2(t, J)]; }
    int32_t Paied_undo(int pos, int r) const { return undo_[at(pos) + paied(r)]; }
    // Last saved.
    int32_t Renke_B_Saved(int b, int J) const { return savedB_[static_cast<std::size_t>(b) * W_ + J]; }
    int32_t Renke_B2_Saved(int b, int J) const { return savedB2_[static_cast<std::size_t>(b) * W_ + J]; }
    int32_t Teshu_B(int b, int J) const { return teshu_[static_cast<std::size_t>(b) * W_ + J]; }

    // The working state (undo position AtdoNum).
    int32_t first(int b, int J) const { return Renke_B_undo(AtdoNum_, b, J); }
    int32_t second(int b, int J) const { return Renke_B2_undo(AtdoNum_, b, J); }
    int32_t teacherFirst(int t, int J) const { return Renke_T_undo(AtdoNum_, t, J); }
    int32_t teacherSecond(int t, int J) const { return Renke_T2_undo(AtdoNum_, t, J); }
    int32_t placed(int r) const { return Paied_undo(AtdoNum_, r); }

    // ---- undo ring ------------------------------------------------------------------------
    int AtdoNum() const { return AtdoNum_; }
    int UndoFirst() const { return UndoFirst_; }
    int UndoLast() const { return UndoLast_; }
    int UndoKbId(int pos) const { return UndoKbId_[pos]; }
    // Opens an edit: advances AtdoNum (dropping the oldest state when the ring is
    // full), records `viewCode` (10000 + class, 20000 + teacher) and copies the
    // previous state into the new position (CopyUndoArr). UndoLast becomes AtdoNum.
    void undoStep(int viewCode);
    // CopyUndoArr: copies undo position `from` into `to`.
    void CopyUndoArr(int from, int to);
    bool canUndo() const;
    bool canRedo() const;
    // actUndoKb / actRedoKb: the view code to show afterwards (UndoKbId of the
    // position left by undo, of the position reached by redo); 0 and nothing
    // done when not allowed.
    int undo();
    int redo();

    // ---- edits of the working state ------------------------------------------------------
    // ClearJie: clears slot J of class (kbType 1) or teacher (kbType 2) `id`, both
    // halves (halfVar 0), the first (1) or the second (2), with the mirrored
    // entries and placed amounts. Ids or slots outside the arrays: nothing.
    void ClearJie(int kbType, int id, int J, int halfVar);
    // Places assignment r in class RenkeBan[r] at J as loading does: half 0 full,
    // 1 first half, 2 second half. False, and nothing changed, when the class's
    // position or the teacher's (outside r's combined group) is taken. Callers
    // open the undo step.
    bool placeLesson(int r, int J, int half);
    // Closes an edit made through the *Ref writers on the working state: sets
    // UndoLast and the modified flag, asserts the design notes (debug builds) and
    // publishes one Edited change per slot in `slots` naming `classes` and `teachers`.
    void finishEdit(const std::vector<int>& slots, const std::vector<int>& classes, const std::vector<int>& teachers);
    // Locks (BanLocked, TeaLocked) and their saved copies.
    bool BanLocked(int b) const { return banLocked_[b] != 0; }
    bool TeaLocked(int t) const { return t >= 0 && t < static_cast<int>(teaLocked_.size()) && teaLocked_[t] != 0; }
    bool BanLocked_Saved(int b) const { return banLockedSaved_[b] != 0; }
    bool TeaLocked_Saved(int t) const { return teaLockedSaved_[t] != 0; }
    void setBanLocked(int b, bool locked);
    void setTeaLocked(int t, bool locked);
    // "全部锁定" ("全校锁定"): locks every class. "全部解锁" ("全校解锁"): clears
    // every class and teacher lock. Each is one change (Locks, every class and,
    // for the second, every teacher named) and sets the modified flag.
    void lockAllClasses();
    void unlockAll();

    // ---- temporary mode -------------------------------------------------------------------
    // A change row of kechenbd_tmp applied to the working position 0 (or, from a
    // ParentLoader, to the base arrays with `toBase`). An unknown (class, teacher,
    // subject) becomes an ad-hoc assignment in the first free index >= RenKeNum;
    // with none free the row applies as an empty slot. False when the row was not
    // applied (outside the week or the arrays, a fixed period) or its lesson could
    // not be placed (the teacher is taken there): the class half stays cleared.
    bool applyChangeRow(int theday, int thejie, int theban, int thetea, int theke, int ishalf, bool toBase = false);
    // ClearR: a free ad-hoc index (RenkeTea 0), else frees the first ad-hoc
    // assignment with nothing placed; -1 when none.
    int ClearR();
    // The assignment of (class, teacher, subject) in temporary mode: the existing
    // one, else an ad-hoc one recorded in the index ClearR gives; -1 when ids are
    // outside the arrays, outside temporary mode, or no index is free.
    int adHocAssignment(int b, int t, int k);

    // ---- changes ------------------------------------------------------------------------------
    // The shared "modified" flag: set by every edit and lock change, cleared by a save.
    bool modified() const { return modified_; }
    void setModified(bool m) { modified_ = m; }
    // Classes (then teachers) whose working cells differ from the base arrays, in id order.
    std::vector<int> changedClasses() const;
    std::vector<int> changedTeachers() const;
    // The working class slot differs from the saved one.
    bool slotChangedSinceSave(int b, int J) const {
        return first(b, J) != Renke_B_Saved(b, J) || second(b, J) != Renke_B2_Saved(b, J);
    }

    // ---- saving --------------------------------------------------------------------------------
    // actSaveKbExecute: writes the working state in one transaction. Permanent
    // timetable: deletes the rows of changed class slots and of fixed periods,
    // appends rows for the changed cells and writes the changed locks. Temporary:
    // stores the kechenbd_list row (the first free tmpkbid for a new one) and the
    // cells that differ from the base state. The saved copies and the modified flag
    // change only after the commit; a failure returns the database's message and
    // leaves file and state as they were. Success: "保存完成。".
    Result<std::string> actSaveKbExecute(store::Database& db, const std::string& now = {});

    // RenkeHalfFlag[r][k]: chip k of assignment r is a half chip (k 0 .. ceil(max / 10)).
    bool RenkeHalfFlag(int r, int k) const { return halfFlag_[static_cast<std::size_t>(r) * halfFlagW_ + k] != 0; }
    void setRenkeHalfFlag(int r, int k, bool half) { halfFlag_[static_cast<std::size_t>(r) * halfFlagW_ + k] = half; }
    int halfFlagWidth() const { return halfFlagW_; }

    // Asserts the design notes on the working state (debug builds only); returns
    // the first broken rule as text, "" when all hold (for tests in any build).
    std::string checkInvariants() const;

    // Writes to the working state, for the manual adjustment and tests.
    int32_t& firstRef(int b, int J) { return undo_[at(AtdoNum_) + cls1(b, J)]; }
    int32_t& secondRef(int b, int J) { return undo_[at(AtdoNum_) + cls2(b, J)]; }
    int32_t& teacherFirstRef(int t, int J) { return undo_[at(AtdoNum_) + tea1(t, J)]; }
    int32_t& teacherSecondRef(int t, int J) { return undo_[at(AtdoNum_) + tea2(t, J)]; }
    int32_t& placedRef(int r) { return undo_[at(AtdoNum_) + paied(r)]; }

private:
    std::size_t cls1(int b, int J) const { return static_cast<std::size_t>(b) * W_ + J; }
    std::size_t cls2(int b, int J) const { return cls2Off_ + static_cast<std::size_t>(b) * W_ + J; }
    std::size_t tea1(int t, int J) const { return tea1Off_ + static_cast<std::size_t>(t) * W_ + J; }
    std::size_t tea2(int t, int J) const { return tea2Off_ + static_cast<std::size_t>(t) * W_ + J; }
    std::size_t paied(int r) const { return paiedOff_ + static_cast<std::size_t>(r); }
    std::size_t at(int pos) const { return static_cast<std::size_t>(pos) * block_; }
    void allocate(int KbOpenMode);
    detail::StateArrays arrays(int32_t* block) const;
    std::string invariantsOf(const int32_t* block) const;
    // The class and teacher cells at J of the working state, to find what an edit changed.
    std::vector<int32_t> column(int J) const;
    void publishEdit(int J, const std::vector<int32_t>& before);
    void publish(TimetableChange::Kind kind, std::vector<int> classes = {}, std::vector<int> teachers = {});
    void assertInvariants() const;
    Status saveTemporary(store::Database& db, const std::string& now);
    Status savePermanent(store::Database& db);

    model::SchoolModel& m_;
    ChangeNotifier<TimetableChange> changes_;
    conditions::CustomConditions conditions_;
    ParentLoader parentLoader_;
    std::vector<std::vector<int>> groups_;  // [heban] the assignments of each combined group
    bool loaded_ = false, modified_ = false;
    int KbOpenMode_ = 0;
    TemporaryInfo temporary_;
    int S_ = 0, W_ = 0, classes_ = 0, teachers_ = 0, renKeNum_ = 0, paiedLen_ = 0;
    std::size_t cls2Off_ = 0, tea1Off_ = 0, tea2Off_ = 0, paiedOff_ = 0, block_ = 0;
    std::vector<int32_t> base_;   // one state block: B1 | B2 | T1 | T2 | Paied
    std::vector<int32_t> undo_;   // 101 state blocks
    std::vector<int32_t> savedB_, savedB2_, teshu_;
    std::vector<uint8_t> banLocked_, banLockedSaved_, teaLocked_, teaLockedSaved_;
    std::vector<uint8_t> halfFlag_;
    int halfFlagW_ = 0;
    int AtdoNum_ = 0, UndoFirst_ = 0, UndoLast_ = 0;
    std::array<int, kUndoStates> UndoKbId_{};
    int ignored_rows_ = 0;
};

}  // namespace karvela::timetable
