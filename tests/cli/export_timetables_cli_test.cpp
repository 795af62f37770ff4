// karvela-cli export of class, teacher and room timetables and of the two
// master timetables: every kind and arrangement writes a workbook that our
// reader and openpyxl read, the data file stays byte for byte as it was, and
// every bad option is refused (exit 2) before anything is written.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../output/export_fixture.h"
#include "spreadsheet/sheet_reader.h"
#include "support/cli_runner.h"
#include "support/json_value.h"
#include "support/spreadsheet_facts.h"

namespace karvela {
namespace {

using test::readFileBytes;
using test::runCli;

// The export school plus a stored school name and stored print settings (font, size, subtitle,
// note, paper). The first timetable case expects these as its defaults.
struct Exported {
    test::TempHome home;
    std::string file;
    Exported() {
        test::SchoolBuilder b(home.path("s.kvx"));
        test::buildExportSchool(b);
        b.db().exec("INSERT INTO setting(setName, setVar) VALUES('学校名称', '一中')");
        b.db().exec("INSERT INTO PrintSetting(FontName1, FontSize1, TimeHead, BottomText, Paper, PaperAll) "
                    "VALUES('黑体', 18, '存的副标题', '存的底注', 'A42', 'A4')");
        file = b.finish();
    }
};

// sheets and tables must match both the JSON report and the workbook. facts are lines the second
// reader must find, such as "S0!B7 value s 语文" for sheet 0, cell B7.
struct KindCase {
    const char* name;
    std::vector<std::string> args;
    int sheets, tables;
    std::vector<std::string> facts;  // what openpyxl must find
};

class ExportKind : public ::testing::TestWithParam<KindCase> {};

TEST_P(ExportKind, WritesAWorkbookBothReadersReadAndLeavesTheFile) {
    const KindCase& c = GetParam();
    Exported e;
    const std::string before = readFileBytes(e.file);
    const std::string out = e.home.path("out.xlsx");
    // The kind and its options from the case are appended after the common arguments.
    std::vector<std::string> args = {"export", e.file, "-o", out, "--json"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = runCli(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto json = test::parseJson(r.out);
    EXPECT_EQ(json.at("file").string(), out);
    EXPECT_EQ(json.at("sheets").number(), c.sheets);
    EXPECT_EQ(json.at("tables").number(), c.tables);
    EXPECT_EQ(readFileBytes(e.file), before) << "the data file is only read";

    auto sheet = spreadsheet::readFirstSheet(out);
    ASSERT_TRUE(sheet) << sheet.message();
    // At least eleven cells and one merge: an empty or unmerged sheet counts as a failed export.
    EXPECT_GT(sheet->size(), 10u);
    EXPECT_FALSE(sheet->merges().empty());

    const auto facts = test::readSpreadsheetFacts(out);
    KARVELA_REQUIRE_FACTS(facts);
    // The sheet count is read again by the second reader, independently of the JSON report.
    EXPECT_TRUE(facts.has("book sheets " + std::to_string(c.sheets)));
    // On failure, every fact of the first sheet is printed so the mismatch can be seen.
    for (const auto& f : c.facts) EXPECT_TRUE(facts.has(f)) << f << "\n" << facts.startingWith("S0");
}

// Each case covers one kind and arrangement. Margins of 10 come back as 0.393701, which is
// 10/25.4: they are given in millimetres and written in inches. The first case passes no paper,
// font, subtitle or note, so the stored ones must appear; the second overrides the subtitle and
// clears the note.
INSTANTIATE_TEST_SUITE_P(
    EveryKind, ExportKind,
    ::testing::Values(
        // The stored paper (A42, portrait), fonts, subtitle and note are the defaults.
        KindCase{"classes_stored_defaults", {"--what", "class", "--layout", "1"}, 2, 2,
                 {"S0!A1 value s 课　　程　　表", "S0!A2 value s 存的副标题", "S0!A3 value s 一中", "S0!A11 value s 存的底注",
                  "S0 paper 9", "S0 orientation portrait", "S0 fit 1 1", "S0!B7 value s 语文", "S0!B7 font 黑体",
                  "S0!B7 size 18", "S0 gridlines False"}},
        KindCase{"classes_period_rows_a5_times",
                 {"--what", "class", "--ids", "2", "--layout", "2", "--paper", "A5", "--times", "--subtitle", "新副标题",
                  "--note", "", "--margins", "10,10,10,10"},
                 1, 1,
                 {"S0!A2 value s 新副标题", "S0 paper 11", "S0 orientation landscape", "S0 margins 0.393701 0.393701 0.393701 0.393701 0.393701 0.393701",
                  "S0!D7 value s 数学(合)"}},
        KindCase{"classes_two_above", {"--what", "class", "--paper", "A4L", "--layout", "1", "--blank", "自习"}, 1, 2,
                 {"S0 name 一班;二班", "S0 zoom 70", "S0!2 height 18", "S0!14 height 18", "S0!D9 value s 自习",
                  "S0!A13 value s 课　　程　　表"}},
        KindCase{"teachers_side_by_side_counted",
                 {"--what", "teacher", "--paper", "A4L2", "--layout", "2", "--teacher-count", "--no-teacher"}, 2, 4,
                 {"S0 name 王(1节);李(1节)", "S1 name 赵(1节);钱(0.5节)", "S0 paper 9", "S0 orientation landscape",
                  "S0!D5 value s 语文"}},
        KindCase{"room_a52", {"--what", "room", "--paper", "A52", "--layout", "1"}, 1, 1,
                 {"S0 name 操场", "S0 paper 11", "S0 orientation portrait", "S0!D7 value s 体育 一班"}},
        KindCase{"master_class_rows", {"--what", "master-class", "--format", "1", "--fixed-texts"}, 1, 2,
                 {"S0!A1 value s 一中总课程表", "S0 paper 9", "S0 orientation landscape", "S0!B5 value s 1",
                  "S0!F6 value s 班会", "S0 name 总课程表"}},
        KindCase{"master_class_columns_a3_short", {"--what", "master-class", "--format", "2", "--paper", "A3", "--short"}, 1,
                 2, {"S0 paper 8", "S0!D3 value s 一班", "S0!E3 value s 二班"}},
        KindCase{"master_class_small_tables", {"--what", "master-class", "--format", "3", "--ids", "2,1"}, 1, 2,
                 {"S0!A1 value s 二班", "S0!E1 value s 一班", "S0 margins 0.3 0.3 0.3 0.3 0.3 0.3"}},
        KindCase{"master_teacher_rows_subjects", {"--what", "master-teacher", "--subjects", "1,2"}, 1, 4,
                 {"S0!A1 value s 一中总任课表", "S0!A6 value s 王", "S0!J6 value n 1", "S0!J10 value n 0",
                  "S0!J14 value n 2"}},
        KindCase{"master_teacher_columns", {"--what", "master-teacher", "--format", "2", "--ids", "3,4"}, 1, 2,
                 {"S0!E3 value s 赵", "S0!F3 value s 钱", "S0!A20 value s 节数合计", "S0!E20 value n 1",
                  "S0!F20 value n 0.5", "S0!D20 value n 1.5"}},
        KindCase{"class_template", {"--what", "master-class", "--template"}, 1, 2,
                 {"S0!A1 value s 总课程表待导入空表模", "S0!B5 value s 第1节", "S0 name 总表表模"}}),
    [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

TEST(ExportTimetablesCli, RefusedBeforeAnythingIsWritten) {
    Exported e;
    const std::string before = readFileBytes(e.file);
    const std::string out = e.home.path("out.xlsx");
    // Each list holds one refused combination: ids out of range, repeated or malformed; a paper or
    // layout the kind refuses; margins too large for the paper; a wrong margin count; and options
    // of another kind.
    const std::vector<std::vector<std::string>> cases = {
        {"--what", "class", "--ids", "9"},
        {"--what", "class", "--ids", "1,1"},
        {"--what", "class", "--ids", "1,"},
        {"--what", "teacher", "--ids", "0"},
        {"--what", "room", "--ids", "2"},
        {"--what", "class", "--paper", "A3"},
        {"--what", "class", "--layout", "3"},
        {"--what", "class", "--paper", "A4", "--margins", "110,100,20,20"},
        {"--what", "class", "--paper", "A42", "--margins", "20,20,100,110"},
        {"--what", "class", "--paper", "A5", "--margins", "70,78,20,20"},
        {"--what", "class", "--margins", "1,2,3"},
        {"--what", "class", "--format", "1"},
        {"--what", "master-class", "--paper", "B5"},
        {"--what", "master-class", "--format", "4"},
        {"--what", "master-class", "--subjects", "99"},
        {"--what", "master-class", "--teacher-count"},
        {"--what", "master-teacher", "--format", "3"},
        {"--what", "master-teacher", "--template"},
        {"--what", "timetables"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"export", e.file, "-o", out};
        args.insert(args.end(), c.begin(), c.end());
        std::string shown;
        for (const auto& a : c) shown += a + " ";
        const auto r = runCli(args);
        EXPECT_EQ(r.exitCode, 2) << shown << r.err;
        EXPECT_FALSE(r.err.empty()) << shown;
        struct stat st {};
        // stat failing means no file exists at the output path, not even an empty or partial one.
        EXPECT_NE(::stat(out.c_str(), &st), 0) << shown << ": nothing written";
        // Removes any stray file so that one case that wrongly writes cannot make the next case
        // fail as well.
        std::remove(out.c_str());  // each case on its own
    }
    EXPECT_EQ(readFileBytes(e.file), before);
}

TEST(ExportTimetablesCli, ReplacesAWholeFileAndKeepsItWhenTheSaveFails) {
    Exported e;
    const std::string out = e.home.path("out.xlsx");
    // Bytes that are not a workbook. The later read of a title in A1 only works if the export
    // replaced the whole file rather than editing it.
    test::writeFileBytes(out, "an older workbook");
    auto r = runCli({"export", e.file, "--what", "class", "-o", out});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto sheet = spreadsheet::readFirstSheet(out);
    ASSERT_TRUE(sheet) << sheet.message();
    EXPECT_EQ(sheet->text(1, 1), "课　　程　　表");

    // A folder in the way: the save fails and the folder stays as it was.
    const std::string folder = e.home.path("taken.xlsx");
    // A directory at the output path makes the save fail, and the file inside it shows the
    // directory was not touched.
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    test::writeFileBytes(folder + "/inside", "kept");
    r = runCli({"export", e.file, "--what", "master-class", "-o", folder});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(readFileBytes(folder + "/inside"), "kept");
}

}  // namespace
}  // namespace karvela
