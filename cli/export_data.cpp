// The basic-data kinds of karvela-cli export: `--what subjects` (the subjects
// with their weekly periods as the subject page shows them), `assignments`
// (the layout the assignment import reads back), `assignment-stats` (the
// "平均每周工作量" sheet) and `division` ("教师任课分工表"). They read the data
// file as last saved and leave it as it was; a workbook that cannot be built or
// saved is reported with the system's message (exit 1).
#include <cstdio>
#include <functional>
#include <string>

#include "cli/command.h"
#include "cli/data_transfer.h"
#include "cli/json.h"
#include "model/editors/subject_editor.h"
#include "model/school_loader.h"
#include "output/data_exports.h"
#include "output/workload_sheets.h"
#include "session/session.h"
#include "spreadsheet/workbook.h"

namespace karvela::cli {
namespace {

// The four kinds served here; each registration below passes one of them to exportData.
enum class Data { Subjects, Assignments, Stats, Division };

// The --what value echoed in the JSON summary; the final return is reached only for a value
// outside the four enumerators.
const char* whatName(Data d) {
    switch (d) {
        case Data::Subjects: return "subjects";
        case Data::Assignments: return "assignments";
        case Data::Stats: return "assignment-stats";
        case Data::Division: return "division";
    }
    return "";
}

// The message printed when building the sheet throws; assignments and statistics share the
// weekly-sheet message.
const char* buildFailure(Data d) {
    switch (d) {
        case Data::Subjects: return output::kSubjectsSheetFailed;
        case Data::Assignments:
        case Data::Stats: return output::kWeeklySheetFailed;
        case Data::Division: return output::kDivisionSheetFailed;
    }
    return "";
}

// Builds the sheet inside one try block, so an exception while loading or filling gives exit 1
// before anything is saved; the summary gathers file, output, what and the counts.
int exportData(session::Session& session, const ExportRequest& r, Data what) {
    spreadsheet::Workbook book;
    JsonObject summary;
    summary.add("file", r.dataFile).add("output", r.output).add("what", whatName(what));
    try {
        store::Database& db = *session.db();
        model::SchoolModel& m = session.model();
        if (what == Data::Subjects) {
            // The subject editor loads the subjects with a console prompter, whose messages go to
            // stderr and whose questions take their default answer.
            ConsolePrompter prompter;
            model::SubjectEditor subjects(prompter);
            subjects.load(db, m);
            summary.add("subjects", output::fillSubjectsSheet(book, subjects));
        } else {
            // The other three kinds reload teacher data into the model and share one assignment
            // table; exactly one fill call matches each kind.
            model::actLoadTeaDataExecute(db, m);
            const auto table = output::AssignmentTable::fromModel(m);
            if (what == Data::Assignments) output::fillAssignmentsSheet(book, table);
            if (what == Data::Stats) output::fillAssignmentStatSheet(book, table);
            if (what == Data::Division) output::fillDivisionSheet(book, table);
            summary.add("teachers", static_cast<int64_t>(table.teachers.size()))
                .add("assignments", static_cast<int64_t>(table.entries.size()));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n%s\n%s\n", buildFailure(what), output::kSupportContact, e.what());
        return kExitFailed;
    }
    // Saving comes after the try block, so a save failure has its own message; it gives exit 1 and
    // nothing is printed on stdout.
    if (Status saved = book.saveAs(r.output); !saved) {
        std::fprintf(stderr, "%s\n%s\n", output::kCannotSaveExcel, saved.message().c_str());
        return kExitFailed;
    }
    // With --json the summary goes out as one line, otherwise just the output path.
    std::printf("%s\n", r.json ? summary.str().c_str() : r.output.c_str());
    return kExitOk;
}

// Each registration adds its kind to the export list when constructed; the lambda fixes which Data
// value exportData gets.
ExportKindRegistration subjectsExport(
    {"subjects", "the subjects with their weekly periods per grade (the subject import's layout)",
     [](session::Session& s, const ExportRequest& r) { return exportData(s, r, Data::Subjects); }});
ExportKindRegistration assignmentsExport(
    {"assignments", "the teaching assignments, subjects by classes (the assignment import's layout)",
     [](session::Session& s, const ExportRequest& r) { return exportData(s, r, Data::Assignments); }});
ExportKindRegistration assignmentStatsExport(
    {"assignment-stats", "the assignment statistic 平均每周工作量: every teacher's periods and assignments",
     [](session::Session& s, const ExportRequest& r) { return exportData(s, r, Data::Stats); }});
ExportKindRegistration divisionExport(
    {"division", "the teachers' division of work 教师任课分工表",
     [](session::Session& s, const ExportRequest& r) { return exportData(s, r, Data::Division); }});

}  // namespace
}  // namespace karvela::cli
