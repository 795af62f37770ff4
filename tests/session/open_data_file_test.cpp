// Opening a data file: the refusals and their messages, what a failed open
// leaves behind (nothing changed), compaction of large files, hot journals.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "session/session.h"
#include "store/data_file.h"
#include "store/database.h"
#include "store/file_ops.h"
#include "support/bad_files.h"
#include "support/school_builder.h"
#include "support/scripted_prompter.h"
#include "support/temp_home.h"

namespace karvela::session {
namespace {

using test::readFileBytes;
using test::SchoolBuilder;
using test::ScriptedPrompter;
using test::TempHome;
using test::writeFileBytes;

const std::string kNotOurs(const std::string& f) {
    return "打开数据库文件" + f + "有误，您的数据库文件不是Karvela的数据库文件。";
}

TEST(OpenDataFile, OpensUnsignsRemembersAndSignsAgainOnClose) {
    TempHome home;
    SchoolBuilder b(home.path("school.kvx"));
    b.standardSchool();
    const std::string f = b.finish();
    ScriptedPrompter p;
    Session s(p, home.dir());
    s.recentFiles.assign({home.path("a.kvx"), f, home.path("b.kvx")});
    EXPECT_EQ(s.loadDataFile(f), f);
    EXPECT_TRUE(p.records().empty()) << p.last();
    EXPECT_EQ(s.currentFile(), f);
    EXPECT_EQ(store::readHeaderKind(f), store::HeaderKind::Sqlite);
    EXPECT_EQ(s.recentFiles.entries(), (std::vector<std::string>{f, home.path("a.kvx"), home.path("b.kvx")}));
    EXPECT_TRUE(s.home.HasClasses && s.home.HasDays && s.home.HasWeeklyPeriods && s.home.HasAssignments);
    EXPECT_FALSE(s.home.HasTimetable);
    EXPECT_EQ(s.homeView().statusText, "说明：未排课，点击“开始排课”进行自动排课。");
    EXPECT_EQ(s.loadStep(), 6);
    s.closeDataFile();
    EXPECT_EQ(store::readHeaderKind(f), store::HeaderKind::Signed);
    EXPECT_FALSE(s.isOpen());
}

TEST(OpenDataFile, ABadFileIsRefusedWithItsCauseAndLeftAsItWas) {
    TempHome home;
    SchoolBuilder b(home.path("current.kvx"));
    b.standardSchool();
    const std::string current = b.finish();
    for (const auto& bad : test::makeBadFiles(home)) {
        // The file open before stays open: the refusal comes before anything changed.
        ScriptedPrompter p;
        Session s(p, home.dir());
        ASSERT_EQ(s.loadDataFile(current), current) << p.last();
        EXPECT_EQ(s.loadDataFile(bad.path), "") << bad.name;
        EXPECT_EQ(p.last(), store::openFailureText(bad.cause, bad.path)) << bad.name;
        EXPECT_EQ(s.state(), SessionState::Open) << bad.name;
        EXPECT_EQ(s.currentFile(), current) << bad.name;
        EXPECT_EQ(s.recentFiles.entries(), std::vector<std::string>{current}) << bad.name;
        EXPECT_EQ(test::modeOf(bad.path), bad.mode) << bad.name;
        EXPECT_TRUE(test::bytesOf(bad) == bad.bytes) << bad.name << ": a refused file must stay byte for byte as it was";
        EXPECT_FALSE(store::fileExists(bad.path + "-journal")) << bad.name;
        s.closeDataFile();
    }
}

TEST(OpenDataFile, EachCauseHasItsOwnText) {
    using store::OpenFailure;
    const std::string f = "/data/s.kvx";
    EXPECT_EQ(store::openFailureText(OpenFailure::InUse, f), "要打开的数据文件可能正在使用中。");
    EXPECT_EQ(store::openFailureText(OpenFailure::InUse, f, 4), "要打开的数据文件可能正在使用中。(4)");
    EXPECT_EQ(store::openFailureText(OpenFailure::NotOurs, f), kNotOurs(f));
    EXPECT_EQ(store::openFailureText(OpenFailure::Damaged, f), "数据文件“/data/s.kvx”已损坏或不完整，无法打开。");
    EXPECT_EQ(store::openFailureText(OpenFailure::NoPermission, f), "没有权限读取数据文件“/data/s.kvx”。");
}

TEST(OpenDataFile, AMissingFileGivesNothingAndNoMessage) {
    TempHome home;
    ScriptedPrompter p;
    Session s(p, home.dir());
    EXPECT_EQ(s.loadDataFile(home.path("nope.kvx")), "");
    EXPECT_TRUE(p.records().empty());
}

// A file without write permission opens for viewing: nothing writes it (root
// could), its mode stays, and every change is refused with the read-only text.
TEST(OpenDataFile, AReadOnlyFileOpensForViewingAndIsNeverWritten) {
    for (const mode_t mode : {0444, 0400, 0555}) {
        TempHome home;
        SchoolBuilder b(home.path("ro.kvx"));
        b.standardSchool();
        const std::string f = b.finish();
        // Large enough to be compacted, were it writable.
        test::writeFileBytes(f, readFileBytes(f) + std::string(9'000'000, '\0'));
        ::chmod(f.c_str(), mode);
        const std::string before = readFileBytes(f);
        ScriptedPrompter p;
        Session s(p, home.dir());
        int historyCopies = 0;
        s.makeHistoryCopy = [&](const std::string&) {
            ++historyCopies;
            return std::function<void()>();
        };
        ASSERT_EQ(s.loadDataFile(f), f) << p.last();
        EXPECT_EQ(s.state(), SessionState::ReadOnly);
        EXPECT_EQ(s.db()->rowCount("renkebd"), 18);
        EXPECT_TRUE(s.home.HasAssignments);
        EXPECT_EQ(s.canModify().message(), store::readOnlyFileText(f));
        EXPECT_EQ(store::readOnlyFileText(f), "数据文件“" + f + "”是只读文件，不能修改数据。");
        EXPECT_EQ(historyCopies, 0);
        // The data-management window lets the file go and takes it again.
        s.closeDataFile();
        EXPECT_EQ(s.state(), SessionState::LetGo);
        ASSERT_TRUE(s.reconnect());
        EXPECT_EQ(s.state(), SessionState::ReadOnly);
        // A second viewer of the same file is let in.
        ScriptedPrompter p2;
        Session second(p2, home.dir());
        EXPECT_EQ(second.loadDataFile(f), f) << p2.last();
        second.closeDataFile();
        s.closeDataFile();
        EXPECT_EQ(test::modeOf(f), mode);
        EXPECT_TRUE(readFileBytes(f) == before) << "mode " << mode;
        EXPECT_FALSE(store::fileExists(f + "-journal"));
        EXPECT_TRUE(p.records().empty()) << p.last();
        ::chmod(f.c_str(), 0644);
    }
}

TEST(OpenDataFile, FilesAboveNineMillionBytesAreCompacted) {
    TempHome home;
    // SQLite ignores bytes beyond the page count its header records, so padding
    // gives files of any exact size with the same content.
    SchoolBuilder b(home.path("base.kvx"));
    b.standardSchool();
    const std::string base = readFileBytes(b.finish());
    for (const auto& [size, compacted] : {std::pair<int64_t, bool>{9'000'000, false}, {9'000'001, true}}) {
        const std::string f = home.path("padded" + std::to_string(size) + ".kvx");
        writeFileBytes(f, base + std::string(static_cast<std::size_t>(size) - base.size(), '\0'));
        ASSERT_EQ(store::fileSize(f), size);
        ScriptedPrompter p;
        Session s(p, home.dir());
        ASSERT_EQ(s.loadDataFile(f), f) << p.last();
        EXPECT_EQ(store::fileSize(f) < size, compacted) << size;
        EXPECT_EQ(s.db()->rowCount("renkebd"), 18);
        s.closeDataFile();
    }
}

TEST(OpenDataFile, AHotJournalIsRolledBackBeforeTheHistoryCopyIsTaken) {
    TempHome home;
    SchoolBuilder b(home.path("crashed.kvx"));
    b.standardSchool();
    const std::string f = b.finish();
    ASSERT_TRUE(store::uncrypMDB(f));
    // A process dies in the middle of a save: the file is left with a hot journal.
    pid_t child = ::fork();
    if (child == 0) {
        auto db = store::Database::open(f);
        (*db)->execScript("BEGIN; DELETE FROM renkebd; DELETE FROM kemujieshu; UPDATE banbd SET banname='X';");
        // Push the changed pages out to the file before the transaction ends.
        (*db)->execScript("PRAGMA cache_spill=ON; PRAGMA cache_size=1;");
        (*db)->execScript("CREATE TABLE spill(x); INSERT INTO spill SELECT randomblob(3000) FROM "
                          "(WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM c WHERE i<200) SELECT i FROM c);");
        ::kill(::getpid(), SIGKILL);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(store::fileExists(f + "-journal"));

    // A reader cannot roll the journal back: it is refused, and leaves both alone.
    {
        const std::string bytes = readFileBytes(f), journal = readFileBytes(f + "-journal");
        ScriptedPrompter reader;
        Session r(reader, home.dir());
        EXPECT_EQ(r.openSnapshot(f), OpenResult::InUse);
        EXPECT_EQ(reader.last(), store::kDataFileInUse);
        EXPECT_TRUE(readFileBytes(f) == bytes);
        EXPECT_TRUE(readFileBytes(f + "-journal") == journal);
    }

    ScriptedPrompter p;
    Session s(p, home.dir());
    int64_t copiedRenke = -1;
    s.makeHistoryCopy = [&](const std::string& path) {
        // A naive byte copy, as any later backup tool might take: it must see committed data only.
        const std::string copy = home.path("history-copy.kvx");
        writeFileBytes(copy, readFileBytes(path));
        EXPECT_FALSE(store::fileExists(path + "-journal"));
        auto db = store::Database::open(copy);
        EXPECT_TRUE(db.isOk()) << db.message();
        if (db) copiedRenke = (*db)->rowCount("renkebd");
        return std::function<void()>();
    };
    ASSERT_EQ(s.loadDataFile(f), f) << p.last();
    EXPECT_EQ(copiedRenke, 18);
    EXPECT_EQ(s.db()->rowCount("renkebd"), 18);
    EXPECT_EQ(s.db()->queryText("SELECT banname FROM banbd WHERE banid=1").value_or(""), "1班");
    EXPECT_FALSE(s.db()->tableExists("spill"));
}

TEST(OpenDataFile, AskedOnceToFillEmptyShortNames) {
    TempHome home;
    SchoolBuilder b(home.path("s.kvx"));
    b.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"1班"});
    b.subject("语文", 50).subject("信息技术", 20).teacher("欧阳明远").teacher("李");
    b.assign(1, 1, 1, 50).assign(2, 1, 2, 20);
    const std::string f = b.finish();
    {
        // A read-only snapshot (the CLI's reading commands) shows the file as stored and asks nothing.
        ScriptedPrompter p;
        Session s(p, home.dir());
        ASSERT_EQ(s.openSnapshot(f), OpenResult::Opened);
        EXPECT_TRUE(p.records().empty());
        EXPECT_EQ(s.db()->queryText("SELECT kemuname2 FROM kemubd WHERE kemuid=2").value_or(""), "");
        s.closeDataFile();
    }
    {
        ScriptedPrompter p;
        p.answer(Button::Yes);
        Session s(p, home.dir());
        ASSERT_EQ(s.loadDataFile(f), f);
        ASSERT_TRUE(p.saw("发现科目简称、教师简称未填充，是否自动填充？"));
        EXPECT_EQ(s.db()->queryText("SELECT kemuname2 FROM kemubd WHERE kemuid=2").value_or(""), "信");
        EXPECT_EQ(s.db()->queryText("SELECT teaname2 FROM teabd WHERE teaid=1").value_or(""), "明远");
        EXPECT_EQ(s.db()->queryText("SELECT teaname2 FROM teabd WHERE teaid=2").value_or(""), "李");
        // Returning to the home page does not ask again.
        s.LoadMain();
        EXPECT_EQ(p.records().size(), 1u);
        s.closeDataFile();
    }
    ScriptedPrompter again;
    Session s(again, home.dir());
    ASSERT_EQ(s.loadDataFile(f), f);
    EXPECT_TRUE(again.records().empty());
}

TEST(OpenDataFile, ANestedOpenReturnsAtOnce) {
    TempHome home;
    SchoolBuilder b(home.path("s.kvx"));
    b.standardSchool();
    const std::string f = b.finish();
    ScriptedPrompter p;
    Session s(p, home.dir());
    std::string nested = "not called";
    s.makeHistoryCopy = [&](const std::string&) {
        nested = s.loadDataFile(f);
        return std::function<void()>();
    };
    EXPECT_EQ(s.loadDataFile(f), f);
    EXPECT_EQ(nested, "");
}

}  // namespace
}  // namespace karvela::session

