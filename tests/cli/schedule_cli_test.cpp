// karvela-cli sample, schedule and verify as a user runs them.
#include <gtest/gtest.h>
#include <string>

#include "store/data_file.h"
#include "store/database.h"
#include "support/cli_runner.h"
#include "support/temp_home.h"

namespace karvela {
namespace {

using test::runCli;

std::string storedTimetable(const std::string& path) {
    EXPECT_TRUE(store::uncrypMDB(path));
    std::string rows;
    {
        auto db = store::Database::open(path);
        EXPECT_TRUE(db);
        auto st = (*db)->prepare(
            "SELECT theday || ',' || thejie || ',' || theban || ',' || thetea || ',' || theke || ',' || ifnull(ishalf, 0)"
            " FROM kechenbd ORDER BY theban, theday, thejie, ishalf");
        while (st.next()) rows += st.text(0) + ";";
    }
    EXPECT_TRUE(store::encrypMDB(path));
    return rows;
}

TEST(CliSchedule, SampleScheduleVerify) {
    test::TempHome home;
    const std::string file = home.path("s.kvx");
    ASSERT_EQ(runCli({"sample", file, "--size", "small", "--seed", "3"}).exitCode, 0);
    EXPECT_EQ(runCli({"sample", file, "--size", "small"}).exitCode, 2) << "an existing file is never overwritten";

    const auto run = runCli({"schedule", file, "--seed", "5", "--stop-time-ms", "-1", "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const char* field : {"\"seed\":5", "\"end\":\"completed\"", "\"total\":100", "\"placed\":100",
                              "\"violations\":0", "\"first_phase_ms\":", "\"total_ms\":", "\"moves\":", "\"accepted\":"})
        EXPECT_NE(run.out.find(field), std::string::npos) << field << " in " << run.out;
    EXPECT_EQ(run.out.find("\"reached_zero_ms\":null"), std::string::npos);
    const std::string first = storedTimetable(file);
    EXPECT_FALSE(first.empty());

    const auto verified = runCli({"verify", file});
    EXPECT_EQ(verified.exitCode, 0) << verified.out;
    EXPECT_NE(verified.out.find("课程表检查通过"), std::string::npos);

    // The same seed stores the same timetable; the report tells what was placed.
    const auto again = runCli({"schedule", file, "--seed", "5", "--stop-time-ms", "-1"});
    ASSERT_EQ(again.exitCode, 0);
    EXPECT_NE(again.out.find("进行排课总节数：100，全部排完。"), std::string::npos) << again.out;
    EXPECT_NE(again.out.find("用时："), std::string::npos);
    EXPECT_EQ(storedTimetable(file), first);
    ASSERT_EQ(runCli({"schedule", file, "--seed", "5", "--stop-time-ms", "-1", "--algo", "2021", "--strength", "2"}).exitCode, 0);
    EXPECT_EQ(runCli({"verify", file}).exitCode, 0);

    // A clash written by hand is found.
    ASSERT_TRUE(store::uncrypMDB(file));
    {
        auto db = store::Database::open(file);
        ASSERT_TRUE(db);
        (*db)->exec("INSERT INTO kechenbd(theday, thejie, theban, thetea, theke, teshu)"
                    " SELECT theday, thejie, 2, thetea, theke, 0 FROM kechenbd WHERE theban=1 AND ishalf IS NULL"
                    " AND thetea IN (SELECT teaid FROM renkebd WHERE banid=2) LIMIT 1");
    }
    ASSERT_TRUE(store::encrypMDB(file));
    const auto broken = runCli({"verify", file, "--json"});
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_NE(broken.out.find("\"ok\":false"), std::string::npos) << broken.out;
}

TEST(CliSchedule, SeveralRunsAtOnceStoreTheSameTimetableForTheSameSeed) {
    test::TempHome home;
    const std::string file = home.path("s.kvx");
    ASSERT_EQ(runCli({"sample", file, "--size", "small", "--seed", "2"}).exitCode, 0);
    std::string stored, winner;
    for (int i = 0; i < 2; ++i) {
        const auto run = runCli({"schedule", file, "--seed", "5", "--threads", "2", "--stop-time-ms", "-1", "--json"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        for (const char* field : {"\"seed\":5", "\"threads\":2", "\"placed\":100", "\"violations\":0"})
            EXPECT_NE(run.out.find(field), std::string::npos) << field << " in " << run.out;
        const auto at = run.out.find("\"winning_seed\":");
        ASSERT_NE(at, std::string::npos) << run.out;
        const std::string seed = run.out.substr(at + 15, 1);
        EXPECT_TRUE(seed == "5" || seed == "6") << run.out;
        if (i == 0) {
            stored = storedTimetable(file);
            winner = seed;
        } else {
            EXPECT_EQ(storedTimetable(file), stored);
            EXPECT_EQ(seed, winner);
        }
        EXPECT_EQ(runCli({"verify", file}).exitCode, 0);
    }
    // The winning seed alone stores the same timetable.
    ASSERT_EQ(runCli({"schedule", file, "--seed", winner, "--threads", "1", "--stop-time-ms", "-1"}).exitCode, 0);
    EXPECT_EQ(storedTimetable(file), stored);
}

TEST(CliSchedule, ATightSampleFillsTheWeek) {
    test::TempHome home;
    const auto made = runCli({"sample", home.path("t.kvx"), "--size", "medium", "--tight", "--seed", "4", "--json"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    for (const char* field : {"\"tight\":true", "\"class_cells\":1170,\"filled_cells\":1170", "\"dropped_lessons\":0"})
        EXPECT_NE(made.out.find(field), std::string::npos) << field << " in " << made.out;
}

TEST(CliSchedule, BadArgumentsAreRefused) {
    test::TempHome home;
    const std::string file = home.path("s.kvx");
    ASSERT_EQ(runCli({"sample", file, "--size", "small"}).exitCode, 0);
    const std::vector<std::vector<std::string>> bad = {
        {"--strength", "7"}, {"--algo", "2030"}, {"--seed", "-3"}, {"--classes", "1,x"}, {"--stop-time-ms", "soon"},
        {"--threads", "0"}, {"--threads", "257"}, {"--threads", "all"}};
    for (const auto& flags : bad) {
        std::vector<std::string> args = {"schedule", file};
        args.insert(args.end(), flags.begin(), flags.end());
        EXPECT_EQ(runCli(args).exitCode, 2) << flags[0] << " " << flags[1];
    }
    EXPECT_EQ(runCli({"sample", home.path("t.kvx"), "--size", "huge"}).exitCode, 2);
    EXPECT_EQ(runCli({"schedule", home.path("missing.kvx")}).exitCode, 2);
}

}  // namespace
}  // namespace karvela
