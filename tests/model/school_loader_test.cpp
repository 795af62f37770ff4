// The loader chain: slot numbering, merged assignments, whole-school preferences.
#include <gtest/gtest.h>

#include "model/school_loader.h"
#include "model/school_model.h"
#include "store/data_file.h"
#include "store/database.h"
#include "support/school_builder.h"
#include "support/temp_home.h"

namespace karvela::model {
namespace {

using test::SchoolBuilder;
using test::TempHome;

// Taught weekdays 2 to 6 with 4 morning, 3 afternoon and 0 evening periods give 7 slots a day and
// 35 in all. Slots count from 1 at the first taught weekday, so weekday 2 period 1 is slot 1, and
// the untaught weekday 1 maps to day 0 and slot 0.
TEST(SchoolLoader, TuesdayToSaturdayNumbersSlotsFromTheFirstTeachingDay) {
    TempHome home;
    SchoolBuilder b(home.path("s.kvx"));
    b.weekdays({2, 3, 4, 5, 6}).periods(4, 3, 0).grade("初一", {"1班"});
    SchoolModel m;
    LoadDayBanJi(b.db(), m);
    EXPECT_EQ(m.theDay, 5);
    // DayToWeek is read from index 1, so days 1 to 5 map back to weekdays 2 to 6.
    EXPECT_EQ((std::vector<int>(m.DayToWeek.begin() + 1, m.DayToWeek.begin() + 6)), (std::vector<int>{2, 3, 4, 5, 6}));
    EXPECT_EQ(m.WeektoDay[1], 0);
    EXPECT_EQ(m.slotOf(2, 1), 1);
    EXPECT_EQ(m.slotOf(1, 1), 0);
    // Slot maps with 4+3+0 periods.
    struct {
        // Worked cases with 7 periods a day: slot 5 is day 1 period 5, which is past the 4 morning
        // periods, so noon is 2. Slot 8 wraps to day 2 period 1. Slot 35 is 5 × 7, the last
        // afternoon period of day 5.
        int slot, day, period, noon;
    } cases[] = {{1, 1, 1, 1}, {4, 1, 4, 1}, {5, 1, 5, 2}, {7, 1, 7, 2}, {8, 2, 1, 1}, {35, 5, 7, 2}};
    for (const auto& c : cases) {
        EXPECT_EQ(m.JieToDay[c.slot], c.day) << c.slot;
        EXPECT_EQ(m.JieToPeriod[c.slot], c.period) << c.slot;
        EXPECT_EQ(m.JieToNoon[c.slot], c.noon) << c.slot;
    }
    // The slot tables hold two more entries than the 35 slots.
    EXPECT_EQ(m.JieToDay.size(), 37u);
}

// One day with 2 + 1 + 2 periods: slot 3 is the only afternoon period, so noon is 2, and slot 4
// opens the evening, so noon is 3.
TEST(SchoolLoader, EveningPeriodsAndEmptyPeriodTableKeepTheirValues) {
    TempHome home;
    SchoolBuilder b(home.path("s.kvx"));
    b.weekdays({1}).periods(2, 1, 2);
    SchoolModel m;
    LoadDayBanJi(b.db(), m);
    EXPECT_EQ(m.JieToNoon[4], 3);
    EXPECT_EQ(m.JieToNoon[3], 2);
    // An empty jieshu table leaves the counts as they were.
    b.db().execScript("DELETE FROM jieshu");
    // The same model is loaded again with no jieshu rows, so the earlier 2/1/2 counts must
    // survive; the loader does not reset them.
    LoadDayBanJi(b.db(), m);
    EXPECT_EQ(m.mor, 2);
    EXPECT_EQ(m.aft, 1);
    EXPECT_EQ(m.nig, 2);
}

TEST(SchoolLoader, PeriodNamesTimesPublicActivitiesAndFixedFreePeriods) {
    TempHome home;
    SchoolBuilder b(home.path("s.kvx"));
    b.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"1班", "2班"});
    // The separators '-', '~', '——' and '—' all come out as '～'. An empty or NULL JieName falls
    // back to "第n节". PublicTime is indexed by beforjie and takes timestr. The row with beforjie 9
    // lies past the 7 periods, so only one activity is counted.
    b.db().execScript(
        "INSERT INTO timebd(jieid, jietime, JieName) VALUES(1, '08:00-08:45', ''), (2, '09:00~09:45', '早读'),"
        " (3, '10:00——10:45', NULL), (4, '11:00—11:45', '');"
        "INSERT INTO publictimebd(beforjie, timestr, timetxt) VALUES(2, '课间操', '09:45'), (9, '太晚', '');");
    // The fixedFree arguments read as class, weekday, period and text. Weekday 3 period 7 becomes
    // slot (3−1)×7+7 = 21. Period 9 is past the day's 7 periods and weekday 7 is not taught, so
    // both are dropped. Only class 1 loses two free slots.
    b.fixedFree(1, 1, 1, "班会").fixedFree(1, 3, 7, "劳动").fixedFree(1, 2, 9, "超出").fixedFree(2, 7, 1, "周日");
    SchoolModel m;
    LoadDayBanJi(b.db(), m);
    EXPECT_EQ(m.JieName[1], "第1节");
    EXPECT_EQ(m.JieName[2], "早读");
    EXPECT_EQ(m.JieName[3], "第3节");
    EXPECT_EQ(m.TimeStr[1], "08:00～08:45");
    EXPECT_EQ(m.TimeStr[2], "09:00～09:45");
    EXPECT_EQ(m.TimeStr[3], "10:00～10:45");
    EXPECT_EQ(m.TimeStr[4], "11:00～11:45");
    EXPECT_EQ(m.PublicTime[2], "课间操");
    EXPECT_EQ(m.PublicNum, 1);
    EXPECT_EQ(m.GudinKe(1, 1), "班会");
    EXPECT_EQ(m.GudinKe(1, 21), "劳动");
    // Beyond the day's periods and on a day that is not taught: skipped.
    EXPECT_EQ(m.ClassSlotsFree[1], 35 - 2);
    EXPECT_EQ(m.ClassSlotsFree[2], 35);
    EXPECT_EQ(m.GradeClassCount[1], 2);
    EXPECT_EQ(m.BanID(1, 2), 2);
}

