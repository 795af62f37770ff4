// Backups: the automatic history copy made each time a data file is opened
// (filed in the history folder only once the open succeeded), the manual
// backup ("备份"), and the temporary-data question asked before a temporary copy
// of a history copy is left.
//
// Every copy is a consistent, signed snapshot written through a temporary file,
// fsync and rename (store::copyDataFile): the history copy of a file that is open
// in this process is taken through its connection, any other through a
// connection of its own after a hot journal was rolled back.
#pragma once

#include <ctime>
#include <functional>
#include <string>

#include "common/result.h"

namespace karvela::session {

class Session;

// The answer to the temporary-data question.
enum class TemporaryDataChoice {
    Cancelled,   // nothing changed
    ThrownAway,  // the temporary file and its recent-files entry are gone
    Kept,        // kept under a name the user chose
};

// What a backup to `dest` that failed with `failure` tells the user, alike in
// the window and karvela-cli: "可能是数据库正打开着" only when a lock stopped it,
// the destination named when it cannot be written, otherwise the reason.
std::string backupFailureText(const Status& failure, const std::string& dest);

class Backups {
public:
    // Installs the history copy into the session's open sequence; the copy is
    // made unless the session is opening temporary data.
    explicit Backups(Session& session);
    ~Backups();
    Backups(const Backups&) = delete;
    Backups& operator=(const Backups&) = delete;

    // How many history copies each data file keeps ("autoBack"/"num").
    int autoBackNum = 100;
    // The clock that names history copies and proposes backup names.
    std::function<std::time_t()> clock = [] { return std::time(nullptr); };
    // Called after the recent files changed and the settings must be written
    // (the temporary-data question did so).
    std::function<void()> settingsChanged;

    // "备份": viewers are refused; asks where to save (proposing "排课备份" + the
    // date and time) and writes a signed, compacted copy of the current file
    // there. Returns the copy's path after "备份成功。", or "" when nothing was
    // written (cancelled, refused, the current file itself chosen, an error).
    std::string backup();

    // The temporary-data question (only while the session has temporary data;
    // without it the answer is ThrownAway at once). After ThrownAway or Kept the
    // session holds no temporary data; after ThrownAway no connection either.
    TemporaryDataChoice saveHistoryBack();

    // The number typed in "设置自动备份数量", or the refusal to show.
    static Result<int> parseAutoBackNum(const std::string& text);

    // The proposed file name of a manual backup made at `when`.
    static std::string proposedBackupName(std::time_t when);

private:
    // The session's history-copy hook: the copy of `file` as it is now, and what
    // files it once the open succeeded (nothing when the copy failed).
    std::function<void()> takeHistoryCopy(const std::string& file);

    Session& session_;
};

}  // namespace karvela::session
