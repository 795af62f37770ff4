// Invigilation plans and spreadsheets for karvela-cli:
//   template FILE --invigilation exams|rooms|presets --plan P -o OUT.xlsx
//   import FILE --invigilation exams|rooms|presets SHEET --plan P [--dry-run] [--json]
//   export FILE --what invigilation-grades|invigilation-all|invigilation-teachers --plan P -o OUT.xlsx
// Giving the import command answers the window's question ("导入数据会清空之前的
// 设置…"). A sheet is read whole before the plan changes; the plan is then
// saved as one transaction. A refused sheet, an unknown plan or an unfinished
// plan's export: exit 2, the message on stderr, nothing written.
#include <cstdio>
#include <string>

#include "cli/command.h"
#include "cli/data_transfer.h"
#include "cli/json.h"
#include "invigilation/exam_sheet.h"
#include "invigilation/invigilation_export.h"
#include "invigilation/plan_store.h"
#include "invigilation/preset_sheet.h"
#include "invigilation/room_sheet.h"
#include "model/school_loader.h"
#include "model/school_model.h"
#include "session/session.h"
#include "spreadsheet/sheet_reader.h"
#include "spreadsheet/workbook.h"
#include "store/database.h"

namespace karvela::cli {
namespace {

using namespace invigilation;

// Prints the message to stderr and, with --json, also prints the object built so far with written
// false; it always returns kExitBadInput.
int refusedWith(const std::string& message, JsonObject& out, bool json) {
    std::fprintf(stderr, "%s\n", message.c_str());
    if (json) std::printf("%s\n", out.add("written", false).add("message", message).str().c_str());
    return kExitBadInput;
}

// The plan of --plan (an id or a name), loaded for the school of the session.
Result<InvigilationPlan> planOf(session::Session& session, const Args* args) {
    // args may be null; a missing --plan is refused before the database is touched.
    const auto given = args ? args->value("--plan") : std::nullopt;
    if (!given) return refuse("--plan: give the plan (its id or name)");
    auto& db = *session.db();
    // The teachers and assignments are reloaded into the session's model on each call, because
    // store.load builds the plan against that model.
    model::actLoadTeaDataExecute(db, session.model());
    PlanStore store(db);
    // A refusal from find, an unknown plan included, is passed on with its own message.
    auto id = store.find(*given);
    if (!id) return Refusal{id.message()};
    return store.load(session.model(), *id);
}

// ---- template -----------------------------------------------------------

int runTemplate(session::Session& session, const TemplateRequest& r) {
    JsonObject out;
    // Here "file" is the output path, not the data file.
    out.add("file", r.output).add("kind", r.sort);
    try {
        // planOf can throw from the model load; the catch below turns that into a failure exit
        // with no JSON.
        auto plan = planOf(session, r.args);
        if (!plan) return refusedWith(plan.message(), out, r.json);
        out.add("plan", plan->id);
        spreadsheet::Workbook book;
        const model::SchoolModel& m = session.model();
        // Any sort other than exams and rooms writes the presets sheet; the registration lists
        // only those three. The exams template also gets today's date.
        if (r.sort == "exams")
            writeExamTemplate(book, *plan, m, today());
        else if (r.sort == "rooms")
            writeRoomTemplate(book, *plan, m);
        else
            writePresetTemplate(book, *plan, m);
        // A failed save is reported as a refusal, exit 2, with kExportFailed in front of its
        // reason.
        if (Status st = book.saveAs(r.output); !st)
            return refusedWith(std::string(kExportFailed) + "\n" + st.message(), out, r.json);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return kExitFailed;
    }
    if (r.json)
        std::printf("%s\n", out.add("written", true).str().c_str());
    else
        std::printf("%s\n", r.output.c_str());
    return kExitOk;
}

TemplateKindRegistration templateKind({"--invigilation",
                                       "an invigilation plan's exams, rooms or presets sheet to fill in (--plan P)",
                                       runTemplate,
                                       {"exams", "rooms", "presets"},
                                       {"--plan"}});

// ---- import -------------------------------------------------------------

int runImport(session::Session& session, const ImportRequest& r) {
    JsonObject out;
    out.add("kind", r.sort);
    std::string message;
    try {
        auto loaded = planOf(session, r.args);
        if (!loaded) return refusedWith(loaded.message(), out, r.json);
        // The plan is moved into a local copy that the import changes; the database is untouched
        // until the save below.
        InvigilationPlan plan = std::move(*loaded);
        out.add("plan", plan.id);
        // The whole sheet is read before the plan changes, so an unreadable sheet refuses with the
        // plan as it was.
        auto sheet = spreadsheet::readFirstSheet(r.sheet);
        if (!sheet) return refusedWith(unreadableSheetMessage(sheet.message()), out, r.json);
        const model::SchoolModel& m = session.model();
        int matched = 0;
        if (r.sort == "exams") {
            auto done = importExams(plan, m, *sheet);
            if (!done) return refusedWith(done.message(), out, r.json);
            matched = done->matched;
            message = done->message;
        } else if (r.sort == "rooms") {
            auto done = importRooms(plan, m, *sheet);
            if (!done) return refusedWith(done.message(), out, r.json);
            matched = done->rooms;
            message = done->message;
        } else {
            // The presets import has no refusal of its own. It is refused only when nothing
            // matched, and its bad and mismatched counts are in the JSON even then.
            const PresetImport done = importPresets(plan, m, *sheet);
            out.add("bad", done.bad).add("mismatched", done.mismatched);
            if (done.matched == 0) return refusedWith(done.message, out, r.json);
            matched = done.matched;
            message = done.message;
        }
        // A dry run skips the save but still reports the counts of the changed plan held in
        // memory.
        if (!r.dryRun)
            if (Status st = PlanStore(*session.db()).save(plan, "", today()); !st) {
                std::fprintf(stderr, "%s\n", st.message().c_str());
                return kExitFailed;
            }
        // The exam and room counts are those of the plan after the import.
        out.add("matched", matched).add("exams", plan.examCount()).add("rooms", plan.roomCount());
        out.add("written", !r.dryRun).add("message", message);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return kExitFailed;
    }
    if (r.json)
        std::printf("%s\n", out.str().c_str());
    else
        std::printf("%s%s\n", message.c_str(), r.dryRun ? "（试运行，未写入）" : "");
    return kExitOk;
}

ImportKindRegistration importKind({"--invigilation",
                                   "an invigilation plan's exams, rooms or presets from a filled sheet (--plan P)",
                                   runImport,
                                   {"exams", "rooms", "presets"},
                                   {"--plan"}});

// ---- export -------------------------------------------------------------

template <PlanExport Kind>
int runExport(session::Session& session, const ExportRequest& r) {
    // The template parameter picks the layout, so each export kind gets its own copy of this
    // function.
    JsonObject out;
    out.add("file", r.output);
    try {
        auto plan = planOf(session, r.args);
        if (!plan) return refusedWith(plan.message(), out, r.json);
        out.add("plan", plan->id);
        spreadsheet::Workbook book;
        auto shape = writePlanExport(book, Kind, *plan, session.model());
        // writePlanExport may refuse the plan; that exits 2 before anything is saved.
        if (!shape) return refusedWith(shape.message(), out, r.json);
        if (Status st = book.saveAs(r.output); !st)
            return refusedWith(std::string(kExportFailed) + "\n" + st.message(), out, r.json);
        // The JSON gives the size as the last row and last column written and the number of
        // tables.
        out.add("rows", shape->lastRow).add("columns", shape->lastColumn).add("tables", shape->tables);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return kExitFailed;
    }
    if (r.json)
        std::printf("%s\n", out.add("written", true).str().c_str());
    else
        std::printf("%s\n", r.output.c_str());
    return kExitOk;
}

// Each registration below runs runExport with one PlanExport value and lists --plan among its
// options.
ExportKindRegistration byGrade({"invigilation-grades", "an invigilation plan, one block per grade (--plan P)",
                                runExport<PlanExport::ByGrade>,
                                {"--plan"}});
ExportKindRegistration sideBySide({"invigilation-all", "an invigilation plan, all grades side by side (--plan P)",
                                   runExport<PlanExport::SideBySide>,
                                   {"--plan"}});
ExportKindRegistration perTeacher({"invigilation-teachers", "an invigilation plan's duties per teacher (--plan P)",
                                   runExport<PlanExport::Teachers>,
                                   {"--plan"}});

}  // namespace
}  // namespace karvela::cli
