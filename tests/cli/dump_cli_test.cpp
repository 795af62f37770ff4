// karvela-cli dump: the JSON of a small school with something in every part
// (week, fixed periods, a public activity, rooms, a colour, a combined class,
// groups) read back field by field; the text form; bad arguments.
#include <gtest/gtest.h>

#include "cli/command.h"
#include "store/database.h"
#include "support/cli_runner.h"
#include "support/json_value.h"
#include "support/school_builder.h"
#include "support/temp_home.h"

namespace karvela::cli {
namespace {

using test::JsonValue;
using test::runCli;
using test::SchoolBuilder;
using test::TempHome;

// Two grades (初一 with two classes, 初二 with one), Monday to Friday, 4+3
// periods; 语文 (5 periods, room 实验室, a colour) and 数学 (4.5); 张三 teaches
// 语文 to both 初一 classes as one combined class, Tom李 数学 to 初二.
std::string school(TempHome& home, std::string& mondayName) {
    // The builder names and numbering fixed here decide every id and name the assertions below
    // expect.
    SchoolBuilder b(home.path("dump.kvx"));
    // With 5 days and 4+3+0 periods a class has 35 slots a week; class 1 loses one to the fixed
    // period below, which is why its capacity is 34.
    b.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"1班", "2班"}).grade("初二", {"1班"});
    // Period counts are passed in tenths: 50 shows in the dump as 5 and 45 as 4.5.
    b.subject("语文", 50, "语").subject("数学", 45);
    b.teacher("张三", "张").teacher("Tom李");
    // The argument order is teacher, class, subject, tenths of a period and an optional flag, per
    // the expected assignments; the flag given to the two 初一 classes appears as heban 1, and those
    // two rows form the combined group.
    b.assign(1, 1, 1, 50, 1).assign(1, 2, 1, 50, 1).assign(2, 3, 2, 45);
    // Class 1, weekday 5, period 7, label 班会, as the "fixed" entry in the dump shows.
    b.fixedFree(1, 5, 7, "班会");
    b.room("实验室", 2, 40);
    store::Database& db = b.db();
    // These columns are set with raw SQL because the builder calls above do not set them; the dump
    // must echo roomid, maxjie, lianpai and jdyz for subject 1 only.
    db.exec("UPDATE kemubd SET roomid=1, maxjie=2, lianpai=1, jdyz=1 WHERE kemuid=1");
    // The colour is stored as 0x123456 and must come out as "#563412": the low byte 0x56 is
    // written first as red.
    db.exec("INSERT INTO KemuColor(KemuId, KemuColor) VALUES(1, ?1)", int64_t{0x123456});
    // With timebd emptied and only period 1 put back, period 7 has no row and must fall back to
    // the name 第7节 with an empty time.
    db.exec("DELETE FROM timebd");
    db.exec("INSERT INTO timebd(jieid, jietime, JieName) VALUES(1, '08:00～08:45', '早读')");
    // The name goes in the timestr column and the time in timetxt; the dump must read them that
    // way round.
    db.exec("INSERT INTO publictimebd(beforjie, timestr, timetxt) VALUES(3, '眼保健操', '10:00～10:05')");
    db.exec("INSERT INTO Z_Tea(ZId, ZMC) VALUES(1, '语文组'), (2, '空组')");
    // Members go in as teacher 2 then teacher 1, and the dump must keep that order [2, 1], so it
    // is not sorted. Group 2 gets no members and must still be listed, with an empty array.
    db.exec("INSERT INTO Z_TeaMD(ZId, TeaId) VALUES(1, 2), (1, 1)");
    db.exec("INSERT INTO Z_Kemu(ZId, ZMC) VALUES(1, '主科')");
    db.exec("INSERT INTO Z_KemuMD(ZId, KemuId) VALUES(1, 1), (1, 2)");
    // Monday's name is read from daybd instead of being written into the test, and "?" stands in
    // if the row is missing.
    mondayName = db.queryText("SELECT dayname FROM daybd WHERE dayid=1").value_or("?");
    return b.finish();
}

// This collects a JSON array of numbers so it can be compared with a vector in one EXPECT.
std::vector<double> numbers(const JsonValue& array) {
    std::vector<double> out;
    for (std::size_t i = 0; i < array.size(); ++i) out.push_back(array.at(i).number());
    return out;
}

