// karvela-cli sheet: the reader's view of a workbook, as text and as JSON.
#include <gtest/gtest.h>

#include <string>

#include "spreadsheet/cell_value.h"
#include "support/cli_runner.h"
#include "support/temp_home.h"

namespace karvela::cli {
namespace {

// The fixture directory is built from KARVELA_TEST_DATA_DIR, a macro the build has to define;
// without it this file does not compile.
const std::string kFixtures = std::string(KARVELA_TEST_DATA_DIR) + "/spreadsheets";

TEST(CliSheet, PrintsEveryCellWithItsKind) {
    // Each expected line below is checked only as a substring of stdout, so the order of the lines
    // and any extra output are not tested.
    const auto run = test::runCli({"sheet", kFixtures + "/sample-libreoffice.xlsx"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The cell count of 20 is well below 8 rows times 5 columns (40), so the count is not the area
    // of the grid.
    for (const char* line : {"format: xlsx\n", "sheet: 导入数据\n", "rows: 8, columns: 5, cells: 20\n",
                             "row\tcolumn\tcell\tkind\tvalue\n", "2\t1\tA2\ttext\t张三\n", "2\t2\tB2\tinteger\t12\n",
                             "3\t2\tB3\tfloat\t2.5\n", "3\t3\tC3\tdatetime\t2024-09-01 13:10:00\n",
                             "4\t3\tC4\tboolean\tTRUE\n", "merged\tA8:B9\n"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
}

TEST(CliSheet, JsonHoldsValuesAndTheTextCallersTake) {
    // This reads the .xls fixture, where the text form above read the .xlsx one; both give the
    // same sheet name and row count.
    const auto run = test::runCli({"sheet", "--json", kFixtures + "/sample-excel97.xls"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Serials in full, so that a time of day survives.
    const std::string afternoon = spreadsheet::formatNumber(spreadsheet::dateTimeSerial({2024, 9, 1, 13, 10, 0}));
    for (const std::string& part :
         {std::string("\"format\":\"xls\""), std::string("\"sheet\":\"导入数据\""), std::string("\"rows\":8"),
          std::string(R"({"row":3,"column":2,"ref":"B3","kind":"float","value":2.5,"text":"2"})"),
          R"({"row":3,"column":3,"ref":"C3","kind":"datetime","value":"2024-09-01 13:10:00","serial":)" + afternoon +
              R"(,"text":""})",
          std::string(R"("merges":[])")})
        EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << run.out;
    // These two checks together require exactly one line: the first newline must also be the last
    // character.
    EXPECT_EQ(run.out.back(), '\n');
    EXPECT_EQ(run.out.find('\n'), run.out.size() - 1);  // one JSON object on one line
}

TEST(CliSheet, ARefusedFileSaysWhy) {
    test::TempHome home;
    // The file holds comma-separated text under an .xls name, so the extension alone does not get
    // it accepted.
    test::writeFileBytes(home.path("名单.xls"), "姓名,节数\n");
    const auto run = test::runCli({"sheet", "--json", home.path("名单.xls")});
    // In JSON mode the refusal shows in two places, the message on stderr and an "error" field on
    // stdout, and both must name the file.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("“名单.xls”不是Excel表格文件"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("\"error\":\"“名单.xls”不是Excel表格文件"), std::string::npos) << run.out;
    // With no FILE argument the command exits 2 and prints its usage line.
    const auto usage = test::runCli({"sheet"});
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_NE(usage.err.find("usage: karvela-cli sheet FILE [--json]"), std::string::npos);
}

}  // namespace
}  // namespace karvela::cli
