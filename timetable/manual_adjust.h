// ManualAdjust: dragging lessons in the class, teacher and master timetables,
// taking them out into the temporary area ("课程暂放区") and putting them back,
// undo and redo, and the locks; the same object serves the windows and
// karvela-cli. It works on the working state of a TimetableState and keeps its
// design notes (asserted after every edit in debug builds).
//
// The tests (TestMovR, BanToJ, TeaToJ, TeaAddR) return findings, each ending
// with "\n"; an empty text means no objection. The evaluations fill one target
// per slot: a status (0 disabled or the source, 1 allowed, 2 allowed after
// confirmation, 3 refused, 4 the same lesson), the picture (or the master
// colour) and the hint. A hint built from findings has its closing two
// characters (the mark and the line break of the last finding) replaced by "。".
//
// Every edit is one undo step. An edit is written as new class cells for the
// slots it touches; the teacher cells and the placed amounts of those slots are
// derived from the class cells, so the mirror and the amounts hold by
// construction. drop() is the one entry point that applies a user's drop: it
// evaluates the target itself and never applies an unchecked edit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "timetable/timetable_state.h"

namespace karvela::timetable {

// The pictures of a target cell during a drag.
enum class DragPicture { none, imgOkPai, imgLimPai, imgNo, imgGudinke, imgSamKe, imgLock };
const char* dragPictureName(DragPicture p);

// An RGB colour as the master grid paints it.
struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

struct DragTarget {
    int status = 0;
    DragPicture picture = DragPicture::none;
    std::string hint;
    bool enabled = true;      // false where a lock disables the cell
    std::string lockedName;   // the locked class or teacher behind a status 0 by lock
    Rgb colour;               // master grid only
};

struct DragTargets {
    int fromJ = 0;                    // the dragged slot, 0 for a chip
    std::vector<DragTarget> slots;    // slots[J - 1]
    bool temporaryAccepts = true;     // the temporary area takes the card
    const DragTarget& at(int J) const { return slots[static_cast<std::size_t>(J - 1)]; }
};

// What is dragged: a card of a class or teacher timetable at slot J, a chip of
// the temporary area (assignment r, half or full), or a card of a master row.
struct DragSource {
    enum class Kind { ClassCell, TeacherCell, ClassChip, TeacherChip, MasterCell };
    Kind kind = Kind::ClassCell;
    int id = 0;       // the class (class views, master) or teacher shown
    int J = 0;        // the dragged slot (cells)
    int r = -1;       // the chip's assignment (chips)
    bool half = false;
};

// A class cell an edit changed.
struct ChangedCell {
    int classId = 0, J = 0;
};

struct DropOutcome {
    enum class Result { Applied, Refused, NeedsConfirmation };
    Result result = Result::Refused;
    int status = 0;
    std::string hint;                  // the refusal, or the question's hint
    std::vector<ChangedCell> changed;  // by class id, then slot
};

// One entry of "被调动的表": key "B" + class id or "T" + teacher id.
struct ChangedTable {
    std::string key, caption;
};

class ManualAdjust {
public:
    explicit ManualAdjust(TimetableState& s);

    // ---- tests --------------------------------------------------------------------
    std::string TestMovR(int R, int fromJ, int toJ) const;
    std::string BanToJ(int R, int toJ, bool IsHalf) const;
    std::string TeaToJ(int T, int fromJ, int toJ) const;
    std::string TeaAddR(int R, int toJ, bool IsHalf) const;

    // ---- target evaluations ---------------------------------------------------------
    DragTargets ShowMvKe_B(int B, int J) const;
    DragTargets ShowAddKe_B(int R, bool IsHalf) const;
    DragTargets ShowMvKe_T(int T, int J) const;
    DragTargets ShowAddKe_T(int T, int R, bool IsHalf) const;
    // The master grid: every slot of class row B; colours instead of pictures.
    DragTargets ShowMvKe_ALL(int B, int J) const;
    // The evaluation a drag from `src` starts with.
    DragTargets evaluate(const DragSource& src) const;

    // ---- edits (each one undo step; callers have evaluated the target) ---------------------
    void ChnBanJ(int B, int FrmJ, int ToJ);
    void ChnTeaJ(int T, int FrmJ, int ToJ);
    void ChnBanJ_Tmp(int B, int R, bool IsHalf, int ToJ);
    void ChnTeaJ_Tmp(int T, int R, bool IsHalf, int ToJ);
    // MvKbToTmp: slot J of class (kbType 1) or teacher (kbType 2) `id` leaves the
    // timetable; in temporary mode an unused ad-hoc assignment is then freed.
    void MvKbToTmp(int kbType, int id, int J);
    int ClearR() { return s_.ClearR(); }

