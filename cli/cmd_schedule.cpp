// karvela-cli schedule: an automatic scheduling run on a data file, stored like
// the scheduling tab stores it. Ctrl+C cancels like the cancel button: nothing
// is stored.
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/findings_json.h"
#include "cli/json.h"
#include "conditions/precheck.h"
#include "engine/parallel_run.h"
#include "engine/problem.h"
#include "engine/run_options.h"
#include "engine/scheduling_job.h"
#include "session/session.h"
#include "store/database.h"
#include "store/file_ops.h"

namespace karvela::cli {
namespace {

// Shared between the SIGINT handler and the job, which is given its address through setCancelFlag;
// it is atomic so the handler can set it while the job reads it.
std::atomic<bool> gCancel{false};

// Does nothing but set the flag. C linkage matches the handler type that sigaction expects.
extern "C" void onInterrupt(int) { gCancel.store(true); }

// Builds the ranges from kMaxSeed, kMaxThreads and kMaxStopTimeMs, so the text stays in step with
// the bounds parseNumber enforces below. `why`, when given, goes to usageError with the usage
// line, and usageError's result becomes the exit code.
int usage(const std::string& why = {}) {
    return usageError("usage: karvela-cli schedule FILE [--seed 0-" + std::to_string(kMaxSeed) +
                          "] [--threads 1-" + std::to_string(kMaxThreads) +
                          "] [--strength 0-3] [--algo 2025|2021] [--classes ID,...] [--stop-time-ms -1|0-" +
                          std::to_string(kMaxStopTimeMs) + "] [--json] [--progress-json] [--self-check]",
                      why);
}

// Steps run in this order: every option is parsed and checked, SIGINT is redirected, the file is
// loaded and must be modifiable, class ids and stored run options are checked, then a job is
// prepared, run and finished. Every refusal after a successful load closes the data file before
// returning.
int runSchedule(const Args& args) {
    const std::vector<std::string> withValue = {"--seed", "--threads", "--strength", "--algo", "--classes",
                                                "--stop-time-ms"};
    // Options in withValue take the next argument, the three flags stand alone, and anything else
    // is refused with checkOptions' message.
    if (Status st = args.checkOptions(withValue, {"--json", "--progress-json", "--self-check"}); !st)
        return usage(st.message());
    // positional is given withValue so that the value after, say, --seed is not counted as a file
    // name.
    const auto files = args.positional(withValue);
    if (files.size() != 1) return usage();
    engine::RunOptions options;
    // N runs at once take the seeds seed .. seed + N - 1 (runSeed).
    int threads = engine::defaultRunThreads();
    if (auto s = args.value("--threads")) {
        auto n = parseNumber("--threads", *s, 1, kMaxThreads);
        if (!n) return usage(n.message());
        threads = static_cast<int>(*n);
    }
    // This only matters for the default from defaultRunThreads, because a given --threads has
    // already been bounded by parseNumber.
    threads = std::min<int>(threads, static_cast<int>(kMaxThreads));
    // A clock seed is folded into the range a seed may be given in, so the seed
    // a run reports can always be given back (the runs' seeds wrap round within it).
    uint64_t seed = engine::seedFromClock() % (static_cast<uint64_t>(kMaxSeed) + 1);
    // An explicit seed replaces the clock seed. Both 0 and kMaxSeed are accepted, the same range
    // the clock seed is folded into.
    if (auto s = args.value("--seed")) {
        auto n = parseNumber("--seed", *s, 0, kMaxSeed);
        if (!n) return usage(n.message());
        seed = static_cast<uint64_t>(*n);
    }
    if (auto s = args.value("--strength")) {
        auto n = parseNumber("--strength", *s, 0, 3);
        if (!n) return usage(n.message());
        options.PaiStrength = static_cast<int>(*n);
    }
    // Only the exact strings "2025" and "2021" are accepted, each mapped to its PaiAlgo value.
    if (auto s = args.value("--algo")) {
        if (*s == "2025")
            options.PaiAlgo = 1;
        else if (*s == "2021")
            options.PaiAlgo = 2;
        else
            return usage("--algo: \"" + *s + "\" is neither 2025 nor 2021");
    }
    // Stays empty when --classes is absent, and is passed to the job unchanged.
    std::vector<int> classes;
    if (auto s = args.value("--classes")) {
        auto ids = parseClassList(*s);
        if (!ids) return usage(ids.message());
        classes = std::move(*ids);
    }
    // Stays unset unless given. -1 is accepted alongside 0 to kMaxStopTimeMs.
    std::optional<int64_t> stopTime;
    if (auto s = args.value("--stop-time-ms")) {
        auto n = parseNumber("--stop-time-ms", *s, -1, kMaxStopTimeMs);
        if (!n) return usage(n.message());
        stopTime = *n;
    }
    // With --json the report lines go to stderr, so stdout carries only the final JSON object.
    // --progress-json swaps the text progress lines for one JSON line per improvement.
    const bool json = args.has("--json"), progressJson = args.has("--progress-json");

    // From here on Ctrl+C is the cancel button: the run stops at its next check
    // and nothing is stored (a store already under way completes or rolls back whole).
    gCancel.store(false);
    // Value-initialised, so sa_flags is 0. `previous` receives the disposition in force so it can
    // be put back.
    struct sigaction action {}, previous {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previous);
    // Its destructor reinstates the previous SIGINT disposition on every way out of runSchedule,
    // including the early refusals below and exceptions leaving the job.
    struct RestoreSignal {
        struct sigaction* previous;
        ~RestoreSignal() { sigaction(SIGINT, previous, nullptr); }
    } restoreSignal{&previous};

    const std::string path = absolutePath(files[0]);
    if (!requireDataFilePath(path)) return kExitBadInput;
    ConsolePrompter prompter;
    // The session lets the file go signed on every way out, an exception included.
    session::Session session(prompter, store::directoryOf(path));
    // An empty result from loadDataFile counts as a failed load, so there is nothing to close.
    if (session.loadDataFile(path).empty()) return kExitBadInput;
    // A read-only file opens for reading only: refused before any run.
    if (Status st = session.canModify(); !st) {
        std::fprintf(stderr, "%s\n", st.message().c_str());
        session.closeDataFile();
        return kExitBadInput;
    }
    // Valid only because loadDataFile succeeded above.
    store::Database& db = *session.db();
    // Every class named must exist: an unknown id is refused before anything runs.
    try {
        // One count query per id, bound as ?1. The first unknown id stops the check, and a query
        // that throws is also treated as bad input.
        for (int id : classes)
            if (db.queryInt("SELECT count(*) FROM banbd WHERE banid=?1", id) == 0) {
                session.closeDataFile();
                std::fprintf(stderr, "--classes: 班级编号 %d 不存在。\n", id);
                return kExitBadInput;
            }
    } catch (const std::exception& e) {
        session.closeDataFile();
        std::fprintf(stderr, "%s\n", e.what());
        return kExitBadInput;
    }
    try {
        // Reads into the same options the command line filled in. A failure here is a failed run
        // (kExitFailed), not bad input.
        engine::readPaiOpt(db, options);
    } catch (const std::exception& e) {
        session.closeDataFile();
        std::fprintf(stderr, "%s\n", e.what());
        return kExitFailed;
    }
    engine::JobSettings settings;
    settings.options = options;
    settings.classes = classes;
    settings.seed = seed;
    settings.stopTime = stopTime;
    settings.threads = threads;
    settings.selfCheck = args.has("--self-check");
    // prepare takes the settings by move. On refusal its message is printed and the file closed.
    auto prepared = engine::SchedulingJob::prepare(db, session.model(), std::move(settings));
    if (!prepared) {
        std::fprintf(stderr, "%s\n", prepared.message().c_str());
        session.closeDataFile();
        return kExitFailed;
    }
    // The job is owned by `prepared`, which lives until the function returns, so this reference
    // and those taken from runs() stay valid while printing.
    engine::SchedulingJob& job = **prepared;
    // What no timetable can meet is said before the run; the run still goes ahead.
    const std::vector<conditions::Finding> findings = conditions::precheckProblem(job.problem(), session.model());
    for (const auto& f : findings) std::fprintf(stderr, "%s\n", f.text.c_str());
    job.setCancelFlag(&gCancel);
    std::string lastLabel;
    // Does nothing under --progress-json. A label equal to the previous one is not printed again,
    // even when the percentage differs.
    job.setProgress([&](int percent, const std::string& label) {
        if (progressJson || label == lastLabel) return;
        lastLabel = label;
        // Some labels carry their percentage already ("5%   正在预算…").
        const std::string number = std::to_string(percent) + "%";
        // A prefix test. With percent 5, the label "5%   …" starts with "5%" and is printed as it
        // is, while the label "x" becomes "5% x".
        if (label.rfind(number, 0) == 0)
            std::fprintf(stderr, "%s\n", label.c_str());
        else
            std::fprintf(stderr, "%s %s\n", number.c_str(), label.c_str());
    });
    // Each improvement is printed as one JSON object on its own stderr line. `placed` is divided
    // by ten, as in the final JSON.
    if (progressJson)
        job.setImprovementListener([](const engine::Improvement& i) {
            JsonObject line;
            line.add("elapsed_ms", i.elapsedMs)
                .add("placed", static_cast<double>(i.placed) / 10.0)
                .add("violations", i.violations)
                .add("score", i.score);
            std::fprintf(stderr, "%s\n", line.str().c_str());
        });

    job.runHere();
    // finish takes the database; its outcome says how the run ended and whether anything was
    // stored.
    const engine::JobOutcome outcome = job.finish(db);
    const engine::ParallelRunResult& runs = job.runs();
    const engine::RunResult& result = runs.best;
    const std::vector<std::string>& report = outcome.lines;
    // The exit code follows only outcome.stored, whatever outcome.end says.
    const int status = outcome.stored ? kExitOk : kExitFailed;
    // Closed before printing. Everything printed afterwards comes from the job and the outcome.
    session.closeDataFile();

    FILE* text = json ? stderr : stdout;
    for (const auto& line : report) std::fprintf(text, "%s\n", line.c_str());
    int exitCode = status;
    // A self-check failure turns the exit code into kExitFailed even when the timetable was
    // stored.
    if (!result.selfCheckFailure.empty()) {
        std::fprintf(stderr, "self-check: %s\n", result.selfCheckFailure.c_str());
        exitCode = kExitFailed;
    }
    if (json) {
        JsonObject out;
        // "seed" is the starting seed and "winning_seed" the seed of the best run. Any RunEnd
        // other than Completed or Cancelled shows as "conflict". Totals are divided by ten.
        out.add("seed", static_cast<int64_t>(seed))
            .add("threads", runs.threads)
            .add("winning_seed", static_cast<int64_t>(result.seed))
            .add("end", outcome.end == engine::RunEnd::Completed   ? "completed"
                        : outcome.end == engine::RunEnd::Cancelled ? "cancelled"
                                                                  : "conflict")
            .add("total", static_cast<double>(result.runNeedTotal) / 10.0)
            .add("placed", static_cast<double>(result.runPlacedTotal) / 10.0)
            .add("violations", result.evaluation.ViolCount)
            .add("score", result.evaluation.Score)
            .add("first_phase_ms", result.firstPhaseMs)
            .add("missing_after_first_phase", static_cast<double>(result.missingAfterFirstPhase) / 10.0)
            .add("completion_ms", result.completionMs)
            .add("forced_placements", static_cast<int64_t>(result.forcedPlacements));
        // A negative reachedZeroMs is written as JSON null.
        if (result.reachedZeroMs >= 0)
            out.add("reached_zero_ms", result.reachedZeroMs);
        else
            out.addNull("reached_zero_ms");
        out.add("total_ms", result.totalMs).add("moves", result.moves).add("accepted", result.accepted);
        out.addRaw("precheck", findingsJson(findings));
        std::printf("%s\n", out.str().c_str());
    }
    return exitCode;
}

CommandRegistration scheduleCommand(
    {"schedule",
     "schedule FILE [--seed N] [--threads N] [--strength 0-3] [--algo 2025|2021] [--classes ID,...] [--stop-time-ms -1|N] "
     "[--json]",
     "schedule the school automatically and store the timetable (progress on stderr); N runs at once keep the best",
     runSchedule});

}  // namespace
}  // namespace karvela::cli
