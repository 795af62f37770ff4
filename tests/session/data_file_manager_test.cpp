// Moving between data files: switching with its failure paths, temporary data
// from history copies, and the file list's commands.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "session/backups.h"
#include "session/data_file_manager.h"
#include "session/session.h"
#include "store/data_file.h"
#include "store/file_ops.h"
#include "store/history_copies.h"
#include "support/bad_files.h"
#include "support/school_builder.h"
#include "support/scripted_prompter.h"
#include "support/temp_home.h"

namespace karvela::session {
namespace {

using store::HeaderKind;
using store::HistoryCopies;
using test::SchoolBuilder;
using test::ScriptedPrompter;
using test::TempHome;

struct Fixture {
    TempHome home;
    ScriptedPrompter prompter;
    Session session{prompter, home.dir()};
    Backups backups{session};
    DataFileManager files{session, backups};
    int pathsSaved = 0;

    Fixture() {
        files.pathsChanged = [this] { ++pathsSaved; };
    }
    std::string school(const std::string& name) {
        SchoolBuilder b(home.path(name));
        b.standardSchool();
        return b.finish();
    }
};

// A file of ours whose pages are broken.
std::string damagedFile(Fixture& f) {
    const std::string p = f.home.path("damaged.kvx");
    test::writeFileBytes(p, std::string("SQLite format 3\0", 16) + std::string(4000, '\x7f'));
    return p;
}

TEST(DataFileManager, ASwitchSignsTheFileLeft) {
    Fixture f;
    const std::string a = f.school("a.kvx"), b = f.school("b.kvx");
    ASSERT_FALSE(f.session.loadDataFile(a).empty());
    EXPECT_EQ(f.files.open(b, OnFailure::ReturnToPrevious), OpenOutcome::Opened);
    EXPECT_EQ(f.session.currentFile(), b);
    EXPECT_EQ(store::readHeaderKind(a), HeaderKind::Signed);
    EXPECT_EQ(f.session.recentFiles.first(), b);
    EXPECT_GE(f.pathsSaved, 1);
}

// A file that does not open, whichever way it was chosen, leaves the user with
// the file that was open (or in the login when none was), told in one message
// why: its cause names the file. It is marked in the list, and nothing is
// written beside it.
TEST(DataFileManager, AFileThatDoesNotOpenLeavesTheOneThatWasOpenWithOneMessage) {
    for (const OnFailure onFailure : {OnFailure::ReturnToPrevious, OnFailure::Stay}) {
        Fixture f;
        const std::string a = f.school("a.kvx");
        TempHome elsewhere;  // the bad files' own folder
        for (const auto& bad : test::makeBadFiles(elsewhere)) {
            const bool fromOpenFile = onFailure == OnFailure::ReturnToPrevious;
            const std::string what = bad.name + (fromOpenFile ? ", a file open" : ", at the start");
            if (fromOpenFile) {
                f.session.recentFiles.assign({bad.path});
                ASSERT_FALSE(f.session.loadDataFile(a).empty()) << f.prompter.last();
            } else {
                f.session.recentFiles.assign({bad.path, a});
            }
            f.prompter.clear();
            const std::string expected = store::openFailureText(bad.cause, bad.path);
            if (fromOpenFile) {
                EXPECT_EQ(f.files.open(bad.path, onFailure), OpenOutcome::ReturnedToPrevious) << what;
                EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{expected + "\n" + kReturnToPrevious}) << what;
                EXPECT_EQ(f.session.state(), SessionState::Open) << what;
                EXPECT_EQ(f.session.currentFile(), a) << what;
                EXPECT_EQ(f.session.recentFiles.first(), a) << what;
            } else {
                EXPECT_EQ(f.files.open(bad.path, onFailure), OpenOutcome::Failed) << what;
                EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{expected}) << what;
                EXPECT_EQ(f.session.state(), SessionState::Closed) << what;
            }
            const bool damaged = bad.cause == store::OpenFailure::Damaged || bad.cause == store::OpenFailure::NotOurs;
            const auto entries = f.files.entries();
            const auto listed = std::find_if(entries.begin(), entries.end(),
                                             [&](const FileEntry& e) { return e.path == bad.path; });
            ASSERT_NE(listed, entries.end()) << what;
            EXPECT_EQ(listed->note, damaged ? kNoteDamaged : "") << what;
            EXPECT_FALSE(store::fileExists(HistoryCopies::folderFor(bad.path))) << what;
            EXPECT_TRUE(test::bytesOf(bad) == bad.bytes) << what;
            f.session.closeDataFile();
            if (f.session.state() == SessionState::LetGo) f.session.forgetFile();
        }
    }
}

