// The plain data exports of the basic-data pages: the subjects with their
// weekly periods, the teaching assignments in the layout the assignment import
// reads back, the assignment statistic ("平均每周工作量") and the teachers'
// division of work ("教师任课分工表"). They fill a workbook from what a page
// shows (the subject editor's rows, the teacher editor's assignments, unsaved
// edits included) or from the school model as last loaded (karvela-cli).
// Nothing here touches the data file.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "model/grid.h"

namespace karvela::spreadsheet {
class Workbook;
}
namespace karvela::model {
struct SchoolModel;
class SubjectEditor;
class TeacherEditor;
}  // namespace karvela::model

namespace karvela::output {

// Failure messages of the exports (each followed by kSupportContact of
// workload_sheets.h when the workbook cannot be built).
inline constexpr const char* kSubjectsSheetFailed = "导出Excel表模程序出错，请联系微信";
inline constexpr const char* kDivisionSheetFailed = "Excel程序出错，请联系微信";

// A failure message followed by the support contact line, as windows show it.
std::string withSupportContact(const std::string& failure);

// File name prefixes; the default names are datedFileName(prefix, now).
inline constexpr const char* kSubjectsPrefix = "科目节数 数据";
inline constexpr const char* kAssignmentsPrefix = "任课数据";
inline constexpr const char* kAssignmentStatsPrefix = "教师任课统计";
inline constexpr const char* kDivisionPrefix = "教师任课分工表";

// The teaching assignments as the assignment exports read them.
struct AssignmentTable {
    struct Entry {
        int tea = 0, ban = 0, ke = 0;
        int tenths = 0;
    };
    struct Teacher {
        int id = 0;
        std::string name;
    };
    std::vector<std::string> classNames;    // [banid], 1..classes
    std::vector<std::string> subjectNames;  // [kemuid], 1..subjects
    std::vector<Teacher> teachers;          // in display order
    model::Grid<int, 2> weekly;                    // [kemuid][banid] weekly periods, tenths
    std::vector<Entry> entries;             // assignments in entry order, none free

    int classes() const { return static_cast<int>(classNames.size()) - 1; }
    int subjects() const { return static_cast<int>(subjectNames.size()) - 1; }
    // The name of a teacher id; "" for one without a row.
    std::string teacherName(int id) const;

    // Classes 1..MaxBanID, subjects 1..KemuOldNum, teachers 1..TeaOldNum in id
    // order and the assignments with a teacher and periods above 0.
    static AssignmentTable fromModel(const model::SchoolModel& m);
    // What the teachers page shows: its rows in display order (ids as the editor
    // holds them until the save renumbers them) and its assignments.
    static AssignmentTable fromEditor(const model::TeacherEditor& editor);
};

// Subjects: A1 "科目", B1 … the grade names as the page heads its columns,
// row 1 filled grey; one row per subject of the page in page order: A the full
// name, then per grade the cell text the page shows ("5", "5,6", "" for none).
// Rows without a full name are left out: they are not subjects yet, and an
// empty name would end the list for the subject import. Returns the rows written.
int fillSubjectsSheet(spreadsheet::Workbook& book, const model::SubjectEditor& subjects);

// The text of one assignment cell as the import reads it back: a lone
// assignment of the whole weekly count is the teacher's name; otherwise every
// assignment is "name,periods" and they are joined by ",". "" for none.
std::string assignmentCellText(const AssignmentTable& table, int banid, int kemuid);

// Assignments: A1 "科目"; B1 … the class names; A2 … the subject names (row 1
// and column A grey); each inner cell assignmentCellText, as text.
void fillAssignmentsSheet(spreadsheet::Workbook& book, const AssignmentTable& table);

// "平均每周工作量": A1 "姓名", B1 "节数", C1 "任课"; rows 2..1001 the teacher
// positions 1..1000; per assignment of teacher t (entry order) B(t + 1) the
// running total and the next column of row t + 1 "class【subject】n节".
void fillAssignmentStatSheet(spreadsheet::Workbook& book, const AssignmentTable& table);

// "教师任课分工表": row 1 the title; rows 3 and 4 the head ("　　科目\n教师",
// "节数\n合计", per subject its name over "班级" and "节数"); from row 5 one
// row per teacher in display order: the name, the total periods and per
// subject the classes joined by "、" and their periods.
void fillDivisionSheet(spreadsheet::Workbook& book, const AssignmentTable& table);

}  // namespace karvela::output
