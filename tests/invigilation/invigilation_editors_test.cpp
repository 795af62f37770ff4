// The editors of a plan's inputs: exam checks in their order, copying times
// to the whole school, rooms (add, delete, counts, names) and the rules'
// couplings; each changes the plan only when applied.
#include <gtest/gtest.h>

#include "invigilation/plan_editors.h"
#include "invigilation_fixture.h"

namespace karvela::invigilation {
namespace {

using test::InvigilationSchool;
using test::kDay;

// Each case edits a fresh copy of the fixture's plan through an editor opened on grade 1 and then
// applies it. A case with a message must be refused with that message. The editor must then report
// the grade and subject that failed, and the plan's ticks must be the same as before the apply.
TEST(InvigilationExamsEditor, ChecksInGradeAndSubjectOrder) {
    InvigilationSchool s;
    struct Case {
        const char* name;
        std::function<void(ExamsEditor&)> edit;
        // grade and subject are where a refused apply should leave the editor; passing cases put 0
        // there and never read them.
        const char* message;  // nullptr: passes
        int grade, subject;
    };
    const std::vector<Case> cases = {
        {"the fixture passes", [](ExamsEditor&) {}, nullptr, 0, 0},
        {"ticked without a date",
         [](ExamsEditor& e) { e.setGrade(2); e.tick(4, true); }, kNeedDate, 2, 4},
        {"no start", [](ExamsEditor& e) { e.setGrade(2); e.tick(4, true); e.setDate(4, kDay); }, kNeedStart, 2, 4},
        {"no end",
         [](ExamsEditor& e) { e.setGrade(2); e.tick(4, true); e.setDate(4, kDay); e.setFrom(4, 600); }, kNeedEnd, 2,
         4},
        {"end before start", [](ExamsEditor& e) { e.setFrom(2, 11 * 60 + 31); }, kEndBeforeStart, 1, 2},
        {"equal start and end pass", [](ExamsEditor& e) { e.setFrom(2, 11 * 60 + 30); }, nullptr, 0, 0},
        {"the first failure wins: grade 1 before grade 2",
         [](ExamsEditor& e) {
             // Grade 2 loses subject 1's end, then grade 1 loses subject 2's start. The expected
             // failure is grade 1, subject 2, so checks run from grade 1 up whatever order the
             // edits came in.
             e.setGrade(2);
             e.setTo(1, kNoTime);
             e.setGrade(1);
             e.setFrom(2, kNoTime);
         },
         kNeedStart, 1, 2},
        {"an unticked subject is not checked", [](ExamsEditor& e) { e.setGrade(2); e.setDate(4, kNoDate); }, nullptr,
         0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InvigilationPlan plan = s.plan();
        // A copy taken before the editor exists, so a refused apply can be compared tick by tick.
        const InvigilationPlan before = plan;
        ExamsEditor e(plan, 1);
        c.edit(e);
        Status st = e.apply(plan);
        if (!c.message) {
            EXPECT_TRUE(st.isOk()) << st.message();
            continue;
        }
        ASSERT_FALSE(st.isOk());
        EXPECT_EQ(st.message(), c.message);
        EXPECT_EQ(e.grade(), c.grade);
        EXPECT_EQ(e.failedSubject(), c.subject);
        // Nothing reached the plan.
        for (int g = 1; g <= 2; ++g)
            for (int k = 1; k <= 4; ++k) EXPECT_EQ(plan.exam(g, k).has, before.exam(g, k).has);
    }
}

// Times set through the editor spread across grades, and a copy from one subject can be pasted
// into another; only apply writes the plan.
TEST(InvigilationExamsEditor, SameTimeForTheWholeSchoolKeepsTicksAndPasteCopies) {
    InvigilationSchool s;
    InvigilationPlan plan = s.plan();
    ExamsEditor e(plan, 1);
    e.setDate(2, kDay + 4);
    // Grade 1's subject 2 date goes to every grade; after switching to grade 2 that subject shows
    // the new date and keeps its earlier tick.
    EXPECT_EQ(e.sameForWholeSchool(2), kSameForSchool);
    e.setGrade(2);
    EXPECT_EQ(e.exam(2).date, kDay + 4);
    EXPECT_TRUE(e.exam(2).has);  // ticked before, still ticked
    // 物理 is not ticked in any grade: its times are kept for when it is ticked.
    e.setGrade(1);
    e.tick(4, true);
    e.setDate(4, kDay);
    e.setFrom(4, 480);
    e.setTo(4, 540);
    e.sameForWholeSchool(4);
    e.tick(4, false);
    // Nothing has been copied yet, so pasting is not offered.
    EXPECT_FALSE(e.canPaste());
    // Copies subject 1 of grade 1, which is 08:00 to 10:00, that is 480 to 600.
    e.copyTimes(1);
    EXPECT_TRUE(e.canPaste());
    e.setGrade(2);
    EXPECT_FALSE(e.exam(4).has);
    e.tick(4, true);
    // Ticking subject 4 in grade 2 shows the 480 start that was spread to the school while it was
    // unticked.
    EXPECT_EQ(e.exam(4).from, 480);
    // The paste puts the copied 480 to 600 into grade 2's subject 3.
    e.pasteTimes(3);
    EXPECT_EQ(e.exam(3).from, 480);
    EXPECT_EQ(e.exam(3).to, 600);
    ASSERT_TRUE(e.apply(plan).isOk());
    EXPECT_EQ(plan.exam(2, 2).date, kDay + 4);
    EXPECT_FALSE(plan.exam(1, 4).has);
    EXPECT_TRUE(plan.exam(2, 4).has);
    EXPECT_EQ(plan.exam(2, 3).from, 480);
}

// Rooms are removed, added, counted and named in the editor. A room with no name blocks apply.
// Rows renumber after a delete, and a room's positions move with it.
TEST(InvigilationRoomsEditor, AddDeleteCountsAndNames) {
    InvigilationSchool s;
    InvigilationPlan plan = s.plan();
    plan.setPositions(2, 1, 3, {4, 0, 0});  // 初二 语文 in C
    plan.setNeed(2, 2, 1);                  // 初二 also uses B
    RoomsEditor e(plan, 1);
    // Only a room that another grade also uses makes delete ask first.
    EXPECT_FALSE(e.deleteAsks(1));  // only 初一 uses A
    EXPECT_TRUE(e.deleteAsks(2));
    // remove returns the row selected afterwards; A goes and B takes row 1.
    EXPECT_EQ(e.remove(1), 1);      // B moves up and is selected
    EXPECT_EQ(e.name(1), "B");
    EXPECT_EQ(e.rows(), 2);
    const int added = e.add();
    EXPECT_EQ(added, 3);
    EXPECT_EQ(e.count(added), 1);
    e.setCount(1, 7);
    // The count of 7 is not kept: row 1 reads 3 afterwards, and this is the defaultNeed that apply
    // later stores for B.
    EXPECT_EQ(e.count(1), 3);
    e.setCount(2, 0);  // 初一 does not use C
    // Lists the rooms grade 1 uses by name. C has a count of 0, and the added room has no name
    // yet, which leaves the empty entry after the comma.
    EXPECT_EQ(e.roomsText(), "B,");
    Status st = e.apply(plan);
    ASSERT_FALSE(st.isOk());
    EXPECT_EQ(st.message(), kRoomNeedsName);
    EXPECT_EQ(e.failedRoom(), 3);
    EXPECT_EQ(plan.roomCount(), 3) << "a refused apply changes nothing";
    e.setName(3, "D");
    ASSERT_TRUE(e.apply(plan).isOk());
    ASSERT_EQ(plan.roomCount(), 3);
    EXPECT_EQ(plan.room(1).name, "B");
    EXPECT_EQ(plan.room(1).defaultNeed, 3);
    // Grade 1 needs 3 in B, the count set above; grade 2 keeps the 1 it had for B before the edit.
    EXPECT_EQ(plan.need(1, 1), 3);
    EXPECT_EQ(plan.need(2, 1), 1);
    EXPECT_EQ(plan.positions(2, 1, 2), (Positions{4, 0, 0}));  // C's teachers moved with it
    // The added room, now named D, is used once by grade 1.
    EXPECT_EQ(plan.need(1, 3), 1);
    EXPECT_EQ(plan.exam(1, 1).has, true);
    // Deleting the last row selects the new last row; deleting the only row leaves none.
    RoomsEditor one(plan, 1);
    EXPECT_EQ(one.remove(3), 2);
    EXPECT_EQ(one.remove(1), 1);
    EXPECT_EQ(one.remove(1), 0);
}

// Rule 0 takes the chosen avoidance value, and some values untick other rules as well. Every rule
// starts ticked, so the after rows show exactly which ones each value clears.
TEST(InvigilationRulesEditor, AvoidanceChoicesUntickTheirCouplings) {
    InvigilationSchool s;
    struct {
        int value;
        std::array<int, 9> after;  // starting from every rule ticked
    } cases[] = {
        {0, {0, 1, 1, 1, 1, 1, 1, 1, 1}}, {1, {1, 1, 1, 1, 1, 1, 0, 1, 0}}, {2, {2, 1, 0, 1, 1, 1, 1, 1, 0}},
        {3, {3, 1, 1, 1, 1, 1, 1, 1, 0}}, {4, {4, 1, 1, 1, 1, 1, 1, 1, 1}}, {5, {5, 1, 1, 1, 1, 1, 1, 1, 0}},
    };
    for (const auto& c : cases) {
        InvigilationPlan plan = s.plan();
        plan.rules = {0, 1, 1, 1, 1, 1, 1, 1, 1};
        RulesEditor e(plan);
        e.chooseAvoidance(c.value);
        // The editor works on its own copy; the plan is still all zero in rule 0 until apply.
        EXPECT_EQ(plan.rules[0], 0) << "nothing before apply";
        e.apply(plan);
        EXPECT_EQ(plan.rules, c.after) << c.value;
        // restoreDefaults resets only the editor's rules, so kDefaultRules shows there and not in
        // the plan.
        e.restoreDefaults();
        EXPECT_EQ(e.rules(), kDefaultRules);
    }
}

// The list holds ticks of its own until apply. find searches from a start row, wraps round, and
// returns 0 when nothing matches.
TEST(InvigilationAvoidanceList, TicksAndFindWraps) {
    InvigilationSchool s;
    InvigilationPlan plan = s.plan();
    AvoidanceList a(plan);
    // Ticks row 3 in the list only; plan.avoid[3] is set by the apply below.
    a.toggle(3);
    EXPECT_EQ(a.find(s.m, "文", 0), 1);
    EXPECT_EQ(a.find(s.m, "文", 1), 1);   // wraps round to itself
    EXPECT_EQ(a.find(s.m, "理", 1), 4);
    EXPECT_EQ(a.find(s.m, "化", 0), 0);
    a.apply(plan);
    EXPECT_TRUE(plan.avoid[3]);
    a.tickAll(false);
    a.apply(plan);
    EXPECT_FALSE(plan.avoid[3]);
    EXPECT_FALSE(plan.avoid[0]);
}

}  // namespace
}  // namespace karvela::invigilation
