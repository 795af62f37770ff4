// karvela-cli workload: the figures as JSON with decimals and blank
// differences, the two sheets read back by our reader and by openpyxl, the
// refusals, and a data file left byte for byte as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../output/workload_fixture.h"
#include "spreadsheet/sheet_reader.h"
#include "support/cli_runner.h"
#include "support/spreadsheet_facts.h"

namespace karvela {
namespace {

using namespace test;

// Writes the JSON into a file under the temp home, has python3's json module parse it and print
// the given expression, then cuts one trailing newline. Several values print separated by spaces,
// JSON null prints as None, and a number printed without a decimal point was an integer in the
// JSON. The expectations rely on this to tell whole numbers, decimals and blanks apart. On a
// non-zero exit the captured output is returned after a prefix, so the failing comparison shows
// Python's error.
std::string pyJson(const TempHome& home, const std::string& json, const std::string& expression) {
    const std::string in = home.path("out.json"), out = home.path("py.txt");
    writeFileBytes(in, json);
    const std::string command = "python3 -c 'import json,sys\nv=json.loads(open(sys.argv[1],encoding=\"utf-8\").read())\n"
                                "print(" + expression + ")' '" + in + "' > '" + out + "' 2>&1";
    if (std::system(command.c_str()) != 0) return "python failed: " + readFileBytes(out);
    std::string text = readFileBytes(out);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// Monday and Tuesday of one week, with 王's Monday 语文 given to 张 that week.
std::string movedFile(WorkloadSchool& s) {
    s.task(1, "2026-09-07", "2026-09-13", {{1, 1, 1, kZhang, kChinese, 0}});
    // finish() writes the data file and returns its path, which the tests pass to the command and
    // read before and after it.
    return s.b.finish();
}

TEST(CliWorkload, JsonHasDecimalsAndBlankDifferences) {
    WorkloadSchool s;
    const std::string file = movedFile(s);
    const std::string before = readFileBytes(file);
    const auto r = runCli({"workload", file, "--from", "2026-09-07", "--to", "2026-09-08", "--json"});
    // The range covers Monday and Tuesday only. Totals are planned 1.5 + 1.5 + 0 + 0 = 3 and
    // actual 0.5 + 1.5 + 1 + 0 = 3, so moving a lesson between teachers leaves the school totals
    // equal.
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Differences are actual minus planned: for 王, 0.5 − 1.5 = −1 and weight 0.7 − 2.2 = −1.5.
    // Where actual equals planned, as for 李 and 赵, the difference is null rather than 0.
    EXPECT_EQ(pyJson(s.home, r.out, "v[\"from\"], v[\"to\"], v[\"planned\"], v[\"actual\"]"), "2026-09-07 2026-09-08 3 3");
    // 王: Monday 1 + Tuesday half = 1.5 planned, weight 1.5 + 0.7; he gives away Monday.
    EXPECT_EQ(pyJson(s.home, r.out,
                     "[(t[\"name\"], t[\"planned\"], t[\"actual\"], t[\"diff\"], t[\"plannedWeight\"], t[\"actualWeight\"], "
                     "t[\"diffWeight\"]) for t in v[\"teachers\"]]"),
              "[('王老师', 1.5, 0.5, -1, 2.2, 0.7, -1.5), ('李老师', 1.5, 1.5, None, 1.5, 1.5, None), "
              "('张老师', 0, 1, 1, 0, 1.5, 1.5), ('赵老师', 0, 0, None, 0, 0, None)]");
    // The command only reads the data file; comparing its bytes catches any write, even one that
    // leaves the figures the same.
    EXPECT_EQ(readFileBytes(file), before) << "the data file is left as it was";
}

TEST(CliWorkload, WorkloadSheetReadBackByBothReaders) {
    WorkloadSchool s;
    const std::string file = movedFile(s);
    // The output path carries Chinese characters, so the writer must handle a non-ASCII name.
    const std::string out = s.home.path("工作量.xlsx");
    const auto r = runCli({"workload", file, "--from", "2026-09-07", "--to", "2026-09-08", "-o", out});
    ASSERT_EQ(r.exitCode, 0) << r.err;

    auto sheet = spreadsheet::readFirstSheet(out);
    ASSERT_TRUE(sheet) << sheet.message();
    // Row 1 holds the title built from the two dates without leading zeros; row 2 holds the eight
    // headers.
    EXPECT_EQ(sheet->value(1, 1).text(), "2026/9/7——2026/9/8教师工作量统计");
    const char* headers[] = {"序号", "姓名", "应上节数", "实上节数", "调代节数", "应上权重", "实上权重", "调代权重"};
    for (int c = 1; c <= 8; ++c) EXPECT_EQ(sheet->value(2, c).text(), headers[c - 1]);
    // Row per teacher: number, name, planned, actual, diff, the weights.
    struct Row {
        const char* name;
        double planned, actual;
        std::optional<double> diff;
        double plannedW, actualW;
        std::optional<double> diffW;
    };
    const Row rows[] = {{"王老师", 1.5, 0.5, -1, 2.2, 0.7, -1.5},
                        {"李老师", 1.5, 1.5, std::nullopt, 1.5, 1.5, std::nullopt},
                        {"张老师", 0, 1, 1, 0, 1.5, 1.5},
                        {"赵老师", 0, 0, std::nullopt, 0, 0, std::nullopt}};
    // Teachers fill rows 3 to 6 in the order 王, 李, 张, 赵, the same order as the JSON list, with the
    // running number in column 1.
    for (int i = 0; i < 4; ++i) {
        const int row = i + 3;
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(sheet->value(row, 1).number(), i + 1);
        EXPECT_EQ(sheet->value(row, 2).text(), rows[i].name);
        EXPECT_DOUBLE_EQ(sheet->value(row, 3).number(), rows[i].planned);
        EXPECT_DOUBLE_EQ(sheet->value(row, 4).number(), rows[i].actual);
        EXPECT_DOUBLE_EQ(sheet->value(row, 6).number(), rows[i].plannedW);
        EXPECT_DOUBLE_EQ(sheet->value(row, 7).number(), rows[i].actualW);
        // The difference columns are 5 (lessons) and 8 (weights). For 李 and 赵 actual equals
        // planned, so both cells are blank rather than 0.
        if (rows[i].diff) {
            EXPECT_DOUBLE_EQ(sheet->value(row, 5).number(), *rows[i].diff);
            EXPECT_DOUBLE_EQ(sheet->value(row, 8).number(), *rows[i].diffW);
        } else {
            EXPECT_TRUE(sheet->value(row, 5).isEmpty()) << "a blank difference stays an empty cell";
            EXPECT_TRUE(sheet->value(row, 8).isEmpty());
        }
    }
    // The total row follows directly after the four teachers: 3 + 4 = row 7.
    EXPECT_EQ(sheet->value(7, 2).text(), "合计");

    // The second reader reports each cell as a string of sheet, cell, "value", a type letter and
    // the content. The checks below use f for formula, s for string and n for number.
    const auto facts = readSpreadsheetFacts(out);
    KARVELA_REQUIRE_FACTS(facts);
    // Each figure column C to H is totalled by a SUM formula over rows 3 to 6, not a stored
    // number. The blank difference cells are included in the range.
    for (char col : std::string("CDEFGH")) {
        const std::string c(1, col);
        EXPECT_TRUE(facts.has("S0!" + c + "7 value f =SUM(" + c + "3:" + c + "6)")) << facts.startingWith("S0!" + c + "7");
    }
    EXPECT_TRUE(facts.has("S0!B3 value s 王老师"));
    EXPECT_TRUE(facts.has("S0!E3 value n -1"));
    // No fact at all for E4 means the blank is an absent cell, not an empty string.
    EXPECT_EQ(facts.startingWith("S0!E4 value"), "") << "李's blank difference holds no value";
}

TEST(CliWorkload, WeeklySheetListsEveryAssignment) {
    WorkloadSchool s;
    const std::string file = movedFile(s);
    const std::string out = s.home.path("weekly.xlsx");
    // A weekly sheet for Monday alone; from row 2, each row holds one teacher.
    const auto r = runCli({"workload", file, "--from", "2026-09-07", "--to", "2026-09-07", "-o", out, "--weekly"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto sheet = spreadsheet::readFirstSheet(out);
    ASSERT_TRUE(sheet) << sheet.message();
    EXPECT_EQ(sheet->value(1, 1).text(), "姓名");
    EXPECT_EQ(sheet->value(1, 2).text(), "节数");
    EXPECT_EQ(sheet->value(1, 3).text(), "任课");
    EXPECT_EQ(sheet->value(2, 1).text(), "王老师");
    // 王's single cell shows the class, the subject in brackets and the count.
    EXPECT_DOUBLE_EQ(sheet->value(2, 2).number(), 1.5);
    EXPECT_EQ(sheet->value(2, 3).text(), "1班【语文】1.5节");
    EXPECT_EQ(sheet->value(5, 1).text(), "赵老师");
    // 赵 has three 体育 lessons in three classes. Each takes its own cell from column 3 rightwards,
    // and column 6 stays empty after the last.
    EXPECT_DOUBLE_EQ(sheet->value(5, 2).number(), 3);
    EXPECT_EQ(sheet->value(5, 3).text(), "1班【体育】1节");
    EXPECT_EQ(sheet->value(5, 4).text(), "2班【体育】1节");
    EXPECT_EQ(sheet->value(5, 5).text(), "3班【体育】1节");
    EXPECT_TRUE(sheet->value(5, 6).isEmpty());
    EXPECT_TRUE(sheet->value(6, 1).isEmpty()) << "positions without a teacher stay empty";
}

TEST(CliWorkload, RefusalsWriteNothing) {
    WorkloadSchool s;
    const std::string file = movedFile(s);
    TempHome other;
    // A second school that has subjects and a teacher but no timetable task, to draw the
    // no-timetable refusal.
    SchoolBuilder bare(other.path("bare.kvx"));
    bare.weekdays({1, 2, 3, 4, 5}).periods(4, 0, 0).grade("初一", {"1班"}).subject("语文", 20).teacher("王老师");
    const std::string noTimetable = bare.finish();
    struct Refusal {
        const char* name;
        std::vector<std::string> args;
        const char* says;
    };
    // One output path serves every case. Since no case may create it, each check still starts from
    // a missing file.
    const std::string out = s.home.path("refused.xlsx");
    // Each refusal is recognised by a fragment of its message. The cases are: no timetable, 30
    // February (a well-formed but impossible date), a start after the end, a missing --to, and
    // --weekly without -o.
    const Refusal refusals[] = {
        {"no timetable", {"workload", noTimetable, "--from", "2026-09-01", "--to", "2026-09-30", "-o", out},
         "课程表未排，不能计算工作量。"},
        {"bad date", {"workload", file, "--from", "2026-02-30", "--to", "2026-09-30", "-o", out}, "is not a date"},
        {"from after to", {"workload", file, "--from", "2026-10-01", "--to", "2026-09-30", "-o", out}, "is after"},
        {"missing to", {"workload", file, "--from", "2026-09-01", "-o", out}, "--to"},
        {"weekly without output", {"workload", file, "--from", "2026-09-01", "--to", "2026-09-30", "--weekly"}, "-o"},
    };
    const std::string before = readFileBytes(file), bareBefore = readFileBytes(noTimetable);
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.name);
        const auto r = runCli(c.args);
        // All refusals share exit code 2 and must leave no output file behind.
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    // Neither data file changes on any refusal.
    EXPECT_EQ(readFileBytes(file), before);
    EXPECT_EQ(readFileBytes(noTimetable), bareBefore);
}

}  // namespace
}  // namespace karvela
