// The exams spreadsheet of a plan ("1.科目及时间"): the template to fill in
// ("导入表模（考试科目及时间）") and the import of a filled one. One exam per row
// from row 2: grade, subject, date, start, end. The import reads the whole
// sheet first and changes the plan only when every row passed.
#pragma once

#include <string>
#include <vector>

#include "common/result.h"
#include "invigilation/invigilation_plan.h"
#include "spreadsheet/sheet_reader.h"
#include "spreadsheet/workbook.h"

namespace karvela::model {
struct SchoolModel;
}

namespace karvela::invigilation {

inline constexpr const char* kExamTemplateName = "导入表模（考试科目及时间）.xlsx";
inline constexpr const char* kImportQuestionTitle = "导入数据";
inline constexpr const char* kImportQuestion = "导入数据会清空之前的设置，确定导入吗？";
// Shown after "导入Excel程序出错" when the reader refuses a file, before its reason.
inline constexpr const char* kReadFailed = "导入Excel程序出错，请联系微信";
inline constexpr int kLastExamRow = 2000;

// strIsInArr: the 0-based position of the first entry equal to `text`; -1 when
// there is none or `text` is empty.
int strIsInArr(const std::string& text, const std::vector<std::string>& list);

// "导入Excel程序出错，请联系微信" + the support contact + the reader's reason:
// the message of a file the reader refuses.
std::string unreadableSheetMessage(const std::string& reason);

// Fills `book` (no sheets yet) with the template: headers A1..E1 on grey, the
// red note in F2, widths, formats, and sample rows for every grade whose first
// class has weekly periods of one of the nine sample subjects, dated the day
// after `todayDay` with the three sample times rotating by row.
void writeExamTemplate(spreadsheet::Workbook& book, const InvigilationPlan& plan, const model::SchoolModel& m,
                       int todayDay);

struct ExamImport {
    int matched = 0;          // rows taken (a repeated exam counts each time)
    bool suggestRooms = false;  // the plan has no rooms yet: the window turns to the room step
    std::string message;      // the report the window shows
};

// Reads rows 2..2000 of a filled sheet into `plan`'s exams. Refused with the
// row's message (and `plan` untouched) at the first bad row, or with
// "导入时未发现任何有效数据" when no row names an exam. When taken, every grade
// and subject the sheet does not name loses its exam; positions stay.
Result<ExamImport> importExams(InvigilationPlan& plan, const model::SchoolModel& m,
                               const spreadsheet::SheetData& sheet);

// Day numbers and minutes of the plan as spreadsheet serials.
double serialOf(int dayNo, int minutes = 0);

}  // namespace karvela::invigilation
