// The single timetables as drawn: cell texts and pictures, the corner, the
// chips of the temporary area, the room view, and the page history ring.
#include <gtest/gtest.h>

#include <vector>

#include "store/database.h"
#include "timetable/timetable_view.h"
#include "timetable_fixture.h"

namespace karvela::timetable {
namespace {

using test::LoadedTimetable;

// One grade of two classes named as schools often name them; 5 days of 4+3.
// 王老师 语文 (5) in both, 李老师 数学 (1.5) in class 1, 孙老师 体育 (2) to both
// classes as one combined group, 赵老师 书法 and 钱老师 心理 (half each) in class 1.
void school(test::SchoolBuilder& b) {
    b.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"初一1班", "初一2班"});
    b.subject("语文", 50).subject("数学", 15).subject("体育", 20).subject("书法", 5).subject("心理", 5);
    b.teacher("王老师").teacher("李老师").teacher("孙老师").teacher("赵老师").teacher("钱老师");
    b.assign(1, 1, 1, 50).assign(1, 2, 1, 50).assign(2, 1, 2, 15);
    b.assign(3, 1, 3, 20, 1).assign(3, 2, 3, 20, 1).assign(4, 1, 4, 5).assign(5, 1, 5, 5);
}

std::vector<std::string> chipTexts(const TimetableView& v) {
    std::vector<std::string> out;
    for (const auto& c : v.chips) out.push_back(c.text + (c.half ? " [half]" : ""));
    return out;
}

