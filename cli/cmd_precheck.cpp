// karvela-cli precheck: the capacity check of the scheduling tab, without a
// run. Lists what no timetable can meet (exit 1), or nothing (exit 0). It only
// reads: the file is opened as an in-memory copy and left as it was.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/findings_json.h"
#include "cli/json.h"
#include "conditions/precheck.h"
#include "engine/problem.h"
#include "model/school_loader.h"
#include "session/session.h"
#include "store/database.h"
#include "store/file_ops.h"

namespace karvela::cli {

// Builds the findings as JSON array text, one object per finding, with "[]" when there are none.
// It sits outside the anonymous namespace, so it has external linkage. Need and available are held
// in tenths of a period and divided by ten, so a need of 45 is written as 4.5.
std::string findingsJson(const std::vector<conditions::Finding>& findings) {
    std::string out = "[";
    for (std::size_t i = 0; i < findings.size(); ++i) {
        const conditions::Finding& f = findings[i];
        // Every object except the first gets a leading comma, so the array never ends up with a
        // trailing comma.
        out += (i ? "," : "") + JsonObject()
                                    .add("kind", conditions::findingKindName(f.kind))
                                    .add("class", f.classId)
                                    .add("teacher", f.teacherId)
                                    .add("subject", f.subjectId)
                                    .addNumber("need", f.need / 10.0)
                                    .addNumber("available", f.available / 10.0)
                                    .add("text", f.text)
                                    .str();
    }
    return out + "]";
}

namespace {

// Steps run in this order: option check, exactly one file, the optional class list, opening a
// snapshot, checking each class id, loading the model, assembling the problem and running the
// precheck. Without --classes the list stays empty and is passed to assembleProblem as it is.
int runPrecheck(const Args& args) {
    const char* usage = "usage: karvela-cli precheck FILE [--classes ID,...] [--json]";
    if (Status st = args.checkOptions({"--classes"}, {"--json"}); !st) return usageError(usage, st.message());
    const auto files = args.positional({"--classes"});
    if (files.size() != 1) return usageError(usage);
    std::vector<int> classes;
    if (auto s = args.value("--classes")) {
        auto ids = parseClassList(*s);
        if (!ids) return usageError(usage, ids.message());
        classes = std::move(*ids);
    }
    const std::string path = absolutePath(files[0]);
    if (!requireDataFilePath(path)) return kExitBadInput;
    ConsolePrompter prompter;
    session::Session session(prompter, store::directoryOf(path));
    // An in-memory snapshot, so nothing in this command writes to the file. Any result other than
    // Opened exits with bad input.
    if (session.openSnapshot(path) != session::OpenResult::Opened) return kExitBadInput;
    store::Database& db = *session.db();
    model::SchoolModel& m = session.model();
    std::vector<conditions::Finding> findings;
    try {
        // Each requested class must have at least one row in banbd before anything is loaded. The
        // first missing id stops the run.
        for (int id : classes)
            if (db.queryInt("SELECT count(*) FROM banbd WHERE banid=?1", id) == 0) {
                // The data file is closed before every early return, so no exit path leaves it
                // open.
                session.closeDataFile();
                std::fprintf(stderr, "--classes: 班级编号 %d 不存在。\n", id);
                return kExitBadInput;
            }
        model::actLoadTeaDataExecute(db, m);
        auto problem = engine::assembleProblem(db, m, classes);
        if (!problem) {
            session.closeDataFile();
            std::fprintf(stderr, "%s\n", problem.message().c_str());
            return kExitFailed;
        }
        // This step only runs when the problem assembled. A thrown exception anywhere in the block
        // is reported as a failure, not a finding.
        findings = conditions::precheckProblem(*problem, m);
    } catch (const std::exception& e) {
        session.closeDataFile();
        std::fprintf(stderr, "%s\n", e.what());
        return kExitFailed;
    }
    // The file is closed before any output, so printing needs only the findings vector.
    session.closeDataFile();
    if (args.has("--json")) {
        std::printf("%s\n", JsonObject().addRaw("findings", findingsJson(findings)).str().c_str());
    } else if (findings.empty()) {
        std::printf("没有发现排不下的课或无法满足的条件。\n");
    } else {
        for (const auto& f : findings) std::printf("%s\n", f.text.c_str());
    }
    // Exit 1 is kExitFailed, the same code used for load and assembly failures. Only stdout tells
    // the two apart.
    return findings.empty() ? kExitOk : kExitFailed;
}

CommandRegistration precheckCommand({"precheck", "precheck FILE [--classes ID,...] [--json]",
                                     "list what no timetable can meet (more lessons than slots, conditions that "
                                     "cannot hold); exit 1 when there is any",
                                     runPrecheck});

}  // namespace
}  // namespace karvela::cli
