// The independent check of the conditions a stored timetable breaks: each
// condition the engine counts, seeded one at a time into a sound timetable, is
// found and counted in the engine's units; the evaluation of the same stored
// lessons agrees in number; verify lists it apart from the hard rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/engine_fixture.h"
#include "engine/evaluator.h"
#include "engine/run_options.h"
#include "sample/sample_school.h"
#include "store/data_file.h"
#include "support/cli_runner.h"
#include "support/school_builder.h"
#include "support/temp_home.h"
#include "timetable/stored_timetable_check.h"

namespace karvela::timetable {
namespace {

using test::SchoolBuilder;
using test::TempHome;

// One grade of two classes, Monday to Friday, 4+3 periods. 王 teaches 语文 to
// both classes, 李 数学 to both, 赵 体育 to 2班 (3 periods), 钱 体育 to 1班.
void school(SchoolBuilder& b) {
    // Seven periods a day, four in the morning and three in the afternoon, so period 4 is the last
    // of the morning and period 5 the first of the afternoon; the lunch_break case depends on that
    // split.
    b.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"1班", "2班"});
    b.subject("语文", 50).subject("数学", 50).subject("体育", 20);
    b.teacher("王老师").teacher("李老师").teacher("赵老师").teacher("钱老师");
    // Arguments are teacher, class, subject and weekly amount in tenths of a period: 50 is five
    // periods, and 赵's 30 is the three periods the comment above gives.
    b.assign(1, 1, 1, 50).assign(1, 2, 1, 50).assign(2, 1, 2, 50).assign(2, 2, 2, 50);
    b.assign(3, 2, 3, 30).assign(4, 1, 3, 20);
}

// A timetable that breaks nothing of what the cases below set up.
void sound(SchoolBuilder& b) {
    // Arguments are weekday, period, class, teacher, subject, matching the kechenbd columns the
    // cases insert. Class 1 has 语文 on Monday 1 and Wednesday 2 and 数学 on Tuesday 1 and Friday 4;
    // 钱's 体育 is left unplaced.
    b.lesson(1, 1, 1, 1, 1).lesson(3, 2, 1, 1, 1).lesson(2, 1, 1, 2, 2).lesson(5, 4, 1, 2, 2);
    // Class 2 has 语文 on Monday 2, 数学 on Tuesday 2, and 体育 on Thursday 5 and 6. That Thursday pair
    // already counts as a double period, so it is what three_in_a_row extends and what must_slot
    // refers to.
    b.lesson(1, 2, 2, 1, 1).lesson(2, 2, 2, 2, 2).lesson(4, 5, 2, 3, 3).lesson(4, 6, 2, 3, 3);
}

struct Case {
    const char* name;
    const char* conditions;  // SQL: the condition, met by the sound timetable
    const char* change;      // SQL: one lesson placed or moved
    const char* rule;
    int64_t count;
    const char* text;  // a piece of the breach's line
};

