// The summary the home page shows beside its steps and `check` prints: counted
// from a real file, for an empty file, a school without a timetable and one
// with a partly placed timetable (half-period lessons count a half).
#include <gtest/gtest.h>

#include "session/school_summary.h"
#include "store/database.h"
#include "store/school_rows.h"
#include "support/school_builder.h"
#include "support/temp_home.h"

namespace karvela::session {
namespace {

using test::SchoolBuilder;
using test::TempHome;

// Each case builds a file, reads its summary straight from the builder's open database, and checks
// both the counts and the printed lines.
TEST(SchoolSummary, CountsWhatTheFileHolds) {
    struct Case {
        const char* name;
        void (*build)(SchoolBuilder&);
        // Designated initializers leave unnamed fields at their defaults, so the empty file
        // expects an all-default summary.
        SchoolSummary expected;
        // The lines schoolSummaryLines gives, in order; an unset week prints as not set.
        std::vector<std::string> lines;
    } cases[] = {
        {"an empty file",
         [](SchoolBuilder&) {},
         {},
         {"班级：0个", "教师：0名", "每周课时：未设置", "已排课：0节（共0节）", "上次排课：无"}},
        {"days without periods",
         [](SchoolBuilder& b) { b.weekdays({1, 2, 3, 4, 5}).grade("初一", {"1班"}); },
         {.grades = 1, .classes = 1, .days = 5, .lastRun = ""},
         {"班级：1个（1个年级）", "教师：0名", "每周课时：未设置", "已排课：0节（共0节）", "上次排课：无"}},
        {"a school not scheduled",
         [](SchoolBuilder& b) { b.standardSchool(); },
         {.grades = 2, .classes = 6, .teachers = 3, .days = 5, .periodsPerDay = 7, .lessonsWanted = 840, .lastRun = ""},
         {"班级：6个（2个年级）", "教师：3名", "每周课时：5天×7节＝35节", "已排课：0节（共84节）", "上次排课：无"}},
        {"a partly placed timetable with a half-period lesson",
         [](SchoolBuilder& b) {
             // periods(4, 3, 2) gives 4+3+2 = 9 periods a day, 5×9 = 45 a week. The extra
             // assignment lifts lessonsWanted from 840 to 845, printed as 84.5, so lesson counts
             // are held in tenths.
             b.standardSchool().periods(4, 3, 2).teacher("赵老师").subject("书法", 5).assign(4, 1, 4, 5);
             // Four placed lessons add up to 35 tenths, printed as 3.5: three count whole and one
             // counts a half.
             b.lesson(1, 1, 1, 1, 1).lesson(1, 2, 1, 2, 2).lesson(2, 1, 2, 1, 1).lesson(1, 3, 1, 4, 4, 1);
             // The stored last-run time keeps its seconds; the summary line drops them.
             store::writeSetting(b.db(), store::kLastRunSetting, "2026-03-01 16:21:20");
         },
         {.grades = 2,
          .classes = 6,
          .teachers = 4,
          .days = 5,
          .periodsPerDay = 9,
          .lessonsWanted = 845,
          .lessonsPlaced = 35,
          .lastRun = "2026-03-01 16:21:20"},
         {"班级：6个（2个年级）", "教师：4名", "每周课时：5天×9节＝45节", "已排课：3.5节（共84.5节）",
          "上次排课：2026-03-01 16:21"}},
    };
    for (const auto& c : cases) {
        TempHome home;
        SchoolBuilder b(home.path("s.kvx"));
        c.build(b);
        const SchoolSummary s = readSchoolSummary(b.db());
        const SchoolSummary& e = c.expected;
        // std::tie compares the five counts as one tuple, so a failure prints all of them
        // together.
        EXPECT_EQ(std::tie(s.grades, s.classes, s.teachers, s.days, s.periodsPerDay),
                  std::tie(e.grades, e.classes, e.teachers, e.days, e.periodsPerDay))
            << c.name;
        EXPECT_EQ(s.lessonsWanted, e.lessonsWanted) << c.name;
        EXPECT_EQ(s.lessonsPlaced, e.lessonsPlaced) << c.name;
        EXPECT_EQ(s.lastRun, e.lastRun) << c.name;
        EXPECT_EQ(schoolSummaryLines(s), c.lines) << c.name;
    }
}

}  // namespace
}  // namespace karvela::session
