// karvela-cli dump --json: the scheduling conditions of a school with one of
// each kind (and rows the engine does not read), read back strictly and
// compared with the tables the engine builds from the same file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conditions/custom_conditions.h"
#include "engine/engine_fixture.h"
#include "support/cli_runner.h"
#include "support/json_value.h"

namespace karvela::cli {
namespace {

using test::JsonValue;
using test::runCli;
using test::SchoolBuilder;
using test::TempHome;

// The standard school (classes 1-6 named 1班..3班 in two grades; 语文, 数学,
// 英语; 王老师, 李老师, 张老师) with conditions of every kind.
std::string school(TempHome& home) {
    // The school is built in a file in the temporary home, and finish() returns its path. Both the
    // CLI dump and the engine's own loader later read that one file.
    SchoolBuilder b(home.path("c.kvx"));
    b.standardSchool();
    // 语文 一定排 on Monday period 1 for the whole school; class 2's own 不排
    // there is overridden and not read.
    b.subjectPreference(1, 0, 1, 1, 2).subjectPreference(1, 2, 1, 1, 3);
    // Arguments run subject, class, weekday, period, level, the same order as the JSON fields. So
    // this row is expected back unchanged as the second subject preference.
    b.subjectPreference(2, 3, 2, 2, 1);
    // Saturday is not taught and period 9 is beyond the day: neither is read.
    b.subjectPreference(2, 1, 6, 1, 3).subjectPreference(2, 1, 1, 9, 3);
    // Arguments run teacher, weekday, period, level. Only the first row is expected back; the
    // second falls on weekday 6, which the Saturday rule above leaves unread.
    b.teacherPreference(2, 3, 3, 3).teacherPreference(2, 6, 1, 3);
    // The remaining conditions are written as raw SQL into the builder's database before finish(),
    // so they reach the file exactly as stored rows.
    auto& db = b.db();
    // Shared column list for the period-rule rows; each exec appends its own VALUES tuples. Rows
    // with the same OptId form one rule, keyed by that id: OptId 1's two rows become the single
    // rule Jie1 with two objects. Its objects are expected as class 1 then class 2, even though
    // class 2's row is inserted first.
    const char* jie = "INSERT INTO PaiOptJie(OptId, KeId, BanId, TeaId, theJie, theNum) VALUES";
    db.exec(std::string(jie) + "(1, 1, 2, NULL, 1, 1003), (1, 1, 1, NULL, 1, 1003)");
    // Names only teacher 1, so Jie2's objects carry just a teacher field.
    db.exec(std::string(jie) + "(2, NULL, NULL, 1, 101, 1000)");
    // No class is named, so the object comes back with class 0, and the engine applies the rule to
    // every class. There is no OptId 3, so keys follow the stored id, not the position: Jie4 comes
    // after Jie2.
    db.exec(std::string(jie) + "(4, 3, NULL, NULL, 102, -2)");
    // A rule naming no subject, class or teacher yields nothing: period_rules has three entries
    // and the list has no Jie5.
    db.exec(std::string(jie) + "(5, NULL, NULL, NULL, 2, -1)");  // names nothing
    const char* day = "INSERT INTO PaiOptDay(OptId, KeId, BanId, TeaId, theDay, theNum) VALUES";
    db.exec(std::string(day) + "(1, 2, NULL, NULL, NULL, -2)");
    // Teacher 3 on day 5 with 4, which the engine must show as TeaDayFix(3, 5) == 4.
    db.exec(std::string(day) + "(2, NULL, NULL, 3, 5, 4)");
    db.exec("INSERT INTO teaman(wmid, man) VALUES(1, 1)");
    // The shared wmid 1 pairs teacher 1 with teacher 2. This yields Tea1, and the engine pairing
    // must hold in both directions.
    db.exec("INSERT INTO teawife(wmid, wife) VALUES(1, 2)");
    // A same-day pair, and an orphan row (its partner id 4 is missing).
    db.exec("INSERT INTO KemuXorBd(XorId, KemuId) VALUES(1, 1), (2, 2), (3, 3)");
    // Near ids 3 and 4 form the one not-before pair, keyed Kmn3 (数学 before 英语 refused). The Xor
    // rows with ids 1 and 2 form Kmd1, while Xor id 3 has no row 4 and is dropped.
    db.exec("INSERT INTO KemuNearBd(NearId, KemuId) VALUES(3, 2), (4, 3)");
    return b.finish();
}

// Flattens a JSON array of objects into int rows in the order of `fields`. It also checks that
// each object has exactly those keys in exactly that order, so an extra, missing or reordered
// field fails the test.
std::vector<std::vector<int>> rows(const JsonValue& array, const std::vector<std::string>& fields) {
    std::vector<std::vector<int>> out;
    for (std::size_t i = 0; i < array.size(); ++i) {
        EXPECT_EQ(array.at(i).keys(), fields);
        std::vector<int> row;
        for (const std::string& f : fields) row.push_back(static_cast<int>(array.at(i).at(f).number()));
        out.push_back(row);
    }
    return out;
}

TEST(DumpConditionsCli, EveryConditionAsTheEngineReadsItWithItsListCaption) {
    TempHome home;
    const std::string file = school(home);
    const auto r = runCli({"dump", file, "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const JsonValue c = test::parseJson(r.out).at("conditions");
    // Compares the whole key list, so both the presence of all eight sections and their order are
    // checked.
    EXPECT_EQ(c.keys(), (std::vector<std::string>{"subject_preferences", "teacher_preferences", "list", "period_rules",
                                                  "day_rules", "teacher_pairs", "same_day", "not_before"}));

    using Rows = std::vector<std::vector<int>>;
    // The whole-school row (class 0) stays, while class 2's overridden row, the Saturday row and
    // the period-9 row are all absent.
    EXPECT_EQ(rows(c.at("subject_preferences"), {"subject", "class", "weekday", "period", "level"}),
              (Rows{{1, 0, 1, 1, 2}, {2, 3, 2, 2, 1}}));
    EXPECT_EQ(rows(c.at("teacher_preferences"), {"teacher", "weekday", "period", "level"}), (Rows{{2, 3, 3, 3}}));

    const JsonValue& list = c.at("list");
    // The list runs teacher pairs, same-day, not-before, period rules, day rules — a different
    // order from the JSON sections.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Tea1", "教师互斥: \"王老师\"与\"李老师\"不在同一时间上课"},
        {"Kmd1", "禁止两科排在同一天: \"语文\"与\"数学\"不排在同一天"},
        {"Kmn3", "禁止科目相邻: \"数学\"不排于\"英语\"前面"},
        {"Jie1", "时段分布限制:1班、2班的语文整个星期第1节最少上3次"},
        {"Jie2", "时段分布限制:王老师上午不排"},
        {"Jie4", "时段分布限制:各班的英语整个星期下午最多上2次"},
        {"Day1", "各天节数限制:各班的数学每天最多上2节"},
        {"Day2", "各天节数限制:张老师星期五固定上4节"},
    };
    // Asserted first, so the loop below never indexes past the end of `list`.
    ASSERT_EQ(list.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(list.at(i).keys(), (std::vector<std::string>{"key", "text"}));
        EXPECT_EQ(list.at(i).at("key").string(), expected[i].first) << i;
        EXPECT_EQ(list.at(i).at("text").string(), expected[i].second) << i;
    }

    const JsonValue& period = c.at("period_rules");
    ASSERT_EQ(period.size(), 3u);
    // theJie and theNum are compared with the raw stored values, 1 and 1003. Only the caption in
    // `list` carries their reading.
    EXPECT_EQ(period.at(0).keys(), (std::vector<std::string>{"key", "theJie", "theNum", "objects"}));
    EXPECT_EQ(period.at(0).at("key").string(), "Jie1");
    EXPECT_EQ(period.at(0).at("theJie").number(), 1);
    EXPECT_EQ(period.at(0).at("theNum").number(), 1003);
    EXPECT_EQ(rows(period.at(0).at("objects"), {"subject", "class"}), (Rows{{1, 1}, {1, 2}}));
    EXPECT_EQ(period.at(1).at("key").string(), "Jie2");
    EXPECT_EQ(period.at(1).at("theJie").number(), 101);
    EXPECT_EQ(period.at(1).at("theNum").number(), 1000);
    EXPECT_EQ(rows(period.at(1).at("objects"), {"teacher"}), (Rows{{1}}));
    EXPECT_EQ(period.at(2).at("key").string(), "Jie4");
    EXPECT_EQ(rows(period.at(2).at("objects"), {"subject", "class"}), (Rows{{3, 0}}));

    const JsonValue& days = c.at("day_rules");
    ASSERT_EQ(days.size(), 2u);
    EXPECT_EQ(days.at(0).keys(), (std::vector<std::string>{"key", "theDay", "theNum", "objects"}));
    // A NULL theDay in the row comes back as 0.
    EXPECT_EQ(days.at(0).at("theDay").number(), 0) << "every day";
    EXPECT_EQ(days.at(0).at("theNum").number(), -2);
    EXPECT_EQ(rows(days.at(0).at("objects"), {"subject", "class"}), (Rows{{2, 0}}));
    EXPECT_EQ(days.at(1).at("key").string(), "Day2");
    EXPECT_EQ(days.at(1).at("theDay").number(), 5);
    EXPECT_EQ(rows(days.at(1).at("objects"), {"teacher"}), (Rows{{3}}));

    EXPECT_EQ(c.at("teacher_pairs").size(), 1u);
    EXPECT_EQ(c.at("teacher_pairs").at(0).at("key").string(), "Tea1");
    EXPECT_EQ(c.at("same_day").at(0).at("key").string(), "Kmd1");
    EXPECT_EQ(c.at("not_before").at(0).at("key").string(), "Kmn3");
    const auto pairOf = [](const JsonValue& p) {
        return std::vector<int>{static_cast<int>(p.at("first").number()), static_cast<int>(p.at("second").number())};
    };
    ASSERT_EQ(c.at("same_day").size(), 1u) << "the orphan row is not a pair";
    ASSERT_EQ(c.at("not_before").size(), 1u);

    // The same conditions in the engine's tables, read from the same file.
    test::LoadedSchool s = test::openSchool(file);
    // The engine's tables are built from the same database, so every JSON value above can be
    // checked against what scheduling would use.
    const conditions::CustomConditions e = conditions::LoadMyPaiOpt(*s.db, s.model);
    EXPECT_EQ(pairOf(c.at("teacher_pairs").at(0)), (std::vector<int>{1, e.TeaPair[1]}));
    // TeaPair maps each teacher of the pair to the other: teacher 1 points at 2, and 2 points back
    // at 1.
    EXPECT_EQ(e.TeaPair[2], 1);
    EXPECT_EQ(pairOf(c.at("same_day").at(0)), (std::vector<int>{e.KemuXorPairs[1], e.KemuXorPairs[2]}));
    EXPECT_EQ(pairOf(c.at("not_before").at(0)), (std::vector<int>{e.KemuNearPairs[1], e.KemuNearPairs[2]}));
    // The first argument is the class. Only classes 1 and 2, which Jie1 names, get 3; class 3 gets
    // 0.
    EXPECT_EQ(e.KeJieMin(1, 1, 1), 3);
    EXPECT_EQ(e.KeJieMin(2, 1, 1), 3);
    EXPECT_EQ(e.KeJieMin(3, 1, 1), 0);
    EXPECT_EQ(e.TeaNoonFix(1, 1), -1);
    // Jie4 and Day1 name no class, so the limits must reach every class 1-6. The day limit must
    // also reach every weekday 1-7, including ones the school does not teach.
    for (int b = 1; b <= 6; ++b) {
        EXPECT_EQ(e.KeNoonMax(b, 3, 2), 2) << b;
        for (int w = 1; w <= 7; ++w) EXPECT_EQ(e.KeDayMax(b, 2, w), 2) << b << " " << w;
    }
    EXPECT_EQ(e.TeaDayFix(3, 5), 4);
    // TeshuKe takes subject, class, weekday, period, matching subjectPreference. Class 2's own
    // level 3 is replaced by the whole-school 2.
    EXPECT_EQ(s.model.TeshuKe(1, 2, 1, 1), 2) << "the whole-school level overrides class 2's own";
    EXPECT_EQ(s.model.TeshuKe(2, 3, 2, 2), 1);
    EXPECT_EQ(s.model.TeshuTea(2, 3, 3), 3);

    // The text form lists the captions.
    const auto text = runCli({"dump", file});
    ASSERT_EQ(text.exitCode, 0);
    // Without --json the dump prints a count line and then each caption on its own line, indented
    // by two spaces.
    EXPECT_NE(text.out.find("自定义条件 8 条\n"), std::string::npos) << text.out;
    for (const auto& [key, caption] : expected) EXPECT_NE(text.out.find("  " + caption + "\n"), std::string::npos) << key;
}

// A standard school with no condition rows still gets all eight sections, each empty.
TEST(DumpConditionsCli, ASchoolWithoutConditionsHasEmptyLists) {
    TempHome home;
    SchoolBuilder b(home.path("e.kvx"));
    b.standardSchool();
    const std::string file = b.finish();
    const auto r = runCli({"dump", file, "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const JsonValue c = test::parseJson(r.out).at("conditions");
    for (const std::string& k : c.keys()) EXPECT_EQ(c.at(k).size(), 0u) << k;
    // Checked separately, since the loop above would pass even if no keys were present.
    EXPECT_EQ(c.keys().size(), 8u);
}

}  // namespace
}  // namespace karvela::cli
