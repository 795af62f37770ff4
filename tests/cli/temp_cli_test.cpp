// karvela-cli temp, free and timetable --task/--date on a small school with
// stored substitution tasks: what each subcommand prints and stores, the
// substitution tool's refusals, and bad input that exits 2 leaving the file
// byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/database.h"
#include "support/cli_runner.h"
#include "support/json_value.h"
#include "support/school_builder.h"
#include "spreadsheet/sheet_reader.h"
#include "support/temp_home.h"
#include "versions/versions_fixture.h"

namespace karvela {
namespace {

using test::parseJson;
using test::runCli;
using test::TempHome;

// The small school (see versions_fixture.h) with tasks 1 "第一周" (09-01..09-05,
// 赵老师 for 王老师 on Monday 1 in 1班) and 3 "第二周" (based on 1, undated,
// Monday 2 of 1班 emptied).
std::string taskFile(TempHome& home, const std::string& name) {
    // Builds the small school, then adds two tasks to kechenbd_list and one row for each to
    // kechenbd_tmp; ids 1 and 3 leave 2 unused, which the new-task test relies on.
    test::SchoolBuilder b(home.path(name));
    test::smallSchool(b, false);
    auto& db = b.db();
    db.exec("INSERT INTO kechenbd_list(tmpkbid, tmpkbname, begintime, endtime, chntime, parentid) VALUES"
            " (1, '第一周', '2026-09-01 00:00:00', '2026-09-05 00:00:00', '2026-08-30 10:00:00', 0),"
            " (3, '第二周', '', '', '2026-08-31 10:00:00', 1)");
    // Task 1's row puts teacher 4 at day 1 period 1 of class 1 with subject 1; task 3's row has
    // NULL teacher and subject, storing an emptied slot.
    db.exec("INSERT INTO kechenbd_tmp(kechenid, theday, thejie, theban, thetea, theke, ishalf, tmpkbid) VALUES"
            " (1, 1, 1, 1, 4, 1, NULL, 1), (1, 1, 2, 1, NULL, NULL, NULL, 3)");
    return b.finish();
}

// Summarises temp list as id:name:parent:rows; for each task in listed order, e.g. "1:第一周:0:1;";
// no tasks gives an empty string.
std::string tasksOf(const std::string& file) {
    auto r = runCli({"temp", file, "list", "--json"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::string out;
    const auto v = parseJson(r.out);
    for (std::size_t i = 0; i < v.at("tasks").size(); ++i) {
        const auto& t = v.at("tasks").at(i);
        out += std::to_string(static_cast<int>(t.at("id").number())) + ":" + t.at("name").string() + ":" +
               std::to_string(static_cast<int>(t.at("parent").number())) + ":" +
               std::to_string(static_cast<int>(t.at("rows").number())) + ";";
    }
    return out;
}

TEST(TempCli, ListsTasksWithTheirPeriodsParentsAndRows) {
    TempHome home;
    const std::string file = taskFile(home, "t.kvx");
    // Raw bytes of the file before any command, for the final comparison.
    const std::string before = test::readFileBytes(file);
    auto r = runCli({"temp", file, "list", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto v = parseJson(r.out);
    ASSERT_EQ(v.at("tasks").size(), 2u);
    const auto& first = v.at("tasks").at(0);
    EXPECT_EQ(first.at("name").string(), "第一周");
    // The stored begin and end times come back as the date alone, while the change time keeps its
    // clock time.
    EXPECT_EQ(first.at("from").string(), "2026-09-01");
    EXPECT_EQ(first.at("to").string(), "2026-09-05");
    EXPECT_EQ(first.at("changed").string(), "2026-08-30 10:00:00");
    EXPECT_TRUE(v.at("tasks").at(1).at("from").isNull()) << "undated";
    // Task 3 shows parent 1 and one row, its emptied slot.
    EXPECT_EQ(tasksOf(file), "1:第一周:0:1;3:第二周:1:1;");
    EXPECT_TRUE(test::readFileBytes(file) == before) << "list only reads";
}

TEST(TempCli, NewCloneRenameAndDeleteChangeTheFileAsTheWindowDoes) {
    TempHome home;
    const std::string file = taskFile(home, "t.kvx");
    auto made = runCli({"temp", file, "new", "第三周", "--parent", "1", "--from", "2026-09-14", "--to", "2026-09-18",
                        "--json"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    // With --parent 1 the new task is based on task 1 and starts with no rows.
    EXPECT_EQ(parseJson(made.out).at("id").number(), 2) << "ids 1 and 3: the new task takes 2";
    auto cloned = runCli({"temp", file, "clone", "3", "--json"});
    ASSERT_EQ(cloned.exitCode, 0) << cloned.err;
    // clone gets 4 because ids 1 to 3 are now taken, and it copies the parent and the one row,
    // appending 副本 to the name.
    EXPECT_EQ(parseJson(cloned.out).at("id").number(), 4);
    EXPECT_EQ(tasksOf(file), "1:第一周:0:1;2:第三周:1:0;3:第二周:1:1;4:第二周 副本:1:1;");
    ASSERT_EQ(runCli({"temp", file, "rename", "4", "补课"}).exitCode, 0);
    // Deleting task 1 leaves its former children 2, 3 and 4 with parent 0, each keeping its rows.
    ASSERT_EQ(runCli({"temp", file, "delete", "1"}).exitCode, 0);
    EXPECT_EQ(tasksOf(file), "2:第三周:0:0;3:第二周:0:1;4:补课:0:1;") << "children of a deleted task are re-based";
    EXPECT_EQ(runCli({"temp", file, "delete-all"}).exitCode, 2) << "needs --yes";
    ASSERT_EQ(runCli({"temp", file, "delete-all", "--yes"}).exitCode, 0);
    EXPECT_EQ(tasksOf(file), "");
    // The file is left signed as a data file at rest.
    auto db = store::Database::open(file, store::Database::Mode::ReadOnlyAtRest);
    ASSERT_TRUE(db) << db.message();
    EXPECT_EQ((*db)->rowCount("kechenbd"), 4);
}

TEST(TempCli, ShowListsTheChangesAgainstTheParentsState) {
    TempHome home;
    const std::string file = taskFile(home, "t.kvx");
    // show 3 compares task 3's state with task 1's, so only the emptied Monday 2 of 1班 counts; old
    // holds the teacher stored there before, and new is null because the slot is now empty.
    auto r = runCli({"temp", file, "show", "3", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto changes = parseJson(r.out).at("changes");
    ASSERT_EQ(changes.size(), 1u) << "the parent's substitute is not a change of task 3";
    EXPECT_EQ(changes.at(0).at("class").string(), "1班");
    EXPECT_EQ(changes.at(0).at("day").number(), 1);
    EXPECT_EQ(changes.at(0).at("period").number(), 2);
    EXPECT_EQ(changes.at(0).at("old").at("teacher").string(), "李老师");
    EXPECT_TRUE(changes.at(0).at("new").isNull());
}

TEST(TempCli, SubstituteCoversThePeriodsOrRefusesATeacherTheQueryWouldNotList) {
    TempHome home;
    const std::string file = taskFile(home, "t.kvx");
    const std::string before = test::readFileBytes(file);
    // 李老师 teaches 2班 on Monday 1.
    auto busy = runCli({"temp", file, "substitute", "3", "--teacher", "李老师", "--slots", "1:1", "--class", "1"});
    // Because 李老师 has a lesson in that slot, substitute refuses with exit 2 and names the teacher,
    // day and period.
    EXPECT_EQ(busy.exitCode, 2);
    EXPECT_NE(busy.err.find("李老师在星期一第1节有课。"), std::string::npos) << busy.err;
    // 张老师 is not busy then, but --same-subject filters him out, so substitute refuses him as well.
    auto filtered = runCli({"temp", file, "substitute", "3", "--teacher", "张老师", "--slots", "1:1", "--class", "1",
                            "--same-subject"});
    EXPECT_EQ(filtered.exitCode, 2);
    EXPECT_NE(filtered.err.find("张老师在星期一第1节不符合“只显示同科”。"), std::string::npos) << filtered.err;
    // Neither refusal changed a byte of the file.
    EXPECT_TRUE(test::readFileBytes(file) == before);

    // 2班: 李老师's Monday 1 and the empty Tuesday 2, both as 英语.
    auto ok = runCli({"temp", file, "substitute", "3", "--teacher", "张老师", "--slots", "1:1,2:2", "--class", "2",
                      "--subject", "英语", "--json"});
    // --slots takes day:period pairs separated by commas; both slots are placed in class 2 with
    // --subject 英语 and none are skipped.
    ASSERT_EQ(ok.exitCode, 0) << ok.err;
    const auto v = parseJson(ok.out);
    EXPECT_EQ(v.at("placed").size(), 2u);
    EXPECT_EQ(v.at("skipped").size(), 0u);
    auto shown = parseJson(runCli({"temp", file, "show", "3", "--json"}).out).at("changes");
    // Task 3 now lists three changes: its emptied slot in 1班 and the two new ones, of which the
    // one checked second is in 2班 with 张老师 teaching 英语.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown.at(1).at("class").string(), "2班");
    EXPECT_EQ(shown.at(1).at("new").at("teacher").string(), "张老师");
    EXPECT_EQ(shown.at(1).at("new").at("subject").string(), "英语");
}

TEST(TempCli, BadInputExitsTwoAndLeavesTheFileAsItWas) {
    TempHome home;
    const std::string file = taskFile(home, "t.kvx");
    const std::string before = test::readFileBytes(file);
    // Each case must exit 2 with a message on stderr and leave the file byte for byte: unknown
    // task ids, --to before --from, the impossible 2026-02-30, --from without --to, a missing
    // parent, an unknown teacher name, slots 6:1 and 1:8, class 9, an unknown subcommand, an
    // unpadded date, day 0, and an unknown task or an unparseable date for free and timetable.
    const std::vector<std::vector<std::string>> cases = {
        {"temp", file, "show", "9"},
        {"temp", file, "rename", "9", "x"},
        {"temp", file, "clone", "0"},
        {"temp", file, "delete", "7"},
        {"temp", file, "new", "--from", "2026-09-10", "--to", "2026-09-01"},
        {"temp", file, "new", "--from", "2026-02-30", "--to", "2026-03-01"},
        {"temp", file, "new", "--from", "2026-09-10"},
        {"temp", file, "new", "--parent", "8"},
        {"temp", file, "substitute", "3", "--teacher", "钱老师", "--slots", "1:1", "--class", "1"},
        {"temp", file, "substitute", "3", "--teacher", "3", "--slots", "6:1", "--class", "1"},
        {"temp", file, "substitute", "3", "--teacher", "3", "--slots", "1:8", "--class", "1"},
        {"temp", file, "substitute", "3", "--teacher", "3", "--slots", "1:1", "--class", "9"},
        {"temp", file, "substitute", "9", "--teacher", "3", "--slots", "1:1", "--class", "1"},
        {"temp", file, "frobnicate"},
        {"free", file, "--free", "1:1", "--date", "2026-9-1"},
        {"free", file, "--free", "0:1"},
        {"free", file, "--distribution", "--task", "5"},
        {"timetable", file, "--class", "1", "--task", "5"},
        {"timetable", file, "--class", "1", "--date", "tomorrow"},
    };
    for (const auto& args : cases) {
        const auto r = runCli(args);
        std::string line;
        // The failure message shows the arguments from index 2 on, leaving out the subcommand and
        // the file path.
        for (std::size_t i = 2; i < args.size(); ++i) line += args[i] + " ";
        EXPECT_EQ(r.exitCode, 2) << line << "\n" << r.err;
        EXPECT_FALSE(r.err.empty()) << line;
        EXPECT_TRUE(test::readFileBytes(file) == before) << line;
    }
}

TEST(FreeCli, TheQueryReadsTheTimetableInForceOnTheDate) {
    TempHome home;
    const std::string file = taskFile(home, "t.kvx");
    // Lists by name the teachers free at Monday period 1 on the given date, each followed by ';'.
    auto names = [&](const std::string& date) {
        auto r = runCli({"free", file, "--free", "1:1", "--date", date, "--json"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::string out;
        const auto list = parseJson(r.out).at("teachers");
        for (std::size_t i = 0; i < list.size(); ++i) out += list.at(i).at("name").string() + ";";
        return out;
    };
    EXPECT_EQ(names("2026-09-03"), "王老师;张老师;") << "赵老师 covers 王老师 that week";
    // After task 1's period ends, the base timetable applies: 王老师 teaches Monday 1 and 赵老师 is
    // free.
    EXPECT_EQ(names("2026-09-07"), "张老师;赵老师;");
    // Adding --busy 2:1 narrows the list to 张老师, and the text form prints one name per line.
    auto busy = runCli({"free", file, "--free", "1:1", "--busy", "2:1", "--date", "2026-09-07"});
    EXPECT_EQ(busy.exitCode, 0);
    EXPECT_EQ(busy.out, "张老师\n");

    const std::string out = home.path("名单.xlsx");
    // -o writes the list to a spreadsheet instead of printing it. sheet->text takes two 1-based
    // indices; the first cell holds the header 姓名 and the teacher name follows below it.
    ASSERT_EQ(runCli({"free", file, "--free", "1:1", "--date", "2026-09-07", "-o", out}).exitCode, 0);
    auto sheet = spreadsheet::readFirstSheet(out);
    ASSERT_TRUE(sheet) << sheet.message();
    EXPECT_EQ(sheet->text(1, 1), "姓名");
    EXPECT_EQ(sheet->text(2, 1), "张老师");
    EXPECT_EQ(sheet->text(3, 3), "3班【数学】5节");
    // Monday 1 free combined with --busy 1:2 leaves no teacher, so the export exits 1 with a
    // message.
    auto none = runCli({"free", file, "--free", "1:1", "--busy", "1:2", "-o", home.path("空.xlsx")});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_NE(none.err.find("没有可以导出的名单。"), std::string::npos);
}

TEST(FreeCli, TheDistributionOfATaskCountsItsState) {
    TempHome home;
    const std::string file = taskFile(home, "t.kvx");
    // Returns the total reported for one teacher, or -1 when the name is absent, so the comparison
    // fails with a distinct value.
    auto totalOf = [&](const std::vector<std::string>& extra, const std::string& teacher) {
        std::vector<std::string> args = {"free", file, "--distribution", "--json"};
        args.insert(args.end(), extra.begin(), extra.end());
        auto r = runCli(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        const auto v = parseJson(r.out);
        for (std::size_t i = 0; i < v.at("teachers").size(); ++i)
            if (v.at("teachers").at(i).at("name").string() == teacher)
                return static_cast<int>(v.at("teachers").at(i).at("total").number());
        return -1;
    };
    // Without --task the base timetable counts one lesson for 王老师; task 1 moves it to 赵老师.
    EXPECT_EQ(totalOf({}, "王老师"), 1);
    EXPECT_EQ(totalOf({"--task", "1"}, "王老师"), 0);
    EXPECT_EQ(totalOf({"--task", "1"}, "赵老师"), 1);
    EXPECT_EQ(totalOf({"--task", "3"}, "李老师"), 1) << "task 3 empties 李老师's Monday 2";
    // The spreadsheet form puts 合计 in the header and 王老师's total of 1 next to his name.
    const std::string out = home.path("分布.xlsx");
    ASSERT_EQ(runCli({"free", file, "--distribution", "-o", out}).exitCode, 0);
    auto sheet = spreadsheet::readFirstSheet(out);
    ASSERT_TRUE(sheet) << sheet.message();
    EXPECT_EQ(sheet->text(1, 2), "合计");
    EXPECT_EQ(sheet->text(2, 1), "王老师");
    EXPECT_EQ(sheet->text(2, 2), "1");
}

TEST(TimetableCli, ATaskOrADateShowsThatState) {
    TempHome home;
    const std::string file = taskFile(home, "t.kvx");
    // Returns the teacher of class 1's first slot, or an empty string when that slot holds no
    // lesson.
    auto monday1 = [&](const std::vector<std::string>& extra) {
        std::vector<std::string> args = {"timetable", file, "--class", "1", "--json"};
        args.insert(args.end(), extra.begin(), extra.end());
        auto r = runCli(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        const auto first = parseJson(r.out).at("slots").at(0).at("first");
        return first.isNull() ? std::string() : first.at("teacher").string();
    };
    EXPECT_EQ(monday1({}), "王老师");
    EXPECT_EQ(monday1({"--task", "3"}), "赵老师") << "the parent's change is part of the task's state";
    // A date inside task 1's period applies its change; a date after it shows the base timetable
    // again.
    EXPECT_EQ(monday1({"--date", "2026-09-02"}), "赵老师");
    EXPECT_EQ(monday1({"--date", "2026-09-06"}), "王老师");
    // --task and --date together are refused with exit 2.
    EXPECT_EQ(runCli({"timetable", file, "--class", "1", "--task", "1", "--date", "2026-09-02"}).exitCode, 2);
}

}  // namespace
}  // namespace karvela
