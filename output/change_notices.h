// ChangeNotices: the change notices ("调课通知") written when a published
// timetable was changed: one block per teacher whose lessons moved ("…老师调代课
// 通知"), and optionally one per class ("…调课通知"), all on one sheet.
//
// The two timetables are compared as class cells of lessons (teacher, subject),
// both halves of a split slot each, so that two data files with their own
// assignment numbering (a file and an older copy of it) compare as well as the
// base and working states of one timetable.
//
// Teacher block: for each of the teacher's base lessons (slot order, class
// order, first half before second) that the working timetable no longer has at
// that slot, a row with its class, subject, old time and new time: the first
// slot (slot order) where the working timetable has the same class and subject
// for the teacher and the base does not, not claimed by an earlier row; empty
// when there is none. Then a row for every such working lesson left unclaimed
// (a lesson taken over or added), with an empty old time.
// Class block: for each slot half whose lesson changed, the time, the subject
// text (the new subject; "S（不变）" when the subject stayed; "S 不上" when the
// lesson went; "A→B" otherwise), the old and the new teacher.
#pragma once

#include <string>
#include <vector>

#include "common/result.h"

namespace karvela::model {
struct SchoolModel;
}
namespace karvela::spreadsheet {
class Workbook;
}
namespace karvela::timetable {
class TimetableState;
struct TimetableArrays;
}  // namespace karvela::timetable

namespace karvela::output {

inline constexpr const char* kNothingChanged = "您的课程表未有任何调动，无需导出调课通知。";
inline constexpr const char* kDefaultNoticeIntro = "　　因特殊原因，需要对课程进行调整，具体调整情况如下：";
inline constexpr const char* kDefaultNoticeSignature = "教务处";
inline constexpr const char* kNoticesFailed = "生成Excel程序出错，请联系微信";
inline constexpr const char* kNoticesNotSaved = "无法正常导出。";
inline constexpr const char* kFilesDiffer = "两个数据文件的课节、班级、教师或科目不同，无法比较调课情况。";

// One half of a class cell: teacher and subject ids, teacher 0 for nothing.
struct CellLesson {
    int tea = 0, ke = 0;
    bool operator==(const CellLesson&) const = default;
};

// Every class cell of one timetable: [(b * (S + 2) + J) * 2 + half], half 0 the
// first position (a full lesson or the first half), 1 the second half.
struct ClassCells {
    int classes = 0, S = 0;
    std::vector<CellLesson> cells;
    const CellLesson& at(int b, int J, int half) const {
        return cells[(static_cast<std::size_t>(b) * (S + 2) + J) * 2 + half];
    }
};

ClassCells cellsOf(const model::SchoolModel& m, const timetable::TimetableArrays& a);
ClassCells baseCellsOf(const timetable::TimetableState& s);
ClassCells workingCellsOf(const timetable::TimetableState& s);

// True when two models have the same week, classes, teachers and subjects (by
// number and name), so that their cells can be compared.
bool sameSchoolShape(const model::SchoolModel& a, const model::SchoolModel& b);

struct NoticeSettings {
    std::string intro = kDefaultNoticeIntro;  // lines separated by "\n"
    std::string signature = kDefaultNoticeSignature;
    std::string date;   // under the signature: "2026.9.1"
    std::string limit;  // after "期限:"; the row is left out when empty
    bool teachers = true;
    bool classes = false;
};

struct NoticeRow {
    std::string a, b, c, d;  // the four columns
};
struct NoticeBlock {
    std::string title;  // the teacher's name + "老师调代课通知", or the class name + "调课通知"
    bool teacher = false;
    std::vector<NoticeRow> rows;  // below the header
};

// The blocks, teachers first (when asked), then classes (when asked).
std::vector<NoticeBlock> changeNoticeBlocks(const model::SchoolModel& m, const ClassCells& base, const ClassCells& now,
                                            const NoticeSettings& settings);

// Writes the blocks on the first sheet of `book`. Refused with kNothingChanged
// when no class cell differs at all.
Result<int> fillChangeNotices(spreadsheet::Workbook& book, const model::SchoolModel& m, const ClassCells& base,
                              const ClassCells& now, const NoticeSettings& settings);

// The intro row's height: (lines + characters / 38) x 15 points; a trailing
// line break does not count as a line.
double introRowHeight(const std::string& intro);

}  // namespace karvela::output
