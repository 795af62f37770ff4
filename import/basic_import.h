// Basic data from spreadsheets: classes, subjects with their weekly periods,
// teacher names, and teaching assignments. Each sheet is read whole (first
// worksheet, through the reader's caps) into plain lists, then handed to the
// editor's own import operation; the editor's save writes, in one transaction,
// so a refused sheet or a refused save leaves the data file as it was.
//
// Layouts (rows and columns 1-based; a list ends at its first empty cell):
//   classes      one column per grade (columns 1..500): row 1 the grade, rows 2..500 the classes
//   subjects     row 1 from B: grade names (columns 2..399); from row 2 column A the subject,
//                under each grade its weekly periods as the subject grid takes them
//   teachers     from row 2 (to row 2000): A the name, B the short name
//   assignments  row 1 from B: class names (to column 1000); column A from row 2 (to row 501):
//                subject names; each inner cell "teacher,periods,teacher,periods…" or one teacher
// Subject names, teacher names, short names and period and assignment cells
// lose every " ", "　", "\n" and "\r"; in period and assignment cells "，" becomes ",".
// Grade and class names are taken as read. A cell holding a number gives its
// exact value ("2.5", never rounded), so a half period survives.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "model/editors/class_editor.h"
#include "model/editors/subject_editor.h"
#include "model/editors/teacher_editor.h"
#include "spreadsheet/sheet_reader.h"

namespace karvela {
class Prompter;
}
namespace karvela::store {
class Database;
}
namespace karvela::model {
struct SchoolModel;
}

namespace karvela::imports {

enum class BasicSheet { Classes, Subjects, Teachers, Assignments };

// "classes", "subjects", "teachers", "assignments".
const char* basicSheetName(BasicSheet kind);

inline constexpr const char* kUnreadableSheet = "无法打开Excel文件，请检查文件是否损坏。";
inline constexpr const char* kClassesImported = "成功从Excel导入班级名称";
inline constexpr const char* kImportDone = "导入完成";
inline constexpr const char* kTeachersImported = "导入教师名单完成";
inline constexpr const char* kAssignmentQuestionTitle = "导入任课信息";
inline constexpr const char* kAssignmentQuestion = "确定导入任课数据吗？\r\n（会覆盖现有任课信息）";
inline constexpr const char* kTeacherQuestion =
    "确定导入教师吗？\n（只添加不覆盖，如果教师已录入，切记不要重复导入）";

// The bounds of the layouts.
inline constexpr int kClassLastColumn = 500, kClassLastRow = 500;
inline constexpr int kSubjectLastColumn = 399;
inline constexpr int kTeacherLastRow = 2000;
inline constexpr int kAssignmentLastColumn = 1000, kAssignmentLastRow = 501;

// Removes " ", "　", "\n" and "\r"; with `commas` also turns "，" into ",".
std::string cleanText(std::string_view text, bool commas);

// The first worksheet of `path`. A file the reader refuses is refused with
// kUnreadableSheet, a line break and the reader's reason (an error).
Result<spreadsheet::SheetData> readImportSheet(const std::string& path);

// ---- the sheets as lists ----------------------------------------------------------

std::vector<model::ImportedGrade> gradesOfSheet(const spreadsheet::SheetData& sheet);
model::ImportedSubjectSheet subjectsOfSheet(const spreadsheet::SheetData& sheet);
std::vector<model::ImportedTeacher> teachersOfSheet(const spreadsheet::SheetData& sheet);

struct AssignmentSheet {
    struct Cell {
        int row = 0, column = 0;  // where it stands in the sheet
        std::string text;         // cleaned, not empty
    };
    std::vector<std::string> classes;   // row 1 from column B
    std::vector<std::string> subjects;  // column A from row 2, cleaned
    std::vector<Cell> cells;            // inside those bounds, row by row
};
AssignmentSheet assignmentsOfSheet(const spreadsheet::SheetData& sheet);

// The periods of a pair in tenths: an unsigned decimal ("2", "1.5", ".5"),
// taking the whole tenths of it ("1.55" -> 15). A number with a "-" sign gives
// its value below 0, anything else (text, empty) nullopt.
std::optional<int> pairTenths(std::string_view text);

// ---- the imports --------------------------------------------------------------------

struct BasicImportReport {
    BasicSheet kind = BasicSheet::Classes;
    int grades = 0, classes = 0;       // added
    int subjects = 0;                  // added
    int subjectsChanged = 0;           // existing subjects whose periods the sheet gave
    int teachers = 0;                  // added (names, or unknown teachers of assignments)
    int assignments = 0;               // added
    std::vector<std::string> unmatched;   // headers and names no grade, class or subject has
    std::vector<std::string> duplicates;  // names the sheet repeats or the data already has
    std::vector<std::string> skipped;     // assignment pairs passed over: "张三,0(C3)"
    std::string message;                  // the report the window shows
    std::vector<std::string> notices;     // what the save went on to say (importAndSave only)
};

// Each takes a loaded editor and changes only its working state (one step to
// undo), returning what it did; the editor's save writes it. The questions
// ("确定导入任课数据吗…", "确定导入教师吗…") are the caller's.
BasicImportReport importClasses(model::ClassEditor& editor, const spreadsheet::SheetData& sheet);
// Refused with the subject editor's message when the new subjects need more ids than are free.
Result<BasicImportReport> importSubjects(model::SubjectEditor& editor, const spreadsheet::SheetData& sheet);
// Refused with the teacher editor's message when the ids run out.
Result<BasicImportReport> importTeacherNames(model::TeacherEditor& editor, const spreadsheet::SheetData& sheet);
Result<BasicImportReport> importAssignments(model::TeacherEditor& editor, const spreadsheet::SheetData& sheet);

// The whole import without a window: loads the editor from `db`, imports
// `sheet` and saves through the editor's save (its checks and questions go to
// `prompter`). The import's own confirmation counts as given. A refusal (the
// sheet, a check, a question answered No: then the message is empty) leaves the
// file as it was.
Result<BasicImportReport> importAndSave(store::Database& db, model::SchoolModel& model, Prompter& prompter,
                                        BasicSheet kind, const spreadsheet::SheetData& sheet);

}  // namespace karvela::imports