// Files that pass the checks and fail only once connected (the previous file
// already let go): the user is told why, in the file's own words or as damaged,
// and the previous file is open again. No history copy of the failed file is
// left, nor its folder, nor a temporary file.
TEST(DataFileManager, AFileThatFailsOnceConnectedReturnsToThePreviousOne) {
    const struct Case {
        const char* what;
        bool damagedOnTheWay;  // its pages are broken after the checks passed
        const char* reason;    // the first line of the message
    } cases[] = {
        {"a base table without one of its columns", false,
         "数据文件中表 userbd 缺少字段 usertype，不是完整的Karvela数据文件。"},
        {"damaged after the checks", true, nullptr},
    };
    for (const Case& c : cases) {
        Fixture f;
        const std::string a = f.school("a.kvx");
        TempHome elsewhere;
        SchoolBuilder builder(elsewhere.path("b.kvx"));
        builder.standardSchool();
        if (!c.damagedOnTheWay) builder.db().execScript("ALTER TABLE userbd DROP COLUMN usertype");
        const std::string b = builder.finish();
        ASSERT_FALSE(f.session.loadDataFile(a).empty()) << f.prompter.last();
        if (c.damagedOnTheWay) {
            // Called after the checks, before the connection: the file loses its second half.
            auto takeCopy = f.session.makeHistoryCopy;
            f.session.makeHistoryCopy = [&, takeCopy](const std::string& file) {
                auto fileIt = takeCopy(file);
                if (file == b) {
                    const std::string bytes = test::readFileBytes(file);
                    test::writeFileBytes(file, bytes.substr(0, bytes.size() / 2));
                }
                return fileIt;
            };
        }
        const std::string before = test::readFileBytes(b);
        f.prompter.clear();
        EXPECT_EQ(f.files.open(b, OnFailure::ReturnToPrevious), OpenOutcome::ReturnedToPrevious) << c.what;
        const std::string reason = c.reason ? c.reason : store::openFailureText(store::OpenFailure::Damaged, b);
        EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{reason + "\n" + kReturnToPrevious}) << c.what;
        EXPECT_EQ(f.session.state(), SessionState::Open) << c.what;
        EXPECT_EQ(f.session.currentFile(), a) << c.what;
        EXPECT_EQ(f.session.db()->rowCount("renkebd"), 18) << c.what;
        // Left as it was found (but for the damage done on the way): at rest, signed.
        if (!c.damagedOnTheWay) {
            EXPECT_TRUE(test::readFileBytes(b) == before) << c.what;
        }
        EXPECT_EQ(store::readHeaderKind(b), HeaderKind::Signed) << c.what;
        EXPECT_FALSE(store::fileExists(HistoryCopies::folderFor(b))) << c.what;
        EXPECT_TRUE(test::ourTemporaryFiles(elsewhere.dir()).empty()) << c.what;
        EXPECT_EQ(f.files.entries().front().path, a) << c.what;
    }
}

TEST(DataFileManager, TheListMarksMissingFilesAndThoseThatFailedUntilTheyOpen) {
    Fixture f;
    const std::string a = f.school("a.kvx"), b = f.school("b.kvx");
    const std::string gone = f.home.path("gone.kvx");
    const std::string good = test::readFileBytes(b);
    test::writeFileBytes(b, good.substr(0, good.size() / 2));
    f.session.recentFiles.assign({b, a, gone});
    auto notes = [&] {
        std::vector<std::string> out;
        for (const auto& e : f.files.entries())
            out.push_back((e.path == a ? "a:" : e.path == b ? "b:" : "gone:") + e.note);
        return out;
    };
    EXPECT_EQ(notes(), (std::vector<std::string>{"b:", "a:", "gone:文件未找到"}));
    EXPECT_EQ(f.files.open(b, OnFailure::Stay), OpenOutcome::Failed);
    EXPECT_EQ(notes(), (std::vector<std::string>{"b:文件已损坏", "a:", "gone:文件未找到"}));
    // Put right, it opens and loses its mark.
    test::writeFileBytes(b, good);
    EXPECT_EQ(f.files.open(b, OnFailure::Stay), OpenOutcome::Opened) << f.prompter.last();
    EXPECT_EQ(notes(), (std::vector<std::string>{"b:", "a:", "gone:文件未找到"}));
    EXPECT_EQ(f.prompter.texts().size(), 1u);
}

