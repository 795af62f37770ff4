// Moving between data files: switching with its failure paths, temporary data
// from history copies, and the file list's commands.
#include <gtest/gtest.h>

#include "session/backups.h"
#include "session/data_file_manager.h"
#include "session/session.h"
#include "store/data_file.h"
#include "store/file_ops.h"
#include "store/history_copies.h"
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

// Files that cannot be opened: one refused by its header before the current
// connection is touched, one refused only once it was connected.
std::string notADataFile(Fixture& f) {
    const std::string p = f.home.path("notes.kvx");
    test::writeFileBytes(p, "just some notes, not a timetable");
    return p;
}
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

TEST(DataFileManager, AFailedSwitch) {
    struct Case {
        const char* what;
        bool damaged;  // a file of ours whose pages are broken
        OnFailure onFailure;
        OpenOutcome outcome;
        const char* firstMessage;
    } cases[] = {
        {"not a data file, return", false, OnFailure::ReturnToPrevious, OpenOutcome::ReturnedToPrevious,
         "有误，您的数据库文件不是Karvela的数据库文件。"},
        {"damaged, return", true, OnFailure::ReturnToPrevious, OpenOutcome::ReturnedToPrevious,
         "已损坏或不完整，无法打开。"},
        {"not a data file, exit", false, OnFailure::Exit, OpenOutcome::MustExit,
         "有误，您的数据库文件不是Karvela的数据库文件。"},
        {"damaged, exit", true, OnFailure::Exit, OpenOutcome::MustExit, "已损坏或不完整，无法打开。"},
    };
    for (const auto& c : cases) {
        Fixture f;
        const std::string a = f.school("a.kvx");
        ASSERT_FALSE(f.session.loadDataFile(a).empty());
        const std::string bad = c.damaged ? damagedFile(f) : notADataFile(f);
        f.prompter.clear();
        EXPECT_EQ(f.files.open(bad, c.onFailure), c.outcome) << c.what;
        ASSERT_FALSE(f.prompter.texts().empty()) << c.what;
        EXPECT_NE(f.prompter.texts()[0].find(c.firstMessage), std::string::npos) << c.what;
        if (c.outcome == OpenOutcome::ReturnedToPrevious) {
            EXPECT_EQ(f.prompter.last(), "无法打开所选文件，切换回原来使用的文件。") << c.what;
            EXPECT_TRUE(f.session.isOpen()) << c.what;
            EXPECT_EQ(f.session.currentFile(), a) << c.what;
        } else if (!f.session.isOpen()) {
            // Nothing to return to: the file left is at rest, signed.
            EXPECT_EQ(store::readHeaderKind(a), HeaderKind::Signed) << c.what;
        }
        EXPECT_EQ(f.session.recentFiles.first(), a) << c.what;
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
