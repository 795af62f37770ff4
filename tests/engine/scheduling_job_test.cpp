// SchedulingJob: the runs on a worker thread store exactly what the same runs
// store on the calling thread; a cancel stores nothing, also when it comes after
// the runs completed; a job dropped while it runs waits for its worker. Beside
// it the two small pieces of the scheduling tab without widgets: the class
// list's check rules and the coalescing progress hand-over.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/pai_page.h"
#include "engine/scheduling_job.h"
#include "sample/sample_school.h"
#include "support/table_dump.h"
#include "engine_fixture.h"

namespace karvela {
namespace {

using engine::ClassChoice;
using engine::JobSettings;
using engine::RunEnd;
using engine::SchedulingJob;

std::string smallSample(test::TempHome& home, const std::string& name) {
    const std::string path = home.path(name);
    auto made = sample::createSampleSchool(path, sample::SampleSize::Small, 3);
    if (!made) throw std::runtime_error(made.message());
    return path;
}

std::string timetableRows(store::Database& db) {
    std::string rows;
    auto st = db.prepare(
        "SELECT kechenid || ',' || theday || ',' || thejie || ',' || theban || ',' || thetea || ',' || theke || ','"
        " || teshu || ',' || ifnull(ishalf, 0) FROM kechenbd ORDER BY kechenid");
    while (st.next()) rows += st.text(0) + ";";
    return rows;
}

JobSettings quickSettings(uint64_t seed) {
    JobSettings s;
    s.seed = seed;
    s.stopTime = -1;
    s.threads = 2;
    return s;
}

TEST(SchedulingJob, AWorkerThreadStoresWhatTheCallingThreadStores) {
    test::TempHome home;
    auto here = test::openSchool(smallSample(home, "here.kvx"));
    auto worker = test::openSchool(smallSample(home, "worker.kvx"));

    auto a = SchedulingJob::prepare(*here.db, here.model, quickSettings(11));
    ASSERT_TRUE(a) << a.message();
    (*a)->runHere();
    const auto hereOut = (*a)->finish(*here.db);

    auto b = SchedulingJob::prepare(*worker.db, worker.model, quickSettings(11));
    ASSERT_TRUE(b) << b.message();
    std::atomic<int> ends{0};
    std::atomic<bool> endedOnAnotherThread{false};
    const auto caller = std::this_thread::get_id();
    (*b)->setEndNotifier([&] {
        endedOnAnotherThread = std::this_thread::get_id() != caller;
        ++ends;
    });
    (*b)->start();
    (*b)->wait();
    EXPECT_EQ(ends.load(), 1);
    EXPECT_TRUE(endedOnAnotherThread.load());
    const auto workerOut = (*b)->finish(*worker.db);

    ASSERT_TRUE(hereOut.stored) << hereOut.failure;
    ASSERT_TRUE(workerOut.stored) << workerOut.failure;
    EXPECT_EQ(hereOut.end, RunEnd::Completed);
    EXPECT_FALSE(timetableRows(*here.db).empty());
    EXPECT_EQ(timetableRows(*worker.db), timetableRows(*here.db));
    EXPECT_EQ((*b)->runs().best.seed, (*a)->runs().best.seed);
    // The report ends with the time taken; the options were stored with the timetable.
    ASSERT_FALSE(workerOut.lines.empty());
    EXPECT_EQ(workerOut.lines.back().rfind("用时：", 0), 0u) << workerOut.lines.back();
    EXPECT_EQ(worker.db->queryInt("SELECT count(*) FROM PaiOpt"), 4);
}

// A cancel before the runs started, while they run, or after they completed
// but before the store: the file is left exactly as it was.
TEST(SchedulingJob, ACancelStoresNothingWheneverItComes) {
    enum class When { BeforeStart, WhileRunning, AfterTheRunsEnded };
    for (When when : {When::BeforeStart, When::WhileRunning, When::AfterTheRunsEnded}) {
        SCOPED_TRACE(static_cast<int>(when));
        test::TempHome home;
        auto school = test::openSchool(smallSample(home, "s.kvx"));
        school.db->exec("INSERT INTO PaiOpt(PaiItm, ItmVar) VALUES(9, 9)");
        const std::string before = test::dumpTables(*school.db);

        JobSettings settings = quickSettings(4);
        // A run that only ends by its cancel.
        if (when == When::WhileRunning) settings.stopTime = 3'600'000;
        auto job = SchedulingJob::prepare(*school.db, school.model, settings);
        ASSERT_TRUE(job) << job.message();
        std::atomic<int> progressCalls{0};
        (*job)->setProgress([&](int, const std::string&) { ++progressCalls; });
        if (when == When::BeforeStart) (*job)->cancel();
        (*job)->start();
        if (when == When::WhileRunning) {
            // Wait until the runs report from their optimisation, then cancel.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (progressCalls.load() < 3 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            EXPECT_FALSE((*job)->ended());
            (*job)->cancel();
        }
        (*job)->wait();
        if (when == When::AfterTheRunsEnded) {
            ASSERT_EQ((*job)->runs().best.end, RunEnd::Completed);
            (*job)->cancel();
        }
        const auto out = (*job)->finish(*school.db);
        EXPECT_FALSE(out.stored);
        EXPECT_EQ(out.end, RunEnd::Cancelled);
        ASSERT_EQ(out.lines.size(), 2u);
        EXPECT_EQ(out.lines[0], "中途取消排课");
        EXPECT_EQ(out.lines[1].rfind("用时：", 0), 0u);
        EXPECT_EQ(test::dumpTables(*school.db), before);
    }
}

// A store the database refuses: the report carries the database's message and
// the timetable stored before stays as it was.
TEST(SchedulingJob, AFailedStoreKeepsTheOldTimetableAndReportsWhy) {
    test::TempHome home;
    auto school = test::openSchool(smallSample(home, "s.kvx"));
    auto first = SchedulingJob::prepare(*school.db, school.model, quickSettings(1));
    ASSERT_TRUE(first);
    (*first)->runHere();
    ASSERT_TRUE((*first)->finish(*school.db).stored);
    school.db->exec("CREATE TRIGGER full BEFORE INSERT ON kechenbd BEGIN SELECT RAISE(ABORT, '磁盘已满'); END");
    const std::string before = test::dumpTables(*school.db);

    auto second = SchedulingJob::prepare(*school.db, school.model, quickSettings(2));
    ASSERT_TRUE(second);
    (*second)->runHere();
    const auto out = (*second)->finish(*school.db);
    EXPECT_FALSE(out.stored);
    EXPECT_NE(out.failure.find("磁盘已满"), std::string::npos) << out.failure;
    ASSERT_EQ(out.lines.size(), 2u);
    EXPECT_EQ(out.lines[0], out.failure);
    EXPECT_EQ(out.lines[1].rfind("用时：", 0), 0u);
    EXPECT_EQ(test::dumpTables(*school.db), before);
}

TEST(SchedulingJob, DroppingARunningJobWaitsForItsWorker) {
    test::TempHome home;
    auto school = test::openSchool(smallSample(home, "s.kvx"));
    const std::string before = test::dumpTables(*school.db);
    std::atomic<bool> ended{false};
    {
        JobSettings settings = quickSettings(2);
        settings.stopTime = 3'600'000;
        auto job = SchedulingJob::prepare(*school.db, school.model, settings);
        ASSERT_TRUE(job) << job.message();
        (*job)->setEndNotifier([&] { ended = true; });
        (*job)->start();
    }
    // The destructor cancelled the run and joined the worker: it has ended.
    EXPECT_TRUE(ended.load());
    EXPECT_EQ(test::dumpTables(*school.db), before);
}

TEST(SchedulingJob, ClockSeedsStayInTheRangeASeedMayBeGivenIn) {
    test::TempHome home;
    auto school = test::openSchool(smallSample(home, "s.kvx"));
    JobSettings settings;
    settings.threads = 3;
    auto job = SchedulingJob::prepare(*school.db, school.model, settings);
    ASSERT_TRUE(job) << job.message();
    EXPECT_LE((*job)->seed(), engine::kMaxExactSeed);
    EXPECT_EQ((*job)->threads(), 3);
    settings.threads = 0;
    auto defaults = SchedulingJob::prepare(*school.db, school.model, settings);
    ASSERT_TRUE(defaults);
    EXPECT_EQ((*defaults)->threads(), engine::defaultRunThreads());
}

// The class list: "全校" (item 0) and three classes. Each case clicks items in
// order and expects the check marks of items 0..3.
TEST(ClassChoice, ClickRules) {
    struct Case {
        const char* name;
        std::vector<int> clicks;
        std::vector<bool> expected;
    };
    const Case cases[] = {
        {"all checked at first", {}, {true, true, true, true}},
        {"a class off takes 全校 off", {2}, {false, true, false, true}},
        {"the class back on brings 全校 back", {2, 2}, {true, true, true, true}},
        {"全校 off clears every class", {0}, {false, false, false, false}},
        {"全校 on again checks every class", {0, 0}, {true, true, true, true}},
        {"after 全校 off, one class on leaves 全校 off", {0, 1}, {false, true, false, false}},
        {"every class on one by one checks 全校", {0, 1, 2, 3}, {true, true, true, true}},
        {"全校 clicked while a class is off: it was off, so all go on", {3, 0}, {true, true, true, true}},
        {"clicks outside the list change nothing", {-1, 4}, {true, true, true, true}},
    };
    for (const auto& c : cases) {
        ClassChoice choice(3);
        for (int i : c.clicks) choice.toggle(i);
        std::vector<bool> got;
        for (int i = 0; i < choice.size(); ++i) got.push_back(choice.checked(i));
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST(ClassChoice, GradeEntriesAndTheCheckedClasses) {
    ClassChoice choice(4);
    choice.checkOnly({3, 4});
    EXPECT_EQ(choice.checkedItems(), (std::vector<int>{3, 4}));
    EXPECT_FALSE(choice.checked(0));
    choice.checkOnly({1, 2, 3, 4});
    EXPECT_TRUE(choice.checked(0)) << "a grade holding every class checks 全校";
    choice.setAll(false);
    EXPECT_TRUE(choice.checkedItems().empty());
    EXPECT_FALSE(choice.checked(0));
}

TEST(LatestProgress, TheReaderIsWokenOnceAndGetsTheNewest) {
    engine::LatestProgress p;
    EXPECT_TRUE(p.post(3, "a"));
    EXPECT_FALSE(p.post(5, "b")) << "the reader was woken already";
    EXPECT_FALSE(p.post(7, "c"));
    auto f = p.take();
    EXPECT_EQ(f.percent, 7);
    EXPECT_EQ(f.label, "c");
    EXPECT_TRUE(p.post(8, "d")) << "after a take the next post wakes the reader again";
}

// Many posts from a worker while the reader takes now and then: the worker is
// never held up by the reader, and the last figures always arrive.
TEST(LatestProgress, TheLastPostArrivesWhateverTheTiming) {
    engine::LatestProgress p;
    std::atomic<int> wakes{0};
    std::thread worker([&] {
        for (int i = 1; i <= 20000; ++i)
            if (p.post(i % 101, std::to_string(i))) ++wakes;
    });
    int taken = 0;
    while (taken < 50) {
        (void)p.take();
        ++taken;
    }
    worker.join();
    EXPECT_GE(wakes.load(), 1);
    EXPECT_LE(wakes.load(), 51) << "one wake per take at most, plus the first";
    EXPECT_EQ(p.take().label, "20000");
}

}  // namespace
}  // namespace karvela