// Opening a history copy, from the history window or chosen as a file, works on
// a temporary copy of it: the copy keeps its bytes and its time, also with a
// journal some other program left beside it.
TEST(DataFileManager, OpeningAHistoryCopyNeverChangesIt) {
    const struct Case {
        const char* what;
        bool chosenAsAFile;
        bool journalBeside;
    } cases[] = {
        {"from the history window", false, false},
        {"chosen with 打开", true, false},
        {"from the history window, a journal beside it", false, true},
        {"chosen with 打开, a journal beside it", true, true},
    };
    for (const Case& c : cases) {
        Fixture f;
        const std::string a = f.school("a.kvx");
        const std::time_t t = 1709625600;
        ASSERT_TRUE(HistoryCopies::make(a, t, 100));
        const std::string copy = HistoryCopies::copyNameFor(a, t);
        if (c.journalBeside) test::writeFileBytes(copy + "-journal", "");
        // Its time, as a copy taken an hour ago.
        const struct timespec times[2] = {{t, 0}, {t, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, copy.c_str(), times, 0), 0);
        const std::string bytes = test::readFileBytes(copy);
        ASSERT_FALSE(f.session.loadDataFile(a).empty());

        const std::string temp =
            c.chosenAsAFile ? HistoryCopies::browsedTemporaryName(copy) : HistoryCopies::temporaryNameFor(a, t);
        const OpenOutcome outcome = c.chosenAsAFile ? f.files.open(copy, OnFailure::ReturnToPrevious)
                                                    : f.files.openHistoryCopy(copy, temp, OnFailure::ReturnToPrevious);
        EXPECT_EQ(outcome, OpenOutcome::Opened) << c.what << ": " << f.prompter.last();
        EXPECT_TRUE(f.session.temporaryData()) << c.what;
        EXPECT_EQ(f.session.currentFile(), temp) << c.what;
        // Work on the temporary copy does not reach the history copy.
        f.session.db()->exec("DELETE FROM renkebd");
        struct stat st {};
        ASSERT_EQ(::stat(copy.c_str(), &st), 0);
        EXPECT_EQ(st.st_mtim.tv_sec, t) << c.what;
        EXPECT_EQ(st.st_mtim.tv_nsec, 0) << c.what;
        EXPECT_TRUE(test::readFileBytes(copy) == bytes) << c.what;
        EXPECT_EQ(store::readHeaderKind(copy), HeaderKind::Signed) << c.what;
        ASSERT_EQ(HistoryCopies::list(a).size(), 2u) << c.what;  // a's own open added one, newest first
        EXPECT_EQ(HistoryCopies::list(a).back().path, copy) << c.what;
        EXPECT_TRUE(f.prompter.records().empty()) << c.what << ": " << f.prompter.last();
        f.prompter.answer(Button::No);  // the temporary data are thrown away at the end
        EXPECT_EQ(f.files.open(a, OnFailure::ReturnToPrevious), OpenOutcome::Opened);
        EXPECT_FALSE(store::fileExists(temp)) << c.what;
        EXPECT_TRUE(test::readFileBytes(copy) == bytes) << c.what;
    }
}

TEST(DataFileManager, HistoryCopyOpensAsTemporaryData) {
    Fixture f;
    const std::string a = f.school("a.kvx");
    const std::time_t t = 1709625600;  // any moment
    ASSERT_TRUE(HistoryCopies::make(a, t, 100));
    const std::string copy = HistoryCopies::copyNameFor(a, t);
    ASSERT_FALSE(f.session.loadDataFile(a).empty());
    const auto copiesBefore = HistoryCopies::list(a).size();

    const std::string temp = HistoryCopies::temporaryNameFor(a, t);
    EXPECT_EQ(f.files.openHistoryCopy(copy, temp, OnFailure::ReturnToPrevious), OpenOutcome::Opened);
    EXPECT_TRUE(f.session.temporaryData());
    EXPECT_EQ(f.session.currentFile(), temp);
    EXPECT_EQ(f.session.recentFiles.first(), temp);
    EXPECT_EQ(store::readHeaderKind(a), HeaderKind::Signed);
    // Temporary data gets no history copy of its own, and the copy stays.
    EXPECT_TRUE(HistoryCopies::list(temp).empty());
    EXPECT_EQ(HistoryCopies::list(a).size(), copiesBefore);
    EXPECT_TRUE(store::fileExists(copy));

    // Leaving it: the question comes first; "否" throws the temporary data away.
    f.prompter.answer(Button::No);
    EXPECT_EQ(f.files.open(a, OnFailure::ReturnToPrevious), OpenOutcome::Opened);
    EXPECT_FALSE(f.session.temporaryData());
    EXPECT_FALSE(store::fileExists(temp));
    EXPECT_EQ(f.session.recentFiles.entries(), std::vector<std::string>{a});
    EXPECT_EQ(f.prompter.unscripted(), 0);
}

