// karvela-cli import --basic and template --basic: the templates written,
// filled and imported again; the JSON summary; the save's questions answered
// No unless --yes; refusals and dry runs leave the data file byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "spreadsheet/sheet_reader.h"
#include "spreadsheet/workbook.h"
#include "spreadsheet/worksheet.h"
#include "store/data_file.h"
#include "store/database.h"
#include "store/file_lock.h"
#include "support/cli_runner.h"
#include "support/json_value.h"
#include "support/school_builder.h"
#include "support/spreadsheet_facts.h"
#include "support/temp_home.h"

namespace karvela::cli {
namespace {

using test::runCli;
using test::TempHome;

// Each test gets its own TempHome, so files from one test never reach another.
struct BasicImportCli : ::testing::Test {
    TempHome home;

    // 初一 (初一1班, 初一2班), 初二 (初二1班); 语文 5, 数学 4; 王老师 teaches 语文 in 初一1班.
    std::string school() {
        // Weekly periods are given in tenths: the 50 of 语文 is its 5 a week.
        test::SchoolBuilder b(home.path("s.kvx"));
        b.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0);
        b.grade("初一", {"初一1班", "初一2班"}).grade("初二", {"初二1班"});
        b.subject("语文", 50).subject("数学", 40);
        b.teacher("王老师", "王").assign(1, 1, 1, 50);
        return b.finish();
    }
    // Cells as text, except those given as numbers.
    std::string sheet(const std::string& name, const std::vector<std::tuple<int, int, std::string>>& texts,
                      const std::vector<std::tuple<int, int, double>>& numbers = {}) {
        // The sheet is saved under the test's home, and its path is returned for use as a command
        // argument.
        spreadsheet::Workbook book;
        auto& ws = book.addSheet();
        for (const auto& [r, c, t] : texts) ws.cell(r, c).setText(t);
        for (const auto& [r, c, x] : numbers) ws.cell(r, c).setNumber(x);
        const std::string path = home.path(name);
        EXPECT_TRUE(book.saveAs(path));
        return path;
    }
    // Queries run on a decrypted copy, so reading never opens or changes the data file itself;
    // columns are joined with ':', as in "1:1:60".
    std::vector<std::string> query(const std::string& file, const std::string& sql) {
        const std::string copy = home.path("read.kvx");
        test::writeFileBytes(copy, test::readFileBytes(file));
        EXPECT_TRUE(store::uncrypMDB(copy));
        auto db = store::Database::open(copy);
        EXPECT_TRUE(db);
        std::vector<std::string> out;
        auto st = (*db)->prepare(sql);
        while (st.next()) {
            std::string line;
            for (int i = 0; i < st.columnCount(); ++i) line += (i ? ":" : "") + st.text(i);
            out.push_back(line);
        }
        return out;
    }
    // Ordered by difid, the order in which assignments were stored.
    std::vector<std::string> assignments(const std::string& file) {
        return query(file,
                     "SELECT teaname, banname, kemuname, jieshu FROM renkebd r JOIN teabd t ON t.teaid=r.teaid "
                     "JOIN banbd b ON b.banid=r.banid JOIN kemubd k ON k.kemuid=r.keid ORDER BY difid");
    }
};

// Template, fill, import: subjects first, then the assignments of the new subject list.
TEST_F(BasicImportCli, TemplatesFilledAndImported) {
    const std::string file = school();
    const std::string subjects = home.path("科目.xlsx");
    auto r = runCli({"template", file, "--basic", "subjects", "-o", subjects});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    {
        auto read = spreadsheet::readFirstSheet(subjects);
        ASSERT_TRUE(read) << read.message();
        // Three rows are the header plus the two subjects; three columns are the label plus the
        // two grades.
        EXPECT_EQ(read->lastRow(), 3);
        EXPECT_EQ(read->lastColumn(), 3);
        for (const auto& [row, column, text] : std::vector<std::tuple<int, int, std::string>>{
                 {1, 1, "科目"}, {1, 2, "初一"}, {1, 3, "初二"}, {2, 1, "语文"}, {3, 1, "数学"}})
            EXPECT_EQ(read->text(row, column), text) << row << "," << column;
    }
    // Filled: 语文 6 in 初一 and 2.5 in 初二, a new subject 物理.
    r = runCli({"import", file, "--basic", "subjects",
                sheet("科目填好.xlsx", {{1, 1, "科目"}, {1, 2, "初一"}, {1, 3, "初二"}, {2, 1, "语文"}, {3, 1, "数学"},
                                        {4, 1, "物理"}, {4, 3, "1"}},
                      {{2, 2, 6}, {2, 3, 2.5}, {3, 2, 4}, {3, 3, 4}}),
                "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto json = test::parseJson(r.out);
    EXPECT_EQ(json.at("added").at("subjects").number(), 1);
    EXPECT_EQ(json.at("changed").at("subjects").number(), 2);
    EXPECT_TRUE(json.at("written").boolean());
    EXPECT_EQ(query(file, "SELECT kemuid, banid, jieshu FROM kemujieshu ORDER BY kemuid, banid"),
              (std::vector<std::string>{"1:1:60", "1:2:60", "1:3:25", "2:1:40", "2:2:40", "2:3:40", "3:3:10"}));

    const std::string teaching = home.path("任课.xlsx");
    // The new template follows the new subject list: 物理 is row 4, and the columns are the label
    // plus the three classes.
    r = runCli({"template", file, "--basic", "assignments", "-o", teaching});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    {
        auto read = spreadsheet::readFirstSheet(teaching);
        ASSERT_TRUE(read) << read.message();
        for (const auto& [row, column, text] : std::vector<std::tuple<int, int, std::string>>{
                 {1, 1, "科目"}, {1, 2, "初一1班"}, {1, 4, "初二1班"}, {2, 1, "语文"}, {4, 1, "物理"}})
            EXPECT_EQ(read->text(row, column), text) << row << "," << column;
        EXPECT_EQ(read->lastRow(), 4);
        EXPECT_EQ(read->lastColumn(), 4);
    }
    // A cell lists name,count pairs split by an ASCII or a full-width comma, so 张三 and 李四 get 30
    // tenths each; a name alone, like 王老师 or 赵六, takes the subject's full weekly count for that
    // class.
    r = runCli({"import", file, "--basic", "assignments",
                sheet("任课填好.xlsx", {{1, 1, "科目"}, {1, 2, "初一1班"}, {1, 3, "初一2班"}, {1, 4, "初二1班"},
                                        {2, 1, "语文"}, {3, 1, "数学"}, {4, 1, "物理"}, {2, 2, "张三,3，李四,3"},
                                        {2, 3, "王老师"}, {4, 4, "赵六"}, {3, 2, "钱七,两"}}),
                "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    json = test::parseJson(r.out);
    // Four assignments, three new teachers (王老师 already exists), and the 钱七 cell reported with its
    // cell reference B3.
    EXPECT_EQ(json.at("added").at("assignments").number(), 4);
    EXPECT_EQ(json.at("added").at("teachers").number(), 3);
    EXPECT_EQ(json.at("skipped").at(0).string(), "钱七,两(B3)");
    // Exactly these four remain, so 王老师's earlier assignment in 初一1班 is not kept.
    EXPECT_EQ(assignments(file), (std::vector<std::string>{"张三:初一1班:语文:30", "李四:初一1班:语文:30",
                                                          "王老师:初一2班:语文:60", "赵六:初二1班:物理:10"}));
}

// Fill C0C0C0 must mark the header cells the import reads, and must be absent from cells beyond
// the table and from the filled-in cells.
TEST_F(BasicImportCli, TemplatesAreGreyWhereTheImportReadsHeaders) {
    const std::string file = school();
    const std::string subjects = home.path("s.xlsx"), teaching = home.path("a.xlsx");
    ASSERT_EQ(runCli({"template", file, "--basic", "subjects", "-o", subjects}).exitCode, 0);
    ASSERT_EQ(runCli({"template", file, "--basic", "assignments", "-o", teaching}).exitCode, 0);
    const auto s = test::readSpreadsheetFacts(subjects);
    KARVELA_REQUIRE_FACTS(s);
    for (const char* fact : {"S0!A1 fill C0C0C0", "S0!C1 fill C0C0C0"}) EXPECT_TRUE(s.has(fact)) << fact;
    for (const char* fact : {"S0!D1 fill C0C0C0", "S0!A2 fill C0C0C0"}) EXPECT_FALSE(s.has(fact)) << fact;
    const auto a = test::readSpreadsheetFacts(teaching);
    KARVELA_REQUIRE_FACTS(a);
    for (const char* fact : {"S0!A1 fill C0C0C0", "S0!D1 fill C0C0C0", "S0!A3 fill C0C0C0"})
        EXPECT_TRUE(a.has(fact)) << fact;
    for (const char* fact : {"S0!B2 fill C0C0C0", "S0!A4 fill C0C0C0", "S0!E1 fill C0C0C0"})
        EXPECT_FALSE(a.has(fact)) << fact;
}

TEST_F(BasicImportCli, ClassesAndTeachersWithTheirSummaries) {
    const std::string file = school();
    // Row 1 names the grade and the rows below name its classes; the new grade gets id 3 and its
    // classes continue after the three existing ones, ending at 5.
    auto r = runCli({"import", file, "--basic", "classes",
                     sheet("班.xlsx", {{1, 1, "初三"}, {2, 1, "初三1班"}, {3, 1, "初三2班"}}), "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto json = test::parseJson(r.out);
    EXPECT_EQ(json.at("kind").string(), "classes");
    EXPECT_EQ(json.at("added").at("grades").number(), 1);
    EXPECT_EQ(json.at("added").at("classes").number(), 2);
    EXPECT_EQ(json.at("message").string(), "成功从Excel导入班级名称");
    EXPECT_EQ(query(file, "SELECT banid, banname, jiid FROM banbd ORDER BY banid").back(), "5:初三2班:3");

    // Teachers are read from row 2, full name in column 1 and short name in column 2.
    r = runCli({"import", file, "--basic", "teachers", sheet("师.xlsx", {{2, 1, "李老师"}, {2, 2, "李"}})});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("导入教师名单完成"), std::string::npos) << r.out;
    EXPECT_EQ(query(file, "SELECT teaid, teaname, teaname2 FROM teabd ORDER BY teaid"),
              (std::vector<std::string>{"1:王老师:王", "2:李老师:李"}));
}

// A duplicate teacher name raises a question; without --yes it is answered No, the command exits 2
// with the question on stderr, the JSON still reports written false, and the file keeps its bytes.
TEST_F(BasicImportCli, QuestionsAnsweredNoUnlessYes) {
    const std::string file = school();
    const std::string twice = sheet("重名.xlsx", {{2, 1, "王老师"}});
    const std::string before = test::readFileBytes(file);
    auto r = runCli({"import", file, "--basic", "teachers", twice, "--json"});
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find("发现有教师重名，确认正确继续保存吗？"), std::string::npos) << r.err;
    auto json = test::parseJson(r.out);
    EXPECT_FALSE(json.at("written").boolean());
    EXPECT_NE(json.at("message").string().find("发现有教师重名"), std::string::npos);
    EXPECT_TRUE(test::readFileBytes(file) == before);

    // With --yes the same import saves, keeping both teachers of the same name.
    r = runCli({"import", file, "--basic", "teachers", twice, "--yes"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(query(file, "SELECT teaname FROM teabd ORDER BY teaid"), (std::vector<std::string>{"王老师", "王老师"}));
}

TEST_F(BasicImportCli, RefusalsAndDryRunsLeaveTheFile) {
    const std::string file = school();
    const std::string broken = home.path("坏.xlsx");
    test::writeFileBytes(broken, "PK\x03\x04 broken");
    const std::string good = sheet("班.xlsx", {{1, 1, "初三"}, {2, 1, "初三1班"}});
    // what labels the case, and says must appear in stderr; the empty text of the dry run matches
    // any stderr.
    const struct {
        const char* what;
        std::vector<std::string> args;
        int exitCode;
        const char* says;  // in stderr
    } cases[] = {
        {"a sheet the reader refuses", {"import", file, "--basic", "classes", broken}, 2,
         "无法打开Excel文件，请检查文件是否损坏。\n"},
        {"a check of the save", {"import", file, "--basic", "classes", sheet("重.xlsx", {{1, 1, "初一"}, {2, 1, "x"}})},
         2, "年级名称不能重复"},
        {"over capacity, not confirmed",
         {"import", file, "--basic", "subjects", sheet("满.xlsx", {{1, 2, "初一"}, {2, 1, "语文"}, {2, 2, "40"}})}, 2,
         "有的年级的节数合计超出了课时容量"},
        {"an unknown sort", {"import", file, "--basic", "rooms", good}, 2, "unknown kind"},
        {"no sheet", {"import", file, "--basic", "classes"}, 2, "usage: karvela-cli import FILE"},
        {"--yes for another kind", {"import", file, "--rooms", good, "--yes"}, 2, "--yes"},
        {"a sheet that is not there", {"import", file, "--basic", "classes", home.path("无.xlsx")}, 2, "不存在"},
        {"a dry run", {"import", file, "--basic", "classes", good, "--dry-run"}, 0, ""},
        {"a template of a sort the import alone has", {"template", file, "--basic", "classes", "-o", home.path("t.xlsx")},
         2, "unknown kind"},
    };
    // One snapshot for all cases, so a write by any case fails the check of every later case too.
    const std::string before = test::readFileBytes(file);
    for (const auto& c : cases) {
        const auto r = runCli(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.what << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.what << ": " << r.err;
        EXPECT_TRUE(test::readFileBytes(file) == before) << c.what;
    }
    // A dry run says what it would have done.
    const auto r = runCli({"import", file, "--basic", "classes", good, "--dry-run", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto json = test::parseJson(r.out);
    EXPECT_TRUE(json.at("dry_run").boolean());
    EXPECT_FALSE(json.at("written").boolean());
    EXPECT_EQ(json.at("added").at("classes").number(), 1);
    EXPECT_TRUE(test::readFileBytes(file) == before);

    // A file the program holds.
    store::DataFileLock program;
    ASSERT_TRUE(program.acquire(file, store::DataFileLock::Kind::Exclusive));
    const auto held = runCli({"import", file, "--basic", "classes", good});
    EXPECT_EQ(held.exitCode, 2);
    EXPECT_NE(held.err.find("要打开的数据文件可能正在使用中。"), std::string::npos) << held.err;
    EXPECT_TRUE(test::readFileBytes(file) == before);
}

}  // namespace
}  // namespace karvela::cli
