// The independent check of a stored timetable: each kind of breach is found,
// and a sound timetable (combined lessons, split cells) passes.
#include <gtest/gtest.h>

#include <functional>

#include "support/school_builder.h"
#include "support/temp_home.h"
#include "timetable/stored_timetable_check.h"

namespace karvela::timetable {
namespace {

using test::SchoolBuilder;
using test::TempHome;

// Two classes; 王老师 teaches 语文 (5 periods) to both and 体育 (2) to both as one
// combined group; 李老师 teaches 书法 and 心理 (half a period each) to class 1.
void school(SchoolBuilder& b) {
    b.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"1班", "2班"});
    b.subject("语文", 50).subject("体育", 20).subject("书法", 5).subject("心理", 5);
    b.teacher("王老师").teacher("李老师");
    b.assign(1, 1, 1, 50).assign(1, 2, 1, 50).assign(1, 1, 2, 20, 1).assign(1, 2, 2, 20, 1);
    b.assign(2, 1, 3, 5).assign(2, 1, 4, 5);
}

// A sound timetable: 语文 apart, 体育 together, the halves sharing one cell.
void sound(SchoolBuilder& b) {
    b.lesson(1, 1, 1, 1, 1).lesson(1, 2, 2, 1, 1);
    b.lesson(2, 1, 1, 1, 2).lesson(2, 1, 2, 1, 2);
    b.lesson(3, 3, 1, 2, 3, 1).lesson(3, 3, 1, 2, 4, 2);
}

struct Case {
    const char* name;
    std::function<void(SchoolBuilder&)> breach;
    const char* expected;  // a piece of the one problem reported
};

TEST(StoredTimetableCheck, FindsEachKindOfBreach) {
    const Case cases[] = {
        {"teacher in two classes at once", [](SchoolBuilder& b) { b.lesson(4, 1, 1, 1, 1).lesson(4, 1, 2, 1, 1); },
         "教师王老师同时在1班、2班上课"},
        {"combined lesson in one member only", [](SchoolBuilder& b) { b.lesson(4, 2, 1, 1, 2); },
         "的合班课只在1个班排了"},
        {"fixed free period", [](SchoolBuilder& b) { b.fixedFree(2, 5, 7, "班会").lesson(5, 7, 2, 1, 1); },
         "排在固定不上课的时间（班会）"},
        {"subject 不排, whole school",
         [](SchoolBuilder& b) {
             b.db().exec("INSERT INTO teshuke(kemuid, banid, theday, thejie, teshu) VALUES(1, NULL, 5, 1, 3)");
             b.lesson(5, 1, 2, 1, 1);
         },
         "排在科目“不排”的时间"},
        {"teacher 不排",
         [](SchoolBuilder& b) {
             b.db().exec("INSERT INTO teshutea(teaid, theday, thejie, teshu) VALUES(1, 4, 4, 3)");
             b.lesson(4, 4, 2, 1, 1);
         },
         "排在教师“不排”的时间"},
        {"a condition rules the place out",
         [](SchoolBuilder& b) {
             b.db().exec("INSERT INTO PaiOptDay(OptId, KeId, BanId, TeaId, theDay, theNum) VALUES(1, NULL, NULL, 1, 5, 1000)");
             b.lesson(5, 3, 1, 1, 1);
         },
         "排在排课条件规定“不排”的位置"},
        {"beyond the weekly amount",
         [](SchoolBuilder& b) {
             for (int p = 1; p <= 5; ++p) b.lesson(p, 6, 1, 1, 1);
         },
         "1班语文(王老师)排了6节，超过每周5节"},
        {"a full lesson in a split cell", [](SchoolBuilder& b) { b.lesson(3, 3, 1, 1, 1); }, "1班同一节排了3个课节"},
        {"a half lesson of a whole-period subject", [](SchoolBuilder& b) { b.lesson(4, 3, 1, 1, 1, 1); },
         "有1个半节课，每周节数5节"},
        {"no such assignment", [](SchoolBuilder& b) { b.lesson(4, 3, 2, 2, 3); }, "没有对应的任课"},
        {"outside the week", [](SchoolBuilder& b) { b.lesson(1, 9, 1, 1, 1); }, "不在教学时间内"},
    };
    for (const Case& c : cases) {
        TempHome home;
        SchoolBuilder b(home.path("t.kvx"));
        school(b);
        sound(b);
        auto clean = checkStoredTimetable(b.db());
        ASSERT_TRUE(clean);
        EXPECT_TRUE(clean->ok()) << c.name << ": " << (clean->ok() ? "" : clean->hard.front());
        c.breach(b);
        auto found = checkStoredTimetable(b.db());
        ASSERT_TRUE(found);
        ASSERT_EQ(found->hard.size(), 1u) << c.name << ": " << found->hard.front() << " / " << found->hard.back();
        EXPECT_NE(found->hard.front().find(c.expected), std::string::npos)
            << c.name << ": " << found->hard.front();
    }
}

TEST(StoredTimetableCheck, HalfLessonsOfTwoTeachersInOneSlotAreNoClash) {
    TempHome home;
    SchoolBuilder b(home.path("t.kvx"));
    school(b);
    b.teacher("张老师").assign(3, 2, 3, 5);  // 书法 of class 2 by another teacher
    // 李老师 teaches the first half in class 1; 张老师 the second half in class 2.
    b.lesson(1, 3, 1, 2, 3, 1).lesson(1, 3, 2, 3, 3, 2);
    auto r = checkStoredTimetable(b.db());
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->ok()) << r->hard.front();
    EXPECT_EQ(r->lessons, 2);
    // The same teacher in the first half of two classes is a clash.
    b.assign(2, 2, 4, 5).lesson(1, 3, 2, 2, 4, 1);
    auto clash = checkStoredTimetable(b.db());
    ASSERT_TRUE(clash);
    ASSERT_FALSE(clash->ok());
    EXPECT_NE(clash->hard.front().find("教师李老师同时在"), std::string::npos);
}

}  // namespace
}  // namespace karvela::timetable
