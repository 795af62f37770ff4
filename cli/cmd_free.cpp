// karvela-cli free: which teachers are free (--free) or busy (--busy) at the
// given periods of the timetable in force on a date (today by default), or the
// distribution table of the teachers' and subjects' lessons over the period
// numbers and days (of the permanent timetable, or of a task). Only reads: the
// file is left byte for byte; -o writes the list or the table as a workbook.
// Exit 0 done, 1 the workbook could not be written, 2 bad input.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/json.h"
#include "cli/temp_options.h"
#include "session/session.h"
#include "spreadsheet/workbook.h"
#include "store/file_ops.h"
#include "timetable/timetable_state.h"
#include "versions/free_teachers.h"
#include "versions/temporary_timetables.h"

namespace karvela::cli {
namespace {

using namespace karvela::versions;

// The two forms are exclusive; runFree enforces which options go with --distribution.
const char* const kUsage =
    "usage: karvela-cli free FILE --free W:P,... [--busy W:P,...] [--date D] [--json] [-o OUT.xlsx]\n"
    "       karvela-cli free FILE --distribution [--task ID] [--json] [-o OUT.xlsx]";

// Writes one row with its id, name and total, plus its per-period and per-day counts as number
// arrays.
std::string rowJson(const DistributionRow& r) {
    auto list = [](const std::vector<int>& v) {
        std::string s = "[";
        for (std::size_t i = 0; i < v.size(); ++i) s += (i ? "," : "") + std::to_string(v[i]);
        return s + "]";
    };
    JsonObject o;
    o.add("id", r.id).add("name", r.name).add("total", r.total).addRaw("periods", list(r.periods)).addRaw("days",
                                                                                                       list(r.days));
    return o.str();
}

// Returns kExitOk, which is 0, on success, so callers can write `if (int code = save(...)) return
// code;` and stop only on failure.
int save(const spreadsheet::Workbook& book, const std::string& output) {
    if (Status st = book.saveAs(output); !st) {
        std::fprintf(stderr, "无法正常导出。\n%s\n", st.message().c_str());
        return kExitFailed;
    }
    return kExitOk;
}

int runFree(const Args& given) {
    std::vector<std::string> rest;
    std::optional<std::string> output;
    // The -o value is taken out before the long options are checked. A missing -o leaves output
    // empty, while a given but empty -o is a usage error.
    if (Status st = given.takeOutput(output, rest); !st) return usageError(kUsage, st.message());
    if (output && output->empty()) return usageError(kUsage, "-o needs a value");
    const Args args(rest);
    const std::vector<std::string> withValue = {"--free", "--busy", "--date", "--task"};
    if (Status st = args.checkOptions(withValue, {"--distribution", "--json"}); !st)
        return usageError(kUsage, st.message());
    const auto files = args.positional(withValue);
    if (files.size() != 1) return usageError(kUsage);
    const bool json = args.has("--json"), distributionWanted = args.has("--distribution");
    // --distribution accepts only --task, and --task needs --distribution. Without --distribution,
    // at least one of --free or --busy is needed.
    if (distributionWanted && (args.has("--free") || args.has("--busy") || args.has("--date")))
        return usageError(kUsage, "--distribution goes with --task only");
    if (!distributionWanted && args.has("--task")) return usageError(kUsage, "--task goes with --distribution");
    if (!distributionWanted && !args.has("--free") && !args.has("--busy"))
        return usageError(kUsage, "give --free or --busy periods, or --distribution");
    // The date defaults to today. --date is refused with --distribution, so a task is always
    // opened with today's date.
    std::string date = todayText();
    if (auto d = args.value("--date")) {
        auto parsed = parseDate("--date", *d);
        if (!parsed) return usageError(kUsage, parsed.message());
        date = *parsed;
    }
    int task = 0;
    if (auto t = args.value("--task")) {
        // Task ids are accepted from 1 to kMaxClassId.
        auto n = parseNumber("--task", *t, 1, kMaxClassId);
        if (!n) return usageError(kUsage, n.message());
        task = static_cast<int>(*n);
    }
    const std::string path = absolutePath(files[0]);
    if (!requireDataFilePath(path)) return kExitBadInput;
    const std::optional<std::string> out =
        output ? std::optional<std::string>(absolutePath(spreadsheet::withXlsxExtension(*output))) : std::nullopt;

    ConsolePrompter prompter;
    session::Session session(prompter, store::directoryOf(path));
    if (!openForReading(session, path)) return kExitBadInput;
    model::SchoolModel& m = session.model();
    timetable::TimetableState state(m);
    // With --task, the task is opened. --distribution without a task loads LoadKeChenData.
    // Otherwise the timetable in force on the date is loaded.
    Status loaded = distributionWanted
                        ? (task > 0 ? openTask(*session.db(), m, state, task, date) : state.LoadKeChenData(*session.db()))
                        : loadInForce(*session.db(), m, state, date);
    // The file is closed before the load status is checked, so it is closed on both paths.
    // Everything that follows uses only the model and the state.
    session.closeDataFile();
    if (!loaded) {
        std::fprintf(stderr, "%s\n", loaded.message().c_str());
        return kExitBadInput;
    }

    if (distributionWanted) {
        // The distribution is counted over state.AtdoNum().
        const Distribution d = distribution(state, state.AtdoNum());
        if (out) {
            spreadsheet::Workbook book;
            fillDistributionSheet(book, d);
            // The workbook is written before anything is printed, so a failed save exits with 1
            // and prints no table.
            if (int code = save(book, *out)) return code;
        }
        if (json) {
            std::string teachers = "[", subjects = "[";
            for (std::size_t i = 0; i < d.teachers.size(); ++i) teachers += (i ? "," : "") + rowJson(d.teachers[i]);
            for (std::size_t i = 0; i < d.subjects.size(); ++i) subjects += (i ? "," : "") + rowJson(d.subjects[i]);
            JsonObject o;
            o.addRaw("teachers", teachers + "]").addRaw("subjects", subjects + "]");
            std::printf("%s\n", o.str().c_str());
        } else {
            std::string header;
            for (std::size_t c = 0; c < d.columns.size(); ++c) header += (c ? "\t" : "") + d.columns[c];
            std::printf("%s\n", header.c_str());
            // In text form, teacher rows come first and subject rows after, each tab-separated in
            // the same order as the header columns.
            for (const auto* rows : {&d.teachers, &d.subjects})
                for (const DistributionRow& r : *rows) {
                    std::string line = r.name + "\t" + countText(r.total);
                    for (int n : r.periods) line += "\t" + countText(n);
                    for (int n : r.days) line += "\t" + countText(n);
                    std::printf("%s\n", line.c_str());
                }
        }
        return kExitOk;
    }

    FreeQuery q = FreeQuery::forSlots(state.S());
    for (const auto& [option, mark] : {std::pair{"--free", kFree}, std::pair{"--busy", kBusy}}) {
        auto v = args.value(option);
        if (!v) continue;
        auto slots = parseSlotList(m, option, *v);
        if (!slots) return usageError(kUsage, slots.message());
        // The same period given twice in one option is accepted because its mark is the same. A
        // period in both --free and --busy is a usage error.
        for (int J : *slots) {
            if (q.JieVar[J] != kUnselected && q.JieVar[J] != mark)
                return usageError(kUsage, std::string(option) + ": a period cannot be both free and busy");
            q.JieVar[J] = mark;
        }
    }
    // The teachers are returned as ids; with --json each id is written together with its TeaName.
    const std::vector<int> teachers = ReShowTea(state, 0, q);
    if (out) {
        // With -o and an empty list, nothing is written or printed, and the exit code is 1.
        if (teachers.empty()) {
            std::fprintf(stderr, "没有可以导出的名单。\n");
            return kExitFailed;
        }
        spreadsheet::Workbook book;
        fillFreeListSheet(book, m, teachers);
        if (int code = save(book, *out)) return code;
    }
    if (json) {
        std::string list = "[";
        for (std::size_t i = 0; i < teachers.size(); ++i) {
            JsonObject o;
            o.add("id", teachers[i]).add("name", m.TeaName[teachers[i]]);
            list += (i ? "," : "") + o.str();
        }
        JsonObject o;
        o.add("date", date).addRaw("teachers", list + "]");
        std::printf("%s\n", o.str().c_str());
    } else {
        for (int t : teachers) std::printf("%s\n", m.TeaName[t].c_str());
    }
    return kExitOk;
}

CommandRegistration freeCommand({"free",
                                 "free FILE (--free W:P,... [--busy W:P,...] [--date D]|--distribution [--task ID]) "
                                 "[--json] [-o OUT.xlsx]",
                                 "teachers free or busy at given periods on a date, or the distribution of lessons "
                                 "over periods and days",
                                 runFree});

}  // namespace
}  // namespace karvela::cli
