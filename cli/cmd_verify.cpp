// karvela-cli verify: an independent check of the stored timetable: the hard
// rules, and apart from them every condition the engine counts as a violation
// (`--json`: "hard" and "conditions", "violations" the conditions' total in the
// engine's units). Exit 1 when either list has an entry. It only reads: the
// file is left byte for byte as it was (see Session::openSnapshot).
#include <cstdio>

#include "cli/command.h"
#include "cli/json.h"
#include "session/session.h"
#include "store/database.h"
#include "store/file_ops.h"
#include "timetable/stored_timetable_check.h"

namespace karvela::cli {
namespace {

int runVerify(const Args& args) {
    const char* usage = "usage: karvela-cli verify FILE [--json]";
    if (Status st = args.checkOptions({}, {"--json"}); !st) return usageError(usage, st.message());
    const auto files = args.positional();
    if (files.size() != 1) return usageError(usage);
    const std::string path = absolutePath(files[0]);
    if (!requireDataFilePath(path)) return kExitBadInput;
    ConsolePrompter prompter;
    session::Session session(prompter, store::directoryOf(path));
    if (session.openSnapshot(path) != session::OpenResult::Opened) return kExitBadInput;
    auto checked = timetable::checkStoredTimetable(*session.db());
    session.closeDataFile();
    if (!checked) {
        std::fprintf(stderr, "%s\n", checked.message().c_str());
        return kExitBadInput;
    }
    const timetable::TimetableCheck& c = *checked;
    if (args.has("--json")) {
        std::string hard = "[";
        for (std::size_t i = 0; i < c.hard.size(); ++i) hard += (i ? "," : "") + jsonString(c.hard[i]);
        hard += "]";
        std::string conditions = "[";
        for (std::size_t i = 0; i < c.conditions.size(); ++i) {
            JsonObject item;
            item.add("rule", c.conditions[i].rule).add("count", c.conditions[i].count).add("text", c.conditions[i].text);
            conditions += (i ? "," : "") + item.str();
        }
        conditions += "]";
        JsonObject out;
        out.add("ok", c.ok())
            .add("lessons", c.lessons)
            .addRaw("hard", hard)
            .addRaw("conditions", conditions)
            .add("violations", c.conditionCount());
        std::printf("%s\n", out.str().c_str());
    } else {
        for (const auto& p : c.hard) std::printf("%s\n", p.c_str());
        if (!c.conditions.empty()) {
            std::printf("排课条件未满足（%lld）：\n", static_cast<long long>(c.conditionCount()));
            for (const auto& p : c.conditions) std::printf("  %s\n", p.text.c_str());
        }
        std::printf(c.ok() ? "课程表检查通过：%d 个课节。\n" : "课程表检查发现问题：%d 个课节。\n", c.lessons);
    }
    return c.ok() ? kExitOk : kExitFailed;
}

CommandRegistration verifyCommand({"verify", "verify FILE [--json]",
                                   "check the stored timetable and its conditions independently (exit 1 with the breaches)",
                                   runVerify});

}  // namespace
}  // namespace karvela::cli
