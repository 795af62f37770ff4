// TimetableExport: the class, teacher and room timetables of one working
// timetable state written into a workbook, one printable table per selected
// class, teacher or shared room, in one of two layouts ("每日一行", "每节一行")
// and six paper arrangements, two of which put two tables on one sheet.
// Used by the export dialog and by `karvela-cli export`; no Qt: the caller
// paints the school-name picture (or gives the name as text).
//
// Invariants of a built workbook:
//  1. A two-table sheet holds the frame twice before any content is written,
//     so an odd last table leaves an empty copied frame at the second position.
//  2. Each list (classes, teachers, rooms) starts on a new sheet.
//  3. Filler text goes only into empty class slots of period columns (rows),
//     never into a public period's strip, never into teacher or room tables.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "output/print_settings.h"
#include "spreadsheet/workbook.h"
#include "timetable/timetable_state.h"

namespace karvela::output {

enum class TableKind { Class = 1, Teacher = 2, Room = 3 };

// One paper arrangement of the export dialog's six buttons.
struct PaperArrangement {
    const char* code;   // the PrintSetting "Paper" value
    const char* hint;   // the button's hint
    int paperSize;      // spreadsheet paper code (9 A4, 11 A5)
    bool landscape;
    int tablesPerSheet; // 1 or 2
    bool tall;          // tall tables (H_t, W_t) rather than wide ones
    bool sideBySide;    // two tables: side by side rather than one above the other
};
const std::array<PaperArrangement, 6>& paperArrangements();
// The arrangement of a code ("A4", "A4L", "A5", "A42", "A4L2", "A52"); nullptr for any other.
const PaperArrangement* paperArrangement(std::string_view code);

// Margins in millimetres.
struct Margins {
    double top = 20, bottom = 30, left = 20, right = 20;
};
// Paper sizes in millimetres as the margin dialog draws them.
inline constexpr double kA4Long = 297, kA4Short = 210, kA5Long = 210, kA5Short = 148;
// True when the margins leave a printable area on paper of this width and height.
bool leavesPrintableArea(const Margins& m, double paperWidth, double paperHeight);

// The size budgets of an export, each rounded to the nearest whole number with
// halves to even: wide tables use height Hw and width Ww, tall tables Ht and Wt.
struct SizeBudgets {
    int Hw = 0, Ww = 0, Ht = 0, Wt = 0;
};
SizeBudgets sizeBudgets(const Margins& m);

// Outer border styles of "外边框": 0 巨粗, 1 粗线, 2 双线, 3 细线.
spreadsheet::BorderLine outerLine(int outLine);
const char* outerLineLabel(int outLine);  // "外边框:粗线" ...

// Overflow handling ("文字太多时"): 0 不改变, 1 自动缩小, 2 自动换行.
inline constexpr std::array<const char*, 3> kOverflowChoices = {"不改变", "自动缩小", "自动换行"};

struct TimetableExportOptions {
    int layout = 1;                 // 1 one row per day, 2 one row per period
    std::string paper = "A4";       // a code of paperArrangements()
    Margins margins;
    FontChoice font1{kLastResortFont, 16}, font2{kLastResortFont, 10};
    bool showFirst = true;          // "显示科目"
    bool showSecond = true;         // "显示教师（班级）"
    std::string blankText;          // "班级空课填"
    bool coloured = false;          // "Kebiao"/"color"
    int64_t headerColour = 0;       // "Kebiao"/"color_til", 0x00BBGGRR, 0 none
    std::vector<int64_t> subjectColours;  // [kemuid] 0x00BBGGRR, 0 or less none
    int outLine = 1;
    int bigFont = 2;
    bool printTimes = false;        // "起止时间"
    bool teacherCount = false;      // "教师节数"
    std::string subtitle, note;
    std::string kaiTiName;          // the title font; "" keeps the writer's default
    bool pageSetup = false;         // a printer is installed
    // The school name at A3: a PNG picture painted by the caller, else the name
    // as text; both empty: nothing.
    std::string schoolPicturePng;
    std::string schoolName;
};

struct TimetableSelection {
    std::vector<int> classes, teachers, rooms;  // ids (rooms: room numbers), in output order
    int count() const { return static_cast<int>(classes.size() + teachers.size() + rooms.size()); }
};

struct ExportSummary {
    int sheets = 0;
    int tables = 0;
};

// Called after every table with (tables done, tables in all); false cancels.
using ExportProgress = std::function<bool(int done, int total)>;

// The texts of the frames.
inline constexpr const char* kTimetableTitle = "课　　程　　表";
inline constexpr const char* kNoSelection = "请至少选择一张表。";
inline constexpr const char* kCancelled = "已取消";
inline constexpr const char* kWorking = "正在生成课程表，请稍候……";

// One day's periods and public periods in order; a public period right after
// the morning opens the afternoon block. Shared with the master export.
struct DayEntry {
    bool isPublic = false;
    int index = 0;  // period i (1..N) or public gap k (0..N)
    int block = 1;  // 1 morning, 2 afternoon, 3 evening
};
std::vector<DayEntry> dayEntries(const model::SchoolModel& m);

class TimetableExport {
public:
    // `state` must stay loaded while the export lives; its working position is written.
    TimetableExport(const timetable::TimetableState& state, TimetableExportOptions options);

    // Writes every selected table into `book` (classes, then teachers, then
    // rooms). Refused with kNoSelection when nothing is selected, with an unknown
    // paper code, and with kCancelled (the workbook then holds what was done)
    // when `progress` says stop.
    Result<ExportSummary> build(spreadsheet::Workbook& book, const TimetableSelection& selection,
                                const ExportProgress& progress = {}) const;

    // The name of a table: class, teacher (with "(n节)" when counting) or room name.
    std::string tableName(TableKind kind, int id) const;
    // A teacher's lessons in tenths: 10 per full lesson, 5 per half lesson.
    int teacherTenths(int t) const;

    // The last column and last table row of one frame at the first position.
    int lastColumn() const;
    int lastRow() const;

private:
    struct Offset {
        int row = 0, column = 0;
    };

    void buildFrame(spreadsheet::Worksheet& ws) const;
    void writeFrameHead(spreadsheet::Worksheet& ws, int lastRow, int lastColumn) const;
    void buildFrame1(spreadsheet::Worksheet& ws) const;
    void buildFrame2(spreadsheet::Worksheet& ws) const;
    void copyFrame(spreadsheet::Worksheet& ws) const;
    void placeSchoolName(spreadsheet::Worksheet& ws, Offset at) const;
    void applyPageSetup(spreadsheet::Worksheet& ws) const;
    Offset secondOffset() const;
    void fillTable(spreadsheet::Worksheet& ws, Offset at, TableKind kind, int id) const;
    // The first-line cell of slot (day d, period i) at the offset.
    std::pair<int, int> slotCell(int d, int i, Offset at) const;
    std::string combinedClasses(int r) const;

    const timetable::TimetableState& s_;
    TimetableExportOptions o_;
    const PaperArrangement* paper_ = nullptr;
    int N_ = 0, D_ = 0, P_ = 0;
    std::vector<DayEntry> entries_;          // one day's columns (layout 1) or rows (layout 2)
    std::vector<int> periodPos_;          // [i] column (layout 1) or first row (layout 2) of period i
};


// "起止时间" is preset when some period or public period of the day has a time.
bool anyPeriodTimes(const model::SchoolModel& m);

}  // namespace karvela::output
