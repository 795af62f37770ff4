// karvela-cli prefer: what it stores (as the preference dialogs store it), and
// every refusal storing nothing with exit 2.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/data_file.h"
#include "store/database.h"
#include "store/file_lock.h"
#include "support/cli_runner.h"
#include "support/school_builder.h"
#include "support/temp_home.h"

namespace karvela {
namespace {

using test::runCli;
using test::SchoolBuilder;
using test::TempHome;

// The starting file holds one subject row and one teacher row, the two kBefore spells out: subject
// 3 for class 6 at weekday 5 period 7 level 1, and teacher 1 at weekday 5 period 7 level 3.
std::string school(TempHome& home) {
    SchoolBuilder b(home.path("p.kvx"));
    b.standardSchool().subjectPreference(3, 6, 5, 7, 1).teacherPreference(1, 5, 7, 3);
    return b.finish();
}

// "kemuid,banid,theday,thejie,teshu;…" then "|" and the teacher rows.
std::string storedRows(const std::string& path) {
    // EXPECT rather than ASSERT because gtest's ASSERT macros can only return from void functions;
    // the file is decrypted for the read and encrypted again afterwards, so each call leaves it in
    // its stored form.
    EXPECT_TRUE(store::uncrypMDB(path));
    std::string rows;
    {
        // The handle lives only inside this block, so the database is closed before the file is
        // encrypted again.
        auto db = store::Database::open(path);
        EXPECT_TRUE(db);
        // ifnull prints a whole-school row, whose banid is NULL, as the word NULL, and the ORDER
        // BY makes the string independent of the order the rows were written in.
        auto ke = (*db)->prepare(
            "SELECT kemuid || ',' || ifnull(banid, 'NULL') || ',' || theday || ',' || thejie || ',' || teshu"
            " FROM teshuke ORDER BY kemuid, theday, thejie, banid");
        while (ke.next()) rows += ke.text(0) + ";";
        // The bar separates the teshuke rows from the teshutea rows, so an empty side still shows,
        // as in "3,6,5,7,1;|".
        rows += "|";
        auto tea = (*db)->prepare(
            "SELECT teaid || ',' || theday || ',' || thejie || ',' || teshu FROM teshutea ORDER BY teaid, theday, thejie");
        while (tea.next()) rows += tea.text(0) + ";";
    }
    EXPECT_TRUE(store::encrypMDB(path));
    return rows;
}

// What storedRows returns for a file straight from school(); every refusal must leave exactly
// this.
const std::string kBefore = "3,6,5,7,1;|1,5,7,3;";

struct StoreCase {
    const char* name;
    std::vector<std::string> args;
    std::string rows;
};

TEST(CliPrefer, StoresAsTheDialogsStore) {
    // Grade 2 is classes 4, 5 and 6 and grade 1 is classes 1 to 3, as the expected rows show;
    // level 0 on teacher 1's only row removes it, leaving nothing after the bar.
    const std::vector<StoreCase> cases = {
        {"a subject in every class is one whole-school row",
         {"--subject", "1", "--slots", "1:2,3:4", "--level", "2"},
         "1,NULL,1,2,2;1,NULL,3,4,2;3,6,5,7,1;|1,5,7,3;"},
        {"a grade gets one row per class",
         {"--subject", "2", "--grade", "2", "--slots", "2:1", "--level", "3"},
         "2,4,2,1,3;2,5,2,1,3;2,6,2,1,3;3,6,5,7,1;|1,5,7,3;"},
        {"a class",
         {"--subject=2", "--class=1", "--slots=4:1", "--level=1"},
         "2,1,4,1,1;3,6,5,7,1;|1,5,7,3;"},
        {"a grade beside another class's level stays per class",
         {"--subject", "3", "--grade", "1", "--slots", "5:7", "--level", "1"},
         "3,1,5,7,1;3,2,5,7,1;3,3,5,7,1;3,6,5,7,1;|1,5,7,3;"},
        {"a teacher", {"--teacher", "2", "--slots", "1:1", "--level", "3"}, "3,6,5,7,1;|1,5,7,3;2,1,1,3;"},
        {"level 0 takes a level away", {"--teacher", "1", "--slots", "5:7", "--level", "0"}, "3,6,5,7,1;|"},
    };
    for (const StoreCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new home and file per case, so every case starts from kBefore.
        TempHome home;
        const std::string file = school(home);
        std::vector<std::string> args = {"prefer", file};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto run = runCli(args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(storedRows(file), c.rows);
    }
}

TEST(CliPrefer, JsonNamesWhatWasStored) {
    TempHome home;
    const std::string file = school(home);
    const auto run = runCli({"prefer", file, "--subject", "1", "--grade", "1", "--slots", "1:1,1:2", "--level", "2",
                             "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Grade 1 with two slots writes 3 classes × 2 slots = 6 rows, which with the starting subject
    // row makes subject_rows 7; teacher_rows stays at the 1 row the file began with.
    for (const char* field : {"\"subject\":1", "\"classes\":[1,2,3]", "\"level\":2", "\"slots\":2",
                              "\"subject_rows\":7", "\"teacher_rows\":1"})
        EXPECT_NE(run.out.find(field), std::string::npos) << field << " in " << run.out;
}

struct RefusalCase {
    const char* name;
    std::vector<std::string> args;
    std::string message;  // part of stderr
};

TEST(CliPrefer, RefusalsStoreNothing) {
    // Saturday is refused as no lesson day and period 8 as beyond the day's 7; the other cases are
    // unknown ids, a level above 3 and options that contradict each other.
    const std::vector<RefusalCase> cases = {
        {"an unknown subject", {"--subject", "4", "--slots", "1:1", "--level", "2"}, "科目编号 4 不存在"},
        {"an unknown teacher", {"--teacher", "9", "--slots", "1:1", "--level", "2"}, "教师编号 9 不存在"},
        {"an unknown class", {"--subject", "1", "--class", "7", "--slots", "1:1", "--level", "2"}, "班级编号 7 不存在"},
        {"an unknown grade", {"--subject", "1", "--grade", "3", "--slots", "1:1", "--level", "2"}, "年级编号 3 不存在"},
        {"a day without lessons", {"--subject", "1", "--slots", "1:1,6:1", "--level", "2"}, "星期六不是上课日"},
        {"a period beyond the day", {"--teacher", "1", "--slots", "2:8", "--level", "3"}, "第8节超出每天的节数（7节）"},
        {"a level out of range", {"--teacher", "1", "--slots", "2:1", "--level", "4"}, "--level"},
        {"a slot without a period", {"--teacher", "1", "--slots", "2", "--level", "1"}, "WEEKDAY:PERIOD"},
        {"both objects", {"--teacher", "1", "--subject", "1", "--slots", "2:1", "--level", "1"}, "either"},
        {"a class for a teacher", {"--teacher", "1", "--class", "1", "--slots", "2:1", "--level", "1"}, "--class"},
        {"class and grade", {"--subject", "1", "--class", "1", "--grade", "1", "--slots", "2:1", "--level", "1"},
         "not both"},
        {"no level", {"--subject", "1", "--slots", "2:1"}, "--level"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        const std::string file = school(home);
        std::vector<std::string> args = {"prefer", file};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto run = runCli(args);
        EXPECT_EQ(run.exitCode, 2) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // Both tables are compared, so a refusal that wrote to either one fails.
        EXPECT_EQ(storedRows(file), kBefore);
    }
}

TEST(CliPrefer, AFileInUseIsRefused) {
    TempHome home;
    const std::string file = school(home);
    {
        // Holding an Exclusive lock from the test process makes the data file look in use to the
        // CLI run below.
        store::DataFileLock program;
        ASSERT_TRUE(program.acquire(file, store::DataFileLock::Kind::Exclusive));
        const auto run = runCli({"prefer", file, "--teacher", "1", "--slots", "1:1", "--level", "3"});
        EXPECT_EQ(run.exitCode, 2) << run.err;
        EXPECT_NE(run.err.find("要打开的数据文件可能正在使用中。"), std::string::npos) << run.err;
    }
    // The lock was released when the block above ended, so storedRows reads the file without it
    // held.
    EXPECT_EQ(storedRows(file), kBefore);
}

}  // namespace
}  // namespace karvela
