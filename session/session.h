// Session: everything that belongs to "the data file the user is working on":
// the connection, the logged-in user, the school model, the view settings, the
// home-page state and the flags the windows share. One Session lives as long as
// the main window; windows receive it by reference.
//
// States (state()) and the only transitions between them. Each transition is
// one named function and asserts the state it leaves and the one it enters:
//   1. Closed: no connection, no current file, no lock (at start; after an open
//      that failed once the previous file was dropped; after forgetFile()).
//   2. Open: connected to currentFile(), which carries SQLite's header; this
//      process holds the exclusive DataFileLock on it, taken before the
//      connection and released only after it (closing any descriptor of the file
//      would drop SQLite's own locks).
//   3. Temporary: as Open, on a temporary copy of a history copy.
//   4. LetGo, TemporaryLetGo: not connected and not locked; currentFile() rests
//      signed (or, when read-only, as it was found), free for others to copy
//      (while "管理数据" is shown). reconnect() returns to Open, Temporary or ReadOnly.
//   5. Snapshot: connected to an in-memory, upgraded copy of currentFile() that
//      was read without writing the file; a shared lock is held on the file. For
//      commands that only read.
//   6. ReadOnly: as Snapshot, for a file this process may not write
//      (store::isReadOnlyDataFile) opened like any other: the file is never
//      written and its mode never changed; canModify() refuses every change.
// Transitions:
//   7. openDataFile / loadDataFile: any state but Snapshot -> Open, Temporary or
//      ReadOnly. A refusal before anything changed (missing, not ours, damaged,
//      no permission, in use) keeps the state and leaves the file as it was; a
//      failure after the previous file was dropped ends in Closed. A previous
//      file the open lets go is signed before its lock is released.
//   8. openSnapshot: Closed -> Snapshot.
//   9. closeDataFile: Open and ReadOnly -> LetGo, Temporary -> TemporaryLetGo,
//      Snapshot -> Closed; nothing in Closed and the let-go states.
//  10. reconnect: LetGo -> Open or ReadOnly, TemporaryLetGo -> Temporary; nothing
//      when connected.
//  11. keepTemporaryData: Temporary -> Open, TemporaryLetGo -> LetGo (the
//      temporary copy was kept as a file of its own).
//  12. forgetFile: LetGo or TemporaryLetGo -> Closed.
// Every data-changing command asks canModify() first; it is the one place that
// refuses viewers and read-only files.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "common/prompter.h"
#include "common/result.h"
#include "model/school_model.h"
#include "session/home_state.h"
#include "session/view_settings.h"
#include "store/data_file.h"
#include "store/file_lock.h"
#include "store/recent_files.h"

namespace karvela::store {
class Database;
}
namespace karvela::timetable {
class TimetableState;
}

namespace karvela::session {

enum class UserType { Operator = 1, Viewer = 2 };

struct User {
    int id = 0;
    std::string name = "默认用户";
    UserType type = UserType::Operator;
};

enum class SessionState { Closed, Open, Temporary, LetGo, TemporaryLetGo, Snapshot, ReadOnly };

// How an open ended.
enum class OpenResult {
    Opened,   // the file is the current one now
    Refused,  // it is missing, not ours, damaged or unreadable
    InUse,    // another process holds it; nothing changed
};

// An open and, when it did not succeed, why.
struct OpenAttempt {
    OpenResult result = OpenResult::Refused;
    store::OpenFailure cause = store::OpenFailure::Missing;  // when not Opened
    std::string text;  // what the user is to be told: "" when opened, missing or a nested open
};

class Session {
public:
    Session(Prompter& prompter, std::string homeDir);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    Prompter& prompter() { return prompter_; }
    const std::string& homeDir() const { return homeDir_; }

    // The open data file; null when none is open.
    store::Database* db() { return db_.get(); }
    const std::string& currentFile() const { return currentFile_; }
    bool isOpen() const { return db_ != nullptr; }
    SessionState state() const { return state_; }

    model::SchoolModel& model() { return model_; }
    const model::SchoolModel& model() const { return model_; }
    ViewSettings& view() { return view_; }
    const ViewSettings& view() const { return view_; }
    // The timetable state while a timetable tab is open: made (empty, not yet
    // loaded, over model()) by openTimetable, dropped by freeTimetable, and
    // dropped with the connection whenever a file is let go or another opens.
    // Null while no timetable tab is open.
    timetable::TimetableState* timetable() { return timetable_.get(); }
    const timetable::TimetableState* timetable() const { return timetable_.get(); }
    // A new state in place of any previous one.
    timetable::TimetableState& openTimetable();
    void freeTimetable();

    // Opens F as the current data file (exclusive lock, hot-journal recovery, a
    // check that it is sound, history copy unless temporary, identity swap,
    // compaction of large files, schema upgrade, home-page state) and puts it
    // first in the recent files. A file this process may not write opens
    // ReadOnly instead (a shared lock and an in-memory copy; nothing written).
    // Our temporary files that dead processes left in F's folder are removed
    // first. Tells the user why not when it cannot (store::openFailureText; a
    // missing file silently). A refused open leaves the file as it was found and
    // the session as it was.
    OpenResult openDataFile(const std::string& F, bool temporary = false);
    // The same without telling anyone: the caller shows the attempt's text (with
    // what it does next, as one message).
    OpenAttempt attemptOpen(const std::string& F, bool temporary = false);
    // The same for an ordinary file; F, or "" when it did not open.
    std::string loadDataFile(const std::string& F);

