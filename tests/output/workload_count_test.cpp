// The workload count on a real data file: the weekly pattern over a range, and
// the dated temporary timetables moving periods between teachers. Expected
// figures are worked out by hand from the fixture (workload_fixture.h).
#include <gtest/gtest.h>

#include <map>

#include "workload_fixture.h"

namespace karvela::output {
namespace {

using test::TaskRowSpec;
using test::WorkloadSchool;
using namespace test;

struct Task {
    int id;
    const char* begin;
    const char* end;
    std::vector<TaskRowSpec> rows;
};

struct Delta {
    int count, weight;  // actual - planned, tenths
};

struct Case {
    const char* name;
    const char* from;
    const char* to;
    std::vector<Task> tasks;
    std::map<int, Delta> deltas;  // teachers not named: actual == planned
    int skipped = 0;
};

// Week 1 is 2026-09-07 (Monday) .. 2026-09-13, week 2 the next, week 3 the one after.
const std::vector<Case> kCases = {
    {"moved_to_another_teacher",  // 王's Monday 语文 goes to 张: one period and its weight move
     "2026-09-07", "2026-09-13", {{1, "2026-09-07", "2026-09-13", {{1, 1, 1, kZhang, kChinese, 0}}}},
     {{kWang, {-10, -15}}, {kZhang, {10, 15}}}},
    {"half_row_on_a_full_lesson",  // the whole lesson of 王 goes, 李 gets half a 数学 period (10 / 2)
     "2026-09-07", "2026-09-07", {{1, "2026-09-01", "2026-09-30", {{1, 1, 1, kLi, kMaths, 1}}}},
     {{kWang, {-10, -15}}, {kLi, {5, 5}}}},
    {"second_half_of_a_split_slot",  // 李's half on Tuesday goes to 张; 王 keeps the first half
     "2026-09-07", "2026-09-13", {{1, "2026-09-07", "2026-09-13", {{2, 1, 1, kZhang, kMaths, 2}}}},
     {{kLi, {-5, -5}}, {kZhang, {5, 5}}}},
    {"first_half_row_keeps_the_permanent_second_half",  // 张 takes 王's half of 语文: 7 each way
     "2026-09-08", "2026-09-08", {{1, "2026-09-08", "2026-09-08", {{2, 1, 1, kZhang, kChinese, 1}}}},
     {{kWang, {-5, -7}}, {kZhang, {5, 7}}}},
    {"equal_counts_other_weight",  // 王 gives 数学 instead of 语文: same count, weight 10 instead of 15
     "2026-09-07", "2026-09-07", {{1, "2026-09-07", "2026-09-07", {{1, 1, 1, kWang, kMaths, 0}}}},
     {{kWang, {0, -5}}}},
    {"task_starting_on_the_first_day",  // stored as "2026-09-14 00:00:00": the 14th counts
     "2026-09-14", "2026-09-20", {{1, "2026-09-14", "2026-09-30", {{1, 1, 1, kZhang, kChinese, 0}}}},
     {{kWang, {-10, -15}}, {kZhang, {10, 15}}}},
    {"task_ending_on_the_first_day",  // a task of week 1 ending Monday 14th still counts that day
     "2026-09-14", "2026-09-20", {{1, "2026-09-01", "2026-09-14", {{1, 1, 1, kZhang, kChinese, 0}}}},
     {{kWang, {-10, -15}}, {kZhang, {10, 15}}}},
    {"two_weeks_of_a_longer_task",
     "2026-09-07", "2026-09-20", {{1, "2026-09-01", "2026-09-30", {{1, 1, 1, kZhang, kChinese, 0}}}},
     {{kWang, {-20, -30}}, {kZhang, {20, 30}}}},
    {"overlapping_tasks_later_start_wins",  // week 1 to 张 (task 2), week 2 to 李 (task 1 starts later)
     "2026-09-07", "2026-09-20",
     {{1, "2026-09-14", "2026-09-20", {{1, 1, 1, kLi, kChinese, 0}}},
      {2, "2026-09-07", "2026-09-20", {{1, 1, 1, kZhang, kChinese, 0}}}},
     {{kWang, {-20, -30}}, {kZhang, {10, 15}}, {kLi, {10, 15}}}},
    {"task_outside_the_range", "2026-09-07", "2026-09-13",
     {{1, "2026-09-21", "2026-09-27", {{1, 1, 1, kZhang, kChinese, 0}}}}, {}},
    {"task_without_a_period", "2026-09-07", "2026-09-13", {{1, "", "", {{1, 1, 1, kZhang, kChinese, 0}}}}, {}},
    {"rows_outside_the_week_or_classes_are_skipped",  // period 5 of 4, Saturday not taught, class 9, ishalf 3
     "2026-09-07", "2026-09-13",
     {{1, "2026-09-07", "2026-09-13",
       {{1, 5, 1, kZhang, kChinese, 0}, {6, 1, 1, kZhang, kChinese, 0}, {1, 1, 9, kZhang, kChinese, 0},
        {1, 1, 1, kZhang, kChinese, 3}}}},
     {}, 4},
    {"row_without_subject_only_clears", "2026-09-07", "2026-09-13",
     {{1, "2026-09-07", "2026-09-13", {{1, 1, 1, kZhang, 0, 0}}}}, {{kWang, {-10, -15}}}},
    {"combined_lesson_moved_counts_once",  // all three classes of 赵's 体育 to 王: one period, not three
     "2026-09-07", "2026-09-13",
     {{1, "2026-09-07", "2026-09-13",
       {{3, 1, 1, kWang, kSport, 0}, {3, 1, 2, kWang, kSport, 0}, {3, 1, 3, kWang, kSport, 0}}}},
     {{kZhao, {-10, -20}}, {kWang, {10, 20}}}},
    {"one_class_of_a_combined_lesson",  // 赵 still teaches 2班 and 3班 then: keeps the period
     "2026-09-07", "2026-09-13", {{1, "2026-09-07", "2026-09-13", {{3, 1, 1, kWang, kSport, 0}}}},
     {{kWang, {10, 20}}}},
    {"later_row_of_one_task_replaces_the_first",  // 张 then 李 at the same slot: 李 has it
     "2026-09-07", "2026-09-07",
     {{1, "2026-09-07", "2026-09-07", {{1, 1, 1, kZhang, kChinese, 0}, {1, 1, 1, kLi, kChinese, 0}}}},
     {{kWang, {-10, -15}}, {kLi, {10, 15}}}},
};

class WorkloadCases : public ::testing::TestWithParam<Case> {};

TEST_P(WorkloadCases, ActualIsPlannedPlusTheMovedPeriods) {
    const Case& c = GetParam();
    WorkloadSchool s;
    s.b.db().exec("PRAGMA foreign_keys=OFF");
    for (const Task& t : c.tasks) s.task(t.id, t.begin, t.end, t.rows);
    auto arrays = WorkloadCount::prepare(s.b.db(), s.m);
    ASSERT_TRUE(arrays) << arrays.message();
    Day from = 0, to = 0;
    ASSERT_TRUE(parseDay(c.from, from));
    ASSERT_TRUE(parseDay(c.to, to));
    const WorkloadCount counter(s.m, *arrays);
    auto f = counter.recompute(s.b.db(), from, to);
    ASSERT_TRUE(f) << f.message();
    ASSERT_EQ(f->teachers.size(), 4u);
    EXPECT_EQ(f->rowsSkipped, c.skipped);
    int64_t moved = 0;
    for (const TeacherWorkload& t : f->teachers) {
        const auto it = c.deltas.find(t.id);
        const Delta want = it == c.deltas.end() ? Delta{0, 0} : it->second;
        EXPECT_EQ(t.actual - t.planned, want.count) << "teacher " << t.id;
        EXPECT_EQ(t.actualW - t.plannedW, want.weight) << "teacher " << t.id;
        EXPECT_EQ(t.differs(), want.count != 0) << "teacher " << t.id;
        moved += want.count;
    }
    EXPECT_EQ(f->actual - f->planned, moved);
}

INSTANTIATE_TEST_SUITE_P(Rows, WorkloadCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Planned: each weekday of the range counts its weekly figures once per date.
TEST(WorkloadCount, PlannedCountsEveryWeekdayOfTheRange) {
    struct Range {
        const char* from;
        const char* to;
        int wang, wangW, li, liW, zhang, zhangW, zhao, zhaoW;
    };
    const Range ranges[] = {
        {"2026-09-07", "2026-09-07", 10, 15, 10, 10, 0, 0, 0, 0},       // one Monday
        {"2026-09-08", "2026-09-08", 5, 7, 5, 5, 0, 0, 0, 0},           // Tuesday: halves of 15 and 10
        {"2026-09-07", "2026-09-20", 30, 44, 30, 30, 20, 30, 20, 40},   // two whole weeks
        {"2026-09-12", "2026-09-13", 0, 0, 0, 0, 0, 0, 0, 0},           // a weekend
        {"2026-09-09", "2026-09-15", 15, 22, 15, 15, 10, 15, 10, 20},   // a week starting on Wednesday
    };
    for (const Range& r : ranges) {
        WorkloadSchool s;
        auto arrays = WorkloadCount::prepare(s.b.db(), s.m);
        ASSERT_TRUE(arrays) << arrays.message();
        Day from = 0, to = 0;
        ASSERT_TRUE(parseDay(r.from, from) && parseDay(r.to, to));
        auto f = WorkloadCount(s.m, *arrays).recompute(s.b.db(), from, to);
        ASSERT_TRUE(f) << f.message();
        const auto& t = f->teachers;
        SCOPED_TRACE(std::string(r.from) + ".." + r.to);
        EXPECT_EQ(t[0].planned, r.wang);
        EXPECT_EQ(t[0].plannedW, r.wangW);
        EXPECT_EQ(t[1].planned, r.li);
        EXPECT_EQ(t[1].plannedW, r.liW);
        EXPECT_EQ(t[2].planned, r.zhang);
        EXPECT_EQ(t[2].plannedW, r.zhangW);
        EXPECT_EQ(t[3].planned, r.zhao);
        EXPECT_EQ(t[3].plannedW, r.zhaoW);
        EXPECT_EQ(f->planned, r.wang + r.li + r.zhang + r.zhao);
        for (const auto& one : t) EXPECT_EQ(one.actual, one.planned);
    }
}

// Records are made only where rows apply: a ten-year range with one task of
// one week holds as many records as that week, not the range's length.
TEST(WorkloadCount, RecordsFollowTheRowsNotTheRange) {
    WorkloadSchool s;
    s.task(1, "2026-09-07", "2026-09-13", {{1, 1, 1, kZhang, kChinese, 0}, {2, 1, 1, kZhang, kChinese, 0}});
    auto arrays = WorkloadCount::prepare(s.b.db(), s.m);
    ASSERT_TRUE(arrays);
    Day from = 0, to = 0;
    ASSERT_TRUE(parseDay("2020-01-01", from) && parseDay("2029-12-31", to));
    auto f = WorkloadCount(s.m, *arrays).recompute(s.b.db(), from, to);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->records, 2u);
    EXPECT_EQ(f->rowsApplied, 2);
    // Monday: 王's full 语文 (-10, -15); Tuesday: 王's and 李's halves (-5 -7 and -5 -5), 张 two full periods.
    EXPECT_EQ(f->teachers[0].actual - f->teachers[0].planned, -15);
    EXPECT_EQ(f->teachers[0].actualW - f->teachers[0].plannedW, -22);
    EXPECT_EQ(f->teachers[1].actual - f->teachers[1].planned, -5);
    EXPECT_EQ(f->teachers[2].actual - f->teachers[2].planned, 20);
    EXPECT_EQ(f->teachers[2].actualW - f->teachers[2].plannedW, 30);
}

TEST(WorkloadCount, RefusedWithoutTimetable) {
    TempHome home;
    SchoolBuilder b(home.path("empty.kvx"));
    b.weekdays({1, 2, 3, 4, 5}).periods(4, 0, 0).grade("初一", {"1班"}).subject("语文", 20).teacher("王老师");
    model::SchoolModel m;
    auto arrays = WorkloadCount::prepare(b.db(), m);
    ASSERT_FALSE(arrays);
    EXPECT_EQ(arrays.message(), kNoTimetableForWorkload);
}

// Dates: the text forms the data file and the command line use, and days that do not exist.
TEST(WorkloadCount, ParsesDatesByTheirDatePart) {
    struct DateCase {
        const char* text;
        bool ok;
        const char* back;
    };
    const DateCase cases[] = {
        {"2026-09-01", true, "2026-09-01"},  {"2026-09-01 00:00:00", true, "2026-09-01"},
        {"2026/9/1", true, "2026-09-01"},    {"2024-02-29", true, "2024-02-29"},
        {"2026-02-29", false, ""},           {"2026-13-01", false, ""},
        {"2026-9-1x", false, ""},            {"26-09-01", false, ""},
        {"", false, ""},                     {"2026-09", false, ""},
    };
    for (const auto& c : cases) {
        Day d = 0;
        EXPECT_EQ(parseDay(c.text, d), c.ok) << c.text;
        if (c.ok) EXPECT_EQ(dayText(d), c.back) << c.text;
    }
    Day monday = 0;
    ASSERT_TRUE(parseDay("2026-09-07", monday));
    EXPECT_EQ(weekdayOf(monday), 1);
    EXPECT_EQ(weekdayOf(monday + 6), 7);
    EXPECT_EQ(dayDotted(monday), "2026.9.7");
    EXPECT_EQ(dayDotted(monday, '/'), "2026/9/7");
}

}  // namespace
}  // namespace karvela::output
