// karvela-cli export --what notices: a file against an older copy, a temporary
// timetable against the permanent one, and the refusals; both files are left
// byte for byte as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../output/workload_fixture.h"
#include "spreadsheet/sheet_reader.h"
#include "support/cli_runner.h"

namespace karvela {
namespace {

using namespace test;

// The fixture's school; with `substitute` 张 teaches 1班's Monday 语文 in the permanent timetable.
// With `chained` task 2, based on task 1, gives 1班's Monday 1 to 李's 数学.
std::string school(const TempHome& home, const std::string& name, bool substitute, bool extraTeacher = false,
                   bool chained = false) {
    // Each call writes its own file under the same temporary home, so a test can hold several
    // variants of the fixture school at once.
    SchoolBuilder b(home.path(name));
    writeWorkloadSchool(b);
    // Refusals builds `other` with this extra teacher and expects `now` compared against it to be
    // refused with 无法比较.
    if (extraTeacher) b.teacher("钱老师", "钱");
    if (substitute) {
        // With 张 given 1班's 语文 first, the UPDATE hands 张 the stored Monday period 1 lesson of
        // class 1; against a copy built without `substitute`, that lesson is the change the first
        // case reports.
        b.assign(kZhang, 1, kChinese, 5);
        b.db().exec("UPDATE kechenbd SET thetea=?1 WHERE theday=1 AND thejie=1 AND theban=1", int(kZhang));
    }
    // Every variant gets task 1 for the week 2026-09-07 to 2026-09-13, holding one lesson.
    writeTask(b.db(), 1, "2026-09-07", "2026-09-13", {{1, 2, 1, kZhao, kSport, 0}});
    if (chained) {
        writeTask(b.db(), 2, "2026-09-07", "2026-09-13", {{1, 1, 1, kLi, kMaths, 0}});
        // parentid 1 chains task 2 onto task 1, so the third case expects notices for task 2's own
        // change only.
        b.db().exec("UPDATE kechenbd_list SET parentid=1 WHERE tmpkbid=2");
    }
    return b.finish();
}

TEST(CliNotices, AgainstAnOlderCopyAndForATask) {
    TempHome home;
    const std::string old = school(home, "old.kvx", false), now = school(home, "now.kvx", true);
    const std::string chain = school(home, "chain.kvx", false, false, true);
    // Both files are read before any export, so the last checks prove the exports wrote to neither
    // the exported file nor its --against copy.
    const std::string oldBytes = readFileBytes(old), nowBytes = readFileBytes(now);
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::pair<int, std::string>> column1;  // rows of column A
    };
    const std::string out = home.path("notices.xlsx");
    const Case cases[] = {
        {"against an older copy, with classes",
         {"export", now, "--what", "notices", "--against", old, "--classes", "--limit", "本周", "-o", out},
         {{1, "王老师老师调代课通知"}, {4, "1班"}, {8, "张老师老师调代课通知"}, {15, "1班调课通知"}}},
        {"a temporary timetable: 赵's 体育 replaces 李's 数学 on Monday 2",
         {"export", old, "--what", "notices", "--task", "1", "-o", out},
         {{1, "李老师老师调代课通知"}, {8, "赵老师老师调代课通知"}}},
        {"a task on a task: only its own change, against its parent's state",
         {"export", chain, "--what", "notices", "--task", "2", "-o", out},
         {{1, "王老师老师调代课通知"}, {8, "李老师老师调代课通知"}, {15, ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one output path; removing it keeps an earlier case's sheet from passing
        // this one.
        std::filesystem::remove(out);
        const auto r = runCli(c.args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        auto sheet = spreadsheet::readFirstSheet(out);
        ASSERT_TRUE(sheet) << sheet.message();
        // Notices start seven rows apart in column A, at rows 1, 8 and 15; an empty text expected
        // at row 15 shows that no third notice follows.
        for (const auto& [row, text] : c.column1) EXPECT_EQ(sheet->value(row, 1).text(), text) << "row " << row;
        EXPECT_EQ(sheet->value(2, 1).text(), "　　因特殊原因，需要对课程进行调整，具体调整情况如下：");
    }
    EXPECT_EQ(readFileBytes(old), oldBytes);
    EXPECT_EQ(readFileBytes(now), nowBytes);
}

TEST(CliNotices, Refusals) {
    TempHome home;
    const std::string old = school(home, "old.kvx", false), now = school(home, "now.kvx", true);
    const std::string other = school(home, "other.kvx", true, true);
    const std::string out = home.path("refused.xlsx");
    struct Refusal {
        const char* name;
        std::vector<std::string> args;
        int exit;
        const char* says;
    };
    // Comparing a file with itself is the one refusal with exit 1; the others exit 2.
    const Refusal refusals[] = {
        {"nothing changed", {"export", old, "--what", "notices", "--against", old, "-o", out}, 1,
         "您的课程表未有任何调动，无需导出调课通知。"},
        {"another school", {"export", now, "--what", "notices", "--against", other, "-o", out}, 2, "无法比较"},
        {"unknown task", {"export", old, "--what", "notices", "--task", "7", "-o", out}, 2, "不存在"},
        {"neither option", {"export", old, "--what", "notices", "-o", out}, 2, "--against"},
        {"both options", {"export", old, "--what", "notices", "--task", "1", "--against", now, "-o", out}, 2, "--task"},
    };
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.name);
        const auto r = runCli(c.args);
        EXPECT_EQ(r.exitCode, c.exit);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // Nothing removes the output between cases, so a file created by one refusal fails this
        // check in every later case too.
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

}  // namespace
}  // namespace karvela
