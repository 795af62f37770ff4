// The automatic arrangement on the fixture and on generated sample schools:
// refusals, reproducibility by seed, untouched marked cells, presets, and an
// independent check that finds no breach after many runs; the room
// double-booking check and the window's texts.
#include <gtest/gtest.h>

#include "invigilation/arrangement.h"
#include "invigilation/plan_check.h"
#include "invigilation/plan_texts.h"
#include "invigilation/sample_plan.h"
#include "invigilation_fixture.h"
#include "model/school_loader.h"
#include "sample/sample_school.h"
#include "store/database.h"
#include "store/data_file.h"

namespace karvela::invigilation {
namespace {

using test::InvigilationSchool;
using test::kDay;

TEST(InvigilationArrange, RefusesWithoutExamsOrRooms) {
    InvigilationSchool s;
    struct {
        bool exams, rooms;
        const char* message;
    } cases[] = {{false, false, kNoExamsNoRooms}, {false, true, kNoExams}, {true, false, kNoRooms}};
    for (const auto& c : cases) {
        InvigilationPlan p(s.m.MaxJiID, s.m.KemuOldNum, s.m.TeaOldNum);
        if (c.exams) p.exam(1, 1) = Exam{true, kDay, 480, 600};
        if (c.rooms) p.addRoom("A", 1);
        auto r = arrange(p, s.m, 1);
        ASSERT_FALSE(r.isOk());
        EXPECT_EQ(r.message(), c.message);
    }
}

TEST(InvigilationArrange, FillsTheFixtureWithinTheRulesAndKeepsMarks) {
    InvigilationSchool s;
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        InvigilationPlan p = s.plan();
        p.setPositions(1, 1, 1, {1, 0, 0});  // an earlier result is dropped
        p.markCell(2, 3, 3);
        p.preset[2] = 1;
        auto r = arrange(p, s.m, seed);
        ASSERT_TRUE(r.isOk());
        EXPECT_TRUE(p.isMarked(2, 3, 3));
        EXPECT_EQ(p.positions(2, 3, 3), (Positions{kMarked, 0, 0}));
        const PlanFindings f = checkPlan(p, s.m);
        EXPECT_EQ(f.breaches(), 0) << (f.lines.empty() ? "" : f.lines[0]);
        EXPECT_EQ(r->positions, 8);
        EXPECT_EQ(r->filled + f.emptyPositions, r->positions);
        EXPECT_EQ(p.totalGiven(), r->filled);
        // 李二's preset 1 pulls him in whatever the seed: the bonus outweighs everything else.
        EXPECT_EQ(p.counts()[2], 1);
    }
}

TEST(InvigilationArrange, NoTeachersFillsNothing) {
    test::TempHome home;
    test::SchoolBuilder b(home.path("t.kvx"));
    b.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"1班"}).subject("语文", 50);
    model::SchoolModel m;
    model::actLoadTeaDataExecute(b.db(), m);
    InvigilationPlan p(m.MaxJiID, m.KemuOldNum, m.TeaOldNum);
    p.exam(1, 1) = Exam{true, kDay, 480, 600};
    p.setNeed(1, p.addRoom("A", 2), 2);
    auto r = arrange(p, m, 3);
    ASSERT_TRUE(r.isOk());
    EXPECT_EQ(r->filled, 0);
    EXPECT_EQ(r->positions, 2);
}

TEST(InvigilationTexts, RoomDoubleBookingReportsEveryPair) {
    InvigilationSchool s;
    InvigilationPlan p = s.plan();
    // 初一's 语文 ends at 10:00 when its 数学 starts: touching ends share rooms A and B.
    const std::string touching = "同一时间段内安排了多个年级。【初一 语文（08:00～10:00）与 初一 数学（10:00～11:30）】\r\n\r\n";
    RoomConflicts c = TestRoomErr(p, s.m);
    EXPECT_EQ(c.pairs, 2);
    EXPECT_EQ(c.text, "试室分配冲突：A" + touching + "试室分配冲突：B" + touching);
    // 初二 also sits in room A: its 语文 clashes with both exams of 初一 there.
    p.setNeed(2, 1, 1);
    c = TestRoomErr(p, s.m);
    EXPECT_EQ(c.pairs, 4);
    EXPECT_NE(c.text.find("试室分配冲突：A同一时间段内安排了多个年级。【初一 数学（10:00～11:30）与 初二 语文（08:00～10:00）】"),
              std::string::npos);
    EXPECT_EQ(c.cells, (std::set<std::tuple<int, int, int>>{{1, 1, 1}, {1, 2, 1}, {2, 1, 1}, {1, 1, 2}, {1, 2, 2}}));
    // A marked cell takes no part.
    p.markCell(2, 1, 1);
    EXPECT_EQ(TestRoomErr(p, s.m).pairs, 2);
    // One minute apart: no clash anywhere, no text.
    p.exam(1, 2).from = 10 * 60 + 1;
    c = TestRoomErr(p, s.m);
    EXPECT_EQ(c.pairs, 0);
    EXPECT_TRUE(c.text.empty());
    EXPECT_TRUE(c.cells.empty());
}

