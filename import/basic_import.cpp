/*
 * Reads the four basic import sheets (classes, subjects, teachers and class assignments) into
 * plain lists, hands them to the model's editors, and reports what was added, repeated, unmatched
 * or skipped. Each sheet has names across row 1 and down column 1, and reading stops at the first
 * empty name. importAndSave is the entry point: it loads the matching editor from the database,
 * runs the import for that kind, then saves through the editor and copies the save notices into
 * the report. Text cells are cleaned first and period counts are kept as whole tenths.
 */
#include "import/basic_import.h"

#include <map>
#include <set>

#include "common/prompter.h"
#include "common/text.h"
#include "model/school_model.h"
#include "spreadsheet/cell_ref.h"
#include "store/database.h"

namespace karvela::imports {

namespace {

using spreadsheet::CellValue;
using spreadsheet::SheetData;
using spreadsheet::ValueKind;

// A name cell: the text spreadsheets give (a number as a whole number).
std::string nameAt(const SheetData& sheet, int row, int column) { return sheet.text(row, column); }

// A period or assignment cell: a number keeps its exact value.
std::string exactText(const CellValue& v) {
    // Numbers go through formatNumber instead of sheet.text, so the value is kept in full.
    if (v.isNumber()) return spreadsheet::formatNumber(v.number());
    return spreadsheet::xlsVarToStr(v);
}

std::string joined(const std::vector<std::string>& items, const char* separator = ",") {
    std::string out;
    // No separator before the first item: for example {"a","b"} gives "a,b", and an empty list
    // gives an empty string.
    for (const auto& s : items) out += (out.empty() ? "" : separator) + s;
    return out;
}

// Names listed more than once (in the order their second listing appears), and
// those `existing` has already.
std::vector<std::string> repeated(const std::vector<std::string>& names, const std::set<std::string>& existing = {}) {
    std::set<std::string> seen, reported;
    std::vector<std::string> out;
    for (const auto& n : names) {
        // A name is reported the first time it is seen again, or the first time it appears when
        // `existing` holds it, and never twice: {A,B,A,A} with existing {B} gives {B,A}.
        if ((!seen.insert(n).second || existing.count(n)) && reported.insert(n).second) out.push_back(n);
    }
    return out;
}

}  // namespace

const char* basicSheetName(BasicSheet kind) {
    switch (kind) {
        case BasicSheet::Classes: return "classes";
        case BasicSheet::Subjects: return "subjects";
        case BasicSheet::Teachers: return "teachers";
        case BasicSheet::Assignments: return "assignments";
    }
    return "";
}

std::string cleanText(std::string_view text, bool commas) {
    std::string s(text);
    // Removes spaces, line breaks and the other listed sequence everywhere, not only at the ends.
    for (const char* gone : {" ", "\xE3\x80\x80", "\n", "\r"}) s = replaceAll(std::move(s), gone, "");
    // With commas, the listed multibyte sequence becomes ',', so importAssignments splits on it
    // like an ASCII comma.
    if (commas) s = replaceAll(std::move(s), "\xEF\xBC\x8C", ",");
    return s;
}

Result<SheetData> readImportSheet(const std::string& path) {
    auto read = spreadsheet::readFirstSheet(path);
    // The reader's own message follows the fixed unreadable-sheet text on a new line.
    if (!read) return refuse(std::string(kUnreadableSheet) + "\n" + read.message(), Severity::Error);
    return std::move(*read);
}

// ---- the sheets as lists ------------------------------------------------------------

std::vector<model::ImportedGrade> gradesOfSheet(const SheetData& sheet) {
    std::vector<model::ImportedGrade> grades;
    // Each column is one grade: its name in row 1 and its classes below. The first empty name in
    // row 1 ends the sheet, and the first empty cell ends a column.
    for (int c = 1; c <= kClassLastColumn; ++c) {
        model::ImportedGrade grade;
        grade.name = nameAt(sheet, 1, c);
        // A grade name with no classes under it is still returned; importClasses passes it on but
        // leaves it out of counts and duplicate checks.
        if (grade.name.empty()) break;
        for (int r = 2; r <= kClassLastRow; ++r) {
            std::string name = nameAt(sheet, r, c);
            if (name.empty()) break;
            grade.classes.push_back(std::move(name));
        }
        grades.push_back(std::move(grade));
    }
    return grades;
}

model::ImportedSubjectSheet subjectsOfSheet(const SheetData& sheet) {
    model::ImportedSubjectSheet out;
    // Grade headers start in column 2; column 1 holds the subject names.
    for (int c = 2; c <= kSubjectLastColumn; ++c) {
        std::string header = nameAt(sheet, 1, c);
        if (header.empty()) break;
        out.headers.push_back(std::move(header));
    }
    for (int r = 2; r <= sheet.lastRow(); ++r) {
        model::ImportedSubjectSheet::Row row;
        row.name = cleanText(nameAt(sheet, r, 1), false);
        if (row.name.empty()) break;
        // Each row gets one cell per header, empty cells included, so cells[i] lines up with
        // headers[i].
        for (std::size_t i = 0; i < out.headers.size(); ++i)
            row.cells.push_back(cleanText(exactText(sheet.value(r, static_cast<int>(i) + 2)), true));
        out.rows.push_back(std::move(row));
    }
    return out;
}

std::vector<model::ImportedTeacher> teachersOfSheet(const SheetData& sheet) {
    std::vector<model::ImportedTeacher> teachers;
    for (int r = 2; r <= kTeacherLastRow; ++r) {
        model::ImportedTeacher t;
        t.name = cleanText(nameAt(sheet, r, 1), false);
        if (t.name.empty()) break;
        t.shortName = cleanText(nameAt(sheet, r, 2), false);
        teachers.push_back(std::move(t));
    }
    return teachers;
}

AssignmentSheet assignmentsOfSheet(const SheetData& sheet) {
    AssignmentSheet out;
    for (int c = 2; c <= kAssignmentLastColumn; ++c) {
        std::string name = nameAt(sheet, 1, c);
        if (name.empty()) break;
        out.classes.push_back(std::move(name));
    }
    for (int r = 2; r <= kAssignmentLastRow; ++r) {
        std::string name = cleanText(nameAt(sheet, r, 1), false);
        if (name.empty()) break;
        out.subjects.push_back(std::move(name));
    }
    // Only cells inside the named block are read: for example 3 subjects and 4 classes keep rows 2
    // to 4 and columns 2 to 5.
    const int lastRow = static_cast<int>(out.subjects.size()) + 1;
    const int lastColumn = static_cast<int>(out.classes.size()) + 1;
    for (const auto& cell : sheet.cells()) {
        if (cell.row < 2 || cell.row > lastRow || cell.column < 2 || cell.column > lastColumn) continue;
        std::string text = cleanText(exactText(cell.value), true);
        // Empty cells after cleaning are dropped.
        if (!text.empty()) out.cells.push_back({cell.row, cell.column, std::move(text)});
    }
    return out;
}

std::optional<int> pairTenths(std::string_view text) {
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    const auto dot = text.find('.');
    const std::string_view whole = text.substr(0, dot);
    const std::string_view fraction = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    auto digits = [](std::string_view s) {
        for (char c : s)
            if (c < '0' || c > '9') return false;
        return true;
    };
    // Rejects any other character, a second dot, and text with no digits at all, such as "-", "."
    // or "".
    if (!digits(whole) || !digits(fraction) || (whole.empty() && fraction.empty())) return std::nullopt;
    // Beyond any week: kept large without overflowing.
    constexpr long kCap = 1'000'000;
    long value = 0;
    // Capping each step keeps the value in range: it ends at most 10,000,009 tenths.
    for (char c : whole) value = std::min(value * 10 + (c - '0'), kCap);
    // Only the first decimal digit is kept: "1.25" gives 12, "3." gives 30, ".5" gives 5, and "-2"
    // gives -20, which importAssignments rejects.
    value = value * 10 + (fraction.empty() ? 0 : fraction.front() - '0');
    return static_cast<int>(negative ? -value : value);
}

// ---- the imports --------------------------------------------------------------------

BasicImportReport importClasses(model::ClassEditor& editor, const SheetData& sheet) {
    BasicImportReport report;
    report.kind = BasicSheet::Classes;
    const auto grades = gradesOfSheet(sheet);
    std::set<std::string> gradeNames, classNames;
    for (const auto& g : editor.grades()) {
        gradeNames.insert(g.name);
        for (const auto& c : g.classes) classNames.insert(c.name);
    }
    std::vector<std::string> newGrades, newClasses;
    for (const auto& g : grades) {
        // A grade with no classes counts for neither duplicates nor the class total.
        if (g.classes.empty()) continue;
        newGrades.push_back(g.name);
        newClasses.insert(newClasses.end(), g.classes.begin(), g.classes.end());
        report.classes += static_cast<int>(g.classes.size());
    }
    // Duplicate grade names come first in the list, then duplicate class names, each checked
    // against the sheet and against what the editor holds.
    report.duplicates = repeated(newGrades, gradeNames);
    for (auto& n : repeated(newClasses, classNames)) report.duplicates.push_back(std::move(n));
    report.grades = editor.importGrades(grades);
    report.message = kClassesImported;
    return report;
}

Result<BasicImportReport> importSubjects(model::SubjectEditor& editor, const SheetData& sheet) {
    BasicImportReport report;
    report.kind = BasicSheet::Subjects;
    const auto read = subjectsOfSheet(sheet);
    auto counts = editor.importSubjects(read);
    // A refusal from the editor is returned instead of a report.
    if (!counts) return counts.refusal();
    report.subjects = counts->added;
    report.subjectsChanged = counts->changed;
    report.unmatched = counts->unmatchedHeaders;
    std::vector<std::string> names;
    for (const auto& row : read.rows) names.push_back(row.name);
    // Only repeats within the sheet are reported here; how a name the editor already has is
    // handled is up to importSubjects.
    report.duplicates = repeated(names);
    report.message = kImportDone;
    if (!report.unmatched.empty())
        report.message += "\n\n没有对应年级的列（未导入）：" + joined(report.unmatched);
    return report;
}

Result<BasicImportReport> importTeacherNames(model::TeacherEditor& editor, const SheetData& sheet) {
    BasicImportReport report;
    report.kind = BasicSheet::Teachers;
    const auto teachers = teachersOfSheet(sheet);
    std::set<std::string> existing;
    // Names the editor already holds count as duplicates of the sheet's names.
    for (int r = 0; r < editor.rowCount(); ++r) existing.insert(editor.row(r).name);
    std::vector<std::string> names;
    for (const auto& t : teachers) names.push_back(t.name);
    auto added = editor.importTeacherNames(teachers);
    if (!added) return added.refusal();
    report.teachers = *added;
    report.duplicates = repeated(names, existing);
    report.message = kTeachersImported;
    return report;
}

Result<BasicImportReport> importAssignments(model::TeacherEditor& editor, const SheetData& sheet) {
    BasicImportReport report;
    report.kind = BasicSheet::Assignments;
    const AssignmentSheet read = assignmentsOfSheet(sheet);
    // Sheet column / row -> class / subject id (0: not matched, skipped).
    std::map<std::string, int> classId, subjectId;
    // Filled from the highest id down, so when two classes share a name the lowest id wins;
    // subjects are filled the same way.
    for (int b = editor.classCount(); b >= 1; --b) classId[editor.className(b)] = b;
    for (int k = editor.subjectCount(); k >= 1; --k) subjectId[editor.subjectName(k)] = k;
    // Indexed by sheet column and row: names start at index 2, so the first class in column 2 is
    // banOf[2]. The two extra slots keep the last column and row in range.
    std::vector<int> banOf(read.classes.size() + 2, 0), keOf(read.subjects.size() + 2, 0);
    for (std::size_t i = 0; i < read.classes.size(); ++i) {
        const auto it = classId.find(read.classes[i]);
        if (it != classId.end()) banOf[i + 2] = it->second;
        else report.unmatched.push_back(read.classes[i]);
    }
    for (std::size_t i = 0; i < read.subjects.size(); ++i) {
        const auto it = subjectId.find(read.subjects[i]);
        if (it != subjectId.end()) keOf[i + 2] = it->second;
        else report.unmatched.push_back(read.subjects[i]);
    }
    report.duplicates = repeated(read.classes);
    for (auto& n : repeated(read.subjects)) report.duplicates.push_back(std::move(n));

    std::vector<model::AssignmentPiece> pieces;
    for (const auto& cell : read.cells) {
        const int ban = banOf[cell.column], ke = keOf[cell.row];
        if (ban == 0 || ke == 0) continue;
        // A cell without a comma is passed on whole, with 0 tenths.
        if (cell.text.find(',') == std::string::npos) {
            pieces.push_back({cell.text, ban, ke, 0});
            continue;
        }
        std::vector<std::string> parts;
        std::size_t begin = 0;
        for (;;) {
            const auto comma = cell.text.find(',', begin);
            parts.push_back(cell.text.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin));
            if (comma == std::string::npos) break;
            begin = comma + 1;
        }
        // Parts pair up as teacher, periods: "A,3,B,2.5" gives A with 30 tenths and B with 25.
        // With an odd count, the last teacher gets no periods and is skipped.
        for (std::size_t i = 0; i < parts.size(); i += 2) {
            const std::string& teacher = parts[i];
            const std::string periods = i + 1 < parts.size() ? parts[i + 1] : std::string();
            // A trailing comma leaves an empty pair, which is dropped without a note.
            if (teacher.empty() && periods.empty()) continue;
            const auto tenths = pairTenths(periods);
            if (teacher.empty() || !tenths || *tenths <= 0) {
                // Each skipped pair is noted as its text with the cell name, for the message
                // below.
                report.skipped.push_back(teacher + "," + periods + "(" + spreadsheet::cellName(cell.row, cell.column) + ")");
                continue;
            }
            pieces.push_back({teacher, ban, ke, *tenths});
        }
    }
    auto counts = editor.importAssignments(pieces);
    if (!counts) return counts.refusal();
    report.assignments = counts->assignments;
    report.teachers = counts->teachersAdded;
    report.message = kImportDone;
    if (!report.unmatched.empty())
        report.message += "\n\n表格中的这些班级或科目没有找到（未导入）：" + joined(report.unmatched);
    if (!report.skipped.empty())
        report.message += "\n\n节数不是大于0的数字，未导入：" + joined(report.skipped, "；");
    return report;
}