TEST(DumpCli, JsonListsTheSchoolAsLoadedFieldByField) {
    TempHome home;
    std::string monday;
    const std::string file = school(home, monday);
    const std::string before = test::readFileBytes(file);
    const auto r = runCli({"dump", file, "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // dump must leave the file's bytes unchanged.
    EXPECT_EQ(test::readFileBytes(file), before);
    const JsonValue j = test::parseJson(r.out);
    // keys() is compared as an ordered list, so the top-level fields must appear in exactly this
    // order.
    EXPECT_EQ(j.keys(), (std::vector<std::string>{"week", "grades", "classes", "subjects", "teachers", "assignments",
                                                  "combined", "use_rooms", "rooms", "teacher_groups",
                                                  "subject_groups", "conditions"}));

    const JsonValue& week = j.at("week");
    ASSERT_EQ(week.at("days").size(), 5u);
    EXPECT_EQ(week.at("days").at(0).at("weekday").number(), 1);
    EXPECT_EQ(week.at("days").at(0).at("name").string(), monday);
    EXPECT_EQ(week.at("days").at(4).at("weekday").number(), 5);
    EXPECT_EQ(week.at("mor").number(), 4);
    EXPECT_EQ(week.at("aft").number(), 3);
    EXPECT_EQ(week.at("nig").number(), 0);
    ASSERT_EQ(week.at("periods").size(), 7u);
    EXPECT_EQ(week.at("periods").at(0).at("period").number(), 1);
    EXPECT_EQ(week.at("periods").at(0).at("name").string(), "早读");
    EXPECT_EQ(week.at("periods").at(0).at("time").string(), "08:00～08:45");
    EXPECT_EQ(week.at("periods").at(6).at("name").string(), "第7节");
    EXPECT_EQ(week.at("periods").at(6).at("time").string(), "");
    ASSERT_EQ(week.at("public").size(), 1u);
    EXPECT_EQ(week.at("public").at(0).at("before").number(), 3);
    EXPECT_EQ(week.at("public").at(0).at("name").string(), "眼保健操");
    EXPECT_EQ(week.at("public").at(0).at("time").string(), "10:00～10:05");
    ASSERT_EQ(week.at("fixed").size(), 1u);
    const JsonValue& fixed = week.at("fixed").at(0);
    EXPECT_EQ(fixed.at("class").number(), 1);
    EXPECT_EQ(fixed.at("weekday").number(), 5);
    EXPECT_EQ(fixed.at("period").number(), 7);
    EXPECT_EQ(fixed.at("label").string(), "班会");

    ASSERT_EQ(j.at("grades").size(), 2u);
    EXPECT_EQ(j.at("grades").at(1).at("id").number(), 2);
    EXPECT_EQ(j.at("grades").at(1).at("name").string(), "初二");
    const struct {
        int id;
        const char* name;
        int grade, capacity;
    } classes[] = {{1, "1班", 1, 34}, {2, "2班", 1, 35}, {3, "1班", 2, 35}};
    ASSERT_EQ(j.at("classes").size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const JsonValue& c = j.at("classes").at(i);
        EXPECT_EQ(c.at("id").number(), classes[i].id);
        EXPECT_EQ(c.at("name").string(), classes[i].name);
        EXPECT_EQ(c.at("grade").number(), classes[i].grade);
        EXPECT_EQ(c.at("capacity").number(), classes[i].capacity) << "five days of seven less the fixed period";
    }

    ASSERT_EQ(j.at("subjects").size(), 2u);
    const JsonValue& chinese = j.at("subjects").at(0);
    EXPECT_EQ(chinese.at("id").number(), 1);
    EXPECT_EQ(chinese.at("name").string(), "语文");
    EXPECT_EQ(chinese.at("short").string(), "语");
    // Initials come from the names: 语文 gives YW and Tom李 gives TomL, keeping the Latin letters and
    // adding one capital for the Chinese character.
    EXPECT_EQ(chinese.at("initials").string(), "YW");
    EXPECT_EQ(chinese.at("room").number(), 1);
    EXPECT_EQ(chinese.at("maxjie").number(), 2);
    EXPECT_EQ(chinese.at("lianpai").number(), 1);
    EXPECT_EQ(chinese.at("jdyz").number(), 1);
    EXPECT_EQ(chinese.at("colour").string(), "#563412") << "red is the low byte in the file";
    EXPECT_EQ(chinese.at("periods").keys(), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(chinese.at("periods").at("2").number(), 5);
    const JsonValue& maths = j.at("subjects").at(1);
    EXPECT_EQ(maths.at("initials").string(), "SX");
    EXPECT_EQ(maths.at("room").number(), 0);
    EXPECT_TRUE(maths.at("colour").isNull());
    EXPECT_EQ(maths.at("periods").at("3").number(), 4.5);

    ASSERT_EQ(j.at("teachers").size(), 2u);
    const JsonValue& zhang = j.at("teachers").at(0);
    EXPECT_EQ(zhang.at("id").number(), 1);
    EXPECT_EQ(zhang.at("name").string(), "张三");
    EXPECT_EQ(zhang.at("short").string(), "张");
    EXPECT_EQ(zhang.at("initials").string(), "ZS");
    // 张三's total of 10 is the 5 periods in each of the two 初一 classes.
    EXPECT_EQ(zhang.at("periods").number(), 10);
    EXPECT_EQ(j.at("teachers").at(1).at("initials").string(), "TomL");
    EXPECT_EQ(j.at("teachers").at(1).at("periods").number(), 4.5);

    const struct {
        int teacher, klass, subject;
        double periods;
        int heban;
    } assignments[] = {{1, 1, 1, 5, 1}, {1, 2, 1, 5, 1}, {2, 3, 2, 4.5, 0}};
    ASSERT_EQ(j.at("assignments").size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const JsonValue& a = j.at("assignments").at(i);
        // The index is the 0-based position of the assignment in the list.
        EXPECT_EQ(a.at("index").number(), static_cast<double>(i));
        EXPECT_EQ(a.at("teacher").number(), assignments[i].teacher);
        EXPECT_EQ(a.at("class").number(), assignments[i].klass);
        EXPECT_EQ(a.at("subject").number(), assignments[i].subject);
        EXPECT_EQ(a.at("periods").number(), assignments[i].periods);
        EXPECT_EQ(a.at("heban").number(), assignments[i].heban);
    }

    ASSERT_EQ(j.at("combined").size(), 1u);
    const JsonValue& group = j.at("combined").at(0);
    EXPECT_EQ(group.at("group").number(), 1);
    EXPECT_EQ(group.at("teacher").number(), 1);
    EXPECT_EQ(group.at("subject").number(), 1);
    EXPECT_EQ(numbers(group.at("classes")), (std::vector<double>{1, 2}));
    // The combined group counts its 5 periods once, not 10 for its two classes.
    EXPECT_EQ(group.at("periods").number(), 5);

    // use_rooms must read true when a room has been added.
    EXPECT_TRUE(j.at("use_rooms").boolean());
    ASSERT_EQ(j.at("rooms").size(), 1u);
    EXPECT_EQ(j.at("rooms").at(0).at("id").number(), 1);
    EXPECT_EQ(j.at("rooms").at(0).at("name").string(), "实验室");
    EXPECT_EQ(j.at("rooms").at(0).at("count").number(), 2);
    EXPECT_EQ(j.at("rooms").at(0).at("size").number(), 40);

    ASSERT_EQ(j.at("teacher_groups").size(), 2u);
    EXPECT_EQ(j.at("teacher_groups").at(0).at("name").string(), "语文组");
    EXPECT_EQ(numbers(j.at("teacher_groups").at(0).at("members")), (std::vector<double>{2, 1}));
    EXPECT_EQ(j.at("teacher_groups").at(1).at("id").number(), 2);
    EXPECT_EQ(j.at("teacher_groups").at(1).at("members").size(), 0u);
    ASSERT_EQ(j.at("subject_groups").size(), 1u);
    EXPECT_EQ(j.at("subject_groups").at(0).at("name").string(), "主科");
    EXPECT_EQ(numbers(j.at("subject_groups").at(0).at("members")), (std::vector<double>{1, 2}));
}

TEST(DumpCli, TextSummarySaysWhatTheSchoolHolds) {
    TempHome home;
    std::string monday;
    const std::string file = school(home, monday);
    const auto r = runCli({"dump", file});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Only these lines are checked, each as a substring; the fractional 4.5 must print without
    // rounding.
    for (const char* line : {"每天节数：上午4节，下午3节，晚上0节", "  初一：1班、2班", "  语文（语）共15节",
                             "  Tom李 4.5节", "任课 3 项", "  合班1：张三 语文：1班、2班", "合班课 1 组",
                             "公共场室 1 个（使用）", "教师分组 2 个，科目分组 1 个"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

// Every case, a missing file included, must exit kExitBadInput with nothing on stdout and some
// message on stderr.
TEST(DumpCli, BadArgumentsAreRefusedWithTheUsage) {
    TempHome home;
    std::string monday;
    const std::string file = school(home, monday);
    const struct {
        const char* what;
        std::vector<std::string> args;
    } cases[] = {
        {"no file", {"dump"}},
        {"two files", {"dump", file, file}},
        {"unknown option", {"dump", file, "--xml"}},
        {"missing file", {"dump", home.path("nothing.kvx")}},
    };
    for (const auto& c : cases) {
        const auto r = runCli(c.args);
        EXPECT_EQ(r.exitCode, kExitBadInput) << c.what;
        EXPECT_TRUE(r.out.empty()) << c.what << ": " << r.out;
        EXPECT_FALSE(r.err.empty()) << c.what;
    }
}

}  // namespace
}  // namespace karvela::cli