// Each condition is met by the sound timetable, and the change breaks it once. For same_pace,
// class 1 has two 语文 lessons by Wednesday against class 2's one, a gap of 1. Adding Tuesday 3
// makes it three against one, the expected gap of 2. For the morning cases, moving a lesson to
// period 6 takes a morning lesson away.
const Case kCases[] = {
    {"subject_at_most_per_day",
     "INSERT INTO PaiOptDay(OptId, KeId, BanId, TeaId, theDay, theNum) VALUES(1, 1, 1, NULL, 3, -1)",
     "INSERT INTO kechenbd(theday, thejie, theban, thetea, theke) VALUES(3, 3, 1, 1, 1)", "subject_count", 1,
     "初一1班语文在星期三至多排1节，实排2节"},
    {"subject_at_least_in_the_morning",
     "INSERT INTO PaiOptJie(OptId, KeId, BanId, TeaId, theJie, theNum) VALUES(1, 2, 1, NULL, 101, 1002)",
     "UPDATE kechenbd SET thejie=6 WHERE theday=5 AND theban=1", "subject_count", 1,
     "初一1班数学在上午至少排2节，实排1节"},
    {"subject_exactly_in_a_period_for_every_class",
     "INSERT INTO PaiOptJie(OptId, KeId, BanId, TeaId, theJie, theNum) VALUES(1, 1, NULL, NULL, 2, 1)",
     "INSERT INTO kechenbd(theday, thejie, theban, thetea, theke) VALUES(4, 2, 2, 1, 1)", "subject_count", 1,
     "初一2班语文在各天第2节应排1节，实排2节"},
    {"teacher_at_most_per_day",
     "INSERT INTO PaiOptDay(OptId, KeId, BanId, TeaId, theDay, theNum) VALUES(1, NULL, NULL, 1, 1, -2)",
     "INSERT INTO kechenbd(theday, thejie, theban, thetea, theke) VALUES(1, 3, 1, 1, 1)", "teacher_count", 1,
     "教师王老师在星期一至多排2节，实排3节"},
    {"teacher_at_least_in_the_morning",
     "INSERT INTO PaiOptJie(OptId, KeId, BanId, TeaId, theJie, theNum) VALUES(1, NULL, NULL, 2, 101, 1003)",
     "UPDATE kechenbd SET thejie=6 WHERE theday=2 AND theban=2", "teacher_count", 1,
     "教师李老师在上午至少排3节，实排2节"},
    {"teacher_pair",
     "INSERT INTO teaman(wmid, man) VALUES(1, 1); INSERT INTO teawife(wmid, wife) VALUES(1, 2)",
     "INSERT INTO kechenbd(theday, thejie, theban, thetea, theke) VALUES(1, 1, 2, 2, 2)", "teacher_pair", 2,
     "星期一第1节：教师王老师和李老师不能同时上课"},
    {"room_capacity",
     "INSERT INTO roombd(roomid, roomname, roomnum, roomsize) VALUES(1, '操场', 1, 1);"
     "UPDATE kemubd SET roomid=1 WHERE kemuid=3",
     "INSERT INTO kechenbd(theday, thejie, theban, thetea, theke) VALUES(4, 5, 1, 4, 3)", "room", 1,
     "星期四第5节：场室操场同时有2个班使用，只能容纳1个班"},
    {"subject_per_slot_limit",
     "UPDATE setting SET setVar='不显示' WHERE setName='场室'; UPDATE kemubd SET maxjie=1 WHERE kemuid=3",
     "INSERT INTO kechenbd(theday, thejie, theban, thetea, theke) VALUES(4, 5, 1, 4, 3)", "subject_limit", 1,
     "星期四第5节：体育同时有2个班上课，最多1个班"},
    {"neighbour", "INSERT INTO KemuNearBd(KemuId, NearId) VALUES(1, 1), (2, 2)",
     "INSERT INTO kechenbd(theday, thejie, theban, thetea, theke) VALUES(1, 2, 1, 2, 2)", "neighbour", 1,
     "初一1班星期一第1节：语文之后不能紧接着上数学"},
    {"kept_apart", "INSERT INTO KemuXorBd(KemuId, XorId) VALUES(1, 1), (2, 2)",
     "INSERT INTO kechenbd(theday, thejie, theban, thetea, theke) VALUES(1, 4, 2, 2, 2)", "kept_apart", 1,
     "初一2班星期一：语文和数学不能排在同一天"},
    {"subject_must_slot", "INSERT INTO teshuke(kemuid, banid, theday, thejie, teshu) VALUES(3, 2, 4, 5, 2)",
     "UPDATE kechenbd SET theday=5 WHERE theday=4 AND thejie=5", "must_slot", 1,
     "初一2班体育(赵老师)：星期四第5节为“一定排”，但没有排在这里"},
    {"teacher_must_slot", "INSERT INTO teshutea(teaid, theday, thejie, teshu) VALUES(3, 4, 6, 2)",
     "UPDATE kechenbd SET theday=5 WHERE theday=4 AND thejie=6", "must_slot", 1,
     "初一2班体育(赵老师)：星期四第6节为“一定排”"},
    {"double_periods", "UPDATE kemubd SET lianpai=1 WHERE kemuid=3",
     "INSERT INTO kechenbd(theday, thejie, theban, thetea, theke) VALUES(5, 1, 1, 4, 3)", "double_periods", 1,
     "初一1班体育每周应有1次连堂，只有0次，1节课没有连堂"},
    {"lunch_break", "INSERT INTO PaiOpt(PaiItm, ItmVar) VALUES(5, 2)",
     "INSERT INTO kechenbd(theday, thejie, theban, thetea, theke) VALUES(5, 5, 2, 2, 2)", "lunch", 1,
     "教师李老师星期五上午最后一节和下午第一节都有课"},
    {"three_in_a_row", "INSERT INTO PaiOpt(PaiItm, ItmVar) VALUES(4, 2); UPDATE kemubd SET lianpai=1 WHERE kemuid=3",
     "INSERT INTO kechenbd(theday, thejie, theban, thetea, theke) VALUES(4, 7, 2, 3, 3)", "triple", 1,
     "初一2班星期四第5～7节：体育(赵老师)连上3节"},
    {"same_pace", "INSERT INTO PaiOpt(PaiItm, ItmVar) VALUES(2, 2); UPDATE kemubd SET jdyz=1 WHERE kemuid=1",
     "INSERT INTO kechenbd(theday, thejie, theban, thetea, theke) VALUES(2, 3, 1, 1, 1)", "same_pace", 1,
     "初一语文各班进度不一致：到星期三为止相差2节"},
};

