// The single timetables as the "课程表" tab draws them, built from the working
// state without any widget: per slot the text, the picture role, whether the
// cell is enabled and can be dragged; the corner; the chips of the temporary
// area ("课程暂放区"). The window and karvela-cli draw the same views.
// Building a class or teacher view updates RenkeHalfFlag (a chip that became a
// half chip keeps that role while the view is redrawn); nothing else changes.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "timetable/timetable_state.h"

namespace karvela::timetable {

// The pictures of the grid cells.
enum class Picture { imgNor, imgHalf, imgLock, imgChnTea, imgGudinke };
const char* pictureName(Picture p);

struct SlotView {
    int J = 0;
    std::string text;
    Picture picture = Picture::imgNor;
    bool enabled = true;
    bool draggable = false;
    bool fixed = false;                  // a fixed period of the class (GudinKe)
    int32_t first = kNone, second = kNone;  // the working positions the cell shows
};

struct ChipView {
    int n = 0;    // 1-based chip number (TmLabK + n)
    int r = -1;   // TmpKeR
    int seq = 0;  // TmpKeSeq, 1 for the first chip of r
    bool half = false;  // TmpKeHalf
    std::string text;
    bool locked = false;  // imgLock, not draggable
};

enum class ViewKind { Room = 0, Class = 1, Teacher = 2 };

struct TimetableView {
    ViewKind kind = ViewKind::Class;
    int id = 0;
    std::string name;
    std::string corner;             // KbLabT0
    std::vector<SlotView> slots;    // slots[J - 1] for J = 1..S
    std::vector<ChipView> chips;
    std::string overflow;           // the message when the chips did not all fit, else ""
    bool locked = false;            // the class or teacher is locked (btnUnLock shown)
    std::vector<int> related;       // teachers (class view) or classes (teacher view) of the side column
};

// "显示科目" and the second option ("显示教师" in the class view, "显示班级" in the teacher view).
struct ViewOptions {
    bool showSubject = true;
    bool showOther = true;
};

// ShowKeBiao_B: the class view of class b (1..MaxBanID); the chips list every
// assignment of the class with something left to place, at most S chips.
TimetableView ShowKeBiao_B(TimetableState& s, int b, const ViewOptions& o);
// ShowKeBiao_T: the teacher view of teacher t (1..TeaOldNum); a combined group
// has one chip per period left.
TimetableView ShowKeBiao_T(TimetableState& s, int t, const ViewOptions& o);
// ShowKeBiao_Room: the lessons in shared room roomId, every cell disabled. An
// unknown room (or none) gives an empty grid.
TimetableView ShowKeBiao_Room(const TimetableState& s, int roomId, const ViewOptions& o);

// The classes of the combined lesson r placed at J (first positions), joined by
// "/" with "年", "级", "班" and spaces removed: "初一1/初一2". For a lesson of one
// class, that class's name as it stands.
std::string combinedClassList(const TimetableState& s, int r, int J);

// The view pickers: cbbBan, cbbTea and cbbRoom as (id, name) in id order; rooms
// are those of roombd with a name.
std::vector<std::pair<int, std::string>> classPicker(const TimetableState& s);
std::vector<std::pair<int, std::string>> teacherPicker(const TimetableState& s);
std::vector<std::pair<int, std::string>> roomPicker(const model::SchoolModel& m);

// The page history "前页"/"后页": a ring of 101 view codes (10000 + class,
// 20000 + teacher).
class PageHistory {
public:
    // AddKbPage: records `code` unless it is the current page.
    void AddKbPage(int code);
    bool canPrev() const;
    bool canNext() const;
    // PrevKbPage / NextKbPage: the code to show, 0 (nothing moved) when not allowed.
    int PrevKbPage();
    int NextKbPage();
    int current() const { return KbPages_[KbPagePos_]; }
    void reset();

private:
    int KbPages_[kUndoStates] = {};
    int KbPagePos_ = 0, KbPageEnd_ = 0;
};

}  // namespace karvela::timetable