TEST(ClassView, CellsCornerAndChipsAsDrawn) {
    LoadedTimetable t;
    school(t.b);
    t.b.fixedFree(1, 1, 1, "无课").lesson(1, 1, 1, 1, 1);  // a stored lesson under a fixed free period
    t.b.fixedFree(1, 1, 2, "班会");
    t.b.lesson(1, 3, 1, 4, 4, 1);                         // 书法 in the first half only
    t.b.lesson(2, 1, 1, 3, 3).lesson(2, 1, 2, 3, 3);      // 体育 combined
    t.b.lesson(2, 2, 1, 1, 1);
    t.load();
    TimetableView v = ShowKeBiao_B(*t.s, 1, {});
    ASSERT_EQ(static_cast<int>(v.slots.size()), 35);
    EXPECT_EQ(v.corner, "初一1班 3节");
    struct Expect {
        int weekday, period;
        const char* text;
        Picture picture;
        bool enabled, draggable;
    };
    for (const Expect& e : std::vector<Expect>{
             {1, 1, "", Picture::imgGudinke, false, false},
             {1, 2, "班会", Picture::imgGudinke, false, false},
             {1, 3, "书法(赵老师)\n", Picture::imgHalf, true, true},
             {1, 4, "", Picture::imgNor, true, false},
             {2, 1, "体育(合班)\n（孙老师）", Picture::imgNor, true, true},
             {2, 2, "语文\n（王老师）", Picture::imgNor, true, true},
         }) {
        SCOPED_TRACE(std::to_string(e.weekday) + "/" + std::to_string(e.period));
        const SlotView& c = v.slots[t.slot(e.weekday, e.period) - 1];
        EXPECT_EQ(c.text, e.text);
        EXPECT_EQ(c.picture, e.picture);
        EXPECT_EQ(c.enabled, e.enabled);
        EXPECT_EQ(c.draggable, e.draggable);
    }
    // The hidden 语文 lesson counts as left to place: 4 chips. 数学 1.5: a full and
    // a half chip. 体育 1 left. 心理 a half chip.
    EXPECT_EQ(chipTexts(v), (std::vector<std::string>{
                                "语文\n（王老师）", "语文\n（王老师）", "语文\n（王老师）", "语文\n（王老师）",
                                "数学\n（李老师）", "数学(李老师) [half]", "体育(合班)\n（孙老师）",
                                "心理(钱老师) [half]"}));
    EXPECT_EQ(v.chips[5].seq, 2);
    EXPECT_EQ(v.chips[5].n, 6);
    EXPECT_TRUE(t.s->RenkeHalfFlag(t.r(1, 2, 2), 2));
    EXPECT_EQ(v.related, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(v.overflow.empty());
}

TEST(ClassView, TextFollowsTheTwoOptions) {
    LoadedTimetable t;
    school(t.b);
    t.b.lesson(1, 1, 1, 1, 1).lesson(1, 2, 1, 4, 4, 1).lesson(1, 2, 1, 5, 5, 2).lesson(1, 3, 1, 5, 5, 2);
    t.load();
    struct Case {
        bool subject, teacher;
        const char *full, *split, *secondOnly;
    };
    for (const Case& c : std::vector<Case>{
             {true, true, "语文\n（王老师）", "书法(赵老师)\n心理(钱老师)", "\n心理(钱老师)"},
             {true, false, "语文", "书法\n心理", "\n心理"},
             {false, true, "王老师", "赵老师\n钱老师", "\n钱老师"},
             {false, false, "", "", ""},
         }) {
        SCOPED_TRACE(std::to_string(c.subject) + std::to_string(c.teacher));
        const TimetableView v = ShowKeBiao_B(*t.s, 1, {c.subject, c.teacher});
        EXPECT_EQ(v.slots[t.slot(1, 1) - 1].text, c.full);
        EXPECT_EQ(v.slots[t.slot(1, 2) - 1].text, c.split);
        EXPECT_EQ(v.slots[t.slot(1, 3) - 1].text, c.secondOnly);
    }
}

TEST(ClassView, LocksTurnCellsAndChipsToTheLockPicture) {
    LoadedTimetable t;
    school(t.b);
    t.b.lesson(1, 1, 1, 1, 1).lesson(1, 2, 1, 2, 2).fixedFree(1, 2, 1, "班会");
    t.load();
    t.s->setTeaLocked(2, true);
    TimetableView v = ShowKeBiao_B(*t.s, 1, {});
    EXPECT_EQ(v.slots[t.slot(1, 1) - 1].picture, Picture::imgNor);
    EXPECT_EQ(v.slots[t.slot(1, 2) - 1].picture, Picture::imgLock);
    EXPECT_FALSE(v.slots[t.slot(1, 2) - 1].draggable);
    for (const auto& chip : v.chips) EXPECT_EQ(chip.locked, t.m.RenkeTea[chip.r] == 2) << chip.text;
    EXPECT_FALSE(v.locked);
    t.s->setBanLocked(1, true);
    v = ShowKeBiao_B(*t.s, 1, {});
    EXPECT_TRUE(v.locked);
    for (const auto& cell : v.slots) {
        EXPECT_EQ(cell.picture, Picture::imgLock) << cell.J;
        EXPECT_FALSE(cell.draggable);
    }
    for (const auto& chip : v.chips) EXPECT_TRUE(chip.locked);
    // Unlocking gives the pictures back.
    t.s->setBanLocked(1, false);
    t.s->setTeaLocked(2, false);
    v = ShowKeBiao_B(*t.s, 1, {});
    EXPECT_EQ(v.slots[t.slot(1, 2) - 1].picture, Picture::imgNor);
    EXPECT_EQ(v.slots[t.slot(2, 1) - 1].picture, Picture::imgGudinke);
}

TEST(ClassView, MoreChipsThanSlotsStopAtTheLastSlotWithTheMessage) {
    LoadedTimetable t;
    t.b.weekdays({1, 2}).periods(2, 1, 0).grade("初一", {"1班"}).subject("语文", 50).subject("数学", 40);
    t.b.teacher("王老师").teacher("李老师").assign(1, 1, 1, 50).assign(2, 1, 2, 40);
    t.b.grade("初二", {"1班"}).assign(1, 2, 1, 60);
    t.load();
    const TimetableView v = ShowKeBiao_B(*t.s, 1, {});
    ASSERT_EQ(v.chips.size(), 6u);
    EXPECT_EQ(v.chips.back().text, "数学\n（李老师）");
    EXPECT_EQ(v.overflow, "该班未排课节太多，可能是课节空间未够容纳任课，未能全部列出！");
    const TimetableView w = ShowKeBiao_T(*t.s, 1, {});
    EXPECT_EQ(w.chips.size(), 6u);
    EXPECT_EQ(w.overflow, "该教师未排课节太多，可能是课节空间未够容纳任课，未能全部列出！");
    // Exactly as many chips as slots fit.
    EXPECT_TRUE(ShowKeBiao_B(*t.s, 2, {}).overflow.empty());
}

TEST(TeacherView, CombinedLessonsNameTheirClassesOnce) {
    LoadedTimetable t;
    school(t.b);
    t.b.lesson(2, 1, 1, 3, 3).lesson(2, 1, 2, 3, 3).lesson(1, 1, 1, 1, 1).lesson(1, 2, 2, 1, 1);
    t.load();
    const TimetableView v = ShowKeBiao_T(*t.s, 3, {});
    EXPECT_EQ(v.corner, "孙老师 1节");
    EXPECT_EQ(v.slots[t.slot(2, 1) - 1].text, "体育(合班)\n（初一1/初一2）");
    EXPECT_EQ(combinedClassList(*t.s, t.r(2, 3, 3), t.slot(2, 1)), "初一1/初一2");
    // One group, one chip per period left.
    EXPECT_EQ(chipTexts(v), std::vector<std::string>{"体育(合班)\n（初一1/初一2）"});
    EXPECT_EQ(v.related, (std::vector<int>{1, 2}));
    const TimetableView w = ShowKeBiao_T(*t.s, 1, {true, true});
    EXPECT_EQ(w.slots[t.slot(1, 1) - 1].text, "语文\n（初一1班）");
    EXPECT_EQ(w.slots[t.slot(1, 2) - 1].text, "语文\n（初一2班）");
    EXPECT_EQ(w.chips.size(), 8u);
    // A locked class locks its lessons in the teacher's view, but not a combined first half.
    t.s->setBanLocked(1, true);
    EXPECT_EQ(ShowKeBiao_T(*t.s, 1, {}).slots[t.slot(1, 1) - 1].picture, Picture::imgLock);
    EXPECT_EQ(ShowKeBiao_T(*t.s, 1, {}).slots[t.slot(1, 2) - 1].picture, Picture::imgNor);
    EXPECT_EQ(ShowKeBiao_T(*t.s, 3, {}).slots[t.slot(2, 1) - 1].picture, Picture::imgNor);
}

TEST(RoomView, LessonsInTheRoomAndAnEmptyGridWithoutRooms) {
    LoadedTimetable t;
    school(t.b);
    t.b.room("操场", 2, 1);
    t.b.db().exec("UPDATE kemubd SET roomid=1 WHERE kemuid=3");
    t.b.lesson(2, 1, 1, 3, 3).lesson(2, 1, 2, 3, 3).lesson(1, 1, 1, 1, 1);
    t.load();
    const auto rooms = roomPicker(t.m);
    ASSERT_EQ(rooms.size(), 1u);
    const TimetableView v = ShowKeBiao_Room(*t.s, rooms[0].first, {});
    EXPECT_EQ(v.corner, "操场");
    EXPECT_EQ(v.slots[t.slot(2, 1) - 1].text, "体育 初一1班\n体育 初一2班");
    EXPECT_EQ(ShowKeBiao_Room(*t.s, 1, {false, true}).slots[t.slot(2, 1) - 1].text, "初一1班\n初一2班");
    EXPECT_EQ(v.slots[t.slot(1, 1) - 1].text, "");
    for (const auto& c : v.slots) {
        EXPECT_EQ(c.picture, Picture::imgGudinke);
        EXPECT_FALSE(c.enabled);
    }
    EXPECT_TRUE(v.chips.empty());
    // No such room: an empty grid of the week.
    const TimetableView none = ShowKeBiao_Room(*t.s, 7, {});
    EXPECT_EQ(none.slots.size(), 35u);
    for (const auto& c : none.slots) EXPECT_EQ(c.text, "");
}

TEST(PageHistory, RingRulesAcrossTheWrap) {
    PageHistory h;
    EXPECT_FALSE(h.canPrev());
    h.AddKbPage(10001);
    EXPECT_FALSE(h.canPrev());
    h.AddKbPage(10001);  // the current page again: nothing
    EXPECT_FALSE(h.canPrev());
    h.AddKbPage(20003);
    EXPECT_TRUE(h.canPrev());
    EXPECT_FALSE(h.canNext());
    EXPECT_EQ(h.PrevKbPage(), 10001);
    EXPECT_TRUE(h.canNext());
    EXPECT_EQ(h.NextKbPage(), 20003);
    EXPECT_EQ(h.NextKbPage(), 0);

    // 150 distinct pages: the ring keeps the newest 101 and walks back 100 steps.
    PageHistory ring;
    for (int i = 1; i <= 150; ++i) ring.AddKbPage(10000 + i);
    EXPECT_FALSE(ring.canNext());
    std::vector<int> back;
    while (ring.canPrev()) back.push_back(ring.PrevKbPage());
    ASSERT_EQ(back.size(), 100u);
    EXPECT_EQ(back.front(), 10149);
    EXPECT_EQ(back.back(), 10050);
    // And forward again to the newest, never past it.
    int forward = 0;
    while (ring.canNext()) {
        ++forward;
        EXPECT_EQ(ring.NextKbPage(), 10050 + forward);
    }
    EXPECT_EQ(forward, 100);
    EXPECT_EQ(ring.current(), 10150);
}

}  // namespace
}  // namespace karvela::timetable