// The engine's violation count for the stored lessons, under the stored options.
int64_t engineViolations(store::Database& db) {
    // Rebuilds the engine's own view from the same database, so this count does not go through the
    // stored check at all.
    model::SchoolModel m;
    model::actLoadTeaDataExecute(db, m);
    auto p = engine::assembleProblem(db, m, {});
    // A school the engine cannot assemble is a setup error, not a count of zero.
    if (!p) throw std::runtime_error(p.message());
    engine::PlacementState s;
    s.reset(*p);
    // ishalf is read as 0 when it is NULL, so a whole lesson and its NULL half column take the
    // same path below.
    auto st = db.prepare("SELECT theday, thejie, theban, thetea, theke, ifnull(ishalf, 0) FROM kechenbd");
    while (st.next()) {
        // The row's class, teacher and subject select the assignment index the engine places.
        const int r = test::assignmentOf(*p, static_cast<int>(st.integer(2)), static_cast<int>(st.integer(3)),
                                         static_cast<int>(st.integer(4)));
        // The stored weekday is first mapped through WeektoDay, and only then is it combined with
        // the period into the engine's slot.
        const int J = p->slotOf(p->WeektoDay[st.integer(0)], static_cast<int>(st.integer(1)));
        // Half lessons keep their half number, so two halves of one cell are placed as halves
        // rather than as two full lessons in one slot.
        if (st.integer(5) == 0)
            test::putFull(*p, s, r, J);
        else
            test::putHalf(*p, s, r, J, static_cast<int>(st.integer(5)));
    }
    engine::RunOptions o;
    // The stored options (lunch, three in a row, same pace) have to be read in. Without them, the
    // cases that set PaiOpt rows would count nothing in the engine.
    engine::readPaiOpt(db, o);
    engine::Evaluator e(*p, o);
    return e.testEEA(s).ViolCount;
}

class SeededBreach : public ::testing::TestWithParam<Case> {};

TEST_P(SeededBreach, IsListedApartFromTheHardRulesInTheEnginesUnits) {
    const Case& c = GetParam();
    TempHome home;
    SchoolBuilder b(home.path("t.kvx"));
    school(b);
    sound(b);
    // Conditions go in before the first check, so the check below proves that the condition alone,
    // before the change, breaks nothing.
    b.db().execScript(c.conditions);
    auto clean = checkStoredTimetable(b.db());
    ASSERT_TRUE(clean) << clean.message();
    // Reports whichever list is not empty, hard rules first.
    ASSERT_TRUE(clean->ok()) << (clean->hard.empty() ? clean->conditions.front().text : clean->hard.front());
    // A zero engine count here means the later equality is caused only by the change.
    EXPECT_EQ(engineViolations(b.db()), 0);

    b.db().execScript(c.change);
    auto found = checkStoredTimetable(b.db());
    ASSERT_TRUE(found) << found.message();
    // Every change keeps the hard rules, so a breach must land in the conditions list and nowhere
    // else.
    EXPECT_TRUE(found->hard.empty()) << found->hard.front();
    // Exactly one breach, even where its count is 2 as for teacher_pair; count and number of
    // entries differ.
    ASSERT_EQ(found->conditions.size(), 1u) << found->conditions.front().text << " / " << found->conditions.back().text;
    const ConditionBreach& breach = found->conditions.front();
    EXPECT_EQ(breach.rule, c.rule);
    EXPECT_EQ(breach.count, c.count);
    EXPECT_NE(breach.text.find(c.text), std::string::npos) << breach.text;
    EXPECT_FALSE(found->ok());
    // The agreement is on the summed count, compared in the engine's units.
    EXPECT_EQ(engineViolations(b.db()), found->conditionCount());
}

