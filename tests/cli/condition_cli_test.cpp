// karvela-cli condition: what add stores is what the window stores and the
// engine reads; refusals print the window's message, exit 2 and leave the file
// byte for byte; list and delete work on the keys of the condition list.
#include <gtest/gtest.h>

#include "conditions/custom_conditions.h"
#include "model/school_loader.h"
#include "model/school_model.h"
#include "store/data_file.h"
#include "store/database.h"
#include "store/file_lock.h"
#include "support/cli_runner.h"
#include "support/json_value.h"
#include "support/school_builder.h"
#include "support/temp_home.h"

namespace karvela {
namespace {

using test::readFileBytes;
using test::runCli;
using test::SchoolBuilder;
using test::TempHome;

// Each test builds a standard school and adds 音乐, which gets id 4 as the comment marks; the add
// cases rely on that id (--subjects 1,4 and --not-before 4,3), and the refusal cases rely on there
// being no teacher 9 and no class 7. The fixed teacher, subject and class ids also fix the names
// that appear in the expected texts. The helper engineView reads the conditions back with the
// engine's own loader, and with prepends "condition" and the file to a command line. Refusal tests
// snapshot the file bytes before running and compare afterwards.
std::string school(TempHome& home, const std::string& name = "s.kvx") {
    SchoolBuilder b(home.path(name));
    b.standardSchool().subject("音乐", 10);  // subject 4
    return b.finish();
}

// The conditions as the engine reads them from a closed, signed file.
conditions::CustomConditions engineView(const std::string& path) {
    // EXPECT rather than ASSERT is used because this helper returns a value; a failed step is
    // recorded but the read still goes on.
    EXPECT_TRUE(store::uncrypMDB(path).isOk());
    conditions::CustomConditions c;
    {
        auto db = store::Database::open(path);
        EXPECT_TRUE(db.isOk());
        model::SchoolModel m;
        // The teacher data is loaded into m first because LoadMyPaiOpt takes the model as well as
        // the database.
        model::actLoadTeaDataExecute(**db, m);
        c = conditions::LoadMyPaiOpt(**db, m);
    }
    EXPECT_TRUE(store::encrypMDB(path).isOk());
    return c;
}

// Inserting at the front twice puts "condition" before the file; for example, with("s.kvx",
// {"list"}) gives {"condition", "s.kvx", "list"}.
std::vector<std::string> with(const std::string& file, std::vector<std::string> rest) {
    rest.insert(rest.begin(), file);
    rest.insert(rest.begin(), "condition");
    return rest;
}

// One add command together with the key and text the CLI must report and a check run on the
// conditions read back through engineView.
struct AddCase {
    const char* name;
    std::vector<std::string> args;
    const char* key;
    const char* text;
    std::function<void(const conditions::CustomConditions&)> engineSees;
};

// Each case gets a fresh home and school, so every expected key ends in 1 and list shows only that
// one condition.
TEST(ConditionCli, AddStoresWhatTheEngineReads) {
    // The class list "2,1" is given out of order, yet the expected text names 1班 before 2班.
    const AddCase cases[] = {
        {"subject never at period 3 in classes 1 and 2",
         {"add", "--period", "3", "--count", "never", "--subjects", "2", "--classes", "2,1"}, "Jie1",
         "时段分布限制:1班、2班的数学第3节不排",
         [](const conditions::CustomConditions& c) {
             // Per these cases, KeJieFix(class, subject, period) gives -1 for a slot that is never
             // used and 0 where nothing is set; class 3 was not named, so it stays 0.
             EXPECT_EQ(c.KeJieFix(1, 2, 3), -1);
             EXPECT_EQ(c.KeJieFix(2, 2, 3), -1);
             EXPECT_EQ(c.KeJieFix(3, 2, 3), 0);
         }},
        {"at least 2 in the afternoon, whole school",
         {"add", "--period", "下午", "--count", "min:2", "--subjects", "1,4"}, "Jie1",
         "时段分布限制:各班的语文、音乐整个星期下午最少上2次",
         [](const conditions::CustomConditions& c) {
             EXPECT_EQ(c.KeNoonMin(6, 1, 2), 2);
             EXPECT_EQ(c.KeNoonMin(6, 4, 2), 2);
         }},
        {"teacher at most 3 every day", {"add", "--day", "每天", "--count", "max:3", "--teachers", "2"}, "Day1",
         "各天节数限制:李老师每天最多上3节",
         [](const conditions::CustomConditions& c) {
             // The 每天 day value must set the teacher maximum on every weekday from 1 to 7, not
             // only on school days.
             for (int w = 1; w <= 7; ++w) EXPECT_EQ(c.TeaDayMax(2, w), 3);
         }},
        {"exactly 1 on Tuesday", {"add", "--day", "2", "--count", "exact:1", "--subjects", "3", "--classes", "5"},
         "Day1", "各天节数限制:2班的英语星期二固定上1节",
         [](const conditions::CustomConditions& c) { EXPECT_EQ(c.KeDayFix(5, 3, 2), 1); }},
        {"teacher pair", {"add", "--teacher-pair", "3,1"}, "Tea1", "教师互斥: \"张老师\"与\"王老师\"不在同一时间上课",
         [](const conditions::CustomConditions& c) {
             // A teacher pair is stored in both directions, so either teacher's entry names the
             // other.
             EXPECT_EQ(c.TeaPair[1], 3);
             EXPECT_EQ(c.TeaPair[3], 1);
         }},
        {"same day", {"add", "--same-day", "1,2"}, "Kmd1", "禁止两科排在同一天: \"语文\"与\"数学\"不排在同一天",
         [](const conditions::CustomConditions& c) { EXPECT_EQ(c.KemuXorPairs, (std::vector<int>{0, 1, 2})); }},
        {"not before", {"add", "--not-before", "4,3"}, "Kmn1", "禁止科目相邻: \"音乐\"不排于\"英语\"前面",
         [](const conditions::CustomConditions& c) { EXPECT_EQ(c.KemuNearPairs, (std::vector<int>{0, 4, 3})); }},
    };
    for (const AddCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        const std::string file = school(home);
        std::vector<std::string> args = with(file, c.args);
        // --json goes last, after the case's own options, so the option parser must accept it in
        // any position.
        args.push_back("--json");
        const auto r = runCli(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const test::JsonValue j = test::parseJson(r.out);
        EXPECT_EQ(j.at("key").string(), c.key);
        EXPECT_EQ(j.at("text").string(), c.text);
        c.engineSees(engineView(file));

        const auto listed = runCli(with(file, {"list"}));
        ASSERT_EQ(listed.exitCode, 0) << listed.err;
        // The plain list output must match in full: the key, a tab, the text and one newline.
        EXPECT_EQ(listed.out, std::string(c.key) + "\t" + c.text + "\n");
    }
}

struct RefusalCase {
    const char* name;
    std::vector<std::string> args;
    const char* message;  // the line on stderr
};

// Two conditions are added first: the "second partner" case needs teacher 2 to be paired already,
// and the delete case needs Tea1 to exist next to the unknown Kmd3, so an unknown key must refuse
// the whole delete.
TEST(ConditionCli, RefusalsPrintTheWindowsMessageAndLeaveTheFile) {
    TempHome home;
    const std::string file = school(home);
    ASSERT_EQ(runCli(with(file, {"add", "--teacher-pair", "1,2"})).exitCode, 0);
    ASSERT_EQ(runCli(with(file, {"add", "--same-day", "1,2"})).exitCode, 0);
    const RefusalCase cases[] = {
        {"every day never", {"add", "--day", "每天", "--count", "never", "--teachers", "1"},
         "您设置了“每天都不排”，这明显不合逻辑，请查正。"},
        {"same teacher twice", {"add", "--teacher-pair", "3,3"}, "教师互斥必须是不同的教师"},
        {"same subject twice", {"add", "--not-before", "2,2"}, "请选择两个不同的科目"},
        {"second partner", {"add", "--teacher-pair", "2,3"},
         "教师“李老师”已与“王老师”互斥，一位教师只能设置一个互斥教师。"},
        {"unknown teacher", {"add", "--period", "1", "--count", "max:1", "--teachers", "9"}, "没有编号为9的教师。"},
        {"unknown class", {"add", "--period", "1", "--count", "max:1", "--subjects", "1", "--classes", "7"},
         "没有编号为7的班级。"},
        {"count above 25", {"add", "--period", "上午", "--count", "max:26", "--teachers", "1"}, "次数应为1～25次。"},
        {"count zero", {"add", "--day", "1", "--count", "min:0", "--teachers", "1"}, "节数应为1～7节。"},
        {"period past the day", {"add", "--period", "8", "--count", "max:1", "--teachers", "1"}, "一天只有7节。"},
        {"a Saturday", {"add", "--day", "6", "--count", "max:1", "--teachers", "1"}, "所选的日子不是上课日。"},
        {"unknown key", {"delete", "Tea1", "Kmd3"}, "没有排课条件“Kmd3”。"},
    };
    // The snapshot is taken after the setup adds, so every refusal is compared with the same
    // bytes; stderr must be exactly the message plus one newline.
    const std::string before = readFileBytes(file);
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = runCli(with(file, c.args));
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.err, std::string(c.message) + "\n");
        EXPECT_TRUE(readFileBytes(file) == before) << "the file changed";
    }
}

// These lines are rejected before anything is added: a missing count, two places, no objects,
// teachers mixed with subjects or classes, period or day words outside the accepted set, a
// malformed count, a pair without exactly two ids, options the command does not take, and an
// unknown subcommand.
TEST(ConditionCli, BadCommandLinesAreUsageErrors) {
    TempHome home;
    const std::string file = school(home);
    const std::vector<std::vector<std::string>> bad = {
        {"add", "--period", "1", "--teachers", "1"},                                    // no count
        {"add", "--period", "1", "--day", "1", "--count", "max:1", "--teachers", "1"},  // two places
        {"add", "--period", "1", "--count", "max:1"},                                   // no objects
        {"add", "--period", "1", "--count", "max:1", "--teachers", "1", "--subjects", "1"},
        {"add", "--period", "1", "--count", "max:1", "--teachers", "1", "--classes", "1"},
        {"add", "--period", "中午", "--count", "max:1", "--teachers", "1"},
        {"add", "--day", "星期一", "--count", "max:1", "--teachers", "1"},
        {"add", "--period", "1", "--count", "most:1", "--teachers", "1"},
        {"add", "--period", "1", "--count", "max:x", "--teachers", "1"},
        {"add", "--teacher-pair", "1"},
        {"add", "--teacher-pair", "1,2,3"},
        {"add", "--same-day", "1,2", "--count", "max:1"},
        {"delete"},
        {"list", "--same-day", "1,2"},
        {"rename", "Tea1"},
    };
    const std::string before = readFileBytes(file);
    for (const auto& args : bad) {
        const auto r = runCli(with(file, args));
        EXPECT_EQ(r.exitCode, 2) << args[0] << " " << (args.size() > 1 ? args[1] : "");
        // Only the start of the usage text is checked, so its exact wording after "condition" can
        // change.
        EXPECT_NE(r.err.find("usage: karvela-cli condition"), std::string::npos) << r.err;
    }
    EXPECT_TRUE(readFileBytes(file) == before);
}

// The five conditions are added in the order Day, Jie, Kmn, Kmd, Tea, but list returns Tea, Kmd,
// Kmn, Jie, Day, so list order does not follow insertion.
TEST(ConditionCli, DeleteRemovesSeveralAndListKeepsItsOrder) {
    TempHome home;
    const std::string file = school(home);
    for (const std::vector<std::string>& add :
         {std::vector<std::string>{"add", "--day", "3", "--count", "max:2", "--teachers", "1,2"},
          std::vector<std::string>{"add", "--period", "晚上", "--count", "never", "--subjects", "1"},
          std::vector<std::string>{"add", "--not-before", "1,2"}, std::vector<std::string>{"add", "--same-day", "3,4"},
          std::vector<std::string>{"add", "--teacher-pair", "1,2"}})
        ASSERT_EQ(runCli(with(file, add)).exitCode, 0);
    auto keysOf = [&] {
        const auto r = runCli(with(file, {"list", "--json"}));
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::vector<std::string> keys;
        const test::JsonValue j = test::parseJson(r.out);
        for (std::size_t i = 0; i < j.at("conditions").size(); ++i)
            keys.push_back(j.at("conditions").at(i).at("key").string());
        return keys;
    };
    EXPECT_EQ(keysOf(), (std::vector<std::string>{"Tea1", "Kmd1", "Kmn1", "Jie1", "Day1"}));
    // Three keys in one delete, given out of list order, must all be removed, leaving the two
    // untouched ones in their order.
    const auto r = runCli(with(file, {"delete", "Kmd1", "Day1", "Tea1"}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(keysOf(), (std::vector<std::string>{"Kmn1", "Jie1"}));
    const conditions::CustomConditions c = engineView(file);
    // After the delete the engine no longer sees the pair or the day maximum, while the kept
    // evening condition still reads -1.
    EXPECT_EQ(c.TeaPair[1], 0);
    EXPECT_EQ(c.TeaDayMax(1, 3), 0);
    EXPECT_EQ(c.KeNoonFix(1, 1, 3), -1);
}

TEST(ConditionCli, AFileInUseIsLeftAlone) {
    TempHome home;
    const std::string file = school(home);
    // The lock object lives until the end of the test, so the CLI runs while the file is held
    // exclusively, and add must refuse without writing.
    store::DataFileLock program;
    ASSERT_TRUE(program.acquire(file, store::DataFileLock::Kind::Exclusive));
    const std::string before = readFileBytes(file);
    const auto r = runCli(with(file, {"add", "--same-day", "1,2"}));
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("要打开的数据文件可能正在使用中。"), std::string::npos) << r.err;
    EXPECT_TRUE(readFileBytes(file) == before);
}

}  // namespace
}  // namespace karvela
