// karvela-cli export --what tea-groups|kemu-groups and import --tea-groups|
// --kemu-groups: a list exported from one school replaces the groups of another
// without a question, names without a match are reported, and a refused sheet
// or a file a running Karvela holds leaves everything as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "spreadsheet/workbook.h"
#include "store/database.h"
#include "store/file_lock.h"
#include "store/file_ops.h"
#include "support/cli_runner.h"
#include "support/school_builder.h"
#include "support/temp_home.h"

namespace karvela {
namespace {

using test::readFileBytes;
using test::runCli;
using test::SchoolBuilder;
using test::TempHome;

// Teachers 王, 李, 张三; subjects 语文, 数学, 英语; `groups` rows as SQL for both kinds.
std::string school(TempHome& home, const std::string& name, const std::string& groupsSql) {
    // One class and three teachers in insertion order, so 王, 李 and 张三 get ids 1 to 3, and 语文, 数学
    // and 英语 likewise get ids 1 to 3.
    SchoolBuilder b(home.path(name));
    b.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"1班"});
    b.teacher("王").teacher("李").teacher("张三");
    b.subject("语文", 50).subject("数学", 40).subject("英语", 30);
    // The group rows are run as one script, and only when given, so a school can start without any
    // groups.
    if (!groupsSql.empty()) b.db().execScript(groupsSql);
    return b.finish();
}

// "id name: member, member" per group, read from the file as it rests.
std::vector<std::string> groupsOf(const std::string& file, const std::string& kind) {
    // Opens the file read-only at rest and lists groups by id, with members in rowid order. Member
    // order is therefore part of every comparison, and a group without members ends at its colon.
    const bool tea = kind == "tea";
    auto db = store::Database::open(file, store::Database::Mode::ReadOnlyAtRest);
    EXPECT_TRUE(db) << db.message();
    // The EXPECT above has already recorded the failure; an empty list is returned so the caller's
    // comparison fails too.
    if (!db) return {};
    std::vector<std::string> out;
    auto g = (*db)->prepare(tea ? "SELECT ZId, ZMC FROM Z_Tea ORDER BY ZId" : "SELECT ZId, ZMC FROM Z_Kemu ORDER BY ZId");
    while (g.next()) {
        std::string line = std::to_string(g.integer(0)) + " " + g.text(1) + ":";
        auto m = (*db)->prepare(tea ? "SELECT t.teaname FROM Z_TeaMD m JOIN teabd t ON t.teaid=m.TeaId WHERE m.ZId=?1 "
                                      "ORDER BY m.rowid"
                                    : "SELECT k.kemuname FROM Z_KemuMD m JOIN kemubd k ON k.kemuid=m.KemuId "
                                      "WHERE m.ZId=?1 ORDER BY m.rowid");
        m.bind(1, g.integer(0));
        while (m.next()) line += " " + m.text(0);
        out.push_back(line);
    }
    return out;
}

// Member rows are (group, teacher or subject id). Group 1 lists teacher 3 before teacher 1, which
// groupsOf must keep as "张三 王"; group 2 has no members.
const char* kGroupsA =
    "INSERT INTO Z_Tea VALUES(1, '语文组'), (2, '空组'), (3, '全体');"
    "INSERT INTO Z_TeaMD VALUES(1, 3), (1, 1), (3, 1), (3, 2), (3, 3);"
    "INSERT INTO Z_Kemu VALUES(1, '主科');"
    "INSERT INTO Z_KemuMD VALUES(1, 2), (1, 1);";
// Different names and members from kGroupsA, so a replacement (rather than a merge) shows in the
// result.
const char* kGroupsB =
    "INSERT INTO Z_Tea VALUES(1, '旧组');"
    "INSERT INTO Z_TeaMD VALUES(1, 2);"
    "INSERT INTO Z_Kemu VALUES(1, '旧科目组'), (2, '另一组');";

TEST(GroupsCli, AnExportedListReplacesTheGroupsOfAnotherSchool) {
    TempHome home;
    const std::string a = school(home, "a.kvx", kGroupsA), b = school(home, "b.kvx", kGroupsB);
    for (const std::string kind : {"tea", "kemu"}) {
        SCOPED_TRACE(kind);
        const std::string out = home.path(kind + ".xlsx");
        const auto exported = runCli({"export", a, "--what", kind + "-groups", "-o", out, "--json"});
        ASSERT_EQ(exported.exitCode, 0) << exported.err;
        // The JSON reports the output path, matched as raw text in the output.
        EXPECT_NE(exported.out.find("\"output\":\"" + out + "\""), std::string::npos) << exported.out;

        // A dry run reports and leaves the file byte for byte.
        const std::string before = readFileBytes(b);
        const auto dry = runCli({"import", b, "--" + kind + "-groups", out, "--dry-run", "--json"});
        ASSERT_EQ(dry.exitCode, 0) << dry.err;
        EXPECT_NE(dry.out.find("\"dry_run\":true"), std::string::npos) << dry.out;
        // Compared as bytes: the dry run must leave the file byte for byte as it was.
        EXPECT_TRUE(readFileBytes(b) == before);

        const auto imported = runCli({"import", b, "--" + kind + "-groups", out, "--json"});
        ASSERT_EQ(imported.exitCode, 0) << imported.err;
        // After the import, b's groups match a's in ids, names and member order. Nothing of
        // kGroupsB survives for this kind.
        EXPECT_EQ(groupsOf(b, kind), groupsOf(a, kind));
        EXPECT_NE(imported.out.find("\"unmatched\":[]"), std::string::npos) << imported.out;
    }
    // After both kinds, b has a's groups for each; the tea import did not touch the kemu groups,
    // and the reverse holds too.
    EXPECT_EQ(groupsOf(b, "tea"), (std::vector<std::string>{"1 语文组: 张三 王", "2 空组:", "3 全体: 王 李 张三"}));
    EXPECT_EQ(groupsOf(b, "kemu"), (std::vector<std::string>{"1 主科: 数学 语文"}));
}

