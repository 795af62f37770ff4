// SchedulingJob: one automatic scheduling run from the data file back to the
// data file, as the scheduling tab and `karvela-cli schedule` make it. Three
// stages, each on a fixed thread:
//   1. prepare (the caller's thread): reloads teachers and assignments into the
//      model and assembles the problem from the model and the file;
//   2. the runs (a worker thread after start(), or the caller's with runHere()):
//      ParallelRun over the problem, one run per thread, the best kept;
//   3. finish (the caller's thread): SavePai when the runs completed and no
//      cancel came, else the report of a run that stored nothing; the elapsed line.
// Invariants:
//   1. Stage 2 reads only the problem, the options and the cancel flag: it never
//      touches the database, the model or a window.
//   2. Between start() and the end of wait() the caller uses only cancel(),
//      cancelRequested() and ended(); the worker never waits for the caller.
//   3. finish() runs once, after the runs ended; a cancel requested before it
//      means nothing is stored, even when the runs had completed.
//   4. The destructor cancels a run still under way and waits for it.
//
//   auto job = SchedulingJob::prepare(db, model, settings);   // Result<unique_ptr>
//   (*job)->setProgress(...);  (*job)->start();  ...  (*job)->wait();
//   JobOutcome out = (*job)->finish(db);
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/result.h"
#include "engine/parallel_run.h"
#include "engine/problem.h"
#include "engine/run_options.h"

namespace karvela::store {
class Database;
}
namespace karvela::model {
struct SchoolModel;
}

namespace karvela::engine {

struct JobSettings {
    RunOptions options;
    std::vector<int> classes;          // class ids to schedule; none (or none of the school's): every class
    std::optional<uint64_t> seed;      // none: from the clock, folded into 0 .. kMaxExactSeed
    std::optional<int64_t> stopTime;   // none: the strength's StopTime
    int threads = 0;                   // runs at once; below 1: defaultRunThreads()
    bool selfCheck = false;
};

struct JobOutcome {
    RunEnd end = RunEnd::Cancelled;
    bool stored = false;             // SavePai stored the timetable and the options
    std::string failure;             // the database's or the run's message when nothing could be stored
    std::vector<std::string> lines;  // the report; the elapsed line ("用时：…秒") last
    int64_t elapsedMs = 0;           // from the start of prepare to the end of finish
};

class SchedulingJob {
public:
    // Stage 1. Fails with the database's message; nothing is written.
    static Result<std::unique_ptr<SchedulingJob>> prepare(store::Database& db, model::SchoolModel& model,
                                                          JobSettings settings);
    ~SchedulingJob();
    SchedulingJob(const SchedulingJob&) = delete;
    SchedulingJob& operator=(const SchedulingJob&) = delete;

    const Problem& problem() const { return problem_; }
    const JobSettings& settings() const { return settings_; }
    // The seed of the first run (run i takes runSeed(seed, i)).
    uint64_t seed() const { return seed_; }
    int threads() const { return threads_; }

    // Before stage 2. A flag of the caller's to read instead of the job's own
    // (the command line's interrupt); cancel() sets whichever is read.
    void setCancelFlag(std::atomic<bool>* flag) { cancel_ = flag ? flag : &ownCancel_; }
    // The leading run's progress, called on a worker thread, one call at a time.
    void setProgress(ProgressFn progress) { progress_ = std::move(progress); }
    void setImprovementListener(ImprovementFn f) { improvement_ = std::move(f); }
    // Called once on the worker thread when stage 2 has ended (after start()).
    void setEndNotifier(std::function<void()> f) { endNotifier_ = std::move(f); }

    // Stage 2 on a new thread; nothing when it was started before.
    void start();
    // Stage 2 on the calling thread.
    void runHere();
    // Asks the runs to stop at their next check. Any thread.
    void cancel() { cancel_->store(true); }
    bool cancelRequested() const { return cancel_->load(); }
    // Stage 2 has ended (the worker may still be returning).
    bool ended() const { return ended_.load(); }
    // Waits for the worker thread; nothing when none was started.
    void wait();

    // Stage 3, after wait() or runHere(). Stores nothing when a cancel was
    // requested, the runs did not complete or failed; a failed store leaves the
    // file as it was and reports the database's message.
    JobOutcome finish(store::Database& db);
    // The runs' result, after stage 2.
    const ParallelRunResult& runs() const { return runs_; }

private:
    SchedulingJob(JobSettings settings, Problem problem, int64_t startedMs);
    void work();

    JobSettings settings_;
    Problem problem_;
    uint64_t seed_ = 0;
    int threads_ = 1;
    int64_t startedMs_ = 0;
    std::atomic<bool> ownCancel_{false};
    std::atomic<bool>* cancel_ = &ownCancel_;
    std::atomic<bool> ended_{false};
    ProgressFn progress_;
    ImprovementFn improvement_;
    std::function<void()> endNotifier_;
    std::thread worker_;
    bool started_ = false, finished_ = false;
    ParallelRunResult runs_;
    std::exception_ptr failure_;
};

// The latest progress of a run, handed from the worker to the window without
// the worker ever waiting for it: post() keeps only the newest figures and says
// whether the reader has to be woken (nothing was waiting to be taken); take()
// returns the newest and lets the next post() wake the reader again.
class LatestProgress {
public:
    struct Figures {
        int percent = 0;
        std::string label;
    };
    bool post(int percent, const std::string& label);
    Figures take();

private:
    std::mutex mutex_;
    Figures latest_;
    bool waiting_ = false;
};

}  // namespace karvela::engine
