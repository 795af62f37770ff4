// The whole-school grids drawn from the working state, without any widget:
// the master timetable "总课程表" (one row per class, editable through
// ManualAdjust) and the master assignment table "总任课表" (one row per
// teacher, read-only), with their options, cell texts and colours, and the
// highlight colours of subjects and teachers taken from a ring of ten.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "spreadsheet/cell_style.h"
#include "timetable/timetable_state.h"

namespace karvela::timetable {

using spreadsheet::Color;

// "全称"/"简称", "显示科目", "显示教师", "总课程表"/"逐班小表".
struct MasterOptions {
    bool fullNames = true;
    bool showSubject = true;
    bool showTeacher = true;
    bool perClassTables = false;  // "逐班小表"
};

// "显示科目", "显示班级" of the master assignment table.
struct AssignmentOptions {
    bool showSubject = true;
    bool showClass = true;
};

struct MasterCell {
    int J = 0;
    std::string text;
    Color font, background;
    bool draggable = false;
    bool fixed = false;
    int32_t first = kNone, second = kNone;  // the working positions the cell shows
};

struct MasterRow {
    int id = 0;  // class (master timetable) or teacher (assignment table)
    std::string name;
    bool locked = false;
    std::vector<MasterCell> cells;  // cells[J - 1]
};

// The colours of the master grid.
namespace master_colours {
inline constexpr Color kFixedFont = Color::fromRgb(234, 234, 234);
inline constexpr Color kLocked = Color::fromRgb(240, 192, 0);
inline constexpr Color kFixed = Color::fromRgb(173, 173, 173);
inline constexpr Color kMorningEvening = Color::fromRgb(219, 219, 219);
inline constexpr Color kAfternoon = Color::fromRgb(200, 200, 200);
inline constexpr Color kAssignmentFont = Color::fromRgb(97, 97, 97);
inline constexpr Color kAssignmentMorning = Color::fromRgb(246, 246, 246);
inline constexpr Color kAssignmentAfternoon = Color::fromRgb(234, 234, 234);
inline constexpr Color kAssignmentEvening = Color::fromRgb(221, 221, 221);
// While dragging in a row.
inline constexpr Color kDragAccepted = Color::fromRgb(57, 108, 0), kTargetAccepted = Color::fromRgb(162, 202, 0);
inline constexpr Color kDragRefused = Color::fromRgb(251, 0, 0), kTargetRefused = Color::fromRgb(182, 184, 184);
// Chips of the master pop-up area.
inline constexpr Color kChipOk = Color::fromRgb(66, 159, 21), kChipRefused = Color::fromRgb(182, 184, 182);
}  // namespace master_colours

// Highlight colours of subjects and teachers (NHotKe, NHotTea): a colour set is
// removed by the next toggle; an unset one takes the next colour of the ring,
// which starts again at the first after the tenth.
class HighlightColours {
public:
    static constexpr std::array<uint32_t, 10> kRingBgr = {16755801, 4868863,  16755455, 7142324,  9934299,
                                                          13822343, 16730834, 13628385, 15463375, 10140291};
    // True when the subject (teacher) now has a colour.
    bool toggleSubject(int k) { return toggle(subjects_, k); }
    bool toggleTeacher(int t) { return toggle(teachers_, t); }
    // 0 when none, else the colour as TColor (blue-green-red bytes).
    uint32_t subject(int k) const { return at(subjects_, k); }
    uint32_t teacher(int t) const { return at(teachers_, t); }
    void clear();

private:
    bool toggle(std::vector<uint32_t>& v, int id);
    static uint32_t at(const std::vector<uint32_t>& v, int id) {
        return id >= 0 && id < static_cast<int>(v.size()) ? v[id] : 0;
    }
    std::vector<uint32_t> subjects_, teachers_;
    int next_ = 0;
};

// ReShowKbAll_B: master row of class b.
MasterRow ReShowKbAll_B(const TimetableState& s, int b, const MasterOptions& o, const HighlightColours& h);
// actShowKbAllDataExecute: every class row.
std::vector<MasterRow> masterTimetable(const TimetableState& s, const MasterOptions& o, const HighlightColours& h);
// ReShowKbRk_T: master assignment row of teacher t.
MasterRow ReShowKbRk_T(const TimetableState& s, int t, const AssignmentOptions& o);
std::vector<MasterRow> masterAssignments(const TimetableState& s, const AssignmentOptions& o);

// The status text of the master assignment table.
inline constexpr const char* kAssignmentTableNote =
    "说明：该表只供浏览，调课请于班级表、教师表、总课程表中调课。";

}  // namespace karvela::timetable
