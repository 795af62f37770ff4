// karvela-cli export of the basic data: subjects, assignments, the assignment
// statistic and the division of work. Each kind writes the sheet of the pages'
// exports from the file as saved and leaves the data file byte for byte; bad
// options and outputs that cannot be written are refused without a workbook.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "spreadsheet/sheet_reader.h"
#include "support/cli_runner.h"
#include "support/json_value.h"
#include "support/school_builder.h"
#include "support/temp_home.h"

namespace karvela {
namespace {

using test::readFileBytes;
using test::runCli;

// 初一 (1班, 2班): 语文 5 (王 all of 1班; 王 2.5 + 李 2.5 in 2班), 数学 4 (李 in both).
struct DataFile {
    test::TempHome home;
    std::string file;
    DataFile() {
        test::SchoolBuilder b(home.path("d.kvx"));
        // One grade, 初一, with 1班 and 2班 taught Monday to Friday.
        b.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"1班", "2班"});
        // The amounts are stored in tenths: 50 shows as 5 and 40 as 4 on the subjects sheet.
        b.subject("语文", 50).subject("数学", 40);
        b.teacher("王老师").teacher("李老师");
        // Arguments run teacher, class, subject, tenths. 王 and 李 each get 25 of 2班's 语文, which the
        // sheets show as 2.5 each.
        b.assign(1, 1, 1, 50).assign(1, 2, 1, 25).assign(2, 2, 1, 25).assign(2, 1, 2, 40).assign(2, 2, 2, 40);
        file = b.finish();
    }
};

// A cell to check: row and column are 1-based, so (1, 1) is A1.
struct Cell {
    int row, column;
    const char* text;
};
struct KindCase {
    const char* what;
    std::vector<Cell> cells;
};

class DataExportKind : public ::testing::TestWithParam<KindCase> {};

TEST_P(DataExportKind, WritesItsSheetAndLeavesTheFile) {
    const KindCase& c = GetParam();
    DataFile d;
    // The data file's bytes are kept so the test can prove the export never writes to it.
    const std::string before = readFileBytes(d.file);
    const std::string out = d.home.path("out.xlsx");
    const auto r = runCli({"export", d.file, "--what", c.what, "-o", out, "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto json = test::parseJson(r.out);
    EXPECT_EQ(json.at("output").string(), out);
    EXPECT_EQ(json.at("what").string(), c.what);
    EXPECT_EQ(readFileBytes(d.file), before) << "the data file is only read";
    auto sheet = spreadsheet::readFirstSheet(out);
    ASSERT_TRUE(sheet) << sheet.message();
    for (const Cell& cell : c.cells)
        EXPECT_EQ(sheet->text(cell.row, cell.column), cell.text) << cell.row << "," << cell.column;
}

// gtest parameter names may hold only letters, digits and underscores, so the name generator below
// turns "assignment-stats" into assignment_stats.
INSTANTIATE_TEST_SUITE_P(
    Kinds, DataExportKind,
    ::testing::Values(KindCase{"subjects", {{1, 1, "科目"}, {1, 2, "初一"}, {2, 1, "语文"}, {2, 2, "5"}, {3, 2, "4"}}},
                      KindCase{"assignments",
                               {{1, 1, "科目"}, {1, 3, "2班"}, {2, 2, "王老师"}, {2, 3, "王老师,2.5,李老师,2.5"}, {3, 3, "李老师"}}},
                      KindCase{"assignment-stats", {{1, 1, "姓名"}, {2, 1, "王老师"}, {2, 3, "1班【语文】5节"}, {3, 3, "2班【语文】2.5节"}}},
                      KindCase{"division", {{1, 1, "教师任课分工表"}, {3, 3, "语文"}, {5, 1, "王老师"}, {5, 3, "1班、2班"}}}),
    [](const auto& info) {
        std::string name = info.param.what;
        for (char& ch : name)
            if (ch == '-') ch = '_';
        return name;
    });

// Option errors exit 2, while a save that fails exits 1. In every case the workbook must not
// appear.
TEST(CliDataExport, RefusalsWriteNothing) {
    DataFile d;
    const std::string before = readFileBytes(d.file);
    const std::string out = d.home.path("refused.xlsx");
    struct Refusal {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
        const char* says;
    } refusals[] = {
        {"an option of another kind", {"export", d.file, "--what", "assignments", "--ids", "1", "-o", out}, 2, "--ids"},
        {"no output", {"export", d.file, "--what", "division"}, 2, "-o"},
        {"a folder that does not exist",
         {"export", d.file, "--what", "subjects", "-o", d.home.path("nowhere/out.xlsx")}, 1, "无法保存EXCEL文件。"},
    };
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.name);
        const auto r = runCli(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // All cases share the one output path, so a workbook left by any case fails that case and
        // every later one.
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    // A missing output folder is not created on the way to refusing the save.
    EXPECT_FALSE(std::filesystem::exists(d.home.path("nowhere")));
    EXPECT_EQ(readFileBytes(d.file), before);
}

}  // namespace
}  // namespace karvela
