// The master class timetable, read back in: `karvela-cli import FILE --master
// SHEET [--dry-run] [--yes] [--json]` checks the sheet and rebuilds the
// subjects, weekly periods, teachers, assignments and lessons of its classes in
// one transaction; `karvela-cli template FILE --master -o OUT.xlsx` writes the
// empty sheet to fill in. Giving the import command answers its overwrite
// question; the question about teachers sharing a name is answered No (refused,
// exit 2) unless --yes. A sheet the reader refuses, a problem the check finds
// or a refused question: exit 2, the data file as it was.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/data_transfer.h"
#include "cli/json.h"
#include "import/master_timetable_import.h"
#include "model/editors/combined_class_repair.h"
#include "model/school_loader.h"
#include "output/master_export.h"
#include "session/session.h"
#include "spreadsheet/sheet_reader.h"
#include "spreadsheet/workbook.h"
#include "store/database.h"
#include "timetable/timetable_state.h"

namespace karvela::cli {
namespace {

std::string jsonList(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + jsonString(items[i]);
    return out + "]";
}

// Ends the command: the message on stderr (refusals) or stdout, the JSON on stdout.
int finish(JsonObject& out, bool json, int status, const std::string& message) {
    if (!message.empty()) std::fprintf(status == kExitOk && !json ? stdout : stderr, "%s\n", message.c_str());
    out.add("message", message);
    if (json) std::printf("%s\n", out.str().c_str());
    return status;
}

int runMasterImport(session::Session& session, const ImportRequest& r) {
    JsonObject out;
    out.add("dry_run", r.dryRun);
    auto sheet = spreadsheet::readFirstSheet(r.sheet);
    if (!sheet) {
        out.add("written", false);
        return finish(out, r.json, kExitBadInput, std::string(import::kUnreadableSheet) + "\n" + sheet.message());
    }
    try {
        import::MasterTimetableImport master(*session.db());
        if (!master.hasBasics()) {
            out.add("written", false);
            return finish(out, r.json, kExitBadInput, import::kMasterImportNeedsBasics);
        }
        const bool clean = master.check(*sheet);
        std::vector<std::string> classNames;
        for (const auto& c : master.classes())
            classNames.push_back(master.school().BanName[static_cast<std::size_t>(c.banid)]);
        const import::MasterImportCounts n = master.counts();
        out.addRaw("classes", jsonList(classNames))
            .addRaw("unmatched_classes", jsonList(master.unmatchedClasses()))
            .addRaw("new_subjects", jsonList(master.newSubjects()))
            .addRaw("new_teachers", jsonList(master.newTeachers()))
            .add("lessons", n.lessons)
            .addRaw("problems", jsonList(master.problems()));
        if (!clean) {
            out.add("written", false);
            // The error box of the window, line by line.
            std::string message;
            for (const auto& p : master.problems()) message += (message.empty() ? "" : "\n") + p;
            return finish(out, r.json, kExitBadInput, message);
        }
        if (master.hasDuplicateTeachers() && !r.args->has("--yes")) {
            out.add("written", false);
            return finish(out, r.json, kExitBadInput, import::kDuplicateTeachersQuestion);
        }
        // A dry run writes into the in-memory copy only: every step runs, the file stays.
        bool repaired = false;
        if (Status st = master.write({}, &repaired); !st) {
            out.add("written", false);
            return finish(out, r.json, kExitFailed, st.message());
        }
        out.add("written", !r.dryRun);
        std::string message = std::string(import::kMasterImportDone) + (r.dryRun ? "（试运行，未写入）" : "");
        message += "：" + std::to_string(n.classes) + " 个班级，" + std::to_string(n.lessons) + " 节课，新增 " +
                   std::to_string(n.newSubjects) + " 个科目、" + std::to_string(n.newTeachers) + " 位教师。";
        if (repaired) message += "\n" + std::string(model::kHebanBrokenMessage);
        return finish(out, r.json, kExitOk, message);
    } catch (const std::exception& e) {
        out.add("written", false);
        return finish(out, r.json, kExitFailed, e.what());
    }
}

int runMasterTemplate(session::Session& session, const TemplateRequest& r) {
    JsonObject out;
    out.add("kind", "master").add("output", r.output);
    try {
        model::actLoadTeaDataExecute(*session.db(), session.model());
        timetable::TimetableState state(session.model());
        if (Status st = state.LoadKeChenData(*session.db()); !st) return finish(out, r.json, kExitFailed, st.message());
        if (session.model().MaxBanID < 1 || session.model().SlotCount() < 1)
            return finish(out, r.json, kExitBadInput, import::kMasterImportNeedsBasics);
        output::MasterExportOptions o;
        o.templateMode = true;
        spreadsheet::Workbook book;
        auto built = output::MasterExport(state, o).build(book);
        if (!built) return finish(out, r.json, kExitBadInput, built.message());
        if (Status st = book.saveAs(r.output); !st) return finish(out, r.json, kExitFailed, st.message());
        out.add("classes", session.model().MaxBanID);
        return finish(out, r.json, kExitOk, std::string(output::kTemplateTitle) + "：" + r.output);
    } catch (const std::exception& e) {
        return finish(out, r.json, kExitFailed, e.what());
    }
}

ImportKindRegistration masterImport({"--master",
                                     "a filled master class timetable (总课程表): subjects, periods, teachers, "
                                     "assignments and lessons of its classes (--yes: go on despite teachers sharing a name)",
                                     runMasterImport, {}, {}, {"--yes"}});

TemplateKindRegistration masterTemplate({"--master", "the empty master class timetable to fill in (总课程表待导入空表模)",
                                         runMasterTemplate});

}  // namespace
}  // namespace karvela::cli
