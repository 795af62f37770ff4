// karvela-cli move, swap and lock on a small school: what is stored, what is
// refused (file left byte for byte), the question that --yes answers, the
// target list, and bad input.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "model/school_loader.h"
#include "store/data_file.h"
#include "store/database.h"
#include "support/cli_runner.h"
#include "support/school_builder.h"
#include "support/temp_home.h"
#include "timetable/timetable_state.h"

namespace karvela {
namespace {

using test::runCli;
using test::TempHome;

// Two classes, Monday to Friday, 4+3 periods. 王 语文 in both classes, 李 数学
// class 1, 张 英语 class 2, 孙 体育 combined. 数学 is never on Wednesday 2.
// Placed: Mon 1 c1 语文 / c2 英语; Mon 2 c1 数学 / c2 语文; Mon 4 体育 in both.
std::string smallFile(TempHome& home, const std::string& name) {
    test::SchoolBuilder b(home.path(name));
    b.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"1班", "2班"});
    // No short names: opening the file for writing would offer to fill them in,
    // so a refusal that opened it for writing would show in the file's bytes.
    b.subject("语文", 50).subject("数学", 50).subject("英语", 40).subject("体育", 20);
    b.teacher("王老师").teacher("李老师").teacher("张老师").teacher("孙老师");
    b.assign(1, 1, 1, 50).assign(1, 2, 1, 50).assign(2, 1, 2, 50).assign(3, 2, 3, 40);
    b.assign(4, 1, 4, 20, 1).assign(4, 2, 4, 20, 1);
    b.lesson(1, 1, 1, 1, 1).lesson(1, 1, 2, 3, 3).lesson(1, 2, 1, 2, 2).lesson(1, 2, 2, 1, 1);
    b.lesson(1, 4, 1, 4, 4).lesson(1, 4, 2, 4, 4);
    // This preference is the one that turns the move to Wednesday period 2 into a warning that
    // needs --yes.
    b.subjectPreference(2, 1, 3, 2, model::kNever);
    return b.finish();
}

// The stored class cells of (class, weekday, period): "subject/teacher" of the first position, "" when empty.
std::string storedCell(TempHome& home, const std::string& file, int b, int w, int p) {
    // Works on a decrypted copy so the data file's bytes stay untouched. It loads the school model
    // and the stored timetable, then reads the first record in the slot.
    const std::string copy = home.path("read-copy.kvx");
    test::writeFileBytes(copy, test::readFileBytes(file));
    EXPECT_TRUE(store::uncrypMDB(copy));
    auto db = store::Database::open(copy);
    EXPECT_TRUE(db);
    model::SchoolModel m;
    model::actLoadTeaDataExecute(**db, m);
    timetable::TimetableState s(m);
    EXPECT_TRUE(s.LoadKeChenData(**db));
    // slotOf turns weekday and period into the model's slot index; first gives a negative value
    // when the cell is empty.
    const int r = s.first(b, m.slotOf(w, p));
    if (r < 0) return "";
    return m.KemuName[m.RenkeKe[r]] + "/" + m.TeaName[m.RenkeTea[r]];
}

// Runs the query on a decrypted copy and is true only when it returns 1.
bool lockedInFile(TempHome& home, const std::string& file, const std::string& sql) {
    const std::string copy = home.path("lock-copy.kvx");
    test::writeFileBytes(copy, test::readFileBytes(file));
    EXPECT_TRUE(store::uncrypMDB(copy));
    auto db = store::Database::open(copy);
    return (*db)->queryInt(sql) == 1;
}

struct MoveCase {
    const char* what;
    std::vector<std::string> args;  // after the file
    int exitCode;
    std::string errHas;    // a piece of stderr ("" for none expected)
    std::string outHas;    // a piece of stdout
    // Left null when nothing needs checking in the file; when set, it runs after the command.
    std::function<void(TempHome&, const std::string&)> stored;  // the file after a stored change
};