Result<BasicImportReport> importAndSave(store::Database& db, model::SchoolModel& model, Prompter& prompter,
                                        BasicSheet kind, const SheetData& sheet) {
    // Turns a save outcome into a Status and copies each notice text into the report.
    auto saved = [](const model::SaveOutcome& outcome, BasicImportReport& report) -> Status {
        if (!outcome) return outcome.refusal();
        for (const auto& notice : *outcome) report.notices.push_back(notice.text);
        return Status::ok();
    };
    // Exceptions from loading, importing or saving come back as an error refusal instead of
    // escaping.
    try {
        switch (kind) {
            case BasicSheet::Classes: {
                model::ClassEditor editor(prompter);
                editor.load(db);
                BasicImportReport report = importClasses(editor, sheet);
                KARVELA_TRY(saved(editor.save(db, model), report));
                return report;
            }
            case BasicSheet::Subjects: {
                model::SubjectEditor editor(prompter);
                editor.load(db, model);
                auto report = importSubjects(editor, sheet);
                if (!report) return report;
                KARVELA_TRY(saved(editor.SaveKe(db, model), *report));
                return report;
            }
            case BasicSheet::Teachers:
            case BasicSheet::Assignments: {
                model::TeacherEditor editor(prompter);
                editor.load(db, model);
                auto report = kind == BasicSheet::Teachers ? importTeacherNames(editor, sheet)
                                                           : importAssignments(editor, sheet);
                if (!report) return report;
                KARVELA_TRY(saved(editor.btnSaveTeaClick(db, model), *report));
                return report;
            }
        }
    } catch (const std::exception& e) {
        return refuse(e.what(), Severity::Error);
    }
    // Reached only when kind is none of the four handled kinds.
    return refuse("unknown kind", Severity::Error);
}

}  // namespace karvela::imports
