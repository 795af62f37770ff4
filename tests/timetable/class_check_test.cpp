// The per-class check: one small school per check, each finding with its exact
// line, in the order the checks run.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "store/database.h"
#include "timetable/class_check.h"
#include "timetable_fixture.h"

namespace karvela::timetable {
namespace {

// One grade of two classes, 5 days of 4+3 periods. Class 1: 王老师 语文, 李老师
// 数学; class 2: 张老师 语文, 赵老师 数学. Nothing placed.
void school(test::SchoolBuilder& b) {
    // Five weekdays of 4 morning and 3 afternoon periods give 35 slots per class.
    b.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"1班", "2班"});
    b.subject("语文", 50).subject("数学", 50);
    b.teacher("王老师").teacher("李老师").teacher("张老师").teacher("赵老师");
    // The argument order is teacher, class, subject, count, so teachers 1 and 2 teach class 1 and
    // teachers 3 and 4 teach class 2.
    b.assign(1, 1, 1, 50).assign(2, 1, 2, 50).assign(3, 2, 1, 50).assign(4, 2, 2, 50);
}

// Writes the pair as group 1 of teaman and teawife, so one school takes at most one call.
void pair(test::SchoolBuilder& b, int man, int wife) {
    b.db().exec("INSERT INTO teaman(wmid, man) VALUES(1, ?1)", man);
    b.db().exec("INSERT INTO teawife(wmid, wife) VALUES(1, ?1)", wife);
}

// banid is the class checked, progress switches the pace check on, and lines are the exact
// expected findings in order.
struct Case {
    const char* name;
    std::function<void(test::SchoolBuilder&)> setup;
    int banid;
    bool progress;
    std::vector<std::string> lines;
};

