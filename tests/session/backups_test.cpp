// History copies made by opening a file, the manual backup, and the
// temporary-data question.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include "session/backups.h"
#include "session/session.h"
#include "store/data_file.h"
#include "store/database.h"
#include "store/file_ops.h"
#include "store/history_copies.h"
#include "support/school_builder.h"
#include "support/scripted_prompter.h"
#include "support/temp_home.h"

namespace karvela::session {
namespace {

using store::HistoryCopies;
using test::readFileBytes;
using test::SchoolBuilder;
using test::ScriptedPrompter;
using test::TempHome;

// Builds 2024-03-05 at the given local time. tm_mon is zero-based, so 2 is March, and tm_isdst -1
// lets mktime decide daylight saving, so the times match names computed from the local clock.
std::time_t at(int hour, int minute, int second = 0) {
    std::tm tm{};
    tm.tm_year = 2024 - 1900;
    tm.tm_mon = 2;
    tm.tm_mday = 5;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

// Writes the standard school into a fresh file and returns its path.
std::string school(TempHome& home, const std::string& name = "s.kvx") {
    SchoolBuilder b(home.path(name));
    b.standardSchool();
    return b.finish();
}

// Members start in declaration order, so home and prompter exist before the session that uses
// them, and the session exists before backups.
struct Fixture {
    TempHome home;
    ScriptedPrompter prompter;
    Session session{prompter, home.dir()};
    Backups backups{session};
};

// Both opens fall in minute 08:07, so the second open (at 08:07:50) maps to the same copy name as
// the first, and only one copy remains.
TEST(Backups, OpeningTwiceInOneMinuteLeavesOneCopy) {
    Fixture f;
    const std::string file = school(f.home);
    f.backups.clock = [] { return at(8, 7, 5); };
    // A non-empty result means the file was loaded.
    ASSERT_FALSE(f.session.loadDataFile(file).empty());
    f.session.closeDataFile();
    f.backups.clock = [] { return at(8, 7, 50); };
    ASSERT_FALSE(f.session.loadDataFile(file).empty());
    const auto copies = HistoryCopies::list(file);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].path, HistoryCopies::copyNameFor(file, at(8, 7)));
    EXPECT_EQ(store::readHeaderKind(copies[0].path), store::HeaderKind::Signed);
}

// Ten copies already exist at 01:00..01:09, with file times set to match, so with a limit of 10
// the 09:30 open must remove the 01:00 copy to make room.
TEST(Backups, OpeningWithTheLimitReachedDeletesTheOldest) {
    Fixture f;
    const std::string file = school(f.home);
    f.backups.autoBackNum = 10;
    ::mkdir(HistoryCopies::folderFor(file).c_str(), 0755);
    std::string oldest;
    for (int i = 0; i < 10; ++i) {
        const std::time_t t = at(1, i);
        const std::string p = HistoryCopies::copyNameFor(file, t);
        ASSERT_TRUE(store::copyDataFile(file, p));
        // Sets both the access and modification times to t, so the copies' ages follow their
        // names.
        utimbuf times{t, t};
        ::utime(p.c_str(), &times);
        if (i == 0) oldest = p;
    }
    f.backups.clock = [] { return at(9, 30); };
    ASSERT_FALSE(f.session.loadDataFile(file).empty());
    const auto copies = HistoryCopies::list(file);
    EXPECT_EQ(copies.size(), 10u);
    EXPECT_FALSE(store::fileExists(oldest));
    // The list comes newest first, so the copy just made is at the front.
    EXPECT_EQ(copies.front().path, HistoryCopies::copyNameFor(file, at(9, 30)));
}

TEST(Backups, TemporaryDataMakesNoHistoryCopy) {
    Fixture f;
    const std::string file = school(f.home);
    // The second argument opens the file as temporary data.
    ASSERT_EQ(f.session.openDataFile(file, true), OpenResult::Opened);
    EXPECT_TRUE(HistoryCopies::list(file).empty());
}

TEST(Backups, ProposedBackupName) {
    // Date and time fields have no zero padding, and two spaces separate the date from the time:
    // 08:07 becomes 8.7.
    EXPECT_EQ(Backups::proposedBackupName(at(8, 7)), "排课备份2024.3.5  8.7.kvx");
    EXPECT_EQ(Backups::proposedBackupName(at(23, 59)), "排课备份2024.3.5  23.59.kvx");
}

TEST(Backups, ManualBackup) {
    Fixture f;
    const std::string file = school(f.home);
    ASSERT_FALSE(f.session.loadDataFile(file).empty());
    // Unsaved work in the open file is in the copy (it is taken through the connection).
    f.session.db()->exec("UPDATE banbd SET banname='备份班' WHERE banid=1");

    // The answer has no extension; the backup adds .kvx and writes over the older file already
    // there.
    const std::string dest = f.home.path("备份");
    test::writeFileBytes(dest + ".kvx", "an older backup");
    f.prompter.answerFile(dest);
    EXPECT_EQ(f.backups.backup(), dest + ".kvx");
    EXPECT_EQ(f.prompter.last(), "备份成功。");
    EXPECT_EQ(store::readHeaderKind(dest + ".kvx"), store::HeaderKind::Signed);
    // The backup is written signed, so it must be converted before the database can open it.
    ASSERT_TRUE(store::uncrypMDB(dest + ".kvx"));
    {
        auto db = store::Database::open(dest + ".kvx");
        ASSERT_TRUE(db);
        EXPECT_EQ((*db)->queryText("SELECT banname FROM banbd WHERE banid=1").value_or(""), "备份班");
    }

    // The current file itself: nothing happens, not even a message.
    f.prompter.clear();
    const std::string before = readFileBytes(file);
    f.prompter.answerFile(file);
    EXPECT_EQ(f.backups.backup(), "");
    // Only the file dialog was shown; no message followed.
    EXPECT_TRUE(f.prompter.records().size() == 1 && f.prompter.records()[0].kind == test::PromptRecord::ChooseFile);
    EXPECT_EQ(readFileBytes(file), before);

    // A place that cannot be written.
    f.prompter.answerFile(f.home.path("no-such-folder/b.kvx"));
    EXPECT_EQ(f.backups.backup(), "");
    EXPECT_EQ(f.prompter.last(), "备份数据时出错，无法写入文件“" + f.home.path("no-such-folder/b.kvx") + "”。");

    // A cancelled dialog gives no backup.
    f.prompter.answerFile(std::nullopt);
    EXPECT_EQ(f.backups.backup(), "");

    // A viewer is refused with its own message before any dialog opens.
    f.session.user.type = UserType::Viewer;
    EXPECT_EQ(f.backups.backup(), "");
    EXPECT_EQ(f.prompter.last(), kViewerBackupRefusal);
    // No prompt was asked beyond the scripted answers.
    EXPECT_EQ(f.prompter.unscripted(), 0);
}

// A temporary copy of a history copy of `file`, opened as temporary data.
std::string openTemporary(Fixture& f, const std::string& file) {
    // Makes the 08:07 history copy (limit 100), copies it under its temporary name, and opens that
    // copy as temporary data.
    EXPECT_TRUE(HistoryCopies::make(file, at(8, 7), 100));
    const std::string temp = HistoryCopies::temporaryNameFor(file, at(8, 7));
    EXPECT_TRUE(store::copyDataFile(HistoryCopies::copyNameFor(file, at(8, 7)), temp));
    EXPECT_EQ(f.session.openDataFile(temp, true), OpenResult::Opened);
    return temp;
}

TEST(Backups, TemporaryDataQuestion) {
    struct Case {
        const char* what;
        std::vector<Button> buttons;
        std::optional<std::string> file;  // the save dialog's answer, when asked
        TemporaryDataChoice result;
    } cases[] = {
        {"cancel", {Button::Cancel}, std::nullopt, TemporaryDataChoice::Cancelled},
        {"no", {Button::No}, std::nullopt, TemporaryDataChoice::ThrownAway},
        {"yes", {Button::Yes}, std::string("kept"), TemporaryDataChoice::Kept},
        {"yes, dialog cancelled", {Button::Yes}, std::nullopt, TemporaryDataChoice::Cancelled},
        {"yes, unwritable place", {Button::Yes}, std::string("no-such-folder/kept"), TemporaryDataChoice::Cancelled},
    };
    for (const auto& c : cases) {
        Fixture f;
        const std::string file = school(f.home);
        const std::string temp = openTemporary(f, file);
        const std::string copy = HistoryCopies::copyNameFor(file, at(8, 7));
        // The temporary file is put first in the recent list, ahead of the real file.
        f.session.recentFiles.putFirst(file);
        f.session.recentFiles.putFirst(temp);
        int saved = 0;
        // Counts how many times settings are saved.
        f.backups.settingsChanged = [&] { ++saved; };
        for (Button b : c.buttons) f.prompter.answer(b);
        // Only a Yes leads to the save dialog; its answer is a path under home, or none when
        // cancelled.
        if (c.buttons.front() == Button::Yes) f.prompter.answerFile(c.file ? std::optional(f.home.path(*c.file)) : c.file);

        EXPECT_EQ(f.backups.saveHistoryBack(), c.result) << c.what;
        EXPECT_EQ(f.prompter.unscripted(), 0) << c.what;
        const auto& recent = f.session.recentFiles.entries();
        // Cancelled leaves everything open and unchanged. Thrown away closes the data, deletes the
        // temporary file and drops it from the recent list. Kept saves it as kept.kvx, in signed
        // form, ahead of the real file in the list. Both of the last two save settings once.
        switch (c.result) {
            case TemporaryDataChoice::Cancelled:
                EXPECT_TRUE(f.session.temporaryData() && f.session.isOpen()) << c.what;
                EXPECT_TRUE(store::fileExists(temp)) << c.what;
                EXPECT_EQ(recent.front(), temp) << c.what;
                EXPECT_EQ(saved, 0) << c.what;
                break;
            case TemporaryDataChoice::ThrownAway:
                EXPECT_FALSE(f.session.temporaryData() || f.session.isOpen()) << c.what;
                EXPECT_FALSE(store::fileExists(temp)) << c.what;
                EXPECT_EQ(recent, std::vector<std::string>{file}) << c.what;
                EXPECT_EQ(saved, 1) << c.what;
                break;
            case TemporaryDataChoice::Kept:
                EXPECT_FALSE(f.session.temporaryData() || f.session.isOpen()) << c.what;
                EXPECT_FALSE(store::fileExists(temp)) << c.what;
                EXPECT_EQ(recent, (std::vector<std::string>{f.home.path("kept.kvx"), file})) << c.what;
                EXPECT_EQ(store::readHeaderKind(f.home.path("kept.kvx")), store::HeaderKind::Signed) << c.what;
                EXPECT_EQ(saved, 1) << c.what;
                break;
        }
        // An unwritable place ends as Cancelled, with a message asking for another place.
        if (std::string(c.what) == "yes, unwritable place") {
            EXPECT_EQ(f.prompter.last(), "选择的位置无法保存，请另选位置保存。");
        }
        // The history copy itself is never touched.
        EXPECT_TRUE(store::fileExists(copy)) << c.what;
    }
}

// Accepts only whole numbers from 10 to 500, with spaces around them allowed. Text, empty input,
// trailing characters and overflow get the invalid-number message; values below 10 (negatives too)
// and above 500 each get their own message.
TEST(Backups, AutoBackNumberChecks) {
    struct Case {
        const char* text;
        int value;  // 0: refused with `message`
        const char* message;
    } cases[] = {
        {"abc", 0, "请输入有效的数字"},
        {"", 0, "请输入有效的数字"},
        {"12x", 0, "请输入有效的数字"},
        {"99999999999999999999", 0, "请输入有效的数字"},
        {"9", 0, "备份数量多一些，这样才可以起到备份的作用（不要小于10）"},
        {"-5", 0, "备份数量多一些，这样才可以起到备份的作用（不要小于10）"},
        {"501", 0, "数量不要大于500，以免浪费磁盘空间"},
        {"10", 10, ""},
        {" 500 ", 500, ""},
    };
    for (const auto& c : cases) {
        // On refusal the result carries the message; otherwise it holds the value.
        auto r = Backups::parseAutoBackNum(c.text);
        if (c.value == 0) {
            EXPECT_EQ(r.message(), c.message) << c.text;
        } else {
            ASSERT_TRUE(r) << c.text;
            EXPECT_EQ(*r, c.value);
        }
    }
}

}  // namespace
}  // namespace karvela::session
