// karvela-cli verify: an independent check of the stored timetable. It only
// reads: the file is left byte for byte as it was (see Session::openSnapshot).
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
        std::string list = "[";
        for (std::size_t i = 0; i < c.problems.size(); ++i) list += (i ? "," : "") + jsonString(c.problems[i]);
        list += "]";
        JsonObject out;
        out.add("ok", c.ok()).add("lessons", c.lessons).addRaw("problems", list);
        std::printf("%s\n", out.str().c_str());
    } else {
        for (const auto& p : c.problems) std::printf("%s\n", p.c_str());
        std::printf(c.ok() ? "课程表检查通过：%d 个课节。\n" : "课程表检查发现问题：%d 个课节。\n", c.lessons);
    }
    return c.ok() ? kExitOk : kExitFailed;
}

CommandRegistration verifyCommand({"verify", "verify FILE [--json]",
                                   "check the stored timetable independently (exit 1 with the list of problems)",
                                   runVerify});

}  // namespace
}  // namespace karvela::cli
