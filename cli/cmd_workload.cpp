// karvela-cli workload: the teachers' workload over a date range, as the
// "工作量统计" window counts it (the permanent timetable, adjusted by the dated
// temporary timetables). Prints a table, or with --json one object; -o writes
// the "实际统计工作量" sheet, with --weekly the "平均每周工作量" sheet instead. It
// only reads: the data file is left byte for byte as it was.
#include <cstdio>
#include <string>

#include "cli/command.h"
#include "cli/json.h"
#include "common/text.h"
#include "model/school_model.h"
#include "output/workload_count.h"
#include "output/workload_sheets.h"
#include "session/session.h"
#include "spreadsheet/workbook.h"
#include "store/file_ops.h"
#include "timetable/timetable_state.h"

namespace karvela::cli {
namespace {

using namespace karvela::output;

// The usage line shown after every usage error of this command.
const char* const kUsage = "usage: karvela-cli workload FILE --from YYYY-MM-DD --to YYYY-MM-DD [-o OUT.xlsx] [--weekly] [--json]";

// Workload counts are held in tenths of a lesson, as the JSON output's division by 10 shows; in
// text they are formatted with formatTenths.
std::string tenthsText(int v) { return formatTenths(v); }

// Parses the options, opens the file as a read-only snapshot, prepares the counting arrays and
// recomputes the figures for the range. It closes the file and then writes a sheet, JSON or a text
// table.
int runWorkload(const Args& given) {
    std::vector<std::string> rest;
    std::optional<std::string> output;
    // -o and its value are taken out first because checkOptions and positional know only "--"
    // options; otherwise OUT.xlsx would count as a second file.
    if (Status st = given.takeOutput(output, rest); !st) return usageError(kUsage, st.message());
    const Args args(rest);
    const std::vector<std::string> withValue = {"--from", "--to"};
    if (Status st = args.checkOptions(withValue, {"--weekly", "--json"}); !st) return usageError(kUsage, st.message());
    const auto files = args.positional(withValue);
    if (files.size() != 1) return usageError(kUsage);
    if (output && output->empty()) return usageError(kUsage, "-o: give the spreadsheet to write");
    // --weekly only changes which sheet -o writes, so without -o it has no effect and is refused.
    if (args.has("--weekly") && !output) return usageError(kUsage, "--weekly: give -o OUT.xlsx as well");
    Day from = 0, to = 0;
    // Both dates are required. A text longer than 10 characters is refused even when parseDay
    // accepts it.
    for (auto [option, day] : {std::pair{"--from", &from}, std::pair{"--to", &to}}) {
        const auto v = args.value(option);
        if (!v) return usageError(kUsage, std::string(option) + ": give a date (YYYY-MM-DD)");
        if (!parseDay(*v, *day) || v->size() > 10)
            return usageError(kUsage, std::string(option) + ": \"" + *v + "\" is not a date (YYYY-MM-DD)");
    }
    // Equal dates are allowed and give a one-day range.
    if (from > to) return usageError(kUsage, "--from " + dayText(from) + " is after --to " + dayText(to));
    const bool json = args.has("--json");

    const std::string path = absolutePath(files[0]);
    if (!requireDataFilePath(path)) return kExitBadInput;
    ConsolePrompter prompter;
    session::Session session(prompter, store::directoryOf(path));
    if (session.openSnapshot(path) != session::OpenResult::Opened) return kExitBadInput;
    model::SchoolModel& m = session.model();
    auto arrays = WorkloadCount::prepare(*session.db(), m);
    if (!arrays) {
        session.closeDataFile();
        std::fprintf(stderr, "%s\n", arrays.message().c_str());
        // A failed prepare with Error severity exits kExitFailed; any other severity is treated as
        // bad input.
        return arrays.severity() == Severity::Error ? kExitFailed : kExitBadInput;
    }
    const WorkloadCount counter(m, *arrays);
    auto figures = counter.recompute(*session.db(), from, to);
    // recompute reads the database, so the file can only be closed after it returns.
    session.closeDataFile();
    if (!figures) {
        std::fprintf(stderr, "%s\n", figures.message().c_str());
        return kExitFailed;
    }

    if (output) {
        const std::string target = absolutePath(spreadsheet::withXlsxExtension(*output));
        spreadsheet::Workbook book;
        if (args.has("--weekly"))
            fillWeeklyWorkloadSheet(book, m);
        else
            fillWorkloadSheet(book, m, *figures);
        if (Status saved = book.saveAs(target); !saved) {
            std::fprintf(stderr, "%s\n%s\n", kCannotSaveExcel, saved.message().c_str());
            return kExitFailed;
        }
        // In JSON mode the path is not printed here; it goes into the object's "output" key
        // instead.
        if (!json) std::printf("%s\n", target.c_str());
    }

    if (json) {
        std::string teachers = "[";
        for (const TeacherWorkload& t : figures->teachers) {
            JsonObject o;
            o.add("id", t.id).add("name", m.TeaName[t.id]);
            // Tenths become decimals; for example, 35 is written as 3.5.
            o.addNumber("planned", t.planned / 10.0).addNumber("actual", t.actual / 10.0);
            // When a teacher's figures do not differ, diff and diffWeight are JSON null; the text
            // table leaves those columns empty.
            if (t.differs())
                o.addNumber("diff", t.diff() / 10.0);
            else
                o.addNull("diff");
            o.addNumber("plannedWeight", t.plannedW / 10.0).addNumber("actualWeight", t.actualW / 10.0);
            if (t.differs())
                o.addNumber("diffWeight", t.diffW() / 10.0);
            else
                o.addNull("diffWeight");
            teachers += (t.id > 1 ? "," : "") + o.str();
        }
        JsonObject out;
        out.add("from", dayText(from)).add("to", dayText(to)).addRaw("teachers", teachers + "]");
        out.addNumber("planned", static_cast<double>(figures->planned) / 10.0)
            .addNumber("actual", static_cast<double>(figures->actual) / 10.0)
            .add("rows_applied", figures->rowsApplied)
            .add("rows_skipped", figures->rowsSkipped);
        if (output) out.add("output", absolutePath(spreadsheet::withXlsxExtension(*output)));
        std::printf("%s\n", out.str().c_str());
    } else if (!output) {
        std::printf("序号\t姓名\t应上节数\t实上节数\t调代节数\t应上权重\t实上权重\t调代权重\n");
        int n = 0;
        for (const TeacherWorkload& t : figures->teachers)
            std::printf("%d\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n", ++n, m.TeaName[t.id].c_str(), tenthsText(t.planned).c_str(),
                        tenthsText(t.actual).c_str(), t.differs() ? tenthsText(t.diff()).c_str() : "",
                        tenthsText(t.plannedW).c_str(), tenthsText(t.actualW).c_str(),
                        t.differs() ? tenthsText(t.diffW()).c_str() : "");
        // The totals are narrowed to int so that tenthsText can format them.
        std::printf("共%zu人;应上课节数共%s节;实际上课节数共%s节。\n", figures->teachers.size(),
                    tenthsText(static_cast<int>(figures->planned)).c_str(),
                    tenthsText(static_cast<int>(figures->actual)).c_str());
    }
    return kExitOk;
}

CommandRegistration workloadCommand({"workload", "workload FILE --from D --to D [-o OUT.xlsx] [--weekly] [--json]",
                                     "the teachers' workload over a date range, with the dated temporary timetables",
                                     runWorkload});

}  // namespace
}  // namespace karvela::cli
