/*
 * Runs several independent ScheduleRun objects of one problem, one per thread, and keeps the best.
 * Each run is fully set up before any thread starts, with its own seed from runSeed and callbacks
 * that feed a shared Reports object. Reports, guarded by a mutex, forwards progress only from the
 * leading run and passes on only strictly better improvements. After every thread joins, the first
 * exception thrown is rethrown; otherwise the runs are ranked by betterRun and the kept result
 * collects a self-check failure from another run.
 */
#include "engine/parallel_run.h"

#include <exception>
#include <mutex>
#include <thread>
#include <tuple>

namespace karvela::engine {

// Example: seed kMaxExactSeed with i = 1 gives 0. Seeds above kMaxExactSeed simply add i.
uint64_t runSeed(uint64_t seed, int i) {
    const uint64_t step = static_cast<uint64_t>(i);
    if (seed > kMaxExactSeed) return seed + step;
    return (seed + step) % (kMaxExactSeed + 1);
}

RunStanding standingOf(const RunResult& r) {
    // missing is the run's need total minus its placed total.
    return {r.end, r.seed, r.runNeedTotal - r.runPlacedTotal, r.evaluation.ViolCount, r.evaluation.Score};
}

bool betterRun(const RunStanding& a, const RunStanding& b) {
    // The score is negated so that a higher score sorts first; the seed makes the order total.
    const bool aStored = a.end == RunEnd::Completed, bStored = b.end == RunEnd::Completed;
    // Smaller tuples are better: stored first, fewer missing and violations, higher score, lower seed.
    return std::make_tuple(!aStored, a.missing, a.violations, -a.score, a.seed) <
           std::make_tuple(!bStored, b.missing, b.violations, -b.score, b.seed);
}

int defaultRunThreads() {
    const unsigned n = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the count is unknown, and that case gives one run.
    return n == 0 ? 1 : static_cast<int>(n);
}

ParallelRun::ParallelRun(const Problem& problem, RunOptions options, uint64_t seed, int threads)
    : problem_(problem), options_(options), seed_(seed), threads_(threads < 1 ? 1 : threads) {}

namespace {

// What the runs report while they work, kept under one lock: each run's latest
// improvement, the leading run and the best improvement passed on.
class Reports {
public:
    Reports(int runs, ProgressFn progress, ImprovementFn improvement)
        : latest_(runs), progress_(std::move(progress)), improvement_(std::move(improvement)) {}

    void progress(int run, int percent, const std::string& label) {
        std::lock_guard<std::mutex> lock(mutex_);
        // Progress from any run other than the leader is dropped.
        if (run == leader_ && progress_) progress_(percent, label);
    }

    void improvement(int run, const Improvement& i) {
        std::lock_guard<std::mutex> lock(mutex_);
        latest_[run] = i;
        // The leader is recomputed over every run's latest report. On equal figures the lower run
        // index wins, through the last element of ahead.
        for (int r = 0; r < static_cast<int>(latest_.size()); ++r)
            if (latest_[r] && (!latest_[leader_] || ahead(*latest_[r], r, *latest_[leader_], leader_))) leader_ = r;
        // Only a strictly better standing is passed on: a second run reaching
        // the same figures tells the user nothing new.
        if (!passedOn_ || ahead(i, 0, *passedOn_, 0)) {
            passedOn_ = i;
            if (improvement_) improvement_(i);
        }
    }

private:
    // More placed, then fewer violations, then a higher score, then the lower seed.
    static bool ahead(const Improvement& a, int runA, const Improvement& b, int runB) {
        return std::make_tuple(-a.placed, a.violations, -a.score, runA) <
               std::make_tuple(-b.placed, b.violations, -b.score, runB);
    }

    std::mutex mutex_;
    std::vector<std::optional<Improvement>> latest_;
    int leader_ = 0;
    std::optional<Improvement> passedOn_;
    ProgressFn progress_;
    ImprovementFn improvement_;
};

}  // namespace

ParallelRunResult ParallelRun::run() {
    const int n = threads_;
    Reports reports(n, progress_, improvement_);
    std::vector<RunResult> results(static_cast<std::size_t>(n));
    std::vector<std::exception_ptr> failures(static_cast<std::size_t>(n));
    // Everything a run needs is made here, before any thread starts.
    std::vector<ScheduleRun> runs;
    // Reserving up front means no ScheduleRun is moved once it has been set up.
    runs.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        ScheduleRun& r = runs.emplace_back(problem_, options_, runSeed(seed_, i));
        r.setCancelFlag(cancel_);
        r.setStopTime(stopTime_);
        r.setSelfCheck(selfCheck_);
        if (makeClock_) r.setClock(makeClock_());
        r.setProgress([&reports, i](int percent, const std::string& label) { reports.progress(i, percent, label); });
        r.setImprovementListener([&reports, i](const Improvement& imp) { reports.improvement(i, imp); });
    }
    // Every exception is caught and stored. An exception escaping a std::thread function would
    // call std::terminate.
    auto work = [&](int i) {
        try {
            results[static_cast<std::size_t>(i)] = runs[static_cast<std::size_t>(i)].run();
        } catch (...) {
            failures[static_cast<std::size_t>(i)] = std::current_exception();
        }
    };
    // A single run works on the calling thread and starts no thread.
    if (n == 1) {
        work(0);
    } else {
        std::vector<std::thread> threads;
        threads.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) threads.emplace_back(work, i);
        for (std::thread& t : threads) t.join();
    }
    // Rethrows only after every thread has joined, and only the failure of the lowest-numbered
    // run.
    for (const std::exception_ptr& e : failures)
        if (e) std::rethrow_exception(e);

    ParallelRunResult out;
    out.threads = n;
    int kept = 0;
    // kept starts at run 0 and changes only when a later run is strictly better.
    for (int i = 0; i < n; ++i) {
        out.runs.push_back(standingOf(results[static_cast<std::size_t>(i)]));
        if (betterRun(out.runs.back(), out.runs[static_cast<std::size_t>(kept)])) kept = i;
    }
    std::string otherFailure;
    // Takes the first failing run other than the kept one, named by its seed.
    for (int i = 0; i < n && otherFailure.empty(); ++i)
        if (i != kept && !results[static_cast<std::size_t>(i)].selfCheckFailure.empty())
            otherFailure = "seed " + std::to_string(results[static_cast<std::size_t>(i)].seed) + ": " +
                           results[static_cast<std::size_t>(i)].selfCheckFailure;
    out.best = std::move(results[static_cast<std::size_t>(kept)]);
    // The kept run's own self-check failure takes precedence over another run's.
    if (out.best.selfCheckFailure.empty()) out.best.selfCheckFailure = otherFailure;
    return out;
}

}  // namespace karvela::engine