namespace karvela::session {
namespace {

// A run killed in the middle of a copy leaves its temporary file beside the
// destination; the next open of a file in that folder removes what ended
// processes left, and nothing of a live one.
TEST(OpenDataFile, TemporaryFilesOfEndedProcessesAreRemovedOnOpen) {
    TempHome home;
    SchoolBuilder b(home.path("s.kvx"));
    b.standardSchool();
    const std::string f = b.finish();
    const auto [dead, live] = test::leaveTemporaryFiles(home.dir());
    writeFileBytes(home.path(".karvela-notes.tmp"), "not one of ours: no process id");
    writeFileBytes(home.path("1234.tmp"), "somebody else's");
    ScriptedPrompter p;
    Session s(p, home.dir());
    ASSERT_EQ(s.loadDataFile(f), f) << p.last();
    std::vector<std::string> expected = live;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(test::ourTemporaryFiles(home.dir()), expected);
    EXPECT_TRUE(store::fileExists(home.path(".karvela-notes.tmp")));
    EXPECT_TRUE(store::fileExists(home.path("1234.tmp")));
}

TEST(OpenDataFile, OurTemporaryNamesSayWhoseTheyAre) {
    const std::string name = store::fileNameOf(store::temporaryPathBeside("/data/s.kvx", "copy"));
    EXPECT_EQ(name.rfind(".karvela-" + std::to_string(::getpid()) + "-", 0), 0u) << name;
    EXPECT_TRUE(name.ends_with("-copy.tmp")) << name;
    EXPECT_EQ(store::temporaryFileOwner(name), ::getpid());
    EXPECT_EQ(store::temporaryFileOwner(name + "-journal"), ::getpid());
    for (const char* other : {".karvela-.tmp", ".karvela-x-1-copy.tmp", ".karvela-12", "karvela-12-1-copy.tmp",
                              ".karvela-12-1-copy.tmp.bak", ".karvela-99999999999-1-copy.tmp"})
        EXPECT_EQ(store::temporaryFileOwner(other), 0) << other;
}

}  // namespace
}  // namespace karvela::session
