// karvela-cli import --rooms: the room window's import and save without a
// window: appended rooms, the two checks with exit status 2 and nothing written,
// --dry-run, and the open-file guard.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "spreadsheet/workbook.h"
#include "spreadsheet/worksheet.h"
#include "store/data_file.h"
#include "store/database.h"
#include "store/file_lock.h"
#include "support/cli_runner.h"
#include "support/school_builder.h"
#include "support/temp_home.h"

namespace karvela::cli {
namespace {

using test::runCli;
using test::TempHome;

// Each test gets its own TempHome, so the fixed names s.kvx, rooms.xlsx and read.kvx never clash
// across tests.
struct ImportRoomsCli : ::testing::Test {
    TempHome home;

    // A school with the lab (1) and the computer room (2); 物理 uses the lab.
    std::string school() {
        // Two rooms are added, so imported rooms start at position 3. room(name, number, capacity)
        // shows up in rooms() as "1:实验室:2:1".
        test::SchoolBuilder b(home.path("s.kvx"));
        b.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"1班"});
        b.subject("物理", 20).subject("信息", 10);
        b.room("实验室", 2, 1).room("电脑室", 1, 1);
        // A raw update on the builder's open database, run before finish() returns the file path.
        b.db().exec("UPDATE kemubd SET roomid=1 WHERE kemuid=1");
        return b.finish();
    }
    // A sheet in the import layout: a header row, then name, number, capacity.
    std::string sheet(const std::vector<std::vector<std::string>>& rows) {
        // Every call saves to the same rooms.xlsx path, so a loop reuses one file name for each
        // case.
        spreadsheet::Workbook book;
        auto& ws = book.addSheet();
        ws.cell(1, 1).setText("场室");
        // Row 1 holds only the header in A1. Data row r goes to sheet row r+2 and value c to
        // column c+1; rows[0][0] lands in cell(2,1).
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (std::size_t c = 0; c < rows[r].size(); ++c)
                ws.cell(static_cast<int>(r) + 2, static_cast<int>(c) + 1).setText(rows[r][c]);
        const std::string path = home.path("rooms.xlsx");
        EXPECT_TRUE(book.saveAs(path));
        return path;
    }
    // Returns each room as "id:number-free name:number:capacity" in id order, read from a copy so
    // the checked file is never rewritten.
    std::vector<std::string> rooms(const std::string& file) {
        std::vector<std::string> out;
        // Overwritten on each call; the copy is decoded in place, not the data file.
        const std::string copy = home.path("read.kvx");
        test::writeFileBytes(copy, test::readFileBytes(file));
        EXPECT_TRUE(store::uncrypMDB(copy));
        auto db = store::Database::open(copy);
        EXPECT_TRUE(db);
        auto st = (*db)->prepare("SELECT roomid, roomname, roomnum, roomsize FROM roombd ORDER BY roomid");
        while (st.next())
            out.push_back(std::to_string(st.integer(0)) + ":" + st.text(1) + ":" + std::to_string(st.integer(2)) +
                          ":" + std::to_string(st.integer(3)));
        return out;
    }
};

