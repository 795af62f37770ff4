// karvela-cli export (timetables and masters) and publish with --task ID (a
// substitution task's own state) and --date D (the timetable in force that
// day) on a small school with two stored tasks; an unknown task, a bad date or
// both options are refused with exit 2 before anything is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "spreadsheet/sheet_reader.h"
#include "store/database.h"
#include "support/cli_runner.h"
#include "support/school_builder.h"
#include "support/temp_home.h"
#include "versions/versions_fixture.h"

namespace karvela {
namespace {

using test::runCli;
using test::TempHome;

// The small school (versions_fixture.h): 王老师 teaches 1班 语文 on Monday 1.
// Task 1 "第一周" (2026-09-01..09-05) gives that lesson to 赵老师; task 3
// "第二周" (undated) is based on task 1 and empties Monday 2 of 1班.
std::string taskFile(TempHome& home) {
    test::SchoolBuilder b(home.path("t.kvx"));
    test::smallSchool(b, false);
    auto& db = b.db();
    db.exec("INSERT INTO kechenbd_list(tmpkbid, tmpkbname, begintime, endtime, chntime, parentid) VALUES"
            " (1, '第一周', '2026-09-01 00:00:00', '2026-09-05 00:00:00', '2026-08-30 10:00:00', 0),"
            " (3, '第二周', '', '', '2026-08-31 10:00:00', 1)");
    db.exec("INSERT INTO kechenbd_tmp(kechenid, theday, thejie, theban, thetea, theke, ishalf, tmpkbid) VALUES"
            " (1, 1, 1, 1, 4, 1, NULL, 1), (1, 1, 2, 1, NULL, NULL, NULL, 3)");
    return b.finish();
}

struct ChoiceCase {
    const char* name;
    std::vector<std::string> choice;
    const char* teacher;  // of 1班 on Monday 1
    bool mondayTwoEmpty;  // 1班 Monday 2 (李老师 数学 when stored)
};

class ExportChoice : public ::testing::TestWithParam<ChoiceCase> {};

// The class table (layout 1: Monday's lines in rows 7 and 8, period 1 in
// column B) and the class master (format 1: 1班 in rows 6 and 7, Monday 1 in
// column B) show the chosen state.
TEST_P(ExportChoice, TimetablesAndMastersShowTheChosenState) {
    const ChoiceCase& c = GetParam();
    TempHome home;
    const std::string file = taskFile(home);
    const std::string before = test::readFileBytes(file);

    const std::string table = home.path("班级.xlsx");
    std::vector<std::string> args = {"export", file, "--what", "class", "--ids", "1", "--layout", "1", "-o", table};
    args.insert(args.end(), c.choice.begin(), c.choice.end());
    auto r = runCli(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto sheet = spreadsheet::readFirstSheet(table);
    ASSERT_TRUE(sheet) << sheet.message();
    EXPECT_EQ(sheet->text(7, 2), "语文");
    EXPECT_EQ(sheet->text(8, 2), std::string("(") + c.teacher + ")");
    EXPECT_EQ(sheet->text(7, 3), c.mondayTwoEmpty ? "" : "数学");

    const std::string master = home.path("总表.xlsx");
    args = {"export", file, "--what", "master-class", "--format", "1", "-o", master};
    args.insert(args.end(), c.choice.begin(), c.choice.end());
    r = runCli(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    sheet = spreadsheet::readFirstSheet(master);
    ASSERT_TRUE(sheet) << sheet.message();
    EXPECT_EQ(sheet->text(6, 1), "1班");
    EXPECT_EQ(sheet->text(6, 2), "语文");
    EXPECT_EQ(sheet->text(7, 2), c.teacher);
    EXPECT_EQ(sheet->text(6, 3), c.mondayTwoEmpty ? "" : "数学");

    EXPECT_TRUE(test::readFileBytes(file) == before) << "export only reads";
}

// The published class page names the teacher of the chosen state.
TEST_P(ExportChoice, PublishShowsTheChosenState) {
    const ChoiceCase& c = GetParam();
    TempHome home;
    const std::string file = taskFile(home);
    const std::string before = test::readFileBytes(file);
    const std::string site = home.path("site");
    std::vector<std::string> args = {"publish", file, site};
    args.insert(args.end(), c.choice.begin(), c.choice.end());
    auto r = runCli(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string page = test::readFileBytes(site + "/class-1.html");
    const bool substitute = std::string(c.teacher) == "赵老师";
    EXPECT_EQ(page.find("赵老师") != std::string::npos, substitute) << c.name;
    EXPECT_EQ(page.find("李老师") != std::string::npos, !c.mondayTwoEmpty) << "李老师's Monday 2 in 1班";
    const std::string teacher4 = test::readFileBytes(site + "/teacher-4.html");
    EXPECT_EQ(teacher4.find("1班") != std::string::npos, substitute) << "赵老师 teaches 1班 only in the task";
    EXPECT_TRUE(test::readFileBytes(file) == before) << "publish only reads";
}

INSTANTIATE_TEST_SUITE_P(
    Choices, ExportChoice,
    ::testing::Values(ChoiceCase{"stored", {}, "王老师", false},
                      ChoiceCase{"task", {"--task", "1"}, "赵老师", false},
                      ChoiceCase{"child_task_with_its_parent", {"--task", "3"}, "赵老师", true},
                      ChoiceCase{"date_in_the_task", {"--date", "2026-09-02"}, "赵老师", false},
                      ChoiceCase{"task_starting_that_day", {"--date", "2026-09-01"}, "赵老师", false},
                      ChoiceCase{"date_after_the_task", {"--date", "2026-09-06"}, "王老师", false}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusalCase {
    const char* name;
    std::vector<std::string> choice;
    const char* says;
};

class ChoiceRefused : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(ChoiceRefused, NothingIsWritten) {
    const RefusalCase& c = GetParam();
    TempHome home;
    const std::string file = taskFile(home);
    const std::string before = test::readFileBytes(file);
    const std::string out = home.path("out.xlsx"), site = home.path("site");
    const std::vector<std::vector<std::string>> commands = {
        {"export", file, "--what", "class", "-o", out},
        {"export", file, "--what", "teacher", "--ids", "4", "-o", out},
        {"export", file, "--what", "master-class", "-o", out},
        {"export", file, "--what", "master-teacher", "--format", "2", "-o", out},
        {"publish", file, site},
    };
    for (auto args : commands) {
        args.insert(args.end(), c.choice.begin(), c.choice.end());
        const auto r = runCli(args);
        EXPECT_EQ(r.exitCode, 2) << args[0] << " " << args[3];
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(out)) << args[3];
        EXPECT_FALSE(std::filesystem::exists(site));
    }
    EXPECT_TRUE(test::readFileBytes(file) == before);
}

INSTANTIATE_TEST_SUITE_P(
    BadChoices, ChoiceRefused,
    ::testing::Values(RefusalCase{"unknown_task", {"--task", "7"}, "不存在"},
                      RefusalCase{"task_not_a_number", {"--task", "第一周"}, "--task"},
                      RefusalCase{"not_a_date", {"--date", "2026-13-01"}, "--date"},
                      RefusalCase{"date_in_another_form", {"--date", "2026-9-1"}, "--date"},
                      RefusalCase{"both", {"--task", "1", "--date", "2026-09-02"}, "--task"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace karvela
