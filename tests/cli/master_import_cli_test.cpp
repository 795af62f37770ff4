// karvela-cli template --master and import --master: the empty sheet written,
// filled and read back; the JSON report; --dry-run; and every refusal (a sheet
// with a problem, a file the reader refuses, teachers sharing a name without
// --yes, a file the program holds) leaving the data file byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "spreadsheet/cell_ref.h"
#include "spreadsheet/sheet_reader.h"
#include "spreadsheet/workbook.h"
#include "spreadsheet/worksheet.h"
#include "store/data_file.h"
#include "store/database.h"
#include "store/file_lock.h"
#include "support/cli_runner.h"
#include "support/json_value.h"
#include "support/school_builder.h"
#include "support/temp_home.h"

namespace karvela::cli {
namespace {

using test::runCli;

// A lesson to write into the template: the subject goes at (row, column) and the teacher goes in
// the row below, in the same column.
struct Filled {
    int row;
    const char* column;
    const char* subject;
    const char* teacher;
};

// Each test owns a temp home. school() builds the data file there, and filledTemplate writes the
// command's template from that file and fills it.
struct MasterImportCli : ::testing::Test {
    test::TempHome home;

    // Monday..Friday, 2+2 periods; 一班, 二班; 语文 (王), 数学 (李).
    std::string school(bool sharedName = false) {
        // With sharedName, both teachers get the same name, which the import refuses without
        // --yes.
        test::SchoolBuilder b(home.path("s.kvx"));
        b.weekdays({1, 2, 3, 4, 5}).periods(2, 2, 0).grade("初一", {"一班", "二班"});
        b.subject("语文", 20).subject("数学", 20);
        b.teacher("王").teacher(sharedName ? "王" : "李");
        b.assign(1, 1, 1, 20).assign(2, 1, 2, 20).assign(1, 2, 1, 20).assign(2, 2, 2, 20);
        b.lesson(1, 1, 1, 1, 1).lesson(1, 1, 2, 2, 2);
        return b.finish();
    }

    // The template the command writes, read back and filled in a copy.
    std::string filledTemplate(const std::string& file, const std::vector<Filled>& lessons,
                               const std::string& name = "filled.xlsx") {
        const std::string empty = home.path("template.xlsx");
        // The template comes from the command itself, so the row and column layout the tests fill
        // is the command's own.
        const auto r = runCli({"template", file, "--master", "-o", empty});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        auto read = spreadsheet::readFirstSheet(empty);
        EXPECT_TRUE(read) << read.message();
        spreadsheet::Workbook book;
        auto& ws = book.addSheet();
        // Cells are copied as text. If the read fails, only the filled lessons are written.
        if (read)
            for (const auto& cell : read->cells()) ws.cell(cell.row, cell.column).setText(read->text(cell.row, cell.column));
        for (const Filled& f : lessons) {
            // Column letters are turned into numbers; for example, "B" becomes 2.
            const int c = spreadsheet::columnNumber(f.column);
            ws.cell(f.row, c).setText(f.subject);
            // The teacher row sits directly under the subject row, so each class takes two sheet
            // rows.
            ws.cell(f.row + 1, c).setText(f.teacher);
        }
        const std::string path = home.path(name);
        // A failed save is recorded, but the path is still returned to the caller.
        EXPECT_TRUE(book.saveAs(path));
        return path;
    }

