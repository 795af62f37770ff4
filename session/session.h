// Session: everything that belongs to "the data file the user is working on":
// the connection, the logged-in user, the school model, the home-page state and
// the flags the windows share. One Session lives as long as the main window;
// windows receive it by reference.
//
// Invariants:
//   1. While db() is non-null, currentFile() carries SQLite's header; when the
//      session lets a file go (closeDataFile) it signs it again.
//   2. Every data-changing command asks canModify() first; it is the one place
//      that refuses viewers.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "common/prompter.h"
#include "common/result.h"
#include "model/school_model.h"
#include "session/home_state.h"
#include "store/recent_files.h"

namespace karvela::store {
class Database;
}

namespace karvela::session {

enum class UserType { Operator = 1, Viewer = 2 };

struct User {
    int id = 0;
    std::string name = "默认用户";
    UserType type = UserType::Operator;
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

    model::SchoolModel& model() { return model_; }
    const model::SchoolModel& model() const { return model_; }

    // Opens F as the current data file (identity swap, hot-journal recovery,
    // history copy, compaction of large files, schema upgrade, home-page state)
    // and puts it first in the recent files. Returns F, or "" after telling the
    // user why not. A failed open leaves the file as it was found.
    std::string loadDataFile(const std::string& F);

    // Schema upgrade (first time after an open), then the home-page state.
    // Throws store::DatabaseError.
    void LoadMain();

    // Closes the connection and signs the file (errors are ignored).
    void closeDataFile();

    // Connects again to currentFile() after closeDataFile() left it at rest (the
    // data-management window lets the file go while it is shown): unsigns it and
    // connects, without a history copy or upgrade. Nothing when connected.
    Status reconnect();

    // Refuses viewers: shows the refusal and answers false.
    bool canModify();
    bool canUseBackups();

    // The clear commands of the home page (1, 2, 3, 4 and 6), with their questions.
    // True when the data were cleared.
    bool clearStep(int step);

    // Creates a new, empty data file from the current one (or "db.dat"), asking
    // for its name; returns its path, or "" when cancelled or refused. The file's
    // relations empty everything that depends on what the new file clears.
    std::string createNewDataFile();

    // ---- shared state -------------------------------------------------------
    HomeState home;
    HomePageView homeView() const { return homePageView(home); }
    User user;
    int userCount = 0;  // rows of userbd; 0: the default user is in
    bool DataDirty = false;
    bool TempDataOpen = false;
    bool SchemaChecked = false;
    bool PathsValid = false;
    int LoadStep = 0;
    store::RecentFiles recentFiles;

    // Made by the backups when a file is opened (the automatic history copy).
    // Called with the file about to be opened, before anything changes it.
    std::function<void(const std::string&)> makeHistoryCopy;

private:
    void fillShortNamesIfAsked();

    Prompter& prompter_;
    std::string homeDir_;
    std::unique_ptr<store::Database> db_;
    std::string currentFile_;
    model::SchoolModel model_;
    bool openInProgress_ = false;
};

inline constexpr const char* kViewerRefusal = "以“浏览者”身份登陆时不能修改数据。";
inline constexpr const char* kViewerBackupRefusal = "以“浏览者”身份登陆时不能使用备份数据的功能。";

}  // namespace karvela::session
