// The capacity check before a run: each kind of finding on a small school with
// the numbers worked out by hand, the cases at the edge that must stay silent
// (exactly full, two half lessons, a combined group, classes outside the run),
// and the generated samples, feasible by construction, which must give none.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "conditions/custom_conditions.h"
#include "conditions/precheck.h"
#include "engine/engine_fixture.h"
#include "sample/sample_school.h"

namespace karvela::conditions {
namespace {

using test::SchoolBuilder;
using test::TempHome;

// The standard school: Monday to Friday, 4 + 3 periods (35 slots), classes 1-6,
// 语文 (王老师) and 数学 (李老师) 5 periods, 英语 (张老师) 4, in every class.
void jieRule(SchoolBuilder& b, int opt, int ke, int ban, int tea, int jie, int num) {
    // A non-positive id becomes SQL NULL, so 0 for the subject, class or teacher leaves that
    // column open. The period goes in as given, so 101 and 102 reach the table as the morning and
    // afternoon codes. theNum keeps its encoding: 1000 never, 1000+n at least n, -n at most n, and
    // a plain n exactly n.
    auto orNull = [](int v) { return v > 0 ? std::optional<int64_t>(v) : std::optional<int64_t>(); };
    b.db().exec("INSERT INTO PaiOptJie(OptId, KeId, BanId, TeaId, theJie, theNum) VALUES(?1, ?2, ?3, ?4, ?5, ?6)", opt,
                orNull(ke), orNull(ban), orNull(tea), jie, num);
}
// Unlike jieRule, the day also passes through orNull: day 0 stores NULL, which makes the rule hold
// on every weekday of the week.
void dayRule(SchoolBuilder& b, int opt, int ke, int ban, int tea, int day, int num) {
    auto orNull = [](int v) { return v > 0 ? std::optional<int64_t>(v) : std::optional<int64_t>(); };
    b.db().exec("INSERT INTO PaiOptDay(OptId, KeId, BanId, TeaId, theDay, theNum) VALUES(?1, ?2, ?3, ?4, ?5, ?6)", opt,
                orNull(ke), orNull(ban), orNull(tea), orNull(day), num);
}

// An empty runClasses checks every class. This is why the KindCase findings about classes 1 to 6
// appear with the default argument.
std::vector<Finding> check(SchoolBuilder& b, const std::vector<int>& runClasses = {}) {
    const model::SchoolModel m = test::loadModel(b);
    const CustomConditions c = LoadMyPaiOpt(b.db(), m);
    return Precheck(m, c, runClasses);
}

// Lists every finding, kind and text, so a failed count shows what the precheck actually reported.
std::string describe(const std::vector<Finding>& fs) {
    std::string s;
    for (const Finding& f : fs) s += std::string(findingKindName(f.kind)) + ": " + f.text + "\n";
    return s;
}

// need and available are in tenths of a period. For example, 30 periods is 300 and 29 slots is
// 290; in the 一定排 kinds they are the slot or lesson count times 10.
struct KindCase {
    const char* name;
    std::function<void(SchoolBuilder&)> setup;
    FindingKind kind;
    int classId, teacherId, subjectId, need, available;
    const char* text;
};

// Each case adds one defect to the standard school, where a full-time teacher has 6 classes × 5
// periods = 30 periods in 35 slots. A subject has 5 or 4 periods, and a class has 14.
TEST(Precheck, EachKindOfFindingCarriesTheNumbersThatProveIt) {
    const KindCase cases[] = {
        {"a teacher with six 不排 slots has 29 slots for 30 periods",
         [](SchoolBuilder& b) {
             // 不排 is level 3: teacher 1 is blocked on Monday periods 1 to 4 and Tuesday periods 1
             // and 2. That leaves 35 − 6 = 29 slots for 30 periods.
             for (int p = 1; p <= 4; ++p) b.teacherPreference(1, 1, p, 3);
             b.teacherPreference(1, 2, 1, 3).teacherPreference(1, 2, 2, 3);
         },
         FindingKind::TeacherOverload, 0, 1, 0, 300, 290, "教师“王老师”需排30节，可排时段29个（5天×7节−6个不排）"},
        {"a teacher never on Monday has 28 slots for 30 periods",
         [](SchoolBuilder& b) { dayRule(b, 1, 0, 0, 1, 1, 1000); },
         FindingKind::TeacherOverload, 0, 1, 0, 300, 280, "教师“王老师”需排30节，可排时段28个（5天×7节−7个条件不排）"},
        {"a class with 34 periods and two fixed periods",
         [](SchoolBuilder& b) {
             // Teacher 4 takes 20 more periods (200 tenths) in class 1, giving 14 + 20 = 34. Two
             // fixed free periods on Monday leave 35 − 2 = 33 slots.
             b.subject("体育", 0).teacher("赵老师").assign(4, 1, 4, 200);
             b.fixedFree(1, 1, 1, "班会").fixedFree(1, 1, 2, "班会");
         },
         FindingKind::ClassOverload, 1, 0, 0, 340, 330, "班级“1班”需排34节，可排时段33个（5天×7节−2个免任课）"},
        {"a subject shut out of all but four slots of its class",
         [](SchoolBuilder& b) {
             // For subject 1 in class 2, the morning rule takes 5 × 4 = 20 slots and periods 5 and
             // 6 take 10 more, all counted as 条件不排. The plain 不排 on Monday period 7 is counted
             // apart from them. 35 − 1 − 30 = 4 slots remain for 5 periods.
             jieRule(b, 1, 1, 2, 0, 101, 1000);
             jieRule(b, 2, 1, 2, 0, 5, 1000);
             jieRule(b, 3, 1, 2, 0, 6, 1000);
             b.subjectPreference(1, 2, 1, 7, 3);
         },
         FindingKind::SubjectOverload, 2, 1, 1, 50, 40,
         "班级“2班”的“语文”需排5节，可排时段4个（5天×7节−1个不排−30个条件不排）"},
        {"five 一定排 slots for four lessons of a subject",
         [](SchoolBuilder& b) {
             // 一定排 (level 2) at period 2 on all five days gives 5 must-slots for 英语's 4 lessons,
             // so need 50 against available 40.
             for (int d = 1; d <= 5; ++d) b.subjectPreference(3, 3, d, 2, 2);
         },
         FindingKind::MustSubjectExcess, 3, 3, 3, 50, 40, "班级“3班”的“英语”有5个“一定排”时段，只有4节课"},
        {"three 一定排 slots for a teacher with two lessons",
         [](SchoolBuilder& b) {
             // 20 tenths is 2 lessons of 体育 for teacher 4, against 3 一定排 slots at Monday to
             // Wednesday period 1.
             b.subject("体育", 0).teacher("赵老师").assign(4, 1, 4, 20);
             for (int d = 1; d <= 3; ++d) b.teacherPreference(4, d, 1, 2);
         },
         FindingKind::MustTeacherExcess, 0, 4, 0, 30, 20, "教师“赵老师”有3个“一定排”时段，只有2节课"},
        {"一定排 on a fixed period",
         [](SchoolBuilder& b) { b.subjectPreference(1, 1, 1, 1, 2).fixedFree(1, 1, 1, "班会"); },
         FindingKind::MustBlocked, 1, 1, 1, 10, 0,
         "班级“1班”的“语文”（教师“王老师”）一定排在星期一第1节，但该时段是免任课"},
        {"一定排 where the teacher is 不排",
         [](SchoolBuilder& b) { b.subjectPreference(2, 4, 2, 3, 2).teacherPreference(2, 2, 3, 3); },
         FindingKind::MustBlocked, 4, 2, 2, 10, 0,
         "班级“1班”的“数学”（教师“李老师”）一定排在星期二第3节，但教师“李老师”该时段设为“不排”"},
        {"一定排 where a rule says never",
         [](SchoolBuilder& b) {
             // Class 6 is 3班 of the second grade. The day rule forbids subject 3 there all Friday,
             // including the 一定排 period 7.
             b.subjectPreference(3, 6, 5, 7, 2);
             dayRule(b, 1, 3, 6, 0, 5, 1000);
         },
         FindingKind::MustBlocked, 6, 3, 3, 10, 0,
         "班级“3班”的“英语”（教师“张老师”）一定排在星期五第7节，但该时段有“不排”条件"},
        {"two subjects both 一定排 in one class slot",
         [](SchoolBuilder& b) { b.subjectPreference(1, 5, 3, 2, 2).subjectPreference(2, 5, 3, 2, 2); },
         FindingKind::MustClassCrowded, 5, 0, 0, 20, 10, "班级“2班”星期三第2节有2节“一定排”的课（语文、数学），只能排1节"},
        {"a half lesson and a full lesson both 一定排 in one class slot",
         [](SchoolBuilder& b) {
             // 音乐 has 5 tenths (a half lesson) and 美术 has 10 (a full one). Unlike the two halves
             // in the silent cases, these cannot share one 一定排 slot.
             b.subject("音乐", 0).subject("美术", 0).teacher("赵老师").teacher("钱老师");
             b.assign(4, 1, 4, 5).assign(5, 1, 5, 10);
             b.subjectPreference(4, 1, 1, 1, 2).subjectPreference(5, 1, 1, 1, 2);
         },
         FindingKind::MustClassCrowded, 1, 0, 0, 20, 10, "班级“1班”星期一第1节有2节“一定排”的课（音乐、美术），只能排1节"},
        {"a teacher 一定排 in a slot while teaching six classes",
         [](SchoolBuilder& b) { b.teacherPreference(3, 4, 1, 2); },
         FindingKind::MustTeacherCrowded, 0, 3, 0, 60, 10,
         "教师“张老师”星期四第1节有6节“一定排”的课（1班英语、2班英语、3班英语、1班英语、2班英语、3班英语），只能上1节"},
        {"at least 3 at period 1 where only 2 days are open",
         [](SchoolBuilder& b) {
             // At least 3 at period 1, but 不排 at period 1 on Monday to Wednesday leaves only
             // Thursday and Friday, so need 30 against available 20.
             jieRule(b, 1, 1, 1, 0, 1, 1003);
             for (int d = 1; d <= 3; ++d) b.subjectPreference(1, 1, d, 1, 3);
         },
         FindingKind::RuleExceedsPlaces, 1, 0, 1, 30, 20, "班级“1班”的“语文”整个星期第1节最少上3次，只有2个可排时段"},
        {"at least one a day for a subject of four periods",
         [](SchoolBuilder& b) { dayRule(b, 1, 3, 1, 0, 0, 1001); },
         FindingKind::RuleExceedsLessons, 1, 0, 3, 50, 40, "班级“1班”的“英语”每天最少排1节，5天共5节，每周只有4节课"},
        {"exactly 6 on Monday for a subject of five periods",
         [](SchoolBuilder& b) { dayRule(b, 1, 2, 2, 0, 1, 6); },
         FindingKind::RuleExceedsLessons, 2, 0, 2, 60, 50, "班级“2班”的“数学”星期一固定排6节，每周只有5节课"},
        {"at most 5 a day for a teacher of 30 periods",
         [](SchoolBuilder& b) { dayRule(b, 1, 0, 0, 1, 0, -5); },
         FindingKind::RuleBelowLessons, 0, 1, 0, 300, 250, "教师“王老师”每天最多排5节，5天共25节，每周需排30节课"},
        {"never in the morning and at most 2 in the afternoon",
         [](SchoolBuilder& b) {
             // Never in the morning leaves the afternoon, where at most 2 are allowed. So 英语 in
             // class 2 can take at most 2 of its 4 lessons, giving need 40 and available 20.
             jieRule(b, 1, 3, 2, 0, 101, 1000);
             jieRule(b, 2, 3, 2, 0, 102, -2);
         },
         FindingKind::RuleBelowLessons, 2, 0, 3, 40, 20, "班级“2班”的“英语”按条件最多上2次，每周需排4节课"},
    };
    // Each case starts from a fresh file, so no case's rows reach another case.
    for (const KindCase& c : cases) {
        TempHome home;
        SchoolBuilder b(home.path("p.kvx"));
        b.standardSchool();
        c.setup(b);
        const std::vector<Finding> fs = check(b);
        // ASSERT leaves the whole test at the first case with a wrong count, so the cases after it
        // do not run.
        ASSERT_EQ(fs.size(), 1u) << c.name << "\n" << describe(fs);
        const Finding& f = fs[0];
        EXPECT_EQ(f.kind, c.kind) << c.name << ": " << findingKindName(f.kind);
        EXPECT_EQ(f.classId, c.classId) << c.name;
        EXPECT_EQ(f.teacherId, c.teacherId) << c.name;
        EXPECT_EQ(f.subjectId, c.subjectId) << c.name;
        EXPECT_EQ(f.need, c.need) << c.name;
        EXPECT_EQ(f.available, c.available) << c.name;
        EXPECT_EQ(f.text, c.text) << c.name;
    }
}

// runClasses restricts the check to those classes; the rest of the school is left out of the run.
struct QuietCase {
    const char* name;
    std::function<void(SchoolBuilder&)> setup;
    std::vector<int> runClasses;
};

TEST(Precheck, StaysSilentWhereTheWeekStillHoldsEverything) {
    const QuietCase cases[] = {
        {"the plain school", [](SchoolBuilder&) {}, {}},
        {"a teacher exactly full: 30 periods, 5 不排 of 35 slots",
         [](SchoolBuilder& b) {
             // Five 不排 leave exactly 30 slots for 30 periods. A finding only comes when need is
             // greater than available.
             for (int p = 1; p <= 5; ++p) b.teacherPreference(1, 5, p, 3);
         },
         {}},
        {"a combined group of three classes is taught once: 20 periods, not 60",
         [](SchoolBuilder& b) {
             // The trailing 1 is shared by the three assignments and forms the combined group the
             // case names. Teacher 4 then needs 20 periods, not 60, which would be more than 35
             // slots.
             b.subject("体育", 0).teacher("赵老师");
             for (int c = 1; c <= 3; ++c) b.assign(4, c, 4, 200, 1);
         },
         {}},
        {"a combined group's members 一定排 in one teacher slot",
         [](SchoolBuilder& b) {
             b.subject("体育", 0).teacher("赵老师");
             for (int c = 1; c <= 3; ++c) b.assign(4, c, 4, 20, 1);
             // Three classes 一定排 with teacher 4 in Tuesday period 2 are one group lesson, so the
             // slot is not crowded.
             b.teacherPreference(4, 2, 2, 2);
         },
         {}},
        {"two half lessons 一定排 share a class slot",
         [](SchoolBuilder& b) {
             // 音乐 has 15 tenths and 美术 has 5, so each has a half lesson; two half lessons may
             // share the Monday period 1 slot.
             b.subject("音乐", 0).subject("美术", 0).teacher("赵老师").teacher("钱老师");
             b.assign(4, 1, 4, 15).assign(5, 1, 5, 5);
             b.subjectPreference(4, 1, 1, 1, 2).subjectPreference(5, 1, 1, 1, 2);
         },
         {}},
        {"an overfull class outside the run",
         [](SchoolBuilder& b) {
             // Class 1 would have 14 + 22 = 36 periods in 35 slots, but only classes 2 and 3 run,
             // so nothing is reported.
             b.subject("体育", 0).teacher("赵老师").assign(4, 1, 4, 220);
         },
         {2, 3}},
        {"exactly as many 一定排 slots as lessons, and at most one a day for five",
         [](SchoolBuilder& b) {
             // Four 一定排 slots for 英语's 4 lessons are exactly enough. Likewise, at most 1 语文 a day
             // in every class gives 5 × 1 = 5, which equals its 5 lessons.
             for (int d = 1; d <= 4; ++d) b.subjectPreference(3, 2, d, 4, 2);
             dayRule(b, 1, 1, 0, 0, 0, -1);
         },
         {}},
        {"a rule for a day that is not taught",
         [](SchoolBuilder& b) { dayRule(b, 1, 1, 1, 0, 6, 1003); },
         {}},
        {"conditions written for a longer day",
         [](SchoolBuilder& b) { jieRule(b, 1, 0, 0, 1, 9, 1005); },
         {}},
    };
    // EXPECT rather than ASSERT, so every quiet case is reported even after one fails.
    for (const QuietCase& c : cases) {
        TempHome home;
        SchoolBuilder b(home.path("q.kvx"));
        b.standardSchool();
        c.setup(b);
        const std::vector<Finding> fs = check(b, c.runClasses);
        EXPECT_TRUE(fs.empty()) << c.name << "\n" << describe(fs);
    }
}

TEST(Precheck, KeptLessonsOfClassesOutsideTheRunTakeTheirTeachersSlots) {
    TempHome home;
    SchoolBuilder b(home.path("k.kvx"));
    b.standardSchool();
    // 王老师 keeps 7 lessons in class 6 (outside the run) on Monday, and has 5
    // 不排 slots: 35 - 7 - 5 = 23 slots for the 25 periods of classes 1-5.
    for (int p = 1; p <= 7; ++p) b.lesson(1, p, 6, 1, 1);
    // Five more 不排 on Tuesday bring teacher 1 down to 35 − 7 − 5 = 23 slots.
    for (int p = 1; p <= 5; ++p) b.teacherPreference(1, 2, p, 3);
    // finish() completes the file, and openSchool loads it back with its stored lessons.
    test::LoadedSchool s = test::openSchool(b.finish());
    // Only classes 1 to 5 run, so class 6's Monday lessons stay fixed and occupy teacher 1's
    // slots.
    const engine::Problem p = s.problem({1, 2, 3, 4, 5});
    // precheckProblem counts the kept lessons of the problem. Precheck, given only the model and
    // conditions, does not, which is why the same school passes at the end.
    const std::vector<Finding> fs = precheckProblem(p, s.model);
    ASSERT_EQ(fs.size(), 1u) << describe(fs);
    EXPECT_EQ(fs[0].kind, FindingKind::TeacherOverload);
    EXPECT_EQ(fs[0].need, 250);
    EXPECT_EQ(fs[0].available, 230);
    EXPECT_EQ(fs[0].text, "教师“王老师”需排25节，可排时段23个（5天×7节−5个不排−7个已有课）");
    // Without the stored lessons the same school fits.
    EXPECT_TRUE(Precheck(s.model, p.conditions, {1, 2, 3, 4, 5}).empty());
}

// newFindings compares findings by kind, object and place rather than by their numbers. It returns
// those in the second list that the first lacks.
TEST(Precheck, NewFindingsAreThoseAboutAnotherObjectOrPlace) {
    TempHome home;
    SchoolBuilder b(home.path("n.kvx"));
    b.standardSchool();
    // Six 不排 for teacher 1 reproduce the first overload case.
    for (int p = 1; p <= 6; ++p) b.teacherPreference(1, 1, p, 3);
    const std::vector<Finding> before = check(b);
    ASSERT_EQ(before.size(), 1u);
    // One more 不排 changes the numbers of the same finding, not its identity.
    b.teacherPreference(1, 1, 7, 3);
    const std::vector<Finding> same = check(b);
    ASSERT_EQ(same.size(), 1u);
    EXPECT_NE(same[0].available, before[0].available);
    EXPECT_TRUE(newFindings(before, same).empty());
    // A crowded slot is new.
    b.subjectPreference(1, 2, 3, 1, 2).subjectPreference(2, 2, 3, 1, 2);
    const std::vector<Finding> after = check(b);
    const std::vector<Finding> added = newFindings(before, after);
    ASSERT_EQ(added.size(), 1u) << describe(after);
    EXPECT_EQ(added[0].kind, FindingKind::MustClassCrowded);
    // A finding that disappears is not counted as new in the other direction.
    EXPECT_TRUE(newFindings(after, before).empty());
}

struct SampleCase {
    sample::SampleSize size;
    sample::SampleKind kind;
    uint64_t seed;
};

class PrecheckOnSamples : public ::testing::TestWithParam<SampleCase> {};

// The sample generator builds schools that have a timetable, so a finding here from either check
// would be a false alarm.
TEST_P(PrecheckOnSamples, AFeasibleSchoolGivesNoFinding) {
    const SampleCase c = GetParam();
    TempHome home;
    const std::string path = home.path("s.kvx");
    // made carries a message, which is shown when the sample cannot be written.
    auto made = sample::createSampleSchool(path, c.size, c.seed, c.kind);
    ASSERT_TRUE(made) << made.message();
    test::LoadedSchool s = test::openSchool(path);
    const engine::Problem p = s.problem();
    const std::vector<Finding> fs = precheckProblem(p, s.model);
    EXPECT_TRUE(fs.empty()) << describe(fs);
    EXPECT_TRUE(Precheck(s.model, p.conditions, {}).empty());
}

// Ten combinations of size, kind and seed; within each size and kind the seeds differ, so every
// generated name is unique.
INSTANTIATE_TEST_SUITE_P(
    Samples, PrecheckOnSamples,
    ::testing::Values(SampleCase{sample::SampleSize::Small, sample::SampleKind::Ordinary, 1},
                      SampleCase{sample::SampleSize::Small, sample::SampleKind::Ordinary, 2},
                      SampleCase{sample::SampleSize::Small, sample::SampleKind::Ordinary, 3},
                      SampleCase{sample::SampleSize::Small, sample::SampleKind::Tight, 1},
                      SampleCase{sample::SampleSize::Small, sample::SampleKind::Tight, 2},
                      SampleCase{sample::SampleSize::Small, sample::SampleKind::Tight, 3},
                      SampleCase{sample::SampleSize::Medium, sample::SampleKind::Ordinary, 1},
                      SampleCase{sample::SampleSize::Medium, sample::SampleKind::Ordinary, 2},
                      SampleCase{sample::SampleSize::Medium, sample::SampleKind::Tight, 1},
                      SampleCase{sample::SampleSize::Medium, sample::SampleKind::Tight, 2}),
    [](const ::testing::TestParamInfo<SampleCase>& info) {
        // Builds names such as SmallTight2 from the size, the kind and the seed.
        const SampleCase& c = info.param;
        return std::string(c.size == sample::SampleSize::Small ? "Small" : "Medium") +
               (c.kind == sample::SampleKind::Tight ? "Tight" : "Ordinary") + std::to_string(c.seed);
    });

}  // namespace
}  // namespace karvela::conditions