TEST_F(ImportRoomsCli, AppendsAndSaves) {
    const std::string file = school();
    // The second row has a non-number count and an empty capacity; the expected result stores both
    // as 1, giving "4:机房:1:1".
    const std::string rooms_ = sheet({{"舞蹈室", "2", "3"}, {"机房", "x", ""}});
    const auto r = runCli({"import", file, "--rooms", rooms_, "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The success message goes to stderr while the JSON report goes to stdout.
    EXPECT_NE(r.err.find("成功导入公共场室"), std::string::npos) << r.err;
    for (const char* part : {"\"imported\":2", "\"existing\":2", "\"dry_run\":false",
                             R"({"position":3,"name":"舞蹈室","number":2,"capacity":3})"})
        EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;
    // Appended after the two existing rooms, so the imported rooms get ids 3 and 4 in sheet order.
    EXPECT_EQ(rooms(file), (std::vector<std::string>{"1:实验室:2:1", "2:电脑室:1:1", "3:舞蹈室:2:3", "4:机房:1:1"}));
}

// Each bad sheet is tried with and without --dry-run. Both must exit 2, name the row on stderr,
// print an "error" key in the JSON, and leave the bytes unchanged.
TEST_F(ImportRoomsCli, RefusalsWriteNothing) {
    const struct {
        const char* what;
        std::vector<std::vector<std::string>> rows;
        std::vector<std::string> expect;  // in stderr
    } cases[] = {
        {"a name the file has", {{"舞蹈室", "1", "1"}, {"电脑室", "1", "1"}}, {"第4个场室（表格第3行）：重名，请修改。"}},
        {"number 0", {{"舞蹈室", "0", "1"}}, {"第3个场室（表格第2行）：场室的个数、容量最少要有1个。"}},
    };
    // Read once; every refusal below is compared with these same bytes.
    const std::string file = school();
    const std::string before = test::readFileBytes(file);
    for (const auto& c : cases) {
        for (bool dryRun : {false, true}) {
            // Positions count the file's two rooms first. 电脑室 as the second data row is the 4th
            // room (2+2) on sheet row 3, after the header. The lone bad row in the second case is
            // the 3rd room on row 2.
            std::vector<std::string> args{"import", file, "--rooms", sheet(c.rows), "--json"};
            if (dryRun) args.push_back("--dry-run");
            const auto r = runCli(args);
            EXPECT_EQ(r.exitCode, 2) << c.what << ": " << r.err;
            for (const auto& part : c.expect) EXPECT_NE(r.err.find(part), std::string::npos) << c.what << ": " << r.err;
            EXPECT_NE(r.out.find("\"error\":"), std::string::npos) << c.what << ": " << r.out;
            EXPECT_TRUE(test::readFileBytes(file) == before) << c.what;
        }
    }
    // An unreadable sheet, and a sheet that is not there.
    const std::string broken = home.path("坏.xlsx");
    // Starts with the zip local-header signature that xlsx files begin with, followed by junk; the
    // expected message is the damaged-file one.
    test::writeFileBytes(broken, "PK\x03\x04 broken");
    // Only the substring "不存在" is required for the missing file.
    for (const auto& [path, says] : std::vector<std::pair<std::string, std::string>>{
             {broken, "无法打开Excel文件，请检查文件是否损坏。"}, {home.path("没有.xlsx"), "不存在"}}) {
        const auto r = runCli({"import", file, "--rooms", path});
        EXPECT_EQ(r.exitCode, 2) << path;
        EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
        EXPECT_TRUE(test::readFileBytes(file) == before) << path;
    }
    // No kind to import, or an option twice.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"import", file}, {"import", file, "--rooms", broken, "--rooms", broken}, {"import", "--rooms", broken}}) {
        // The three lines are: no kind given, --rooms twice, and no FILE (the word after import is
        // --rooms). Each must print the import usage line naming --rooms.
        const auto r = runCli(args);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_NE(r.err.find("usage: karvela-cli import FILE "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("--rooms"), std::string::npos) << r.err;
    }
    EXPECT_TRUE(test::readFileBytes(file) == before);
}

// A dry run exits 0 and reports where the room would go (position 3, dry_run true), but writes
// nothing.
TEST_F(ImportRoomsCli, DryRunReportsAndLeavesTheFile) {
    const std::string file = school();
    const std::string before = test::readFileBytes(file);
    // The sheet is built inline; its one row becomes position 3 after the file's two rooms.
    const auto r = runCli({"import", file, "--rooms", sheet({{"舞蹈室", "2", "3"}}), "--dry-run", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("\"dry_run\":true"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(R"({"position":3,"name":"舞蹈室","number":2,"capacity":3})"), std::string::npos) << r.out;
    EXPECT_TRUE(test::readFileBytes(file) == before);
}

TEST_F(ImportRoomsCli, AFileTheProgramHoldsIsRefused) {
    const std::string file = school();
    const std::string rooms_ = sheet({{"舞蹈室", "2", "3"}});
    store::DataFileLock program;
    // Held exclusively in this process for the rest of the test.
    ASSERT_TRUE(program.acquire(file, store::DataFileLock::Kind::Exclusive));
    const std::string before = test::readFileBytes(file);
    // Even --dry-run, which never writes, is refused while the file is held.
    for (bool dryRun : {false, true}) {
        std::vector<std::string> args{"import", file, "--rooms", rooms_};
        if (dryRun) args.push_back("--dry-run");
        const auto r = runCli(args);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_NE(r.err.find("要打开的数据文件可能正在使用中。"), std::string::npos) << r.err;
        EXPECT_TRUE(test::readFileBytes(file) == before);
    }
}

}  // namespace
}  // namespace karvela::cli