TEST(DataFileManager, LeavingTemporaryDataThatCannotBeReplaced) {
    Fixture f;
    const std::string a = f.school("a.kvx");
    ASSERT_TRUE(HistoryCopies::make(a, 1709625600, 100));
    const std::string temp = HistoryCopies::temporaryNameFor(a, 1709625600);
    ASSERT_EQ(f.files.openHistoryCopy(HistoryCopies::copyNameFor(a, 1709625600), temp, OnFailure::Stay),
              OpenOutcome::Opened);
    // "取消" changes nothing.
    f.prompter.answer(Button::Cancel);
    EXPECT_EQ(f.files.open(damagedFile(f), OnFailure::ReturnToPrevious), OpenOutcome::Cancelled);
    EXPECT_TRUE(f.session.temporaryData() && f.session.isOpen());
    // Thrown away, and the new file fails: nothing is left to return to.
    f.prompter.answer(Button::No);
    EXPECT_EQ(f.files.open(damagedFile(f), OnFailure::ReturnToPrevious), OpenOutcome::MustExit);
    EXPECT_FALSE(store::fileExists(temp));
    EXPECT_FALSE(f.session.temporaryData());
}

TEST(DataFileManager, ATemporaryCopyThatFailsToOpenIsRemoved) {
    Fixture f;
    const std::string bad = damagedFile(f);
    const std::string temp = f.home.path("x(~~~~2024-03-05 08.07.00).kvx");
    // A history copy that cannot be read leaves no temporary file behind.
    EXPECT_EQ(f.files.openHistoryCopy(bad, temp, OnFailure::Stay), OpenOutcome::Failed);
    EXPECT_FALSE(store::fileExists(temp));
    EXPECT_FALSE(f.session.temporaryData());
    EXPECT_TRUE(f.session.recentFiles.empty());
}

TEST(DataFileManager, FileListCommands) {
    Fixture f;
    const std::string a = f.school("a.kvx"), b = f.school("b.kvx");
    f.session.recentFiles.putFirst(b);
    f.session.recentFiles.putFirst(a);
    ASSERT_FALSE(f.session.loadDataFile(a).empty());

    const Result<std::string> nothingSelected = f.files.copyFile("");
    EXPECT_FALSE(nothingSelected);
    EXPECT_EQ(nothingSelected.message(), "请先选择要复制的文件");

    // The copy of the open file: same folder, name rules of a new file, listed after it.
    f.prompter.answerText("a/b").answerText("b").answerText("a2");
    const Result<std::string> copied = f.files.copyFile(a);
    ASSERT_TRUE(copied) << copied.message();
    EXPECT_EQ(*copied, f.home.path("a2.kvx"));
    EXPECT_TRUE(f.prompter.saw("文件名是不能包含“/ \\ ? * : \" < > |”这些符号的"));
    EXPECT_TRUE(f.prompter.saw("该文件名已存在"));
    EXPECT_EQ(f.session.recentFiles.entries(), (std::vector<std::string>{a, f.home.path("a2.kvx"), b}));
    EXPECT_EQ(store::readHeaderKind(f.home.path("a2.kvx")), HeaderKind::Signed);

    f.files.removeEntry(b);
    EXPECT_EQ(f.session.recentFiles.size(), 2u);
    EXPECT_TRUE(store::fileExists(b));

    const auto entries = f.files.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_TRUE(entries[0].exists);

    f.prompter.answer(Button::No);
    EXPECT_FALSE(f.files.clearList());
    EXPECT_EQ(f.session.recentFiles.size(), 2u);
    f.prompter.answer(Button::Yes);
    EXPECT_TRUE(f.files.clearList());
    EXPECT_TRUE(f.session.recentFiles.empty());
    EXPECT_TRUE(store::fileExists(a) && store::fileExists(f.home.path("a2.kvx")));
    EXPECT_TRUE(f.session.pathsValid());
    EXPECT_EQ(f.prompter.unscripted(), 0);
}

TEST(DataFileManager, TheEmergencyFileIsRefused) {
    Fixture f;
    const std::string emergency = f.home.path(kEmergencyFileName);
    for (const char* refusal : {kEmergencyRefusalLogin, kEmergencyRefusalOpen}) {
        f.prompter.answerFile(emergency);
        const Result<std::string> chosen = f.files.chooseDataFile(refusal);
        EXPECT_FALSE(chosen);
        EXPECT_EQ(chosen.message(), refusal);
    }
    f.prompter.answerFile(f.home.path("other.kvx"));
    const Result<std::string> chosen = f.files.chooseDataFile(kEmergencyRefusalOpen);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, f.home.path("other.kvx"));
}

}  // namespace
}  // namespace karvela::session