// Case names become test names, so they hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Conditions, SeededBreach, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Several breaches at once, of different kinds (their changes touch different
// cells and keep the hard rules), still add up to the engine's count.
TEST(StoredConditionCheck, ManyBreachesAddUpToTheEnginesCount) {
    TempHome home;
    SchoolBuilder b(home.path("t.kvx"));
    school(b);
    sound(b);
    // The teacher_must_slot and the two morning and per-period cases are left out of this set.
    const std::set<std::string> together = {"subject_at_most_per_day", "teacher_at_most_per_day", "teacher_pair",
                                            "kept_apart", "neighbour", "double_periods", "room_capacity",
                                            "lunch_break", "three_in_a_row", "same_pace", "subject_must_slot"};
    // All conditions are seeded before any change, so each change is judged against every seeded
    // condition.
    for (const Case& c : kCases)
        if (together.count(c.name)) b.db().execScript(c.conditions);
    for (const Case& c : kCases)
        if (together.count(c.name) && std::string(c.rule) != "must_slot") b.db().execScript(c.change);
    auto found = checkStoredTimetable(b.db());
    ASSERT_TRUE(found) << found.message();
    EXPECT_TRUE(found->hard.empty()) << found->hard.front();
    std::set<std::string> rules;
    for (const ConditionBreach& breach : found->conditions) rules.insert(breach.rule);
    // Distinct rule names, not entries: room_capacity and the other cases each add one kind.
    EXPECT_EQ(rules.size(), 10u) << found->conditions.front().text;  // every kind seeded but the met must slot
    EXPECT_EQ(found->conditionCount(), engineViolations(b.db()));
}

// A generated school has something of every kind of condition. Its feasible
// timetable breaks none; with every fifth whole lesson moved to a free slot of
// its class, both counts grow and still agree.
TEST(StoredConditionCheck, OnASampleTheCountsAgreeBeforeAndAfterLessonsMove) {
    TempHome home;
    // The sample provides a witness timetable alongside the school; only the witness lessons are
    // stored below.
    auto made = sample::createSampleSchool(home.path("w.kvx"), sample::SampleSize::Small, 2);
    ASSERT_TRUE(made) << made.message();
    test::LoadedSchool school = test::openSchool(home.path("w.kvx"));
    store::Database& db = *school.db;
    ASSERT_TRUE(db.transaction([&] {
        // A false ishalf is stored as NULL, the same form the sound timetables above use for a
        // whole lesson.
        for (const sample::SampleLesson& l : made->witness)
            db.exec("INSERT INTO kechenbd(theday, thejie, theban, thetea, theke, teshu, ishalf) VALUES(?1, ?2, ?3, ?4, ?5, 0, ?6)",
                    l.theday, l.thejie, l.theban, l.thetea, l.theke,
                    l.ishalf ? std::optional<int64_t>(l.ishalf) : std::nullopt);
    }));
    auto clean = checkStoredTimetable(db);
    ASSERT_TRUE(clean) << clean.message();
    // The witness is feasible, so even a condition-rich school starts with no breach on either
    // side.
    EXPECT_TRUE(clean->conditions.empty()) << clean->conditions.front().text;
    EXPECT_EQ(engineViolations(db), 0);

    std::vector<int> weekdays;
    for (auto st = db.prepare("SELECT dayid FROM daybd ORDER BY dayid"); st.next();)
        weekdays.push_back(static_cast<int>(st.integer(0)));
    const int perDay = static_cast<int>(db.queryInt("SELECT mor + aft + nig FROM jieshu"));
    const int slots = static_cast<int>(weekdays.size()) * perDay;
    // Only whole lessons are moved; halves stay so no split cell loses a partner.
    std::vector<std::array<int64_t, 4>> whole;  // rowid, weekday, period, class
    for (auto st = db.prepare("SELECT rowid, theday, thejie, theban FROM kechenbd WHERE ifnull(ishalf, 0)=0 ORDER BY rowid");
         st.next();)
        whole.push_back({st.integer(0), st.integer(1), st.integer(2), st.integer(3)});
    int moved = 0;
    for (std::size_t i = 0; i < whole.size(); i += 5) {
        const auto [rowid, w, pe, b] = whole[i];
        // Linear slot index across the week. With weekdays 1 to 5 and 7 periods, weekday 2 period
        // 3 gives 1*7+3-1 = 9.
        const int from = static_cast<int>(std::find(weekdays.begin(), weekdays.end(), w) - weekdays.begin()) * perDay +
                         static_cast<int>(pe) - 1;
        for (int step = 1; step < slots; ++step) {
            // Steps of three slots, wrapping at the week's end. From 9, step 1 gives 12, which is
            // the second weekday, period 6.
            const int to = (from + step * 3) % slots;
            const int toDay = weekdays[to / perDay], toPeriod = to % perDay + 1;
            // A slot already holding any lesson of the class is passed over, so the class never
            // gets two lessons in one cell.
            if (db.queryInt("SELECT count(*) FROM kechenbd WHERE theban=?1 AND theday=?2 AND thejie=?3", b, toDay,
                            toPeriod) > 0)
                continue;
            db.exec("UPDATE kechenbd SET theday=?1, thejie=?2 WHERE rowid=?3", toDay, toPeriod, rowid);
            ++moved;
            break;
        }
    }
    // More than ten moves makes the comparison below rest on many breaches, not a handful.
    ASSERT_GT(moved, 10);
    auto broken = checkStoredTimetable(db);
    ASSERT_TRUE(broken) << broken.message();
    EXPECT_GT(broken->conditions.size(), 3u);
    EXPECT_EQ(broken->conditionCount(), engineViolations(db));
}