// Each case builds its own school in a fresh temp home, so a change stored by one case cannot
// reach the next.
TEST(CliMove, StoresRefusesAndAsks) {
    const std::vector<MoveCase> cases = {
        {"a plain move", {"--class", "1", "--from", "1:2", "--to", "2:3", "--json"}, 0, "",
         "\"ok\":true,\"status\":1,\"hint\":\"\",\"changed\":[{\"class_id\":1,\"day\":1,\"period\":2},"
         "{\"class_id\":1,\"day\":2,\"period\":3}]",
         [](TempHome& h, const std::string& f) {
             // Monday period 2 moves to Tuesday period 3, which empties the source and leaves
             // Monday period 1 as it was.
             EXPECT_EQ(storedCell(h, f, 1, 2, 3), "数学/李老师");
             EXPECT_EQ(storedCell(h, f, 1, 1, 2), "");
             EXPECT_EQ(storedCell(h, f, 1, 1, 1), "语文/王老师");
         }},
        {"an exchange that would give 王老师 two classes at once", {"--class", "1", "--from", "1:2", "--to", "1:1"}, 1,
         "王老师在星期一第2节有课。", "", nullptr},
        {"a warning needs --yes", {"--class", "1", "--from", "1:2", "--to", "3:2"}, 1,
         "数学在星期三第2节设置为“不排”。\n真的要调课？", "", nullptr},
        {"answered with --yes", {"--class", "1", "--from", "1:2", "--to", "3:2", "--yes"}, 0, "", "",
         [](TempHome& h, const std::string& f) { EXPECT_EQ(storedCell(h, f, 1, 3, 2), "数学/李老师"); }},
        {"a busy teacher", {"--class", "2", "--from", "1:1", "--to", "1:2", "--yes"}, 1, "王老师在星期一第1节有课。",
         "", nullptr},
        {"the combined lesson in the teacher view", {"--teacher", "4", "--from", "1:4", "--to", "5:7", "--yes"}, 0, "",
         "", [](TempHome& h, const std::string& f) {
             // Moved from the teacher's view, the combined lesson moves in both classes; Friday
             // period 7 is the last period of 4+3.
             EXPECT_EQ(storedCell(h, f, 1, 5, 7), "体育/孙老师");
             EXPECT_EQ(storedCell(h, f, 2, 5, 7), "体育/孙老师");
             EXPECT_EQ(storedCell(h, f, 2, 1, 4), "");
         }},
        {"into the temporary area", {"--class", "2", "--from", "1:1", "--to", "tmp", "--json"}, 0, "",
         "\"changed\":[{\"class_id\":2,\"day\":1,\"period\":1}]",
         [](TempHome& h, const std::string& f) { EXPECT_EQ(storedCell(h, f, 2, 1, 1), ""); }},
        {"a chip placed", {"--class", "1", "--chip", "1", "--to", "2:3"}, 0, "", "",
         [](TempHome& h, const std::string& f) { EXPECT_EQ(storedCell(h, f, 1, 2, 3), "语文/王老师"); }},
        {"a chip that is not there", {"--class", "1", "--chip", "20", "--to", "2:3"}, 2, "--chip", "", nullptr},
        {"an empty source", {"--class", "1", "--from", "2:2", "--to", "2:3"}, 2, "--from", "", nullptr},
        {"a weekday not taught", {"--class", "1", "--from", "6:1", "--to", "2:3"}, 2, "星期六", "", nullptr},
        {"a period outside the day", {"--class", "1", "--from", "1:8", "--to", "2:3"}, 2, "--from", "", nullptr},
        {"an unknown class", {"--class", "9", "--from", "1:1", "--to", "2:3"}, 2, "班级编号 9 不存在", "", nullptr},
        {"both --to and --targets", {"--class", "1", "--from", "1:1", "--to", "2:3", "--targets"}, 2, "--targets", "",
         nullptr},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempHome home;
        const std::string file = smallFile(home, "s.kvx");
        const std::string before = test::readFileBytes(file);
        std::vector<std::string> args{"move", file};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = runCli(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        // An empty errHas or outHas skips that check.
        if (!c.errHas.empty()) { EXPECT_NE(r.err.find(c.errHas), std::string::npos) << r.err; }
        if (!c.outHas.empty()) { EXPECT_NE(r.out.find(c.outHas), std::string::npos) << r.out; }
        // Exit 1 (a clash or an unanswered warning) and exit 2 (bad input) must both leave the
        // bytes as they were.
        if (c.exitCode != 0) { EXPECT_TRUE(test::readFileBytes(file) == before) << "a refusal wrote the file"; }
        if (c.stored) c.stored(home, file);
    }
}

// --targets with --json rates every slot for the card at Monday period 2 and stores nothing.
TEST(CliMove, TargetsListEverySlotAndStoreNothing) {
    TempHome home;
    const std::string file = smallFile(home, "s.kvx");
    const std::string before = test::readFileBytes(file);
    const auto r = runCli({"move", file, "--class", "1", "--from", "1:2", "--targets", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(test::readFileBytes(file) == before);
    // 35 slots: the source is 0, Wednesday 2 asks first, Tuesday 3 is free, Monday 1 would clash.
    std::size_t count = 0;
    // Counts the "day" keys: 5 weekdays times 7 periods gives 35.
    for (std::size_t at = r.out.find("\"day\""); at != std::string::npos; at = r.out.find("\"day\"", at + 1)) ++count;
    EXPECT_EQ(count, 35u);
    EXPECT_NE(r.out.find("{\"day\":1,\"period\":2,\"status\":0,\"hint\":\"\"}"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("{\"day\":3,\"period\":2,\"status\":2,\"hint\":\"数学在星期三第2节设置为“不排”。\"}"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("{\"day\":2,\"period\":3,\"status\":1,\"hint\":\"\"}"), std::string::npos) << r.out;
    // The exchange would push the lesson at Monday period 1 into Monday period 2, where its
    // teacher already teaches the other class, so the hint names Monday period 2.
    EXPECT_NE(r.out.find("{\"day\":1,\"period\":1,\"status\":3,\"hint\":\"王老师在星期一第2节有课。\"}"),
              std::string::npos)
        << r.out;
}

TEST(CliMove, SwapIsTheDragOfOneSlotOntoTheOther) {
    TempHome home;
    const std::string file = smallFile(home, "s.kvx");
    // The empty slot named first: the card of the second slot is dragged.
    const auto r = runCli({"swap", file, "--class", "1", "2:3", "1:2", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(storedCell(home, file, 1, 2, 3), "数学/李老师");
    EXPECT_EQ(storedCell(home, file, 1, 1, 2), "");
    // Swapping a slot with itself is refused with exit 1, like a conflict, not as bad input.
    const auto same = runCli({"swap", file, "--class", "1", "2:3", "2:3"});
    EXPECT_EQ(same.exitCode, 1) << same.err;
}

TEST(CliMove, LocksAreStoredAndRefuseMoves) {
    TempHome home;
    const std::string file = smallFile(home, "s.kvx");
    // Locking teacher 1 sets islock on that teacher's teabd row.
    ASSERT_EQ(runCli({"lock", file, "--teacher", "1"}).exitCode, 0);
    EXPECT_TRUE(lockedInFile(home, file, "SELECT islock FROM teabd WHERE teaid=1"));
    const std::string before = test::readFileBytes(file);
    // The exchange would move a lesson of locked teacher 1, so it is refused with exit 1 and the
    // file is left unchanged.
    const auto refused = runCli({"move", file, "--class", "1", "--from", "1:2", "--to", "1:1"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("会影响已锁定的王老师。"), std::string::npos) << refused.err;
    EXPECT_TRUE(test::readFileBytes(file) == before);

    const auto all = runCli({"lock", file, "--all", "--json"});
    ASSERT_EQ(all.exitCode, 0) << all.err;
    // After --all, the report lists classes 1 and 2 and teacher 1 as locked.
    EXPECT_NE(all.out.find("\"locked_classes\":[1,2],\"locked_teachers\":[1]"), std::string::npos) << all.out;
    const auto off = runCli({"lock", file, "--all", "--off", "--json"});
    ASSERT_EQ(off.exitCode, 0) << off.err;
    EXPECT_NE(off.out.find("\"locked_classes\":[],\"locked_teachers\":[]"), std::string::npos) << off.out;
    EXPECT_FALSE(lockedInFile(home, file, "SELECT islock FROM teabd WHERE teaid=1"));
    // With every lock off, the plain move succeeds again.
    EXPECT_EQ(runCli({"move", file, "--class", "1", "--from", "1:2", "--to", "2:3"}).exitCode, 0);
    // --class and --teacher together are rejected as bad input.
    EXPECT_EQ(runCli({"lock", file, "--class", "1", "--teacher", "1"}).exitCode, 2);
}

// Both master grids report one row per class or teacher and carry the lock flag; they only read,
// so the data file stays byte for byte.
TEST(CliMove, MasterGridsListOneRowPerClassOrTeacher) {
    TempHome home;
    const std::string file = smallFile(home, "s.kvx");
    // The lock is taken before the snapshot, so the grids must show it and still not write.
    ASSERT_EQ(runCli({"lock", file, "--class", "2"}).exitCode, 0);
    const std::string before = test::readFileBytes(file);
    const auto classes = runCli({"timetable", file, "--master", "--json"});
    ASSERT_EQ(classes.exitCode, 0) << classes.err;
    EXPECT_NE(classes.out.find("\"kind\":\"classes\""), std::string::npos);
    std::size_t rows = 0;
    // Each row carries one "locked" key, so two rows means one per class.
    for (std::size_t at = classes.out.find("\"locked\""); at != std::string::npos;
         at = classes.out.find("\"locked\"", at + 1))
        ++rows;
    EXPECT_EQ(rows, 2u);
    EXPECT_NE(classes.out.find("\"id\":2,\"name\":\"2班\",\"locked\":true"), std::string::npos) << classes.out;
    EXPECT_NE(classes.out.find("{\"day\":1,\"period\":1,\"text\":\"语文\\n王老师\""), std::string::npos);
    const auto teachers = runCli({"timetable", file, "--master", "--teachers", "--json"});
    ASSERT_EQ(teachers.exitCode, 0) << teachers.err;
    EXPECT_NE(teachers.out.find("\"kind\":\"teachers\""), std::string::npos);
    // The combined 体育 names one class only in 孙老师's row.
    EXPECT_NE(teachers.out.find("{\"day\":1,\"period\":4,\"text\":\"体育\\n1班\""), std::string::npos)
        << teachers.out;
    const auto text = runCli({"timetable", file, "--master", "--teachers"});
    // Without --json, the teacher grid prints its browse-only note.
    ASSERT_EQ(text.exitCode, 0);
    EXPECT_NE(text.out.find("说明：该表只供浏览，调课请于班级表、教师表、总课程表中调课。"), std::string::npos);
    // --class is rejected with --master, exit 2.
    EXPECT_EQ(runCli({"timetable", file, "--master", "--class", "1"}).exitCode, 2);
    EXPECT_TRUE(test::readFileBytes(file) == before) << "the master grids only read";
}

}  // namespace
}  // namespace karvela
