// DataFileManager: the file list shared by the login and data-management
// windows (the recent files and their commands) and the ways the session moves
// from one data file to another: opening a listed or chosen file, and opening a
// history copy as temporary data.
//
// Invariants (asserted after each switch):
//   1. A file the session lets go is signed again: after a switch the previous
//      file carries DataFileSignature whether the new one opened or not, unless
//      the session is still connected to it. The session signs it while it still
//      holds the file's lock; nobody here writes a file the session let go.
//   2. Temporary data is never left behind silently: before another file is
//      opened the temporary-data question is answered, and a temporary copy that
//      fails to open is deleted with its recent-files entry.
//   3. A failed open leaves the user with the file that was open before (or, at
//      the start, in the login) and one message: why the chosen file did not
//      open, and where that leaves them.
//   4. A history copy is never opened in place: it is copied, and the copy is
//      opened as temporary data, so the copy keeps its bytes and its time.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "session/session.h"

namespace karvela::session {

class Backups;

inline constexpr const char* kEmergencyFileName = "db_恢复前自动备份.kvx";
inline constexpr const char* kEmergencyRefusalLogin = "这是应急文件，为防您误操作，不能直接打开。\n请复制后另命名再打开。";
inline constexpr const char* kEmergencyRefusalOpen = "这是应急文件，为防您误操作，禁止直接打开。\n请复制后另命名再打开。";
inline constexpr const char* kDataFileFilter = "排课备份文件 (*.kvx *.dat)";

inline constexpr const char* kReturnToPrevious = "无法打开所选文件，切换回原来使用的文件。";
inline constexpr const char* kNoteMissing = "文件未找到";
inline constexpr const char* kNoteDamaged = "文件已损坏";

struct FileEntry {
    std::string path;
    bool exists = false;
    // The list's "备注": kNoteMissing, kNoteDamaged for a file that failed to open
    // as damaged or not ours since (until it opens), else "".
    std::string note;
};

// What happens when the chosen file cannot be opened.
enum class OnFailure {
    Stay,              // nothing was open before (the login at start): stay in the window
    ReturnToPrevious,  // the reason and kReturnToPrevious, and the previous file is open again
};

enum class OpenOutcome {
    Cancelled,           // the temporary-data question was cancelled: nothing changed
    Opened,              // the chosen file is now the current one
    Failed,              // it could not be opened; the user was told
    InUse,               // another process holds it; the user was told, the previous file stays
    ReturnedToPrevious,  // it could not be opened and the previous file is open again
    MustExit,            // it could not be opened and there is nothing to return to
};

class DataFileManager {
public:
    DataFileManager(Session& session, Backups& backups) : session_(session), backups_(backups) {}

    // Called whenever the recent files changed (so that they are written out).
    std::function<void()> pathsChanged;

    // The recent files, entry 0 first, each with whether it exists on disk.
    std::vector<FileEntry> entries() const;

    // The commands below return their outcome for the caller to show: a refusal
    // with its message and severity (none when the user cancelled a question).

    // "新建(&N)": a new, empty data file (Session::createNewDataFile); its path.
    Result<std::string> newFile();

    // "浏览(&O)..." and "打开": asks for a data file; the emergency file is refused
    // with `emergencyRefusal` (a warning). The chosen path.
    Result<std::string> chooseDataFile(const std::string& emergencyRefusal);

    // "复制(&C)": a consistent copy of `source` under a new name in its folder,
    // added to the recent files; its path. Refused when nothing is selected
    // ("请先选择要复制的文件", information) or `source` is missing (a warning); a
    // failed copy is an error.
    Result<std::string> copyFile(const std::string& source);

    // "清除文件列表(&D)": asks, then empties the list (no file is deleted).
    bool clearList();

    // "移除该文件记录".
    void removeEntry(const std::string& path);

    // Opens `path` as the current data file. With temporary data open, the
    // temporary-data question comes first. On failure `onFailure` decides; the
    // user is told in one message. A history copy (isHistoryCopyFile) opens as
    // openHistoryCopy opens it, through store::HistoryCopies::browsedTemporaryName.
    OpenOutcome open(const std::string& path, OnFailure onFailure);

    // Opens a history copy as temporary data: the temporary-data question first
    // (when temporary data is open), then `copyPath` is copied to
    // `temporaryPath` and opened as temporary data. `copyPath` is only read.
    OpenOutcome openHistoryCopy(const std::string& copyPath, const std::string& temporaryPath, OnFailure onFailure);

private:
    OpenOutcome openPrepared(const std::string& path, OnFailure onFailure, const std::string& copyFrom);
    // Tells the user why the open did not succeed, with `then` (what follows) on a line of its own.
    void tell(const std::string& reason, const std::string& then);
    void notifyPathsChanged();

    Session& session_;
    Backups& backups_;
    // Files that failed to open as damaged or not ours, until they open.
    std::set<std::string> damaged_;
};

// A file the history copies are made as (".backkvx"): opened only through a copy.
bool isHistoryCopyFile(const std::string& path);

}  // namespace karvela::session
