// The master timetable and the master assignment table: cell texts under
// every option, colours, locks and highlights; dragging inside a class row,
// the pop-up chips of a cell click and placing them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adjust_fixture.h"
#include "store/database.h"
#include "timetable/master_view.h"

namespace karvela::timetable {
namespace {

using test::Adjusting;
using namespace master_colours;

// Checks the master views built on the same Adjusting fixture. ReShowKbAll_B renders one class
// row, and ReShowKbRk_T renders one teacher row of the assignment table. Each row is turned into
// MasterCell text, colours and draggable flags under MasterOptions and a HighlightColours ring.
// masterTimetable and masterAssignments collect every row. ShowMvKe_ALL scores drag targets with
// an Rgb colour each, and dropInRow accepts a drop only inside the row it started in. masterChips
// and placeFromMaster offer unplaced assignments for a clicked cell and place them. Cells are
// indexed by slot minus one.
TEST(MasterHighlight, TheRingRestartsAtTheEleventhAndTogglesOff) {
    HighlightColours h;
    // Each first toggle switches a highlight on and returns true. The eleventh teacher takes a
    // colour again from the start of the ring.
    for (int t = 1; t <= 11; ++t) EXPECT_TRUE(h.toggleTeacher(t));
    for (int t = 1; t <= 10; ++t) EXPECT_EQ(h.teacher(t), HighlightColours::kRingBgr[t - 1]) << t;
    EXPECT_EQ(h.teacher(11), h.teacher(1));
    // The first colour as blue-green-red bytes: 16755801 = 0xFFAC59.
    EXPECT_EQ(Color::fromBgr(h.teacher(1)), Color::fromRgb(0x59, 0xAC, 0xFF));
    // A second toggle switches the highlight off, returns false and clears the colour to 0.
    EXPECT_FALSE(h.toggleTeacher(3));
    EXPECT_EQ(h.teacher(3), 0u);
    // Subjects share the ring: the next colour is the second one.
    EXPECT_TRUE(h.toggleSubject(2));
    EXPECT_EQ(h.subject(2), HighlightColours::kRingBgr[1]);
}

TEST(MasterRow, TextsUnderEveryOption) {
    Adjusting a;
    a.start([](test::SchoolBuilder& b) {
        // Friday 7 gets a fixed “无课” and Friday 6 gets a fixed “班会”.
        b.fixedFree(1, 5, 7, "无课").fixedFree(1, 5, 6, "班会");
        // Only subject 1 gets a short name, so the case with short names shows “语” for Monday 1.
        b.db().exec("UPDATE kemubd SET kemuname2='语' WHERE kemuid=1");
    });
    struct Case {
        const char* name;
        MasterOptions o;
        int w, p;
        std::string text;
    };
    // The cases show the three flags as: full names first, then subject line, then teacher line. A
    // default MasterOptions shows both lines with full names.
    const MasterOptions both, subjectOnly{true, true, false}, teacherOnly{true, false, true}, none{true, false, false},
        shortNames{false, true, true};
    const std::vector<Case> cases = {
        {"full lesson, both", both, 1, 1, "语文\n王老师"},
        {"full lesson, subject", subjectOnly, 1, 1, "语文"},
        {"full lesson, teacher", teacherOnly, 1, 1, "王老师"},
        {"full lesson, none", none, 1, 1, ""},
        {"short names fall back to the full name where none is set", shortNames, 1, 1, "语\n王老师"},
        {"two halves", both, 1, 3, "书法 赵老师\n心理 钱老师"},
        {"two halves, subject", subjectOnly, 1, 3, "书法\n心理"},
        {"a first half alone", both, 2, 1, "书法 赵老师\n"},
        {"a second half alone", both, 3, 1, "\n心理 钱老师"},
        {"empty", both, 3, 3, ""},
        {"fixed", both, 5, 6, "班会"},
        {"fixed 无课 shows nothing", both, 5, 7, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No highlights are passed, so only the text depends on the options.
        const MasterRow row = ReShowKbAll_B(*a.s, 1, c.o, {});
        // In a half cell the first half's line comes before "\n" and the second half's after it.
        // An empty half leaves its side blank but keeps the newline.
        EXPECT_EQ(row.cells[a.slot(c.w, c.p) - 1].text, c.text);
    }
}

TEST(MasterRow, ColoursLocksAndHighlights) {
    Adjusting a;
    a.start([](test::SchoolBuilder& b) { b.fixedFree(1, 5, 6, "班会"); });
    HighlightColours h;
    // The row is rebuilt on each call, so lock and highlight changes show up at once.
    auto cell = [&](int b, int w, int p) { return ReShowKbAll_B(*a.s, b, {}, h).cells[a.slot(w, p) - 1]; };
    MasterCell c = cell(1, 1, 1);
    EXPECT_EQ(c.background, kMorningEvening);
    EXPECT_EQ(c.font, spreadsheet::kBlack);
    EXPECT_TRUE(c.draggable);
    // The lesson is placed straight into the store to get an afternoon cell at Tuesday 5.
    a.s->placeLesson(a.r(1, 2, 2), a.slot(2, 5), 0);  // an afternoon lesson
    EXPECT_EQ(cell(1, 2, 5).background, kAfternoon);
    EXPECT_FALSE(cell(1, 3, 3).draggable) << "an empty cell";
    c = cell(1, 5, 6);
    EXPECT_EQ(c.font, kFixedFont);
    EXPECT_EQ(c.background, kFixed);
    EXPECT_FALSE(c.draggable);
    // A locked teacher: the locked colour, not draggable; a locked class: also its fixed periods.
    a.adj->lockTeacher(1, true);
    EXPECT_EQ(cell(1, 1, 1).background, kLocked);
    EXPECT_FALSE(cell(1, 1, 1).draggable);
    EXPECT_TRUE(cell(1, 1, 2).draggable);
    a.adj->lockTeacher(1, false);
    a.adj->lockClass(1, true);
    // Locking the class also takes over the fixed period's colour.
    EXPECT_EQ(cell(1, 5, 6).background, kLocked);
    EXPECT_FALSE(cell(1, 1, 2).draggable);
    EXPECT_TRUE(ReShowKbAll_B(*a.s, 1, {}, h).locked);
    a.adj->lockClass(1, false);
    // Highlights: the teacher's colour, and the subject's wins over it.
    h.toggleTeacher(1);
    EXPECT_EQ(cell(2, 1, 2).background, Color::fromBgr(HighlightColours::kRingBgr[0]));
    h.toggleSubject(1);
    // Subject 1 is toggled second, so it gets ring colour 1, and it wins over teacher 1's colour
    // in the same cell.
    EXPECT_EQ(cell(2, 1, 2).background, Color::fromBgr(HighlightColours::kRingBgr[1]));
    EXPECT_EQ(cell(2, 1, 1).background, kMorningEvening) << "英语 of 张老师 has no colour";
    EXPECT_EQ(masterTimetable(*a.s, {}, h).size(), 2u);
}

TEST(MasterAssignments, ACombinedLessonNamesOnlyItsOwnClass) {
    Adjusting a;
    a.start();
    const MasterRow sun = ReShowKbRk_T(*a.s, 6, {});
    const MasterCell& c = sun.cells[a.slot(1, 4) - 1];
    // The combined lesson shows only the class of the assignment in c.first. Since the classes are
    // 1 and 2, 3 minus that class gives the other one, which must not appear.
    EXPECT_EQ(c.text, "体育\n" + a.m.BanName[a.m.RenkeBan[c.first]]);
    EXPECT_EQ(c.text.find(a.m.BanName[3 - a.m.RenkeBan[c.first]]), std::string::npos);
    EXPECT_EQ(c.font, kAssignmentFont);
    EXPECT_EQ(c.background, kAssignmentMorning);
    // With only the subject line on, a lone half keeps its trailing newline.
    const MasterRow zhao = ReShowKbRk_T(*a.s, 4, {true, false});
    EXPECT_EQ(zhao.cells[a.slot(1, 3) - 1].text, "书法\n");
    const MasterRow wang = ReShowKbRk_T(*a.s, 1, {false, true});
    EXPECT_EQ(wang.cells[a.slot(1, 2) - 1].text, a.m.BanName[2]);
    // Placing class 2's lesson at Tuesday 5 gives teacher 1 an afternoon cell.
    a.s->placeLesson(a.r(2, 1, 1), a.slot(2, 5), 0);
    EXPECT_EQ(ReShowKbRk_T(*a.s, 1, {}).cells[a.slot(2, 5) - 1].background, kAssignmentAfternoon);
    a.adj->lockTeacher(1, true);
    EXPECT_EQ(ReShowKbRk_T(*a.s, 1, {}).cells[a.slot(2, 5) - 1].background, kLocked);
    // One row for each of the fixture's seven teachers.
    EXPECT_EQ(masterAssignments(*a.s, {}).size(), 7u);
}

TEST(MasterDrag, TargetsOfARowWithTheirColours) {
    struct Case {
        const char* name;
        std::function<void(Adjusting&)> setup;
        int ban, fromW, fromP, toW, toP, status;
        Rgb colour;
        std::function<std::string(const Adjusting&)> hint;
    };
    const Rgb grey{173, 173, 173};
    const std::vector<Case> cases = {
        {"an exchange", nullptr, 2, 1, 1, 4, 5, 1, {109, 159, 43}, [](auto&) { return std::string("与音乐调换。"); }},
        {"an empty slot", nullptr, 1, 1, 2, 3, 3, 1, {109, 159, 43}, [](auto&) { return std::string(); }},
        {"the same lesson", nullptr, 1, 1, 1, 2, 2, 4, grey, [](auto&) { return std::string("同一任课，不需调动。"); }},
        {"a combined lesson at the target", nullptr, 1, 1, 2, 1, 4, 2, {143, 162, 40},
         [](auto&) { return std::string("涉及合班课，请慎重。"); }},
        {"a busy teacher", nullptr, 2, 1, 1, 1, 2, 3, grey,
         [](const Adjusting& a) { return "王老师在" + a.where(1, 1) + "有课。"; }},
        {"a locked teacher at the target", [](Adjusting& a) { a.adj->lockTeacher(1, true); }, 1, 1, 2, 1, 1, 0,
         {237, 197, 33}, [](auto&) { return std::string("被锁定"); }},
        {"a preset 不排 asks", [](Adjusting&) {}, 1, 1, 2, 3, 2, 2, {143, 162, 40},
         [](const Adjusting& a) { return "数学在" + a.where(3, 2) + "设置为“不排”。"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Adjusting a;
        // Every case starts with 数学 of class 1 set to “不排” at Wednesday 2, which makes the last
        // case ask.
        a.start([](test::SchoolBuilder& b) { b.subjectPreference(2, 1, 3, 2, model::kNever); });
        if (c.setup) c.setup(a);
        const DragTargets t = a.adj->ShowMvKe_ALL(c.ban, a.slot(c.fromW, c.fromP));
        const DragTarget& d = t.at(a.slot(c.toW, c.toP));
        EXPECT_EQ(d.status, c.status);
        EXPECT_EQ(d.colour, c.colour);
        EXPECT_EQ(d.hint, c.hint(a));
    }
}

TEST(MasterDrag, AnotherRowRefusesWithoutHintAndTheOwnRowApplies) {
    Adjusting a;
    a.start();
    const std::string before = test::workingDump(*a.s);
    // The drop crosses from row 1 to row 2. It is refused with no hint, even though it is
    // confirmed.
    DropOutcome o = a.adj->dropInRow(1, a.slot(1, 2), 2, a.slot(3, 3), true);
    EXPECT_EQ(o.result, DropOutcome::Result::Refused);
    EXPECT_EQ(o.hint, "");
    EXPECT_EQ(test::workingDump(*a.s), before);
    o = a.adj->dropInRow(1, a.slot(1, 2), 1, a.slot(3, 3), false);
    ASSERT_EQ(o.result, DropOutcome::Result::Applied);
    // The undo step of a drop inside a row is recorded under class 1's code.
    EXPECT_EQ(a.s->UndoKbId(a.s->AtdoNum()), kClassCode + 1);
    // Taking the combined lesson out from a master row takes it out of both classes.
    o = a.adj->dropInRow(2, a.slot(1, 4), 2, 0, false);
    ASSERT_EQ(o.result, DropOutcome::Result::Applied);
    EXPECT_EQ(a.s->first(1, a.slot(1, 4)), kNone);
}

TEST(MasterChips, ACellClickOffersTheChipsTestedAgainstTheSlot) {
    Adjusting a;
    a.start();
    // 英语 of class 2 leaves Monday 1: 王老师 teaches class 1 there, so his chips of class 2 are disabled.
    ASSERT_EQ(a.adj->dropInRow(2, a.slot(1, 1), 2, 0, false).result, DropOutcome::Result::Applied);
    const auto chips = a.adj->masterChips(2, a.slot(1, 1));
    int disabled = 0, enabled = 0;
    for (const auto& c : chips) {
        // Chips of teacher 1 clash with that teacher's class 1 lesson at Monday 1. They come back
        // disabled, in grey, with the busy hint.
        if (a.m.RenkeTea[c.r] == 1) {
            EXPECT_FALSE(c.enabled);
            EXPECT_EQ(c.hint, "王老师在" + a.where(1, 1) + "有课。");
            EXPECT_EQ(c.colour, (Rgb{182, 184, 182}));
            ++disabled;
        } else {
            EXPECT_TRUE(c.enabled);
            EXPECT_EQ(c.colour, (Rgb{66, 159, 21}));
            ++enabled;
        }
    }
    EXPECT_EQ(disabled, 4);  // 语文 has 4 periods left in class 2
    EXPECT_GE(enabled, 1);   // the 英语 just taken out
    // The disabled 语文 chip is refused, and the 英语 chip goes back into the emptied cell.
    EXPECT_EQ(a.adj->placeFromMaster(2, a.slot(1, 1), a.r(2, 1, 1)).result, DropOutcome::Result::Refused);
    EXPECT_EQ(a.adj->placeFromMaster(2, a.slot(1, 1), a.r(2, 3, 3)).result, DropOutcome::Result::Applied);
    EXPECT_EQ(a.s->first(2, a.slot(1, 1)), a.r(2, 3, 3));
    // A locked class offers nothing.
    a.adj->lockClass(1, true);
    // Chips are offered only for unlocked classes.
    EXPECT_TRUE(a.adj->masterChips(1, a.slot(3, 3)).empty());
}

TEST(MasterChips, ExactlyHalfAPeriodLeftIsPlacedAsAHalf) {
    Adjusting a;
    a.start();
    const int shu = a.r(1, 4, 4);
    // Class 1's lone first half at Tuesday 1 goes to the temporary area, leaving half of shu's
    // period unplaced.
    ASSERT_EQ(a.adj->dropInRow(1, a.slot(2, 1), 1, 0, false).result, DropOutcome::Result::Applied);
    EXPECT_EQ(a.s->placed(shu), 5);
    // Wednesday 1 holds 心理 in its second half: the half fills the first.
    const DropOutcome o = a.adj->placeFromMaster(1, a.slot(3, 1), shu);
    ASSERT_EQ(o.result, DropOutcome::Result::Applied) << o.hint;
    EXPECT_EQ(a.s->first(1, a.slot(3, 1)), shu);
    EXPECT_EQ(a.s->second(1, a.slot(3, 1)), a.r(1, 5, 5));
    EXPECT_EQ(a.s->placed(shu), 10);
}

}  // namespace
}  // namespace karvela::timetable