TEST(GroupsCli, NamesWithoutAMatchAreReportedAndTheRestImported) {
    TempHome home;
    const std::string file = school(home, "s.kvx", kGroupsB);
    const std::string sheet = home.path("groups.xlsx");
    {
        spreadsheet::Workbook book;
        auto& s = book.addSheet();
        s.cell(1, 1).setText("一组");
        s.cell(2, 1).setText("李");
        // No teacher has this name, so it is reported as unmatched.
        s.cell(3, 1).setText("赵六");
        s.cell(1, 2).setText("二组");
        // With the space this does not match 张三: names are compared as written, and the cell is
        // reported as B2.
        s.cell(2, 2).setText("张 三");
        ASSERT_TRUE(book.saveAs(sheet));
    }
    const auto r = runCli({"import", file, "--tea-groups", sheet});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Unmatched names are listed with their cells, column A before column B, on a line ending in a
    // plain "\n".
    EXPECT_NE(r.out.find("无对应名称：赵六(A3),张 三(B2)\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("\r"), std::string::npos);
    // 二组 is kept even though it has no matched member, and the earlier group 旧组 is gone.
    EXPECT_EQ(groupsOf(file, "tea"), (std::vector<std::string>{"1 一组: 李", "2 二组:"}));
    // The other kind is untouched.
    EXPECT_EQ(groupsOf(file, "kemu"), (std::vector<std::string>{"1 旧科目组:", "2 另一组:"}));
}

TEST(GroupsCli, RefusalsLeaveTheGroupsAsTheyWere) {
    TempHome home;
    const std::string file = school(home, "s.kvx", kGroupsB);
    const std::string damaged = home.path("damaged.xlsx");
    test::writeFileBytes(damaged, "this is no workbook");
    const std::string out = home.path("out.xlsx");
    const struct {
        const char* what;
        std::vector<std::string> args;
        const char* err;
    } cases[] = {
        {"unreadable sheet", {"import", file, "--tea-groups", damaged}, "无法打开Excel文件，请检查文件是否损坏。"},
        {"missing sheet", {"import", file, "--kemu-groups", home.path("none.xlsx")}, "不存在"},
        {"two kinds", {"import", file, "--tea-groups", damaged, "--kemu-groups", damaged}, "one kind"},
        {"no kind", {"import", file, damaged}, "usage"},
        {"unknown export", {"export", file, "--what", "rooms-of-mars", "-o", out}, "unknown kind"},
        {"no output", {"export", file, "--what", "tea-groups"}, "-o"},
        {"output twice", {"export", file, "--what", "tea-groups", "-o", out, "-o", out}, "more than once"},
    };
    // The groups are read before any command runs; each refusal must leave both kinds exactly like
    // this.
    const auto tea = groupsOf(file, "tea"), kemu = groupsOf(file, "kemu");
    for (const auto& c : cases) {
        const auto r = runCli(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.what << ": " << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.what << ": " << r.err;
        EXPECT_EQ(groupsOf(file, "tea"), tea) << c.what;
        EXPECT_EQ(groupsOf(file, "kemu"), kemu) << c.what;
    }
    // Neither refused export may create the workbook.
    EXPECT_FALSE(store::fileExists(out));
}

TEST(GroupsCli, AFileTheProgramHoldsIsRefusedAndLeftAlone) {
    TempHome home;
    const std::string file = school(home, "s.kvx", kGroupsA);
    const std::string sheet = home.path("sheet.xlsx");
    // The sheet is exported before the lock is taken, so the import commands have a valid sheet
    // and can fail only because of the lock.
    ASSERT_EQ(runCli({"export", file, "--what", "tea-groups", "-o", sheet}).exitCode, 0);
    store::DataFileLock program;
    // Holding an exclusive lock on the data file stands for a running Karvela, and every command
    // below must then refuse.
    ASSERT_TRUE(program.acquire(file, store::DataFileLock::Kind::Exclusive));
    const std::string before = readFileBytes(file);
    const std::string out = home.path("out.xlsx");
    const std::vector<std::vector<std::string>> commands = {
        {"export", file, "--what", "kemu-groups", "-o", out},
        {"import", file, "--tea-groups", sheet},
        {"import", file, "--kemu-groups", sheet, "--dry-run"},
    };
    // Even the export and the dry run, which only read, are refused with exit 2 while the lock is
    // held.
    for (const auto& args : commands) {
        const auto r = runCli(args);
        EXPECT_EQ(r.exitCode, 2) << args[0] << args[2] << ": " << r.err;
        EXPECT_NE(r.err.find("要打开的数据文件可能正在使用中。"), std::string::npos) << r.err;
        EXPECT_TRUE(readFileBytes(file) == before) << args[0] << args[2];
        // No journal file may be left, which shows no write was started.
        EXPECT_FALSE(store::fileExists(file + "-journal"));
    }
    EXPECT_FALSE(store::fileExists(out));
}

}  // namespace
}  // namespace karvela
