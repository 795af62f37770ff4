/*
 * Drives one job through three stages: prepare assembles the problem on the caller's thread, work
 * runs ParallelRun and captures any exception, and finish turns the result into a stored timetable
 * or a report. The atomic ended_ is the hand-off point: work sets it only after writing runs_ and
 * failure_, and finish reads them only once it is true. LatestProgress is a mutex-guarded slot
 * that keeps only the newest progress figures.
 */
#include "engine/scheduling_job.h"

#include <chrono>

#include "engine/save_pai.h"
#include "engine/schedule_run.h"
#include "model/school_loader.h"
#include "store/database.h"

namespace karvela::engine {

namespace {

// Milliseconds of the steady clock; only differences between two calls are meaningful.
int64_t steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

Result<std::unique_ptr<SchedulingJob>> SchedulingJob::prepare(store::Database& db, model::SchoolModel& model,
                                                              JobSettings settings) {
    const int64_t started = steadyMs();
    // Result needs a value before the try, so it starts as an empty refusal that assembleProblem
    // then replaces.
    Result<Problem> problem = refuse("");
    try {
        model::actLoadTeaDataExecute(db, model);
        problem = assembleProblem(db, model, settings.classes);
    } catch (const std::exception& e) {
        // Exceptions from reloading or assembling become an Error refusal.
        return refuse(e.what(), Severity::Error);
    }
    if (!problem) return Refusal{problem.message(), Severity::Error};
    // The constructor is private, so the object is built with new here rather than with
    // std::make_unique.
    return std::unique_ptr<SchedulingJob>(new SchedulingJob(std::move(settings), std::move(*problem), started));
}

SchedulingJob::SchedulingJob(JobSettings settings, Problem problem, int64_t startedMs)
    : settings_(std::move(settings)), problem_(std::move(problem)), startedMs_(startedMs) {
    // A clock seed is folded into the range a seed may be given in, so the seed
    // a run reports can always be given back.
    seed_ = settings_.seed ? *settings_.seed : seedFromClock() % (kMaxExactSeed + 1);
    threads_ = settings_.threads >= 1 ? settings_.threads : defaultRunThreads();
}

SchedulingJob::~SchedulingJob() {
    // Only a started worker thread is cancelled and joined; runHere leaves none.
    if (worker_.joinable()) {
        cancel();
        worker_.join();
    }
}

void SchedulingJob::work() {
    try {
        ParallelRun run(problem_, settings_.options, seed_, threads_);
        run.setCancelFlag(cancel_);
        run.setStopTime(settings_.stopTime);
        run.setSelfCheck(settings_.selfCheck);
        if (progress_) run.setProgress(progress_);
        if (improvement_) run.setImprovementListener(improvement_);
        // runs_ is assigned only when the run returns; after an exception it keeps its default
        // value.
        runs_ = run.run();
    } catch (...) {
        failure_ = std::current_exception();
    }
    // Set last, so a thread that loads true also sees runs_ and failure_.
    ended_.store(true);
}

void SchedulingJob::start() {
    // A second start or runHere call does nothing; started_ is a plain bool meant for the caller's
    // thread.
    if (started_) return;
    started_ = true;
    worker_ = std::thread([this] {
        work();
        // Called on the worker after ended_ is set; runHere never calls it.
        if (endNotifier_) endNotifier_();
    });
}

void SchedulingJob::runHere() {
    if (started_) return;
    started_ = true;
    work();
}

void SchedulingJob::wait() {
    if (worker_.joinable()) worker_.join();
}

JobOutcome SchedulingJob::finish(store::Database& db) {
    JobOutcome out;
    // finished_ makes a second call report a cancel instead of storing again.
    if (finished_ || !ended()) {
        // Nothing ran to its end: there is nothing to store.
        out.end = RunEnd::Cancelled;
        out.lines = cancelledReportLines(false);
    } else {
        finished_ = true;
        RunResult& result = runs_.best;
        out.end = result.end;
        if (failure_) {
            try {
                // The exception is rethrown to read its message; an exception not derived from
                // std::exception gets a fixed text.
                std::rethrow_exception(failure_);
            } catch (const std::exception& e) {
                out.failure = e.what();
            } catch (...) {
                out.failure = "排课出错。";
            }
            out.end = RunEnd::Cancelled;
            out.lines = {out.failure};
        } else {
            // A cancel that came after the runs completed still stores nothing.
            if (cancelRequested() && out.end == RunEnd::Completed) out.end = RunEnd::Cancelled;
            if (out.end == RunEnd::Completed) {
                auto saved = SavePai(db, problem_, result.state, &settings_.options);
                if (saved) {
                    out.stored = true;
                    out.lines = std::move(*saved);
                } else {
                    out.failure = saved.message();
                    out.lines = {out.failure};
                }
            } else {
                // Only a Conflict end gets the advice about conflicting presets.
                out.lines = cancelledReportLines(out.end == RunEnd::Conflict);
            }
        }
    }
    // Measured from the start of prepare, so the time spent waiting is included.
    out.elapsedMs = steadyMs() - startedMs_;
    out.lines.push_back(elapsedLine(out.elapsedMs));
    return out;
}

bool LatestProgress::post(int percent, const std::string& label) {
    std::lock_guard<std::mutex> lock(mutex_);
    latest_.percent = percent;
    latest_.label = label;
    // Wakes only when nothing was waiting to be taken. Further posts before take() overwrite the
    // figures and return false.
    const bool wake = !waiting_;
    waiting_ = true;
    return wake;
}

LatestProgress::Figures LatestProgress::take() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Clearing the flag lets the next post() wake the reader again.
    waiting_ = false;
    return latest_;
}

}  // namespace karvela::engine