// Periods are in tenths. The two 30 and 20 rows share teacher, class, subject and group, so they
// merge to 50. Group 3 stays a row of its own, which gives 4 assignments. Teacher sums: 50+10 = 60
// and 50+45 = 95.
TEST(SchoolLoader, DuplicateAssignmentsMergeAndWholeSchoolPreferencesOverride) {
    TempHome home;
    SchoolBuilder b(home.path("s.kvx"));
    b.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"1班", "2班"});
    b.subject("语文", 50).subject("数学", 50).teacher("王老师").teacher("李老师");
    b.assign(1, 1, 1, 30).assign(1, 1, 1, 20);   // same teacher, class, subject, group: one assignment
    b.assign(1, 1, 1, 10, 3);                    // a combined group of its own
    b.assign(2, 2, 2, 50).assign(2, 1, 2, 45);
    // A class's own preference, then a whole-school one (NULL class) for the same slot.
    b.db().execScript(
        "INSERT INTO teshuke VALUES(1, 1, 1, 1, 1);"
        "INSERT INTO teshuke VALUES(1, NULL, 1, 1, 3);"
        "INSERT INTO teshuke VALUES(2, 2, 2, 3, 2);"
        "INSERT INTO teshutea VALUES(2, 5, 7, 3);"
        "UPDATE teabd SET islock=1 WHERE teaid=2;");
    SchoolModel m;
    actLoadTeaDataExecute(b.db(), m);
    EXPECT_EQ(m.RenKeNum, 4);
    int r = -1;
    for (int i = 0; i < m.RenKeNum; ++i)
        if (m.RenkeTea[i] == 1 && m.RenkeBan[i] == 1 && m.RenkeKe[i] == 1 && m.RenkeHeban[i] == 0) r = i;
    ASSERT_GE(r, 0);
    EXPECT_EQ(m.RenkeJieshu[r], 50);
    // The lookup points at the last row read for that class, teacher and subject.
    EXPECT_EQ(m.RenkeHeban[m.BTKtoRenkeid(1, 1, 1)], 3);
    EXPECT_EQ(m.TeaJieshuSum[1], 60);
    EXPECT_EQ(m.TeaJieshuSum[2], 95);
    EXPECT_EQ(m.RenkeMaxHeban, 3);
    EXPECT_EQ(m.RenkeMaxJieshu, 50);
    // No assignment matches this class, teacher and subject combination, so the lookup gives -1.
    EXPECT_EQ(m.BTKtoRenkeid(2, 1, 1), -1);
    // The NULL-class row for the same slot overrides class 1's own value 1 and also reaches class
    // 2. Class 1 has no preference for subject 2 and reads 0.
    EXPECT_EQ(m.TeshuKe(1, 1, 1, 1), 3);
    EXPECT_EQ(m.TeshuKe(1, 2, 1, 1), 3);
    EXPECT_EQ(m.TeshuKe(2, 2, 2, 3), 2);
    EXPECT_EQ(m.TeshuKe(2, 1, 2, 3), 0);
    EXPECT_EQ(m.TeshuTea(2, 5, 7), 3);
    // With no per-class override, subject 1 in class 2 keeps the 50 tenths the subject was created
    // with.
    EXPECT_EQ(m.KemuJieshu(1, 2), 50);
    EXPECT_EQ(m.KemuOldNum, 2);
    EXPECT_EQ(m.TeaOldNum, 2);
    // Indexed by teacher id like every id-indexed array.
    EXPECT_FALSE(m.TeaLocked[1]);
    EXPECT_TRUE(m.TeaLocked[2] && m.TeaLockedLoaded[2]);
    EXPECT_TRUE(m.UseRooms);
}

// After the teacher and jibd rows are deleted, a reload on the same model must clear assignments,
// classes and teacher names. The subject names stay, because their table is untouched.
TEST(SchoolLoader, ReloadingAfterDeletesLeavesNothingOfTheOldData) {
    TempHome home;
    SchoolBuilder b(home.path("s.kvx"));
    b.standardSchool();
    SchoolModel m;
    actLoadTeaDataExecute(b.db(), m);
    EXPECT_EQ(m.RenKeNum, 18);
    b.db().execScript("DELETE FROM teabd; DELETE FROM jibd;");
    actLoadTeaDataExecute(b.db(), m);
    EXPECT_EQ(m.RenKeNum, 0);
    EXPECT_EQ(m.MaxBanID, 0);
    EXPECT_EQ(m.TeaName[1], "");
    EXPECT_EQ(m.KemuName[1], "语文");
}

}  // namespace
}  // namespace karvela::model