TEST(InvigilationTexts, TeachingSummaryAndSummaryLabel) {
    InvigilationSchool s;
    EXPECT_EQ(RenKeStr(s.m, 5), "  [3班\"英语\"4节]    [4班\"英语\"2.5节]");
    EXPECT_EQ(RenKeStr(s.m, 1), "  [1班\"语文\"5节]");
    EXPECT_EQ(RenKeStr(s.m, 4), "");
    InvigilationPlan p = s.plan();
    struct {
        std::vector<int> presets;  // teachers 1..6
        int total;
        const char* text;
    } cases[] = {
        {{-1, -1, -1, -1, -1, -1}, 0, "共分配0节次"},
        {{2, 3, -1, -1, -1, -1}, 7, "共分配7节次；预设5节次"},
        {{0, -1, 0, -1, -1, -1}, 4, "共分配4节次；2人设为不监考"},
        {{0, 4, -1, -1, -1, -1}, 9, "共分配9节次；预设4节次；1人设为不监考"},
    };
    for (const auto& c : cases) {
        for (int t = 1; t <= 6; ++t) p.preset[t] = c.presets[t - 1];
        EXPECT_EQ(workInfoText(p, c.total), c.text);
    }
    p.setPositions(1, 1, 2, {0, 4, 0});
    p.markCell(1, 2, 2);
    EXPECT_EQ(cellText(p, s.m, 1, 1, 2), "\n赵四");
    EXPECT_EQ(cellText(p, s.m, 1, 2, 2), "xx");
    EXPECT_EQ(gradeSubjectsText(p, s.m, 2), "语文,数学,英语");
    EXPECT_EQ(gradeRoomsText(p, 1), "A,B");
    EXPECT_EQ(p.examOrder(2), (std::vector<int>{1, 3, 2}));  // by date and start
}

// The samples of `karvela-cli sample`: the sample plan is filled completely
// under the default rules, the independent check finds no breach, the same
// seed gives the same plan, and marked cells never change.
class SamplePlans : public ::testing::TestWithParam<sample::SampleSize> {};

TEST_P(SamplePlans, ManySeedsFillEveryPositionWithoutBreach) {
    test::TempHome home;
    const std::string file = home.path("sample.kvx");
    ASSERT_TRUE(sample::createSampleSchool(file, GetParam(), 11).isOk());
    ASSERT_TRUE(store::uncrypMDB(file));
    auto db = store::Database::open(file);
    ASSERT_TRUE(db.isOk());
    model::SchoolModel m;
    model::actLoadTeaDataExecute(**db, m);
    const InvigilationPlan base = buildSamplePlan(m, kDay);
    ASSERT_GT(base.positionCount(), 0);
    const int seeds = GetParam() == sample::SampleSize::Large ? 3 : 12;
    for (int seed = 0; seed < seeds; ++seed) {
        SCOPED_TRACE(seed);
        InvigilationPlan p = base;
        auto r = arrange(p, m, static_cast<uint64_t>(seed) * 7919u);
        ASSERT_TRUE(r.isOk());
        const PlanFindings f = checkPlan(p, m);
        EXPECT_EQ(f.breaches(), 0) << (f.lines.empty() ? "" : f.lines[0]);
        EXPECT_EQ(f.emptyPositions, 0);
        EXPECT_EQ(f.roomConflicts, 0);
        EXPECT_EQ(r->filled, base.positionCount());
    }
    // Same seed, same plan; all rules on still leaves no breach; marks stay.
    InvigilationPlan a = base, b = base;
    a.rules = b.rules = {3, 1, 1, 1, 1, 1, 1, 1, 1};
    a.markCell(1, base.examOrder(1)[0], 1);
    b.markCell(1, base.examOrder(1)[0], 1);
    ASSERT_TRUE(arrange(a, m, 99).isOk());
    ASSERT_TRUE(arrange(b, m, 99).isOk());
    EXPECT_EQ(a.storedCells(), b.storedCells());
    EXPECT_TRUE(a.isMarked(1, base.examOrder(1)[0], 1));
    EXPECT_EQ(checkPlan(a, m).breaches(), 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SamplePlans,
                         ::testing::Values(sample::SampleSize::Small, sample::SampleSize::Medium,
                                           sample::SampleSize::Large));

}  // namespace
}  // namespace karvela::invigilation