// verify: hard breaches and conditions in separate lists, exit 1 when either has one.
TEST(StoredConditionCheck, VerifyListsConditionsApartAndFailsOnThem) {
    TempHome home;
    SchoolBuilder b(home.path("t.kvx"));
    school(b);
    sound(b);
    // Case 5 is teacher_pair; its condition is met by the sound timetable.
    b.db().execScript(kCases[5].conditions);  // 王 and 李 never at the same time
    // The builder's file is what the command line opens; the database is used through the returned
    // path from here on.
    const std::string file = b.finish();
    const auto clean = test::runCli({"verify", file, "--json"});
    EXPECT_EQ(clean.exitCode, 0) << clean.out << clean.err;
    // The JSON lists hard breaches and conditions as separate arrays with a total violations
    // count.
    EXPECT_NE(clean.out.find("\"hard\":[],\"conditions\":[],\"violations\":0"), std::string::npos) << clean.out;

    // The stored file is encrypted, so it is decrypted before editing and encrypted again before
    // verify reads it. The inner block closes the database before that.
    ASSERT_TRUE(store::uncrypMDB(file));
    {
        auto db = store::Database::open(file);
        ASSERT_TRUE(db);
        (*db)->execScript(kCases[5].change);
    }
    ASSERT_TRUE(store::encrypMDB(file));
    const auto broken = test::runCli({"verify", file, "--json"});
    EXPECT_EQ(broken.exitCode, 1);
    // teacher_pair counts 2 for its single slot, and violations repeats that total.
    EXPECT_NE(broken.out.find("\"hard\":[],\"conditions\":[{\"rule\":\"teacher_pair\",\"count\":2,\"text\":\"星期一第1节："
                              "教师王老师和李老师不能同时上课，却都有课\"}],\"violations\":2"),
              std::string::npos)
        << broken.out;
    const auto text = test::runCli({"verify", file});
    EXPECT_EQ(text.exitCode, 1);
    // The text form heads the conditions with their summed count in brackets.
    EXPECT_NE(text.out.find("排课条件未满足（2）：\n  星期一第1节：教师王老师和李老师不能同时上课"), std::string::npos)
        << text.out;
}

}  // namespace
}  // namespace karvela::timetable