    // The lessons of a data file as "class:weekday:period:teacher:subject:half".
    std::vector<std::string> lessons(const std::string& file) {
        const std::string copy = home.path("read.kvx");
        // Reads a byte copy decrypted in place by uncrypMDB, so the data file itself is never
        // opened and its bytes stay comparable.
        test::writeFileBytes(copy, test::readFileBytes(file));
        EXPECT_TRUE(store::uncrypMDB(copy));
        auto db = store::Database::open(copy);
        EXPECT_TRUE(db);
        std::vector<std::string> out;
        auto st = (*db)->prepare(
            "SELECT theban, theday, thejie, thetea, theke, COALESCE(ishalf, 0) FROM kechenbd "
            "ORDER BY theban, theday, thejie, ishalf");
        while (st.next()) {
            std::string row;
            // Each of the six columns is printed as an integer and joined with colons, such as
            // "1:1:1:1:1:0".
            for (int i = 0; i < 6; ++i) row += (i ? ":" : "") + std::to_string(st.integer(i));
            out.push_back(row);
        }
        return out;
    }
};

// Four filled cells, one holding two entries, give five lessons. The subject and teacher new to
// the file are listed and created.
TEST_F(MasterImportCli, TemplateFilledAndImported) {
    const std::string file = school();
    // 一班 row 6, 二班 row 8; Monday B..E, Tuesday F..I.
    const std::string sheet = filledTemplate(file, {{6, "B", "语文", "王"},
                                                    {6, "D", "美术 | 数学", "钱 | 李"},
                                                    {8, "B", "数学", "李"},
                                                    {8, "F", "语文", "王"}});
    const auto r = runCli({"import", file, "--master", sheet, "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto json = test::parseJson(r.out);
    EXPECT_FALSE(json.at("dry_run").boolean());
    EXPECT_TRUE(json.at("written").boolean());
    EXPECT_EQ(json.at("classes").size(), 2u);
    EXPECT_EQ(json.at("classes").at(1).string(), "二班");
    EXPECT_EQ(json.at("unmatched_classes").size(), 0u);
    EXPECT_EQ(json.at("new_subjects").at(0).string(), "美术");
    EXPECT_EQ(json.at("new_teachers").at(0).string(), "钱");
    EXPECT_EQ(json.at("lessons").number(), 5);
    EXPECT_EQ(json.at("problems").size(), 0u);
    // The split cell in column D is Monday period 3 and is stored as two lessons. The first
    // entry's new subject and teacher take id 3 with half 1, and the second entry takes half 2.
    EXPECT_EQ(lessons(file), (std::vector<std::string>{"1:1:1:1:1:0", "1:1:3:3:3:1", "1:1:3:2:2:2", "2:1:1:2:2:0",
                                                       "2:2:1:1:1:0"}));
}

// The dry run checks the sheet, reports one lesson and writes nothing.
TEST_F(MasterImportCli, DryRunChecksEverythingAndWritesNothing) {
    const std::string file = school();
    const std::string sheet = filledTemplate(file, {{6, "C", "语文", "王"}});
    const std::string before = test::readFileBytes(file);
    const auto r = runCli({"import", file, "--master", sheet, "--dry-run", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto json = test::parseJson(r.out);
    EXPECT_TRUE(json.at("dry_run").boolean());
    EXPECT_FALSE(json.at("written").boolean());
    EXPECT_EQ(json.at("lessons").number(), 1);
    EXPECT_TRUE(test::readFileBytes(file) == before);
}

TEST_F(MasterImportCli, RefusalsLeaveTheFileAsItWas) {
    const std::string file = school();
    // The same teacher is put in both classes at Monday period 1 (column B), which the check
    // reports at the second class's row.
    const std::string combined = filledTemplate(file, {{6, "B", "语文", "王"}, {8, "B", "语文", "王"}}, "combined.xlsx");
    const std::string broken = home.path("坏.xlsx");
    // The file starts with the zip local-file signature but holds nothing else readable, so the
    // reader refuses it as damaged.
    test::writeFileBytes(broken, "PK\x03\x04 broken");
    const std::string before = test::readFileBytes(file);
    const struct {
        const char* what;
        std::string sheet;
        std::string says;
        // True when the JSON must list at least one problem: only a sheet that was read has
        // problems to list.
        bool problems;  // the JSON lists the check's problems
    } cases[] = {
        {"a teacher in two classes at once", combined, "第8行第B列 王 出现同时上多个班的情况", true},
        {"a damaged spreadsheet", broken, "无法打开Excel文件，请检查文件是否损坏。", false},
    };
    for (const auto& c : cases)
        for (bool dryRun : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (dryRun ? " (dry run)" : ""));
            // --yes answers any question, so the refusal comes from the sheet itself, both with
            // and without --dry-run.
            std::vector<std::string> args{"import", file, "--master", c.sheet, "--json", "--yes"};
            if (dryRun) args.push_back("--dry-run");
            const auto r = runCli(args);
            EXPECT_EQ(r.exitCode, 2) << r.err;
            EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
            const auto json = test::parseJson(r.out);
            EXPECT_FALSE(json.at("written").boolean());
            EXPECT_EQ(json.has("problems") && json.at("problems").size() > 0, c.problems);
            EXPECT_TRUE(test::readFileBytes(file) == before);
        }
    // A file the program holds.
    store::DataFileLock program;
    // This process holds the exclusive lock until the test ends, so the command must refuse the
    // file instead of writing it.
    ASSERT_TRUE(program.acquire(file, store::DataFileLock::Kind::Exclusive));
    const auto r = runCli({"import", file, "--master", combined});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("要打开的数据文件可能正在使用中。"), std::string::npos) << r.err;
    EXPECT_TRUE(test::readFileBytes(file) == before);
}

// With two teachers sharing a name, the import refuses until --yes is given, and then it stores
// the lesson.
TEST_F(MasterImportCli, TeachersSharingANameNeedYes) {
    const std::string file = school(true);
    const std::string sheet = filledTemplate(file, {{6, "C", "语文", "王"}});
    const std::string before = test::readFileBytes(file);
    auto r = runCli({"import", file, "--master", sheet});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("原有数据存在重名教师"), std::string::npos) << r.err;
    EXPECT_TRUE(test::readFileBytes(file) == before);
    r = runCli({"import", file, "--master", sheet, "--yes"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("导入完成"), std::string::npos) << r.out;
    // The filled cell is Monday period 2 (column C) of the first class, for teacher 1 and subject
    // 1.
    EXPECT_EQ(lessons(file), std::vector<std::string>{"1:1:2:1:1:0"});
}

// A school with weekdays and periods but no classes makes the template command refuse with exit 2.
TEST_F(MasterImportCli, TemplateNeedsClassesAndPeriods) {
    test::SchoolBuilder b(home.path("empty.kvx"));
    b.weekdays({1, 2, 3, 4, 5}).periods(2, 2, 0);
    const std::string file = b.finish();
    const auto r = runCli({"template", file, "--master", "-o", home.path("t.xlsx")});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("至少要先将班级、课时节数设置好"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace karvela::cli
