// karvela-cli precheck and the check `schedule` makes before its run: the
// findings of an overloaded school in JSON and text, the run's classes, exit
// statuses, refusals, and the file left as it was.
#include <gtest/gtest.h>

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

// The standard school where 王老师 (30 periods of 语文, classes 1-6) may not
// teach on Monday (7 不排 slots: 28 left), and class 2 has both 语文 and 数学
// 一定排 on Tuesday period 1.
std::string overloaded(TempHome& home) {
    SchoolBuilder b(home.path("o.kvx"));
    b.standardSchool();
    for (int p = 1; p <= 7; ++p) b.teacherPreference(1, 1, p, 3);
    b.subjectPreference(1, 2, 2, 1, 2).subjectPreference(2, 2, 2, 1, 2);
    return b.finish();
}

TEST(PrecheckCli, JsonNamesTheOverloadedTeacherWithTheNumbers) {
    TempHome home;
    const std::string file = overloaded(home);
    const std::string before = test::readFileBytes(file);
    const auto r = runCli({"precheck", file, "--json"});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(test::readFileBytes(file), before) << "precheck only reads";
    const JsonValue j = test::parseJson(r.out);
    const JsonValue& fs = j.at("findings");
    ASSERT_EQ(fs.size(), 2u) << r.out;
    // Findings come by kind: the teacher first, then the crowded slot.
    const JsonValue& t = fs.at(0);
    EXPECT_EQ(t.keys(), (std::vector<std::string>{"kind", "class", "teacher", "subject", "need", "available", "text"}));
    EXPECT_EQ(t.at("kind").string(), "teacher_overload");
    EXPECT_EQ(t.at("class").number(), 0);
    EXPECT_EQ(t.at("teacher").number(), 1);
    EXPECT_EQ(t.at("subject").number(), 0);
    EXPECT_EQ(t.at("need").number(), 30);
    EXPECT_EQ(t.at("available").number(), 28);
    EXPECT_EQ(t.at("text").string(), "教师“王老师”需排30节，可排时段28个（5天×7节−7个不排）");
    const JsonValue& c = fs.at(1);
    EXPECT_EQ(c.at("kind").string(), "must_class_crowded");
    EXPECT_EQ(c.at("class").number(), 2);
    EXPECT_EQ(c.at("need").number(), 2);
    EXPECT_EQ(c.at("available").number(), 1);

    // The text form: one line per finding.
    const auto text = runCli({"precheck", file});
    EXPECT_EQ(text.exitCode, 1);
    EXPECT_EQ(text.out, t.at("text").string() + "\n" + c.at("text").string() + "\n");
}

TEST(PrecheckCli, OnlyTheRunsClassesAreChecked) {
    TempHome home;
    const std::string file = overloaded(home);
    // Classes 1 and 3: the crowded slot of class 2 is out, and 王老师 has 10 periods.
    const auto r = runCli({"precheck", file, "--classes", "1,3", "--json"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(test::parseJson(r.out).at("findings").size(), 0u);
    const auto text = runCli({"precheck", file, "--classes", "2"});
    EXPECT_EQ(text.exitCode, 1);
    EXPECT_NE(text.out.find("班级“2班”星期二第1节有2节“一定排”的课（语文、数学），只能排1节"), std::string::npos)
        << text.out;
    EXPECT_EQ(text.out.find("王老师”需排"), std::string::npos) << text.out;
}

TEST(PrecheckCli, AFeasibleSampleHasNoFinding) {
    TempHome home;
    const std::string file = home.path("s.kvx");
    ASSERT_EQ(runCli({"sample", file, "--size", "small", "--seed", "4", "--tight"}).exitCode, 0);
    const auto r = runCli({"precheck", file, "--json"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(test::parseJson(r.out).at("findings").size(), 0u);
    const auto text = runCli({"precheck", file});
    EXPECT_EQ(text.exitCode, 0);
    EXPECT_EQ(text.out, "没有发现排不下的课或无法满足的条件。\n");
}

struct BadCase {
    const char* name;
    std::vector<std::string> args;  // "FILE" stands for the data file
};

TEST(PrecheckCli, BadArgumentsAreRefusedWithExitTwo) {
    TempHome home;
    const std::string file = overloaded(home);
    const BadCase cases[] = {
        {"no file", {"precheck"}},
        {"two files", {"precheck", "FILE", "FILE"}},
        {"an unknown option", {"precheck", "FILE", "--seed", "1"}},
        {"an empty class list item", {"precheck", "FILE", "--classes", "1,,2"}},
        {"a class that is not a number", {"precheck", "FILE", "--classes", "一班"}},
        {"a class that does not exist", {"precheck", "FILE", "--classes", "7"}},
        {"a missing file", {"precheck", "MISSING"}},
    };
    for (const BadCase& c : cases) {
        std::vector<std::string> args;
        for (const std::string& a : c.args)
            args.push_back(a == "FILE" ? file : a == "MISSING" ? home.path("none.kvx") : a);
        const auto r = runCli(args);
        EXPECT_EQ(r.exitCode, 2) << c.name << ": " << r.err;
        EXPECT_FALSE(r.err.empty()) << c.name;
        EXPECT_TRUE(r.out.empty()) << c.name << ": " << r.out;
    }
    EXPECT_NE(runCli({"precheck", file, "--classes", "7"}).err.find("班级编号 7 不存在"), std::string::npos);
}

TEST(PrecheckCli, ScheduleShowsTheFindingsBeforeItsRunAndInItsJson) {
    TempHome home;
    const std::string file = overloaded(home);
    const auto r = runCli({"schedule", file, "--seed", "3", "--stop-time-ms", "-1", "--threads", "1", "--json"});
    ASSERT_NE(r.exitCode, 2) << r.err;
    const std::string teacherText = "教师“王老师”需排30节，可排时段28个（5天×7节−7个不排）";
    const std::size_t shown = r.err.find(teacherText);
    ASSERT_NE(shown, std::string::npos) << r.err;
    // Before the run's progress lines.
    const std::size_t progress = r.err.find('%');
    ASSERT_NE(progress, std::string::npos) << r.err;
    EXPECT_LT(shown, progress);
    const JsonValue j = test::parseJson(r.out);
    const JsonValue& pre = j.at("precheck");
    ASSERT_EQ(pre.size(), 2u);
    EXPECT_EQ(pre.at(0).at("text").string(), teacherText);
    EXPECT_EQ(pre.at(1).at("kind").string(), "must_class_crowded");
    // A feasible school gives an empty list.
    const std::string sample = home.path("s.kvx");
    ASSERT_EQ(runCli({"sample", sample, "--size", "small", "--seed", "2"}).exitCode, 0);
    const auto ok = runCli({"schedule", sample, "--seed", "3", "--stop-time-ms", "-1", "--threads", "1", "--json"});
    ASSERT_EQ(ok.exitCode, 0) << ok.err;
    EXPECT_EQ(test::parseJson(ok.out).at("precheck").size(), 0u);
}

}  // namespace
}  // namespace karvela::cli