    // The one entry point of a drop: toJ 0 is the temporary area. A status 2
    // target is applied only when `confirmed`; otherwise NeedsConfirmation with
    // the hint. Refusals carry the hint ("会影响已锁定的" + name + "。" for a lock).
    DropOutcome drop(const DragSource& src, int toJ, bool confirmed);

    // ---- the master grid -------------------------------------------------------------
    // A drag of class row B's card at J dropped on row targetB: another row never
    // accepts (refused with no hint); the own row is drop() of a master cell.
    DropOutcome dropInRow(int B, int J, int targetB, int toJ, bool confirmed);
    // The pop-up chips of a click on class B's cell J (KbLabAllClick): none when the
    // class or the cell's teacher is locked or J is a fixed period. Each chip is
    // tested with BanToJ towards J (every assignment of a combined group).
    struct MasterChip {
        int r = -1;
        bool half = false;
        bool enabled = false;
        std::string hint;
        Rgb colour;
    };
    std::vector<MasterChip> masterChips(int B, int J);
    // KbTmpAllClick: places assignment r at J of class B, a half chip when exactly
    // half a period is left; only an enabled chip of masterChips is placed.
    DropOutcome placeFromMaster(int B, int J, int r);

    // ---- undo, locks, refresh ---------------------------------------------------------
    // The view code to show afterwards (10000 + class, 20000 + teacher), 0 when not allowed.
    int undo() { return s_.undo(); }
    int redo() { return s_.redo(); }
    void lockClass(int b, bool locked) { s_.setBanLocked(b, locked); }
    void lockTeacher(int t, bool locked) { s_.setTeaLocked(t, locked); }
    void lockAll();    // "全部锁定"/"全校锁定": every class
    void unlockAll();  // "全部解锁"/"全校解锁": every class and teacher
    // "被调动的表": the changed classes in id order, then the changed teachers.
    std::vector<ChangedTable> changedTables() const;

    // The classes of the combined group of r (its own class alone when not combined).
    std::vector<int> groupOf(int r) const;
    bool combined(int r) const;  // r's group holds two or more assignments
    const TimetableState& state() const { return s_; }

private:
    struct Cell {
        int b, J;
        int32_t v1, v2;
    };
    using Plan = std::vector<Cell>;

    // Closing rule of hints made from findings.
    static std::string close(std::string findings);
    std::string slotName(int J) const;  // WeekName + JieName
    std::string teaName(int t) const;
    std::string banName(int b) const;
    std::string kemuName(int r) const;
    std::vector<int> members(int r) const;  // assignments of r's group, or {r}
    bool sameGroup(int x, int r) const;
    bool locked(int32_t lesson) const;  // the teacher of a lesson is locked
    std::string fixedAt(int b, int J) const;

    // Plan building and checking.
    std::pair<int32_t, int32_t> cellOf(const Plan& p, int b, int J) const;
    static void put(Plan& p, int b, int J, int32_t v1, int32_t v2);
    static void swapCells(Plan& p, const TimetableState& s, int b, int J1, int J2);
    std::string clashOf(const Plan& p) const;  // "" or the teacher who would hold two lessons
    void commit(int viewCode, const Plan& p, bool takeOut);
    std::vector<ChangedCell> lastChanged_;

    Plan planChnBanJ(int B, int FrmJ, int ToJ) const;
    Plan planChnTeaJ(int T, int FrmJ, int ToJ) const;
    Plan planPlace(int R, bool IsHalf, int ToJ, int teacherView) const;
    Plan planTakeOut(int kbType, int id, int J) const;
    Plan planFor(const DragSource& src, int toJ) const;
    // Turns an allowed target into a refusal when its edit would put two lessons on one teacher.
    void guard(DragTarget& target, const Plan& p) const;

    // Soft warnings of one lesson moving (nothing for positions without a lesson).
    std::string warn(int32_t r, int fromJ, int toJ) const {
        return r >= 0 ? TestMovR(static_cast<int>(r), fromJ, toJ) : std::string();
    }
    int count(bool teacher, int who, int k, int unit, int unitValue, int fromJ, int toJ) const;

    TimetableState& s_;
    const model::SchoolModel& m_;
    std::vector<std::vector<int>> groups_;  // [heban]
    mutable std::vector<int32_t> t1_, t2_;  // scratch teacher column of clashOf
    mutable std::vector<uint8_t> full_;
};

}  // namespace karvela::timetable