TEST(ClassCheck, EachCheckWithItsLine) {
    const std::vector<Case> cases = {
        {"nothing to find, without the pace check", [](auto&) {}, 1, false,
         {"不考虑进度一致的情况下，课程完全符合设置要求。"}},
        {"nothing to find, with the pace check", [](auto&) {}, 1, true, {"太棒了！课程完全符合设置要求。"}},
        {"mutually exclusive teachers",
         [](auto& b) {
             pair(b, 1, 4);
             // The lesson arguments are day, period, class, teacher, subject, so 王 (class 1) and 赵
             // (class 2) both teach on Monday period 1.
             b.lesson(1, 1, 1, 1, 1).lesson(1, 1, 2, 4, 2);
         },
         1, false, {"“王老师”与“赵老师”设置了互斥，但于星期一第1节两人同时有课。"}},
        {"the partner teaches assignment 0",
         [](auto& b) {
             pair(b, 3, 1);
             // Class 2 is checked, so its own teacher 张 is named first and 王, teaching class 1 in
             // the same slot, second.
             b.lesson(1, 1, 1, 1, 1).lesson(1, 1, 2, 3, 1);
         },
         2, false, {"“张老师”与“王老师”设置了互斥，但于星期一第1节两人同时有课。"}},
        {"period-count conditions: subjects by half-day, day, period, then teachers",
         [](auto& b) {
             auto& db = b.db();
             db.exec("INSERT INTO PaiOptJie(OptId, KeId, BanId, TeaId, theJie, theNum) VALUES(1, 1, 1, NULL, 1, 1000)");
             db.exec("INSERT INTO PaiOptDay(OptId, KeId, BanId, TeaId, theDay, theNum) VALUES(2, 1, 1, NULL, 1, -1)");
             db.exec("INSERT INTO PaiOptDay(OptId, KeId, BanId, TeaId, theDay, theNum) VALUES(3, 2, 1, NULL, 2, 2)");
             db.exec("INSERT INTO PaiOptJie(OptId, KeId, BanId, TeaId, theJie, theNum) VALUES(4, NULL, NULL, 2, 101, 1002)");
             // Class 1 gets 语文 on Monday periods 1 and 2 and 李's 数学 on Wednesday period 1, leaving
             // Tuesday without 数学; the expected lines follow the check order in the case name, not
             // the OptId order.
             b.lesson(1, 1, 1, 1, 1).lesson(1, 2, 1, 1, 1).lesson(3, 1, 1, 2, 2);
         },
         1, false,
         {"条件：语文 星期一最多排1节,目前排了2节，并不相符。", "条件：语文 第1节设置为不排,目前排了1节，并不相符。",
          "条件：数学 星期二固定要排2节,目前排了0节，并不相符。", "条件：李老师 上午最少排2节,目前排了1节，并不相符。"}},
        {"subject pre-placements",
         [](auto& b) {
             b.subjectPreference(1, 1, 1, 3, 2).subjectPreference(1, 1, 2, 1, 3);
             // 语文 sits on Tuesday period 1 and Monday period 3 stays empty, so each preference is
             // broken once.
             b.lesson(2, 1, 1, 1, 1);
         },
         1, false, {"预排：语文 一定要排于星期一第3节，但没排。", "预排：语文 不排于星期二第1节。"}},
        {"teacher presettings",
         [](auto& b) {
             b.teacherPreference(2, 1, 1, 2).teacherPreference(2, 3, 2, 3);
             // 李 teaches Wednesday period 2 while Monday period 1 stays empty, breaking both
             // presettings.
             b.lesson(3, 2, 1, 2, 2);
         },
         1, false, {"教师预设：李老师 一定要排于星期一第1节，但没排。", "教师预设：李老师 不排于星期三第2节。"}},
        {"subjects kept apart share a day",
         [](auto& b) {
             b.db().exec("INSERT INTO KemuXorBd(KemuId, XorId) VALUES(1, 1), (2, 2)");
             // 语文 on Monday period 1 and 数学 on Monday period 3 put both subjects on one day, which
             // the line reports as 1、3.
             b.lesson(1, 1, 1, 1, 1).lesson(1, 3, 1, 2, 2);
         },
         1, false, {"条件：“语文”和“数学”原定义为不排在同一天，但在星期一的1、3节有课。"}},
        {"a subject directly before the other in one half-day",
         [](auto& b) {
             b.db().exec("INSERT INTO KemuNearBd(KemuId, NearId) VALUES(1, 1), (2, 2)");
             b.lesson(1, 1, 1, 1, 1).lesson(1, 2, 1, 2, 2);  // 语文 then 数学: found
             b.lesson(2, 4, 1, 1, 1).lesson(2, 5, 1, 2, 2);  // across the lunch break: not
             b.lesson(3, 1, 1, 2, 2).lesson(3, 2, 1, 1, 1);  // the other order: not
         },
         1, false, {"条件：星期一第1节发现 语文 排于 数学 前面。"}},
        {"double periods: fewer than set",
         [](auto& b) {
             b.db().exec("UPDATE kemubd SET lianpai=2 WHERE kemuid=1");
             // Monday periods 1 and 2 make one double; Tuesday 4 and 5 straddle the lunch break,
             // so only 1 of the 2 set doubles is found.
             b.lesson(1, 1, 1, 1, 1).lesson(1, 2, 1, 1, 1).lesson(2, 4, 1, 1, 1).lesson(2, 5, 1, 1, 1);
         },
         1, false, {"科目：语文 设置为连堂2次,但现有连堂为1次"}},
        {"double periods: none",
         [](auto& b) {
             b.db().exec("UPDATE kemubd SET lianpai=1 WHERE kemuid=1");
             // Monday periods 1 and 3 are not adjacent, so no double exists at all.
             b.lesson(1, 1, 1, 1, 1).lesson(1, 3, 1, 1, 1);
         },
         1, false, {"科目：语文 设置为连堂1次,未有连堂。"}},
        {"double periods: three in a row",
         [](auto& b) {
             b.db().exec("UPDATE kemubd SET lianpai=1 WHERE kemuid=1");
             // Three adjacent periods produce a hint rather than a count; the line names period 2.
             b.lesson(1, 1, 1, 1, 1).lesson(1, 2, 1, 1, 1).lesson(1, 3, 1, 1, 1);
         },
         1, false, {"提示：语文 星期一第2节出现连续几节连排，是否准确?"}},
        {"the pace across the grade",
         [](auto& b) {
             b.db().exec("UPDATE kemubd SET jdyz=1 WHERE kemuid=1");
             // Class 1 has two 语文 lessons on Monday and class 2 has one, which the pace check
             // flags.
             b.lesson(1, 1, 1, 1, 1).lesson(1, 2, 1, 1, 1).lesson(1, 3, 2, 3, 1);
         },
         1, true, {"提示：语文 可能存在进度不一致的情况(也可能是该科未排完整)。"}},
        {"the pace check off: the same school passes",
         [](auto& b) {
             b.db().exec("UPDATE kemubd SET jdyz=1 WHERE kemuid=1");
             b.lesson(1, 1, 1, 1, 1).lesson(1, 2, 1, 1, 1).lesson(1, 3, 2, 3, 1);
         },
         1, false, {"不考虑进度一致的情况下，课程完全符合设置要求。"}},
        {"the pace within one lesson passes",
         [](auto& b) {
             b.db().exec("UPDATE kemubd SET jdyz=1 WHERE kemuid=1");
             // On Monday each class has one 语文, and class 1's second comes only on Tuesday; with
             // the check on, this school passes.
             b.lesson(1, 1, 1, 1, 1).lesson(1, 3, 2, 3, 1).lesson(2, 1, 1, 1, 1);
         },
         1, true, {"太棒了！课程完全符合设置要求。"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::LoadedTimetable t;
        school(t.b);
        c.setup(t.b);
        t.load();
        // A fatal failure inside load leaves no state to check, so the test stops.
        if (HasFatalFailure()) return;
        // No ignored rows shows that every inserted lesson reached the state.
        EXPECT_EQ(t.s->ignoredRows(), 0);
        // The check returns every finding for the one class as text lines, compared in full and in
        // order.
        EXPECT_EQ(ShowKbInfo_B(*t.s, c.banid, c.progress), c.lines);
    }
}

TEST(ClassCheck, RunsOnTheWorkingState) {
    test::LoadedTimetable t;
    school(t.b);
    pair(t.b, 1, 4);
    t.b.lesson(1, 1, 1, 1, 1).lesson(1, 1, 2, 4, 2);
    t.load();
    ASSERT_EQ(ShowKbInfo_B(*t.s, 1, false).size(), 1u);
    t.s->undoStep(kClassCode + 2);
    t.s->ClearJie(1, 2, t.slot(1, 1), 0);
    // Only the working state changed; the data file still holds both lessons, yet the conflict is
    // gone from the result.
    EXPECT_EQ(ShowKbInfo_B(*t.s, 1, false), std::vector<std::string>{"不考虑进度一致的情况下，课程完全符合设置要求。"});
    // For an unknown class not even the success line is returned.
    EXPECT_TRUE(ShowKbInfo_B(*t.s, 3, false).empty()) << "no such class";
}

}  // namespace
}  // namespace karvela::timetable
