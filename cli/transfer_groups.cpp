// The teacher and subject groups for karvela-cli: `export --what tea-groups|
// kemu-groups` writes the list the group window exports; `import
// --tea-groups|--kemu-groups SHEET` replaces every group of the kind without
// asking (the window asks), with the window's report of shared names and names
// without a match. A sheet that cannot be read or is refused: exit 2, nothing
// written.
#include <cstdio>
#include <string>

#include "cli/command.h"
#include "cli/data_transfer.h"
#include "cli/json.h"
#include "common/text.h"
#include "model/editors/group_sheet.h"
#include "session/session.h"
#include "spreadsheet/workbook.h"
#include "store/database.h"

namespace karvela::cli {
namespace {

using model::GroupKind;

// Each item is encoded through jsonString; an empty list gives "[]".
std::string jsonArray(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + jsonString(items[i]);
    return out + "]";
}

// Any kind other than Teacher is named kemu-groups.
const char* kindName(GroupKind kind) { return kind == GroupKind::Teacher ? "tea-groups" : "kemu-groups"; }

int importGroups(session::Session& session, const ImportRequest& r, GroupKind kind) {
    // dryRun is passed through, so importGroupsFromFile decides whether anything is written; this
    // function only reports.
    auto report = model::importGroupsFromFile(*session.db(), kind, r.sheet, r.dryRun);
    if (!report) {
        std::fprintf(stderr, "%s\n", report.message().c_str());
        if (r.json)
            std::printf("%s\n", JsonObject().add("file", r.dataFile).add("sheet", r.sheet).add("error", report.message()).str().c_str());
        // A refusal of Error severity exits as an unexpected failure; any other refusal exits as
        // bad input.
        return report.severity() == Severity::Error ? kExitFailed : kExitBadInput;
    }
    // CRLF line ends become LF before the report is printed and stored in the JSON "report" field.
    const std::string text = replaceAll(report->text(kind), "\r\n", "\n");
    // With --json the readable report goes to stderr, so stdout carries only the JSON object.
    std::fprintf(r.json ? stderr : stdout, "%s\n", text.c_str());
    if (r.json) {
        JsonObject out;
        out.add("file", r.dataFile).add("sheet", r.sheet).add("kind", kindName(kind)).add("dry_run", r.dryRun);
        out.add("groups", report->groups).add("members", report->memberships);
        out.addRaw("duplicates", jsonArray(report->duplicates)).addRaw("unmatched", jsonArray(report->unmatched));
        out.add("report", text);
        std::printf("%s\n", out.str().c_str());
    }
    return kExitOk;
}

int exportGroups(session::Session& session, const ExportRequest& r, GroupKind kind) {
    std::vector<model::GroupExportRow> rows;
    try {
        // Reading the rows may throw; that is reported with the spreadsheet support line and exits
        // as a failure before any workbook is written.
        rows = model::groupExportRows(*session.db(), kind);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "导出Excel程序出错，%s\n%s\n", model::kSpreadsheetSupportLine, e.what());
        return kExitFailed;
    }
    spreadsheet::Workbook book;
    model::fillGroupWorkbook(book, kind, rows);
    if (Status saved = book.saveAs(r.output); !saved) {
        std::fprintf(stderr, "%s\n%s\n", model::kGroupExportFailed, saved.message().c_str());
        return kExitFailed;
    }
    // Groups are counted as runs of equal groupId, so this relies on a group's rows being
    // adjacent. For example, ids 3,3,5,3 count 3 groups: i=0 counts, i=1 does not, and i=2 and i=3
    // each differ from the row before.
    int groups = 0;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (i == 0 || rows[i].groupId != rows[i - 1].groupId) ++groups;
    if (r.json)
        std::printf("%s\n", JsonObject()
                                .add("file", r.dataFile)
                                .add("output", r.output)
                                .add("what", kindName(kind))
                                .add("groups", groups)
                                .add("rows", static_cast<int64_t>(rows.size()))
                                .str()
                                .c_str());
    else
        std::printf("%s\n", r.output.c_str());
    return kExitOk;
}

// Each object below gives the import or export command a kind name, a summary and a lambda that
// fixes the GroupKind for the shared function.
ImportKindRegistration teacherGroupsImport(
    {"--tea-groups", "replace the teacher groups by those of a spreadsheet",
     [](session::Session& s, const ImportRequest& r) { return importGroups(s, r, GroupKind::Teacher); }});
ImportKindRegistration subjectGroupsImport(
    {"--kemu-groups", "replace the subject groups by those of a spreadsheet",
     [](session::Session& s, const ImportRequest& r) { return importGroups(s, r, GroupKind::Subject); }});
ExportKindRegistration teacherGroupsExport(
    {"tea-groups", "the teacher groups: group name, group id, teacher",
     [](session::Session& s, const ExportRequest& r) { return exportGroups(s, r, GroupKind::Teacher); }});
ExportKindRegistration subjectGroupsExport(
    {"kemu-groups", "the subject groups: group name, group id, subject",
     [](session::Session& s, const ExportRequest& r) { return exportGroups(s, r, GroupKind::Subject); }});

}  // namespace
}  // namespace karvela::cli
