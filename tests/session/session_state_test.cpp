// The session's states: each named transition, what it leaves on disk (the
// identity block) and whether the file is locked against other processes; and
// the open-file guard as the application meets it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>

#include "session/backups.h"
#include "session/data_file_manager.h"
#include "session/session.h"
#include "store/data_file.h"
#include "store/file_lock.h"
#include "store/history_copies.h"
#include "support/school_builder.h"
#include "support/scripted_prompter.h"
#include "support/temp_home.h"

namespace karvela::session {
namespace {

using namespace std::chrono_literals;
using store::DataFileLock;
using store::HeaderKind;
using test::readFileBytes;
using test::SchoolBuilder;
using test::ScriptedPrompter;
using test::TempHome;
using S = SessionState;

// Steps the parameterised test applies in order. MakeReadOnly and MakeWritable change only the
// file's mode; the session meets the new mode at its next open or reconnect.
enum class Step { Open, OpenTemporary, Snapshot, Close, Reconnect, Keep, Forget, MakeReadOnly, MakeWritable };

// One transition path: its steps, the state it must end in, whether a second lock can take the
// file afterwards, and the header left on disk.
struct Path {
    const char* what;
    std::vector<Step> steps;
    S end;
    bool othersMayWrite;  // another process could take the file exclusively
    bool othersMayRead;   // ... or share it
    // Across the cases, Sqlite appears only while a writable session holds the file; letting go,
    // closing, snapshots and read-only sessions all leave it Signed.
    HeaderKind header;
};

// Lets gtest name a failing parameter by its description instead of dumping its bytes.
void PrintTo(const Path& p, std::ostream* os) { *os << p.what; }

class SessionStates : public ::testing::TestWithParam<Path> {};

TEST_P(SessionStates, EachTransitionEndsInItsStateWithItsLockAndHeader) {
    const Path& c = GetParam();
    TempHome home;
    SchoolBuilder b(home.path("s.kvx"));
    b.standardSchool();
    const std::string f = b.finish();
    ScriptedPrompter p;
    Session s(p, home.dir());
    // A zero wait makes a held lock fail at once instead of blocking the test.
    s.lockWait = 0ms;
    for (Step step : c.steps) {
        switch (step) {
            case Step::Open: ASSERT_EQ(s.openDataFile(f), OpenResult::Opened); break;
            // The second argument opens the file as temporary data, which Keep later turns into an
            // ordinary open.
            case Step::OpenTemporary: ASSERT_EQ(s.openDataFile(f, true), OpenResult::Opened); break;
            case Step::Snapshot: ASSERT_EQ(s.openSnapshot(f), OpenResult::Opened); break;
            case Step::Close: s.closeDataFile(); break;
            case Step::Reconnect: ASSERT_TRUE(s.reconnect()); break;
            case Step::Keep: s.keepTemporaryData(); break;
            case Step::Forget: s.forgetFile(); break;
            case Step::MakeReadOnly: ::chmod(f.c_str(), 0444); break;
            case Step::MakeWritable: ::chmod(f.c_str(), 0644); break;
        }
    }
    EXPECT_EQ(s.state(), c.end);
    // Only these four states hold a connection. LetGo and TemporaryLetGo have none but still keep
    // the current file; only Closed empties it.
    const bool connected = c.end == S::Open || c.end == S::Temporary || c.end == S::Snapshot || c.end == S::ReadOnly;
    EXPECT_EQ(s.isOpen(), connected);
    EXPECT_EQ(s.temporaryData(), c.end == S::Temporary || c.end == S::TemporaryLetGo);
    EXPECT_EQ(s.currentFile().empty(), c.end == S::Closed);
    EXPECT_EQ(store::readHeaderKind(f), c.header);
    // A second lock probes how the session holds the file. Snapshot and ReadOnly hold it shared,
    // so an exclusive probe fails and a shared one succeeds; writable states refuse both.
    DataFileLock other;
    EXPECT_EQ(other.acquire(f, DataFileLock::Kind::Exclusive, 0ms).isOk(), c.othersMayWrite);
    // The exclusive probe's lock must be released first, or it would block the shared probe
    // itself.
    other.release();
    EXPECT_EQ(other.acquire(f, DataFileLock::Kind::Shared, 0ms).isOk(), c.othersMayRead);
    // No path shows the user any message.
    EXPECT_TRUE(p.records().empty()) << p.last();
}

INSTANTIATE_TEST_SUITE_P(
    Transitions, SessionStates,
    ::testing::Values(
        Path{"opened", {Step::Open}, S::Open, false, false, HeaderKind::Sqlite},
        Path{"opened twice", {Step::Open, Step::Open}, S::Open, false, false, HeaderKind::Sqlite},
        Path{"let go", {Step::Open, Step::Close}, S::LetGo, true, true, HeaderKind::Signed},
        Path{"let go twice", {Step::Open, Step::Close, Step::Close}, S::LetGo, true, true, HeaderKind::Signed},
        Path{"reconnected", {Step::Open, Step::Close, Step::Reconnect}, S::Open, false, false, HeaderKind::Sqlite},
        Path{"reconnect while open", {Step::Open, Step::Reconnect}, S::Open, false, false, HeaderKind::Sqlite},
        Path{"let go, opened again", {Step::Open, Step::Close, Step::Open}, S::Open, false, false, HeaderKind::Sqlite},
        Path{"forgotten", {Step::Open, Step::Close, Step::Forget}, S::Closed, true, true, HeaderKind::Signed},
        Path{"temporary", {Step::OpenTemporary}, S::Temporary, false, false, HeaderKind::Sqlite},
        Path{"temporary let go", {Step::OpenTemporary, Step::Close}, S::TemporaryLetGo, true, true,
             HeaderKind::Signed},
        Path{"temporary reconnected", {Step::OpenTemporary, Step::Close, Step::Reconnect}, S::Temporary, false, false,
             HeaderKind::Sqlite},
        Path{"temporary kept", {Step::OpenTemporary, Step::Keep}, S::Open, false, false, HeaderKind::Sqlite},
        Path{"temporary let go, kept", {Step::OpenTemporary, Step::Close, Step::Keep}, S::LetGo, true, true,
             HeaderKind::Signed},
        Path{"temporary let go, forgotten", {Step::OpenTemporary, Step::Close, Step::Forget}, S::Closed, true, true,
             HeaderKind::Signed},
        Path{"snapshot", {Step::Snapshot}, S::Snapshot, false, true, HeaderKind::Signed},
        Path{"snapshot closed", {Step::Snapshot, Step::Close}, S::Closed, true, true, HeaderKind::Signed},
        Path{"closed, closed", {Step::Close}, S::Closed, true, true, HeaderKind::Signed},
        Path{"read-only", {Step::MakeReadOnly, Step::Open}, S::ReadOnly, false, true, HeaderKind::Signed},
        Path{"read-only opened twice", {Step::MakeReadOnly, Step::Open, Step::Open}, S::ReadOnly, false, true,
             HeaderKind::Signed},
        Path{"read-only let go", {Step::MakeReadOnly, Step::Open, Step::Close}, S::LetGo, true, true,
             HeaderKind::Signed},
        Path{"read-only reconnected", {Step::MakeReadOnly, Step::Open, Step::Close, Step::Reconnect}, S::ReadOnly,
             false, true, HeaderKind::Signed},
        Path{"made read-only while let go", {Step::Open, Step::Close, Step::MakeReadOnly, Step::Reconnect},
             S::ReadOnly, false, true, HeaderKind::Signed},
        Path{"made writable, opened again", {Step::MakeReadOnly, Step::Open, Step::MakeWritable, Step::Close, Step::Open},
             S::Open, false, false, HeaderKind::Sqlite}),
    [](const auto& info) {
        // Parameter names may hold only letters, digits and underscores, so "let go, opened again"
        // becomes "let_go__opened_again".
        std::string name;
        for (const char* c = info.param.what; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

// transitionAllowed must refuse each pair here. Closed to Closed is among them, so staying in the
// same state is not allowed for every state.
TEST(SessionStates, RefusedTransitions) {
    const struct {
        S from, to;
    } refused[] = {
        {S::Snapshot, S::Open}, {S::Snapshot, S::Temporary}, {S::Open, S::Snapshot},  {S::LetGo, S::Snapshot},
        {S::Closed, S::LetGo},  {S::Open, S::TemporaryLetGo}, {S::Temporary, S::LetGo}, {S::Closed, S::Closed},
        {S::LetGo, S::TemporaryLetGo}, {S::Snapshot, S::ReadOnly}, {S::ReadOnly, S::Snapshot},
        {S::ReadOnly, S::TemporaryLetGo},
    };
    // States print as their integer values, since SessionState has no printer here.
    for (const auto& t : refused)
        EXPECT_FALSE(transitionAllowed(t.from, t.to)) << static_cast<int>(t.from) << "->" << static_cast<int>(t.to);
}

TEST(OpenFileGuard, AFileHeldElsewhereIsRefusedAndThePreviousFileStaysOpen) {
    TempHome home;
    SchoolBuilder a(home.path("a.kvx"));
    a.standardSchool();
    const std::string first = a.finish();
    SchoolBuilder b(home.path("b.kvx"));
    b.standardSchool();
    const std::string held = b.finish();
    ScriptedPrompter p;
    Session s(p, home.dir());
    s.lockWait = 0ms;
    // The open goes through DataFileManager, built over the session and its backups, the same path
    // the application takes.
    Backups backups(s);
    DataFileManager files(s, backups);
    ASSERT_EQ(s.loadDataFile(first), first);

    // A lock taken in this process stands for another program holding the file exclusively.
    DataFileLock elsewhere;
    ASSERT_TRUE(elsewhere.acquire(held, DataFileLock::Kind::Exclusive));
    const std::string before = readFileBytes(held);
    // Both failure policies give the same result: InUse, one in-use message, and the first file
    // still open with all 18 rows.
    for (OnFailure onFailure : {OnFailure::Stay, OnFailure::ReturnToPrevious}) {
        EXPECT_EQ(files.open(held, onFailure), OpenOutcome::InUse);
        EXPECT_EQ(p.texts().back(), store::kDataFileInUse);
        EXPECT_EQ(s.state(), S::Open);
        EXPECT_EQ(s.currentFile(), first);
        EXPECT_EQ(s.db()->rowCount("renkebd"), 18);
    }
    // One message per refused attempt, two in all.
    EXPECT_EQ(p.texts().size(), 2u);
    // The refused file is left byte for byte as it was, and no history copy of it is made.
    EXPECT_EQ(readFileBytes(held), before);
    EXPECT_TRUE(store::HistoryCopies::list(held).empty());

    // While "管理数据" lets the file go, another program may take it; reconnecting
    // is then refused and the file left to it.
    s.closeDataFile();
    // Once the session lets go, another holder can take the file; reconnecting is then refused,
    // the state stays LetGo and the file keeps its Signed header.
    DataFileLock other;
    ASSERT_TRUE(other.acquire(first, DataFileLock::Kind::Exclusive));
    EXPECT_EQ(s.reconnect().message(), store::kDataFileInUse);
    EXPECT_EQ(s.state(), S::LetGo);
    EXPECT_EQ(store::readHeaderKind(first), HeaderKind::Signed);
    other.release();
    // After the other lock is released, the same reconnect succeeds and the session is Open again.
    EXPECT_TRUE(s.reconnect());
    EXPECT_EQ(s.state(), S::Open);
}

}  // namespace
}  // namespace karvela::session
