/*
 * Moves the session between data files and keeps the recent-files list that the login and
 * data-management windows show. Every change to the list ends in notifyPathsChanged, which marks
 * the session's paths valid and calls pathsChanged so the list is written out. Opening goes
 * through openPrepared: it settles temporary data through Backups, opens the file directly or
 * writes a temporary copy of a history copy and opens that, and on failure decides between
 * staying, returning to the previous file and exiting. damaged_ remembers, while this manager
 * lives, files that failed as damaged or not ours so entries() can mark them.
 */
#include "session/data_file_manager.h"

#include <cassert>

#include "common/text.h"
#include "session/backups.h"
#include "session/new_file_name.h"
#include "store/data_file.h"
#include "store/database.h"
#include "store/file_ops.h"
#include "store/history_copies.h"

namespace karvela::session {

namespace {
constexpr const char* kTitle = "提示";
}

void DataFileManager::notifyPathsChanged() {
    session_.markPathsValid();
    if (pathsChanged) pathsChanged();
}

std::vector<FileEntry> DataFileManager::entries() const {
    std::vector<FileEntry> out;
    for (const auto& f : session_.recentFiles.entries()) {
        const bool exists = store::fileExists(f);
        // Existence is checked first, so a missing file shows kNoteMissing even when it is also in
        // damaged_.
        out.push_back({f, exists, !exists ? kNoteMissing : damaged_.count(f) ? kNoteDamaged : ""});
    }
    return out;
}

bool isHistoryCopyFile(const std::string& path) {
    return endsWith(toLowerAscii(path), ".backkvx");
}

Result<std::string> DataFileManager::newFile() {
    Result<std::string> path = session_.createNewDataFile();
    if (path) notifyPathsChanged();
    return path;
}

Result<std::string> DataFileManager::chooseDataFile(const std::string& emergencyRefusal) {
    auto chosen = session_.prompter().chooseFile("打开数据库文件...", kDataFileFilter, false);
    if (!chosen || chosen->empty()) return cancelledByUser();
    // The emergency file is recognised by file name alone, in any folder.
    if (store::fileNameOf(*chosen) == kEmergencyFileName) return refuse(emergencyRefusal);
    return *chosen;
}

Result<std::string> DataFileManager::copyFile(const std::string& source) {
    Prompter& p = session_.prompter();
    if (source.empty()) return refuse("请先选择要复制的文件", Severity::Information);
    if (!store::fileExists(source)) return refuse("文件 \"" + source + "\" 不存在");
    auto dest = askNewDataFileName(p, store::directoryOf(source), "复制数据");
    if (!dest) return cancelledByUser();
    // The session's connection is passed only when source is the open file; otherwise copyDataFile
    // gets null.
    store::Database* connection =
        session_.isOpen() && store::sameFile(session_.currentFile(), source) ? session_.db() : nullptr;
    if (Status st = store::copyDataFile(source, *dest, connection); !st) return refuse(st.message(), Severity::Error);
    // The copy follows the current file: entry 0 stays what is open.
    session_.recentFiles.putFirst(*dest);
    // Putting the current file first again moves it back ahead of the copy, leaving the copy
    // second; skipped when no file is open or it is gone from disk.
    if (!session_.currentFile().empty() && store::fileExists(session_.currentFile()))
        session_.recentFiles.putFirst(session_.currentFile());
    notifyPathsChanged();
    return *dest;
}

bool DataFileManager::clearList() {
    if (!session_.prompter().askYesNo("清空文件列表（打开过的历史记录）",
                                      "清空该列表并不会删除文件，但建议您在删除前知道原数据库文件所在位置，以免需要时找"
                                      "不到。\r\n确定清空文件列表吗？"))
        return false;
    session_.recentFiles.clear();
    notifyPathsChanged();
    return true;
}

void DataFileManager::removeEntry(const std::string& path) {
    session_.recentFiles.remove(path);
    notifyPathsChanged();
}

OpenOutcome DataFileManager::open(const std::string& path, OnFailure onFailure) {
    // A .backkvx path is never opened itself: it becomes copyFrom and the temporary name derived
    // from it is opened instead.
    if (isHistoryCopyFile(path))
        return openPrepared(store::HistoryCopies::browsedTemporaryName(path), onFailure, path);
    return openPrepared(path, onFailure, "");
}

OpenOutcome DataFileManager::openHistoryCopy(const std::string& copyPath, const std::string& temporaryPath,
                                             OnFailure onFailure) {
    return openPrepared(temporaryPath, onFailure, copyPath);
}

void DataFileManager::tell(const std::string& reason, const std::string& then) {
    if (reason.empty() && then.empty()) return;
    // Both texts given are joined with a newline; a single one is shown alone; nothing is shown
    // when both are empty.
    session_.prompter().warn(kTitle, reason.empty() ? then : then.empty() ? reason : reason + "\n" + then);
}

OpenOutcome DataFileManager::openPrepared(const std::string& path, OnFailure onFailure, const std::string& copyFrom) {
    const std::string previous = session_.currentFile();
    // returnTo starts as the open file; the temporary-data answer changes it: ThrownAway leaves
    // nothing to return to, Kept points to the kept file that saveHistoryBack put first in the
    // recent files.
    std::string returnTo = previous;
    if (session_.temporaryData() && !previous.empty()) {
        switch (backups_.saveHistoryBack()) {
            case TemporaryDataChoice::Cancelled: return OpenOutcome::Cancelled;
            case TemporaryDataChoice::ThrownAway: returnTo.clear(); break;
            case TemporaryDataChoice::Kept: returnTo = session_.recentFiles.first(); break;
        }
    }
    // A non-empty copyFrom means path is the temporary file to be written from that history copy.
    const bool temporary = !copyFrom.empty();
    // The file whose failure the user is told about: the one they chose.
    const std::string chosen = temporary ? copyFrom : path;
    OpenAttempt attempt;
    if (temporary) {
        // Never replace a file this process still holds a connection to.
        if (session_.isOpen() && store::sameFile(session_.currentFile(), path)) session_.closeDataFile();
        // Invariant 4: the history copy is only read (into memory: not even a
        // journal left beside it is rolled back), and the temporary file is
        // written from what was read.
        auto refused = [](store::OpenFailure cause, std::string text) {
            // A lock failure becomes InUse and every other cause Refused, with the cause and text
            // kept for the checks below.
            return OpenAttempt{cause == store::OpenFailure::InUse ? OpenResult::InUse : OpenResult::Refused, cause,
                               std::move(text)};
        };
        // Each step runs only if the one before passed: inspect the header, read the copy into
        // memory, write the temporary file from what was read; a write failure is reported as
        // NoPermission naming the temporary path.
        if (auto problem = store::inspectDataFile(copyFrom)) {
            attempt = refused(problem->cause, problem->message);
        } else if (auto read = store::readDataFileIntoMemory(copyFrom); !read) {
            const store::OpenFailure cause = store::causeOfFailure(read.message());
            attempt = refused(cause, store::openFailureText(cause, copyFrom));
        } else if (Status st = store::copyDataFile(copyFrom, path, read->get()); !st) {
            attempt = refused(store::OpenFailure::NoPermission, "无法写入文件“" + path + "”。(" + st.message() + ")");
        } else {
            // true opens path as temporary data.
            attempt = session_.attemptOpen(path, true);
        }
    } else {
        attempt = session_.attemptOpen(path);
    }
    auto previousAtRest = [&] {
        // Invariant 1.
        return previous.empty() || (session_.isOpen() && store::sameFile(session_.currentFile(), previous)) ||
               store::readHeaderKind(previous) != store::HeaderKind::Sqlite;
    };
    if (attempt.result == OpenResult::Opened) {
        assert(previousAtRest());
        damaged_.erase(path);
        notifyPathsChanged();
        return OpenOutcome::Opened;
    }
    // Only damaged and not-ours failures mark the file; for a history copy the copy the user chose
    // is marked, not the temporary file.
    if (attempt.cause == store::OpenFailure::Damaged || attempt.cause == store::OpenFailure::NotOurs) {
        damaged_.insert(chosen);
        notifyPathsChanged();
    }
    if (temporary) {
        // The temporary file is deleted and dropped from the recent files whatever the cause of
        // failure.
        store::removeFile(path);
        session_.recentFiles.remove(path);
        assert(!store::fileExists(path));  // invariant 2
    }
    assert(previousAtRest());
    // Held by another process: nothing changed, the session still has its file.
    if (attempt.result == OpenResult::InUse && !session_.currentFile().empty()) {
        tell(attempt.text, "");
        return OpenOutcome::InUse;
    }
    // With nothing open before, or when the caller asked to stay, only the reason is told.
    if (previous.empty() || onFailure == OnFailure::Stay) {
        tell(attempt.text, "");
        return OpenOutcome::Failed;
    }
    // The previous file was temporary data that was thrown away, so nothing is left to return to.
    if (returnTo.empty()) {
        tell(attempt.text, "");
        return OpenOutcome::MustExit;
    }
    // Invariant 3: the reason and the way back in one message.
    tell(attempt.text, kReturnToPrevious);
    // If the session is still on the file to return to, nothing is reloaded; otherwise it is
    // loaded again, and an empty result from loadDataFile ends in MustExit.
    if (session_.isOpen() && store::sameFile(session_.currentFile(), returnTo)) return OpenOutcome::ReturnedToPrevious;
    if (session_.loadDataFile(returnTo).empty()) return OpenOutcome::MustExit;
    notifyPathsChanged();
    return OpenOutcome::ReturnedToPrevious;
}

}  // namespace karvela::session
