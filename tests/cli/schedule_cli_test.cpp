// karvela-cli sample, schedule and verify as a user runs them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "store/data_file.h"
#include "store/database.h"
#include "support/cli_runner.h"
#include "support/temp_home.h"

namespace karvela {
namespace {

using test::runCli;

// Reads the stored timetable as one string, each kechenbd row as
// day,period,class,teacher,subject,half followed by ';', so two runs compare with a single
// EXPECT_EQ. The file goes through store::uncrypMDB before opening and store::encrypMDB after, so
// it is left the way the CLI wrote it.
std::string storedTimetable(const std::string& path) {
    // EXPECT rather than ASSERT here: gtest's ASSERT macros return from the enclosing function, so
    // they can only be used in functions returning void.
    EXPECT_TRUE(store::uncrypMDB(path));
    std::string rows;
    {
        auto db = store::Database::open(path);
        EXPECT_TRUE(db);
        // ifnull turns a NULL ishalf into 0 so no field is empty, and the ORDER BY on class, day,
        // period and half gives the rows a fixed order instead of storage order.
        auto st = (*db)->prepare(
            "SELECT theday || ',' || thejie || ',' || theban || ',' || thetea || ',' || theke || ',' || ifnull(ishalf, 0)"
            " FROM kechenbd ORDER BY theban, theday, thejie, ishalf");
        while (st.next()) rows += st.text(0) + ";";
    }
    // The inner scope has already destroyed the Database handle, so encrypMDB runs on a file no
    // longer held open here.
    EXPECT_TRUE(store::encrypMDB(path));
    return rows;
}

TEST(CliSchedule, SampleScheduleVerify) {
    test::TempHome home;
    const std::string file = home.path("s.kvx");
    ASSERT_EQ(runCli({"sample", file, "--size", "small", "--seed", "3"}).exitCode, 0);
    EXPECT_EQ(runCli({"sample", file, "--size", "small"}).exitCode, 2) << "an existing file is never overwritten";

    // --json makes the run print one JSON object. The loop below fixes values only for seed, end,
    // total, placed and violations; the remaining keys only have to be present.
    const auto run = runCli({"schedule", file, "--seed", "5", "--stop-time-ms", "-1", "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The small sample made with seed 3 asks for 100 lessons, so total 100 with placed 100 and
    // zero violations means every one was placed.
    for (const char* field : {"\"seed\":5", "\"end\":\"completed\"", "\"total\":100", "\"placed\":100",
                              "\"violations\":0", "\"first_phase_ms\":", "\"missing_after_first_phase\":",
                              "\"completion_ms\":", "\"forced_placements\":", "\"total_ms\":", "\"moves\":",
                              "\"accepted\":"})
        EXPECT_NE(run.out.find(field), std::string::npos) << field << " in " << run.out;
    // A completed run must report a time for reaching zero, so this key must not carry null.
    EXPECT_EQ(run.out.find("\"reached_zero_ms\":null"), std::string::npos);
    // First snapshot of the stored rows, compared after the rerun with the same seed.
    const std::string first = storedTimetable(file);
    EXPECT_FALSE(first.empty());

    const auto verified = runCli({"verify", file});
    EXPECT_EQ(verified.exitCode, 0) << verified.out;
    EXPECT_NE(verified.out.find("课程表检查通过"), std::string::npos);

    // The same seed stores the same timetable; the report tells what was placed.
    const auto again = runCli({"schedule", file, "--seed", "5", "--stop-time-ms", "-1"});
    ASSERT_EQ(again.exitCode, 0);
    // Without --json the same run prints a text report with the total of 100 and that all were
    // placed.
    EXPECT_NE(again.out.find("进行排课总节数：100，全部排完。"), std::string::npos) << again.out;
    EXPECT_NE(again.out.find("用时："), std::string::npos);
    // Seed 5 again on the same file must store exactly the same rows, in the same sorted string
    // form.
    EXPECT_EQ(storedTimetable(file), first);
    // A run with --algo 2021 and --strength 2 is only checked to succeed and to pass verify; its
    // rows are not compared with the snapshot.
    ASSERT_EQ(runCli({"schedule", file, "--seed", "5", "--stop-time-ms", "-1", "--algo", "2021", "--strength", "2"}).exitCode, 0);
    EXPECT_EQ(runCli({"verify", file}).exitCode, 0);

    // A clash written by hand is found.
    ASSERT_TRUE(store::uncrypMDB(file));
    {
        // Copies one whole-lesson row (ishalf NULL) of class 1 into class 2 at the same day and
        // period with the same teacher, choosing only teachers who also teach class 2 in renkebd,
        // so that teacher is stored in two classes at once; LIMIT 1 adds a single row.
        auto db = store::Database::open(file);
        ASSERT_TRUE(db);
        (*db)->exec("INSERT INTO kechenbd(theday, thejie, theban, thetea, theke, teshu)"
                    " SELECT theday, thejie, 2, thetea, theke, 0 FROM kechenbd WHERE theban=1 AND ishalf IS NULL"
                    " AND thetea IN (SELECT teaid FROM renkebd WHERE banid=2) LIMIT 1");
    }
    // Restores the file with encrypMDB before verify reads it.
    ASSERT_TRUE(store::encrypMDB(file));
    const auto broken = runCli({"verify", file, "--json"});
    // verify exits 1 for a timetable with a clash, while refused arguments exit 2 elsewhere in
    // these tests.
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_NE(broken.out.find("\"ok\":false"), std::string::npos) << broken.out;
}

// The number after "key": in a one-line JSON object (NaN when absent).
double jsonNumber(const std::string& json, const std::string& key) {
    // Quoting the key stops it from matching the tail of a longer key; only the first occurrence
    // is used.
    const auto at = json.find("\"" + key + "\":");
    // NaN makes any EXPECT_EQ on a missing key fail, since NaN never compares equal, not even to
    // itself.
    if (at == std::string::npos) return std::nan("");
    // Skips the key plus its two quotes and colon: for "placed" that is 6 + 3 = 9 characters.
    // strtod then stops at the following comma or brace.
    return std::strtod(json.c_str() + at + key.size() + 3, nullptr);
}

// The string after "key": ("" when absent or not a string).
std::string jsonString(const std::string& json, const std::string& key) {
    // Requiring a quote after the colon makes a null or numeric value give "", as with
    // "lastRun":null.
    const std::string prefix = "\"" + key + "\":\"";
    const auto at = json.find(prefix);
    if (at == std::string::npos) return "";
    const auto start = at + prefix.size();
    // Stops at the next quote with no escape handling; if none follows, find gives npos and substr
    // returns the rest of the text.
    return json.substr(start, json.find('"', start) - start);
}

// `check` counts the stored timetable on its own; it must agree with what each
// run reported storing, for a run of one class and for a run of all.
TEST(CliSchedule, CheckSummarisesWhatTheRunsStored) {
    test::TempHome home;
    const std::string file = home.path("s.kvx");
    ASSERT_EQ(runCli({"sample", file, "--size", "small", "--seed", "3"}).exitCode, 0);
    // Right after sample nothing is placed and no run is recorded, so lastRun is null;
    // lessonsWanted is kept as the total to compare later.
    const auto fresh = runCli({"check", file, "--json"});
    ASSERT_EQ(fresh.exitCode, 0) << fresh.err;
    EXPECT_NE(fresh.out.find("\"lastRun\":null"), std::string::npos) << fresh.out;
    EXPECT_EQ(jsonNumber(fresh.out, "lessonsPlaced"), 0);
    const double wanted = jsonNumber(fresh.out, "lessonsWanted");
    // The counts under classes and banbd must agree, as must those under teachers and teabd.
    EXPECT_EQ(jsonNumber(fresh.out, "classes"), jsonNumber(fresh.out, "banbd"));
    EXPECT_EQ(jsonNumber(fresh.out, "teachers"), jsonNumber(fresh.out, "teabd"));

    // --classes 1 limits the run to one class, so fewer lessons are placed than wanted while the
    // wanted total stays the same.
    const auto one = runCli({"schedule", file, "--classes", "1", "--seed", "5", "--stop-time-ms", "-1", "--json"});
    ASSERT_EQ(one.exitCode, 0) << one.err;
    const auto afterOne = runCli({"check", file, "--json"});
    EXPECT_EQ(jsonNumber(afterOne.out, "lessonsPlaced"), jsonNumber(one.out, "placed"));
    EXPECT_LT(jsonNumber(afterOne.out, "lessonsPlaced"), wanted);
    EXPECT_EQ(jsonNumber(afterOne.out, "lessonsWanted"), wanted);
    // Only the length is checked: a year-month-day hours:minutes:seconds timestamp, 19 characters.
    EXPECT_EQ(jsonString(afterOne.out, "lastRun").size(), std::string("2026-03-01 16:21:20").size()) << afterOne.out;

    const auto all = runCli({"schedule", file, "--seed", "5", "--stop-time-ms", "-1", "--json"});
    ASSERT_EQ(all.exitCode, 0) << all.err;
    const auto afterAll = runCli({"check", file, "--json"});
    EXPECT_EQ(jsonNumber(afterAll.out, "lessonsWanted"), jsonNumber(all.out, "total"));
    EXPECT_EQ(jsonNumber(afterAll.out, "lessonsPlaced"), jsonNumber(all.out, "placed"));
    const std::string lastRun = jsonString(afterAll.out, "lastRun");
    // In that fixed-width form, string order is time order; LE rather than LT because both runs
    // can finish within the same second.
    EXPECT_LE(jsonString(afterOne.out, "lastRun"), lastRun);

    // Without --json the home page's lines follow the counts.
    const auto text = runCli({"check", file});
    // The text form shows lastRun cut to its first 16 characters, up to the minutes, on its own
    // line.
    EXPECT_NE(text.out.find("\n上次排课：" + lastRun.substr(0, 16) + "\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("\n班级："), std::string::npos) << text.out;
}

TEST(CliSchedule, SeveralRunsAtOnceStoreTheSameTimetableForTheSameSeed) {
    test::TempHome home;
    const std::string file = home.path("s.kvx");
    ASSERT_EQ(runCli({"sample", file, "--size", "small", "--seed", "2"}).exitCode, 0);
    std::string stored, winner;
    for (int i = 0; i < 2; ++i) {
        // --threads 2 runs two searches at once; both passes must store the same timetable and
        // report the same winning seed.
        const auto run = runCli({"schedule", file, "--seed", "5", "--threads", "2", "--stop-time-ms", "-1", "--json"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        for (const char* field : {"\"seed\":5", "\"threads\":2", "\"placed\":100", "\"violations\":0"})
            EXPECT_NE(run.out.find(field), std::string::npos) << field << " in " << run.out;
        // The key "winning_seed": is 15 characters, so the digit follows directly; reading a
        // single character works only while the seed has one digit.
        const auto at = run.out.find("\"winning_seed\":");
        ASSERT_NE(at, std::string::npos) << run.out;
        const std::string seed = run.out.substr(at + 15, 1);
        // The winner must be 5 or 6, the given seed or the one after it.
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
    // A single-thread run with the winning seed must reproduce the rows stored by the two-thread
    // runs.
    EXPECT_EQ(storedTimetable(file), stored);
}

TEST(CliSchedule, ATightSampleFillsTheWeek) {
    test::TempHome home;
    const auto made = runCli({"sample", home.path("t.kvx"), "--size", "medium", "--tight", "--seed", "4", "--json"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    // The fields match as literal substrings, so class_cells and filled_cells must be adjacent in
    // that order; 1170 of 1170 filled with none dropped means every class cell of the week is
    // used.
    for (const char* field : {"\"tight\":true", "\"class_cells\":1170,\"filled_cells\":1170", "\"dropped_lessons\":0"})
        EXPECT_NE(made.out.find(field), std::string::npos) << field << " in " << made.out;
}

TEST(CliSchedule, BadArgumentsAreRefused) {
    test::TempHome home;
    const std::string file = home.path("s.kvx");
    ASSERT_EQ(runCli({"sample", file, "--size", "small"}).exitCode, 0);
    // Each flag set is appended to schedule on a valid file, so exit 2 comes from the flag alone:
    // strength 7, algo 2030, a negative seed, a non-numeric class list or time, and thread counts
    // 0, 257 or a word.
    const std::vector<std::vector<std::string>> bad = {
        {"--strength", "7"}, {"--algo", "2030"}, {"--seed", "-3"}, {"--classes", "1,x"}, {"--stop-time-ms", "soon"},
        {"--threads", "0"}, {"--threads", "257"}, {"--threads", "all"}};
    for (const auto& flags : bad) {
        std::vector<std::string> args = {"schedule", file};
        args.insert(args.end(), flags.begin(), flags.end());
        EXPECT_EQ(runCli(args).exitCode, 2) << flags[0] << " " << flags[1];
    }
    // sample refuses the size huge, and schedule on a file that does not exist exits 2 as well.
    EXPECT_EQ(runCli({"sample", home.path("t.kvx"), "--size", "huge"}).exitCode, 2);
    EXPECT_EQ(runCli({"schedule", home.path("missing.kvx")}).exitCode, 2);
}

}  // namespace
}  // namespace karvela