    // Opens an in-memory, upgraded copy of F for a command that only reads it
    // (Closed -> Snapshot): a shared lock, no identity swap, no compaction, no
    // history copy; the file is left byte for byte as it was. Tells the user why
    // not, as loadDataFile does.
    OpenResult openSnapshot(const std::string& F);

    // Schema upgrade (first time after an open), then the home-page state and
    // the view settings. Throws store::DatabaseError.
    void LoadMain();

    // Reads the timetable layout ("课表显示") again after an editor saved it.
    // Nothing when no file is connected.
    void refreshViewSettings();

    // Lets the file go: closes the connection, signs the file (errors are
    // ignored) and releases the lock. See the transitions above.
    void closeDataFile();

    // Connects again to currentFile() after closeDataFile() left it at rest (the
    // data-management window lets the file go while it is shown): locks it,
    // unsigns it and connects, without a history copy or upgrade. Nothing when
    // connected. Refused with kDataFileInUse when another process took it meanwhile.
    Status reconnect();

    // The temporary copy that is let go or open becomes an ordinary file.
    void keepTemporaryData();
    // Forgets a let-go file (a temporary copy that was thrown away).
    void forgetFile();

    // True while temporary data is open or let go.
    bool temporaryData() const { return state_ == SessionState::Temporary || state_ == SessionState::TemporaryLetGo; }

    // Viewers are refused with kViewerRefusal / kViewerBackupRefusal, a read-only
    // file (state ReadOnly) with store::readOnlyFileText; the caller shows it.
    Status canModify() const;
    Status canUseBackups() const;

    // The clear commands of the home page (1, 2, 3, 4 and 6), with their questions.
    // Ok when the data were cleared (the caller says kCleared); viewers are
    // refused; a question answered "no" (or an unknown step, or no open file) is
    // a cancel; a database failure is an error.
    Status clearStep(int step);

    // Creates a new, empty data file from the current one (or "db.dat"), asking
    // for its name; returns its path. Refused (a warning) when there is no file
    // to start from, cancelled with the name question, an error when the file
    // could not be written. The file's relations empty everything that depends
    // on what the new file clears.
    Result<std::string> createNewDataFile();

    // ---- shared state -------------------------------------------------------
    HomeState home;
    HomePageView homeView() const { return homePageView(home); }
    User user;
    int userCount = 0;  // rows of userbd; 0: the default user is in
    store::RecentFiles recentFiles;

    // An editor holds changes not yet saved.
    bool dataDirty() const { return dataDirty_; }
    void markDirty() { dataDirty_ = true; }
    void markSaved() { dataDirty_ = false; }

    // Whether the recent files may be written out: the last open succeeded or
    // the list was changed on purpose since.
    bool pathsValid() const { return pathsValid_; }
    void markPathsValid() { pathsValid_ = true; }

    // How far the last open got: the number shown in the "in use" message.
    int loadStep() const { return loadStep_; }

    // How long an open waits for another process to let the file go.
    std::chrono::milliseconds lockWait = store::kDataFileLockWait;

    // The automatic history copy, installed by the backups. Called with the file
    // about to be opened, before anything changes it; returns what files the
    // copy, which is called only once the open succeeded (a copy of a file that
    // did not open is dropped with the returned function, and nothing is left
    // beside the file).
    using HistoryCopyTaker = std::function<std::function<void()>(const std::string&)>;
    HistoryCopyTaker makeHistoryCopy;

private:
    void fillShortNamesIfAsked();
    // Why F did not open, with its text; InUse or Refused.
    static OpenAttempt refuseOpen(store::OpenFailure cause, const std::string& F, int step = -1);
    // The ReadOnly part of attemptOpen: `lock` is the shared lock on F.
    OpenAttempt openReadOnly(const std::string& F, store::DataFileLock lock);
    // Drops the connection; a file other than `next` is signed while still locked.
    void dropConnection(const std::string& next);
    // An open that failed after the previous file was dropped: the connection goes,
    // F is signed again when `signAgain`, then the lock goes; ends in Closed. The
    // attempt says why.
    OpenAttempt abandonOpen(const std::string& F, const std::string& reason, bool signAgain);
    // Checks the state's invariants (debug builds).
    void assertState() const;
    void enter(SessionState next);

    Prompter& prompter_;
    std::string homeDir_;
    // Declared before db_: the lock outlives the connection.
    store::DataFileLock lock_;
    std::unique_ptr<store::Database> db_;
    std::string currentFile_;
    SessionState state_ = SessionState::Closed;
    model::SchoolModel model_;
    ViewSettings view_;
    std::unique_ptr<timetable::TimetableState> timetable_;
    bool openInProgress_ = false;
    bool dataDirty_ = false;
    bool schemaChecked_ = false;
    // True while openSnapshot loads: a snapshot shows the file as stored and asks nothing.
    bool loadingSnapshot_ = false;
    bool pathsValid_ = false;
    int loadStep_ = 0;
};

// Whether `to` may follow `from` through the named transitions above (a
// transition that changes nothing is not listed).
bool transitionAllowed(SessionState from, SessionState to);

inline constexpr const char* kCleared = "清除完成。";
inline constexpr const char* kViewerRefusal = "以“浏览者”身份登陆时不能修改数据。";
inline constexpr const char* kViewerBackupRefusal = "以“浏览者”身份登陆时不能使用备份数据的功能。";

}  // namespace karvela::session
