// theRank step by step as a table (each case names the rule it shows), the
// fast score against the literal walk over every exam and room on many random
// states, the average's whole part, and the choice list of one cell.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "invigilation/arrangement.h"
#include "invigilation_fixture.h"

namespace karvela::invigilation {
namespace {

using test::InvigilationSchool;
using test::kDay;

// Cells of the fixture plan: (grade, subject, room).
struct CellRef {
    // Grade, subject and room numbers; rooms are numbered 1, 2 and 3 in the order the fixture adds
    // A, B and C.
    int g, k, r;
};
// English C on day D afternoon and math C on day D+1 morning give the cases a different half-day
// and a different date in the same room.
constexpr CellRef kG1ChineseA{1, 1, 1}, kG1ChineseB{1, 1, 2}, kG1MathA{1, 2, 1}, kG2ChineseC{2, 1, 3},
    kG2EnglishC{2, 3, 3}, kG2MathC{2, 2, 3};

// One scoring case: the plan edit runs first, then held positions are placed and counts are set,
// and both scorers must return expected for teacher at cell.
struct RankCase {
    const char* name;
    std::function<void(InvigilationPlan&)> plan;  // rules, presets, times
    std::vector<std::pair<CellRef, int>> held;    // positions the teacher holds (cell, teacher)
    std::map<int, int> counts;                    // working counts to set
    CellRef cell;
    int teacher;
    int expected;
};

// Zeroes all nine rule slots, including avoidance in slot 0, so a case sees only the base of 2 and
// the single rule it switches on.
void noRules(InvigilationPlan& p) { p.rules = {0, 0, 0, 0, 0, 0, 0, 0, 0}; }

const std::vector<RankCase>& rankCases() {
    // The expected values add up as follows: a base of 2; an even-workload bonus of 100, 50 or 10
    // for a count of 0, 1 or equal to the average; 1000 per position still missing from a preset,
    // so 2102 = 2·1000 + 100 + 2; 15 each for rules 2, 6 and 8; 30 for rule 5; and 1 per held room
    // for rules 3 and 4. A result of 0 means the teacher is excluded.
    static const std::vector<RankCase> cases = {
        // 1. Preset (default rules: avoidance 3 and the even workload; average 2).
        {"automatic, nothing held: 2 + 100", {}, {}, {}, kG1ChineseA, 4, 102},
        {"preset 0 never invigilates", [](auto& p) { p.preset[4] = 0; }, {}, {}, kG1ChineseA, 4, 0},
        {"preset 2, count 0: 1000 per missing position", [](auto& p) { p.preset[4] = 2; }, {}, {}, kG1ChineseA, 4,
         2102},
        {"preset 3, count 1 below the average", [](auto& p) { p.preset[4] = 3; }, {}, {{4, 1}}, kG1ChineseA, 4, 2052},
        {"preset reached", [](auto& p) { p.preset[4] = 2; }, {}, {{4, 2}}, kG1ChineseA, 4, 0},
        // 4. Even workload around the whole average 2.
        {"count equal to the average: +10", {}, {}, {{4, 2}}, kG1ChineseA, 4, 12},
        {"count above the average: nothing", {}, {}, {{4, 3}}, kG1ChineseA, 4, 2},
        // 2. Time clash.
        {"same exam in another room", {}, {{kG1ChineseB, 4}}, {{4, 1}}, kG1ChineseA, 4, 0},
        {"touching ends overlap (10:00 end, 10:00 start)", {}, {{kG1ChineseA, 4}}, {{4, 1}}, kG1MathA, 4, 0},
        {"one minute apart does not clash",
         [](auto& p) { p.exam(1, 2).from = 10 * 60 + 1; }, {{kG1ChineseA, 4}}, {{4, 1}}, kG1MathA, 4, 52},
        {"other grade at the same time clashes", {}, {{kG2ChineseC, 4}}, {{4, 1}}, kG1ChineseA, 4, 0},
        {"afternoon exam does not clash", {}, {{kG2EnglishC, 4}}, {{4, 1}}, kG1MathA, 4, 52},
        // 3. Avoidance.
        {"rule 0 = 3: teaches an exam subject of the grade", {}, {}, {}, kG1MathA, 1, 0},
        {"rule 0 = 3: other grade is fine", {}, {}, {}, kG2ChineseC, 1, 102},
        {"rule 0 = 3: teaches the grade a subject it does not sit", {}, {}, {}, kG1ChineseA, 3, 102},
        {"rule 0 = 1: teaches in the grade at all", [](auto& p) { p.rules[0] = 1; }, {}, {}, kG1ChineseA, 3, 0},
        {"rule 0 = 2: teaches the subject in any grade", [](auto& p) { p.rules[0] = 2; }, {}, {}, kG2ChineseC, 1, 0},
        {"rule 0 = 2: another subject is fine", [](auto& p) { p.rules[0] = 2; }, {}, {}, kG2EnglishC, 1, 102},
        {"rule 0 = 4: a subject on the avoidance list",
         [](auto& p) { p.rules[0] = 4; p.avoid[4] = true; }, {}, {}, kG1ChineseA, 3, 0},
        {"rule 0 = 4: a subject off the list", [](auto& p) { p.rules[0] = 4; p.avoid[4] = true; }, {}, {},
         kG1ChineseA, 1, 102},
        {"rule 0 = 5 is rule 0 = 4", [](auto& p) { p.rules[0] = 5; p.avoid[4] = true; }, {}, {}, kG1ChineseA, 3, 0},
        {"rule 0 = 0: no avoidance", [](auto& p) { p.rules[0] = 0; }, {}, {}, kG1ChineseA, 1, 102},
        // 5. Same subject, grade, grade and subject.
        {"rule 2: teaches the subject", [](auto& p) { noRules(p); p.rules[2] = 1; }, {}, {}, kG2ChineseC, 1, 17},
        {"rule 6: teaches in the grade", [](auto& p) { noRules(p); p.rules[6] = 1; }, {}, {}, kG2ChineseC, 2, 17},
        {"rule 8: teaches the subject in the grade", [](auto& p) { noRules(p); p.rules[8] = 1; }, {}, {}, kG2EnglishC,
         5, 17},
        {"rule 8: the subject in another grade", [](auto& p) { noRules(p); p.rules[8] = 1; }, {}, {}, kG2ChineseC, 1,
         2},
        {"rules 2, 6, 8 add up", [](auto& p) { noRules(p); p.rules[2] = p.rules[6] = p.rules[8] = 1; }, {}, {},
         kG2EnglishC, 5, 47},
        // 6. All on one day.
        {"rule 3: +1 per held room that day", [](auto& p) { noRules(p); p.rules[3] = 1; }, {{kG1ChineseB, 4}},
         {{4, 1}}, kG2EnglishC, 4, 3},
        {"rule 3: another date adds nothing", [](auto& p) { noRules(p); p.rules[3] = 1; }, {{kG2MathC, 4}}, {{4, 1}},
         kG2EnglishC, 4, 2},
        // 7. One half-day a day.
        {"rule 7: morning held, afternoon same date", [](auto& p) { noRules(p); p.rules[7] = 1; }, {{kG1ChineseB, 4}},
         {{4, 1}}, kG2EnglishC, 4, 0},
        {"rule 7: morning of another date", [](auto& p) { noRules(p); p.rules[7] = 1; }, {{kG2MathC, 4}}, {{4, 1}},
         kG2EnglishC, 4, 2},
        {"rule 7: an afternoon exam starting at 12:00 is not after noon",
         [](auto& p) { noRules(p); p.rules[7] = 1; p.exam(2, 3).from = kNoon; }, {{kG1ChineseB, 4}}, {{4, 1}},
         kG2EnglishC, 4, 2},
        {"rule 7: a morning ending at 12:00 still counts",
         [](auto& p) { noRules(p); p.rules[7] = 1; p.exam(1, 1).to = kNoon; }, {{kG1ChineseB, 4}}, {{4, 1}},
         kG2EnglishC, 4, 0},
        // 8. Keep the room.
        {"rule 4: +1 for the same room on any date", [](auto& p) { noRules(p); p.rules[4] = 1; }, {{kG2EnglishC, 4}},
         {{4, 1}}, kG2MathC, 4, 3},
        {"rule 4: another room adds nothing", [](auto& p) { noRules(p); p.rules[4] = 1; }, {{kG1ChineseB, 4}},
         {{4, 1}}, kG2MathC, 4, 2},
        // 9. Whole half-days.
        {"rule 5: a morning held on any date, +30 once", [](auto& p) { noRules(p); p.rules[5] = 1; },
         {{kG1ChineseB, 4}}, {{4, 1}}, kG2MathC, 4, 32},
        {"rule 5: afternoon band differs", [](auto& p) { noRules(p); p.rules[5] = 1; }, {{kG1ChineseB, 4}}, {{4, 1}},
         kG2EnglishC, 4, 2},
        {"rule 5: a start at 12:00 lies in no band",
         [](auto& p) { noRules(p); p.rules[5] = 1; p.exam(2, 3).from = kNoon; p.exam(1, 1).from = kNoon; },
         {{kG1ChineseB, 4}}, {{4, 1}}, kG2EnglishC, 4, 2},
        {"rule 5: a start at 18:00 lies in no band",
         [](auto& p) {
             noRules(p);
             p.rules[5] = 1;
             // Both exams start exactly at kEvening, which no band includes, so holding math C
             // adds nothing to English C and the score stays at the base of 2.
             p.exam(2, 3).from = kEvening;
             p.exam(2, 3).to = 20 * 60;
             p.exam(2, 2).from = kEvening;
             p.exam(2, 2).to = 19 * 60;
         },
         {{kG2MathC, 4}}, {{4, 1}}, kG2EnglishC, 4, 2},
        {"rule 5: evening band", [](auto& p) {
             noRules(p);
             p.rules[5] = 1;
             // Starts of kEvening + 1 and kEvening + 30 both fall in the evening band, so the held
             // math C on day D+1 earns the +30 for English C on day D: 2 + 30 = 32.
             p.exam(2, 3).from = kEvening + 1;
             p.exam(2, 3).to = 20 * 60;
             p.exam(2, 2).from = kEvening + 30;
             p.exam(2, 2).to = 19 * 60;
         },
         {{kG2MathC, 4}}, {{4, 1}}, kG2EnglishC, 4, 32},
    };
    return cases;
}

TEST(InvigilationRank, EachStepAloneAndTheFastScoreAgreesWithTheLiteralWalk) {
    InvigilationSchool s;
    for (const RankCase& c : rankCases()) {
        SCOPED_TRACE(c.name);
        InvigilationPlan p = s.plan();
        if (c.plan) c.plan(p);
        // The working state is built after clearWork: positions through put and counts through
        // setWorkCount, which the table lists separately from the held cells.
        Arrangement a(p, s.m);
        a.clearWork();
        a.setAverage(10, 4);  // whole part 2
        for (const auto& [cell, t] : c.held) {
            const int ci = a.cellIndex(cell.g, cell.k, cell.r);
            ASSERT_GE(ci, 0);
            // Each held cell gets the teacher in position 0 only; the counts the case relies on
            // are set separately below.
            a.put(ci, 0, t);
        }
        for (const auto& [t, n] : c.counts) a.setWorkCount(t, n);
        const int ci = a.cellIndex(c.cell.g, c.cell.k, c.cell.r);
        ASSERT_GE(ci, 0);
        // The fast score and the literal walk over every exam and room must both give the table
        // value, so a rule that either one misses fails here.
        EXPECT_EQ(a.theRank(ci, c.teacher), c.expected);
        EXPECT_EQ(a.theRankLiteral(ci, c.teacher), c.expected);
    }
}

TEST(InvigilationRank, AverageUsesTheWholePart) {
    struct {
        int positions, available, whole;
    } cases[] = {{10, 4, 2}, {11, 4, 2}, {12, 4, 3}, {3, 4, 0}, {5, 0, 0}, {1699, 417, 4}, {0, 7, 0}};
    InvigilationSchool s;
    InvigilationPlan p = s.plan();
    Arrangement a(p, s.m);
    for (const auto& c : cases) {
        a.setAverage(c.positions, c.available);
        EXPECT_EQ(a.averageWhole(), c.whole) << c.positions << "/" << c.available;
    }
}

TEST(InvigilationRank, StoredMarkerLeavesTheTeacherOutOfTheAverage) {
    InvigilationSchool s;
    InvigilationPlan p = s.plan();
    EXPECT_EQ(p.positionCount(), 1 * 2 + 2 * 2 + 1 * 3);  // 初一 语文/数学 in A and B; 初二 three exams in C
    EXPECT_EQ(p.availableTeachers(), 6);
    // The stored marker for teacher 2 and the marked cell (初一, 语文, B) together take one teacher
    // out of the available count, 6 to 5, and B's two positions out of the position count, 9 to 7.
    p.isPai[2] = 1;
    p.markCell(1, 1, 2);
    EXPECT_EQ(p.availableTeachers(), 5);
    EXPECT_EQ(p.positionCount(), 7);
}

// Random plans and working states on a school of 3 grades, 7 subjects and 15
// teachers: the fast score must equal the literal walk for every cell and teacher.
TEST(InvigilationRank, FastScoreEqualsLiteralOnRandomStates) {
    test::TempHome home;
    test::SchoolBuilder b(home.path("r.kvx"));
    b.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0);
    b.grade("高一", {"1班", "2班"}).grade("高二", {"3班", "4班"}).grade("高三", {"5班"});
    for (const char* k : {"语文", "数学", "英语", "物理", "化学", "生物", "地理"}) b.subject(k, 30);
    for (int t = 1; t <= 15; ++t) b.teacher("师" + std::to_string(t));
    // A fixed seed makes every round reproducible, so the round, cell and teacher in a failure
    // message can be replayed.
    std::mt19937 rng(7);
    for (int t = 1; t <= 15; ++t)
        for (int n = 0; n < 2; ++n) b.assign(t, 1 + rng() % 5, 1 + rng() % 7, 30);
    model::SchoolModel m;
    model::actLoadTeaDataExecute(b.db(), m);
    // The slots include starts exactly at kNoon and kEvening and overlapping pairs, so band edges
    // and time clashes are both hit.
    const int times[][2] = {{8 * 60, 10 * 60}, {10 * 60, 11 * 60 + 30}, {11 * 60, kNoon}, {kNoon, 14 * 60},
                            {14 * 60, 16 * 60}, {kEvening, 20 * 60}, {19 * 60, 21 * 60}};
    int compared = 0, nonzero = 0;
    for (int round = 0; round < 60; ++round) {
        InvigilationPlan p(m.MaxJiID, m.KemuOldNum, m.TeaOldNum);
        for (int g = 1; g <= 3; ++g)
            for (int k = 1; k <= 7; ++k) {
                // About a third of the grade and subject pairs get no exam.
                if (rng() % 3 == 0) continue;
                Exam& e = p.exam(g, k);
                e.has = true;
                e.date = kDay + static_cast<int>(rng() % 3);
                const auto& t = times[rng() % 7];
                e.from = t[0];
                e.to = t[1];
            }
        const int rooms = 1 + static_cast<int>(rng() % 5);
        for (int r = 1; r <= rooms; ++r) {
            p.addRoom("R" + std::to_string(r), 1);
            // Each grade needs 0 to 3 invigilators in each room.
            for (int g = 1; g <= 3; ++g) p.setNeed(g, r, static_cast<int>(rng() % 4));
        }
        // Avoidance modes 0 to 5 cover every mode in the table, and the other eight rules are each
        // on or off.
        p.rules[0] = static_cast<int>(rng() % 6);
        for (int i = 1; i < 9; ++i) p.rules[i] = static_cast<int>(rng() % 2);
        for (int k = 1; k <= 7; ++k) p.avoid[k] = rng() % 3 == 0;
        // Presets run from -1 to 3, mixing automatic, never and fixed counts.
        for (int t = 1; t <= 15; ++t) p.preset[t] = static_cast<int>(rng() % 5) - 1;
        for (int g = 1; g <= 3; ++g)
            for (int k = 1; k <= 7; ++k)
                for (int r = 1; r <= rooms; ++r)
                    if (p.isCell(g, k, r) && rng() % 6 == 0) p.markCell(g, k, r);
        Arrangement a(p, m);
        a.clearWork();
        // Between 0 and 39 positions over 15 teachers, so the whole average runs from 0 to 2.
        a.setAverage(static_cast<int>(rng() % 40), 15);
        // A random working state: positions and counts, as a run or a choice leaves them.
        const int cells = static_cast<int>(a.cells().size());
        for (int n = 0; n < 3 * cells; ++n) {
            // The max keeps the modulus nonzero when the plan has no cells, and the next line then
            // skips at once.
            const int c = static_cast<int>(rng() % std::max(cells, 1));
            if (cells == 0 || a.cells()[c].marked) continue;
            const int pos = static_cast<int>(rng() % a.cells()[c].need);
            // A filled position is sometimes emptied with take; an empty one gets a random
            // teacher, and that teacher's count is raised by hand.
            if (a.workTeacher(c, pos) != 0) {
                if (rng() % 2) a.take(c, pos);
                continue;
            }
            const int t = 1 + static_cast<int>(rng() % 15);
            a.put(c, pos, t);
            a.setWorkCount(t, a.workCount(t) + 1);
        }
        for (int c = 0; c < cells; ++c) {
            // Marked cells are skipped both while building the state and while comparing scores.
            if (a.cells()[c].marked) continue;
            for (int t = 1; t <= 15; ++t) {
                const int fast = a.theRank(c, t);
                ASSERT_EQ(fast, a.theRankLiteral(c, t)) << "round " << round << " cell " << c << " teacher " << t;
                ++compared;
                nonzero += fast > 0 ? 1 : 0;
            }
        }
    }
    // The states must exercise both outcomes, or the comparison proves little.
    EXPECT_GT(compared, 2000);
    EXPECT_GT(nonzero, compared / 10);
    EXPECT_LT(nonzero, compared * 9 / 10);
}

TEST(InvigilationChoice, ListsAllowedTeachersBestFirstAndThoseInTheCell) {
    InvigilationSchool s;
    InvigilationPlan p = s.plan();
    p.preset[6] = 0;
    p.setPositions(1, 1, 2, {6, 4, 0});  // 孙六 (preset 0) sits in the cell already
    p.setPositions(2, 3, 3, {4, 0, 0});  // 赵四 also holds 初二 英语
    // Lists the candidates for 初一 语文 in room B.
    auto rows = choicesFor(p, s.m, 1, 1, 2);
    ASSERT_TRUE(rows.isOk()) << rows.message();
    std::vector<int> teachers;
    for (const auto& r : *rows) teachers.push_back(r.teacher);
    // 张一 teaches 初一 语文 (avoided); 王三 teaches 初一 only 物理, not sat.
    EXPECT_EQ(std::count(teachers.begin(), teachers.end(), 1), 0);
    EXPECT_EQ(std::count(teachers.begin(), teachers.end(), 6), 1);
    // Rows are ordered by score, highest first, and ties are allowed.
    for (std::size_t i = 1; i < rows->size(); ++i) EXPECT_GE((*rows)[i - 1].score, (*rows)[i].score);
    for (const auto& r : *rows) {
        if (r.teacher == 6) {
            EXPECT_TRUE(r.inCell);
            EXPECT_EQ(r.score, 0);
            // A count of 1 is the B position itself.
            EXPECT_EQ(r.count, 1);
        }
        if (r.teacher == 4) {
            EXPECT_EQ(r.count, 2);  // the cell's own teachers stay counted
        }
    }
    // Three teachers are offered, but room B needs only two for this grade, so 5 is dropped and
    // the third slot stays 0.
    applyChoice(p, 1, 1, 2, {2, 3, 5});
    EXPECT_EQ(p.positions(1, 1, 2), (Positions{2, 3, 0}));
}

TEST(InvigilationChoice, NobodyAllowedIsRefused) {
    InvigilationSchool s;
    InvigilationPlan p = s.plan();
    for (int t = 1; t <= 6; ++t) p.preset[t] = 0;
    // With every preset at 0, no teacher may sit in 初一 语文 room A, and the call fails with the
    // refusal text instead of returning an empty list.
    auto rows = choicesFor(p, s.m, 1, 1, 1);
    ASSERT_FALSE(rows.isOk());
    EXPECT_EQ(rows.message(), kNobodyForCell);
}

}  // namespace
}  // namespace karvela::invigilation
