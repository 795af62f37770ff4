#include "session/data_file_manager.h"

#include <cassert>

#include "session/backups.h"
#include "session/new_file_name.h"
#include "store/data_file.h"
#include "store/file_ops.h"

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
    for (const auto& f : session_.recentFiles.entries()) out.push_back({f, store::fileExists(f)});
    return out;
}

Result<std::string> DataFileManager::newFile() {
    Result<std::string> path = session_.createNewDataFile();
    if (path) notifyPathsChanged();
    return path;
}

Result<std::string> DataFileManager::chooseDataFile(const std::string& emergencyRefusal) {
    auto chosen = session_.prompter().chooseFile("打开数据库文件...", kDataFileFilter, false);
    if (!chosen || chosen->empty()) return cancelledByUser();
    if (store::fileNameOf(*chosen) == kEmergencyFileName) return refuse(emergencyRefusal);
    return *chosen;
}

Result<std::string> DataFileManager::copyFile(const std::string& source) {
    Prompter& p = session_.prompter();
    if (source.empty()) return refuse("请先选择要复制的文件", Severity::Information);
    if (!store::fileExists(source)) return refuse("文件 \"" + source + "\" 不存在");
    auto dest = askNewDataFileName(p, store::directoryOf(source), "复制数据");
    if (!dest) return cancelledByUser();
    store::Database* connection =
        session_.isOpen() && store::sameFile(session_.currentFile(), source) ? session_.db() : nullptr;
    if (Status st = store::copyDataFile(source, *dest, connection); !st) return refuse(st.message(), Severity::Error);
    // The copy follows the current file: entry 0 stays what is open.
    session_.recentFiles.putFirst(*dest);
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
    return openPrepared(path, onFailure, "");
}

OpenOutcome DataFileManager::openHistoryCopy(const std::string& copyPath, const std::string& temporaryPath,
                                             OnFailure onFailure) {
    return openPrepared(temporaryPath, onFailure, copyPath);
}

OpenOutcome DataFileManager::openPrepared(const std::string& path, OnFailure onFailure, const std::string& copyFrom) {
    Prompter& p = session_.prompter();
    const std::string previous = session_.currentFile();
    std::string returnTo = previous;
    if (session_.temporaryData() && !previous.empty()) {
        switch (backups_.saveHistoryBack()) {
            case TemporaryDataChoice::Cancelled: return OpenOutcome::Cancelled;
            case TemporaryDataChoice::ThrownAway: returnTo.clear(); break;
            case TemporaryDataChoice::Kept: returnTo = session_.recentFiles.first(); break;
        }
    }
    const bool temporary = !copyFrom.empty();
    OpenResult result = OpenResult::Refused;
    if (temporary) {
        // Never replace a file this process still holds a connection to.
        if (session_.isOpen() && store::sameFile(session_.currentFile(), path)) session_.closeDataFile();
        if (Status st = store::copyDataFile(copyFrom, path); !st)
            p.inform(kTitle, st.message(), Severity::Error);
        else
            result = session_.openDataFile(path, true);
    } else {
        result = session_.openDataFile(path);
    }
    auto previousAtRest = [&] {
        // Invariant 1.
        return previous.empty() || (session_.isOpen() && store::sameFile(session_.currentFile(), previous)) ||
               store::readHeaderKind(previous) != store::HeaderKind::Sqlite;
    };
    if (result == OpenResult::Opened) {
        assert(previousAtRest());
        notifyPathsChanged();
        return OpenOutcome::Opened;
    }
    if (temporary) {
        store::removeFile(path);
        session_.recentFiles.remove(path);
        assert(!store::fileExists(path));  // invariant 2
    }
    assert(previousAtRest());
    // Held by another process: nothing changed, the session still has its file.
    if (result == OpenResult::InUse && !session_.currentFile().empty()) return OpenOutcome::InUse;
    if (previous.empty() || onFailure == OnFailure::Stay) return OpenOutcome::Failed;
    if (onFailure == OnFailure::Exit || returnTo.empty()) return OpenOutcome::MustExit;
    p.warn(kTitle, "无法打开所选文件，切换回原来使用的文件。");
    if (session_.isOpen() && store::sameFile(session_.currentFile(), returnTo)) return OpenOutcome::ReturnedToPrevious;
    if (session_.loadDataFile(returnTo).empty()) return OpenOutcome::MustExit;
    notifyPathsChanged();
    return OpenOutcome::ReturnedToPrevious;
}

}  // namespace karvela::session
