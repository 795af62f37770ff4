// Basic data for `karvela-cli import FILE --basic classes|subjects|teachers|assignments SHEET`
// and `karvela-cli template FILE --basic subjects|assignments -o OUT.xlsx`.
// The import runs the editor's import and then the editor's save with all its
// checks. Giving the command answers the import's own confirmation; the save's
// questions (duplicate names, periods over capacity, lessons removed) are
// answered No/Cancel, refusing with the question's text, unless --yes answers
// them OK/Yes. Exit 0 written (or a clean dry run), 2 refused (the sheet, a
// check, a question), 1 an unexpected failure; nothing is written unless 0.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/data_transfer.h"
#include "cli/json.h"
#include "import/basic_import.h"
#include "import/basic_templates.h"
#include "model/editors/group_sheet.h"
#include "model/editors/subject_editor.h"
#include "model/editors/teacher_editor.h"
#include "model/school_model.h"
#include "session/session.h"
#include "store/database.h"

namespace karvela::cli {
namespace {

using imports::BasicSheet;

// Answers the save's questions: OK/Yes with --yes, else Cancel/No; remembers
// the last question so a refusal can name it.
class AnsweringPrompter : public ConsolePrompter {
public:
    explicit AnsweringPrompter(bool yes) : yes_(yes) {}
    Button ask(const std::string&, const std::string& text, const std::vector<Button>& buttons, Button) override {
        lastQuestion = text;
        for (Button b : buttons)
            if (yes_ ? (b == Button::Ok || b == Button::Yes) : (b == Button::Cancel || b == Button::No)) {
                std::fprintf(stderr, "%s\n→ %s\n", text.c_str(), yes_ ? "是 (--yes)" : "否（给出 --yes 可确认）");
                return b;
            }
        return buttons.empty() ? Button::Cancel : buttons.back();
    }
    std::string lastQuestion;

private:
    bool yes_;
};

std::string jsonArray(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + jsonString(items[i]);
    return out + "]";
}

BasicSheet kindOf(const std::string& sort) {
    if (sort == "classes") return BasicSheet::Classes;
    if (sort == "subjects") return BasicSheet::Subjects;
    if (sort == "teachers") return BasicSheet::Teachers;
    return BasicSheet::Assignments;
}

int runBasicImport(session::Session& session, const ImportRequest& r) {
    const BasicSheet kind = kindOf(r.sort);
    JsonObject out;
    out.add("file", r.dataFile).add("sheet", r.sheet).add("kind", r.sort).add("dry_run", r.dryRun);
    auto refused = [&](const std::string& message, int status) {
        std::fprintf(stderr, "%s\n", message.c_str());
        out.add("written", false).add("message", message);
        if (r.json) std::printf("%s\n", out.str().c_str());
        return status;
    };
    auto sheet = imports::readImportSheet(r.sheet);
    if (!sheet) return refused(sheet.message(), kExitBadInput);
    AnsweringPrompter prompter(r.args && r.args->has("--yes"));
    auto report = imports::importAndSave(*session.db(), session.model(), prompter, kind, *sheet);
    if (!report) {
        // A question answered No refuses without a message of its own: its text says why.
        const std::string message = report.message().empty() ? prompter.lastQuestion : report.message();
        // A check or a question is the user's to settle (2); a failing statement or read is not (1).
        const bool unexpected = report.refusal().severity == Severity::Error && !report.message().empty();
        return refused(message.empty() ? std::string("已取消") : message, unexpected ? kExitFailed : kExitBadInput);
    }
    for (const auto& notice : report->notices) std::fprintf(stderr, "%s\n", notice.c_str());
    FILE* text = r.json ? stderr : stdout;
    std::fprintf(text, "%s%s\n", report->message.c_str(), r.dryRun ? "\n（试运行，未写入）" : "");
    JsonObject added, changed;
    added.add("grades", report->grades)
        .add("classes", report->classes)
        .add("subjects", report->subjects)
        .add("teachers", report->teachers)
        .add("assignments", report->assignments);
    changed.add("subjects", report->subjectsChanged);
    out.add("written", !r.dryRun)
        .addRaw("added", added.str())
        .addRaw("changed", changed.str())
        .addRaw("unmatched", jsonArray(report->unmatched))
        .addRaw("duplicates", jsonArray(report->duplicates))
        .addRaw("skipped", jsonArray(report->skipped))
        .addRaw("notices", jsonArray(report->notices))
        .add("message", report->message);
    if (r.json) std::printf("%s\n", out.str().c_str());
    return kExitOk;
}

ImportKindRegistration basicImport({"--basic",
                                    "classes, subjects with weekly periods, teacher names or assignments, "
                                    "saved as their tab saves them",
                                    runBasicImport,
                                    {"classes", "subjects", "teachers", "assignments"},
                                    {},
                                    {"--yes"}});

int runBasicTemplate(session::Session& session, const TemplateRequest& r) {
    const bool subjects = r.sort == "subjects";
    const char* failed = subjects ? imports::kSubjectTemplateFailed : imports::kAssignmentTemplateFailed;
    spreadsheet::Workbook book;
    try {
        std::vector<std::string> columns, names;
        ConsolePrompter quiet;
        if (subjects) {
            // The subject list as the subjects tab shows it.
            model::SubjectEditor editor(quiet);
            editor.load(*session.db(), session.model());
            for (int jiid : editor.gradeIds()) columns.push_back(editor.gradeName(jiid));
            for (int row = 0; row < editor.rowCount(); ++row) names.push_back(editor.row(row).name);
            imports::fillSubjectTemplate(book, columns, names);
        } else {
            // The classes and subjects as step 4 loads them.
            model::TeacherEditor editor(quiet);
            editor.load(*session.db(), session.model());
            for (int b = 1; b <= editor.classCount(); ++b) columns.push_back(editor.className(b));
            for (int k = 1; k <= editor.subjectCount(); ++k) names.push_back(editor.subjectName(k));
            imports::fillAssignmentTemplate(book, columns, names);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n%s\n(%s)\n", failed, model::kSpreadsheetSupportLine, e.what());
        return kExitFailed;
    }
    if (Status saved = book.saveAs(r.output); !saved) {
        std::fprintf(stderr, "%s\n%s\n%s\n", failed, model::kSpreadsheetSupportLine, saved.message().c_str());
        return kExitFailed;
    }
    JsonObject out;
    out.add("file", r.dataFile).add("kind", r.sort).add("output", r.output);
    if (r.json) std::printf("%s\n", out.str().c_str());
    else std::printf("%s\n", r.output.c_str());
    return kExitOk;
}

TemplateKindRegistration basicTemplate({"--basic", "the sheet the subject or assignment import reads, to fill in",
                                        runBasicTemplate,
                                        {"subjects", "assignments"}});

}  // namespace
}  // namespace karvela::cli
