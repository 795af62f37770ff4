/*
 * Names, lists, writes and prunes the history copies of a data file. PendingHistoryCopy::take
 * copies the data file through copyDataFile into a temporary file beside it. file() renames that
 * copy into the history folder under the name for the current minute, then deletes the oldest
 * copies beyond the limit; HistoryCopies::make runs both steps. The destructor and move assignment
 * remove an unfiled copy, so its temporary file lasts only as long as its owner. The remaining
 * functions build the names under which a copy is opened.
 */
#include "store/history_copies.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>

#include "common/text.h"
#include "store/data_file.h"
#include "store/file_ops.h"

namespace karvela::store {

namespace {

// localtime_r fills the caller's struct, so concurrent calls share no static buffer.
std::tm localTime(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

std::string copyPrefix(const std::string& dataFile) { return fileNameOf(dataFile) + " ~ "; }

constexpr const char* kCopyExtension = ".backkvx";

struct Listed {
    HistoryCopy copy;
    long nanoseconds = 0;
};

}  // namespace

std::string nameWithoutExtension(const std::string& fileName) {
    auto dot = fileName.find_last_of('.');
    // A leading dot is not an extension, so ".kvx" stays ".kvx".
    return dot == std::string::npos || dot == 0 ? fileName : fileName.substr(0, dot);
}

std::string HistoryCopies::folderFor(const std::string& dataFile) {
    return joinPath(directoryOf(dataFile), kFolderName);
}

std::string HistoryCopies::copyNameFor(const std::string& dataFile, std::time_t when) {
    const std::tm tm = localTime(when);
    char stamp[64];
    // The name has minute precision and no padding, so 9:05 becomes "9.5". Two copies taken in the
    // same minute share one name, and the later rename replaces the earlier copy.
    std::snprintf(stamp, sizeof stamp, "%d.%d.%d  %d.%d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                  tm.tm_min);
    return joinPath(folderFor(dataFile), copyPrefix(dataFile) + stamp + kCopyExtension);
}

std::vector<HistoryCopy> HistoryCopies::list(const std::string& dataFile, int limit) {
    std::vector<Listed> found;
    const std::string folder = folderFor(dataFile);
    const std::string prefix = copyPrefix(dataFile);
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            // Matching the data file's own prefix keeps copies of other data files in the same
            // folder out of the list, and therefore out of pruning.
            if (!startsWith(name, prefix) || !endsWith(name, kCopyExtension)) continue;
            const std::string path = joinPath(folder, name);
            struct stat st {};
            if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
            // Nanoseconds are kept beside the seconds, so copies written within one second still
            // sort newest first.
            found.push_back({{path, st.st_mtim.tv_sec}, st.st_mtim.tv_nsec});
        }
        ::closedir(dir);
    }
    std::sort(found.begin(), found.end(), [](const Listed& a, const Listed& b) {
        if (a.copy.written != b.copy.written) return a.copy.written > b.copy.written;
        if (a.nanoseconds != b.nanoseconds) return a.nanoseconds > b.nanoseconds;
        // The path breaks any remaining tie, so the order is total even when times are equal.
        return a.copy.path > b.copy.path;
    });
    std::vector<HistoryCopy> copies;
    for (const auto& l : found) {
        // A limit of zero or less never equals a size, so every copy is returned.
        if (limit > 0 && static_cast<int>(copies.size()) == limit) break;
        copies.push_back(l.copy);
    }
    return copies;
}

Result<PendingHistoryCopy> PendingHistoryCopy::take(const std::string& dataFile, Database* openConnection) {
    const std::string temp = temporaryPathBeside(dataFile, "history");
    // A failed copy may have left a partial file and its journal, so both are removed before
    // refusing.
    if (Status st = copyDataFile(dataFile, temp, openConnection); !st) {
        removeTemporaryDatabase(temp);
        return Refusal{st.message()};
    }
    return PendingHistoryCopy(dataFile, temp);
}

PendingHistoryCopy::PendingHistoryCopy(PendingHistoryCopy&& other) noexcept
    : dataFile_(std::move(other.dataFile_)), temp_(std::exchange(other.temp_, std::string())) {}

PendingHistoryCopy& PendingHistoryCopy::operator=(PendingHistoryCopy&& other) noexcept {
    if (this != &other) {
        // The copy held before would otherwise be dropped unfiled and left on disk, so it is
        // removed first.
        if (!temp_.empty()) removeTemporaryDatabase(temp_);
        dataFile_ = std::move(other.dataFile_);
        temp_ = std::exchange(other.temp_, std::string());
    }
    return *this;
}

PendingHistoryCopy::~PendingHistoryCopy() {
    if (!temp_.empty()) removeTemporaryDatabase(temp_);
}

Status PendingHistoryCopy::file(std::time_t now, int limit) {
    // A copy that was already filed or moved from has an empty temp_ and is refused.
    if (temp_.empty()) return refuse("no history copy to file");
    const std::string folder = HistoryCopies::folderFor(dataFile_);
    if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return refuse("cannot create " + folder);
    // A copy cut short by a killed process left its temporary file here.
    removeStaleTemporaryFiles(folder);
    KARVELA_TRY(renameDurably(temp_, HistoryCopies::copyNameFor(dataFile_, now)));
    // Clearing temp_ only after a successful rename stops the destructor from deleting the filed
    // copy; after a failure temp_ stays set and the destructor removes the unfiled file.
    temp_.clear();
    // Keep the newest `limit`: a copy that replaced one of the same minute adds
    // nothing, and a lowered limit is honoured at once.
    if (limit > 0) {
        const auto copies = HistoryCopies::list(dataFile_);
        // list returns newest first, so indexes from limit onward are the oldest copies; with
        // limit 10 and 12 copies, indexes 10 and 11 are deleted.
        for (std::size_t i = static_cast<std::size_t>(limit); i < copies.size(); ++i) removeFile(copies[i].path);
    }
    return Status::ok();
}

Status HistoryCopies::make(const std::string& dataFile, std::time_t now, int limit, Database* openConnection) {
    auto pending = PendingHistoryCopy::take(dataFile, openConnection);
    if (!pending) return pending.status();
    return pending->file(now, limit);
}

std::string HistoryCopies::temporaryNameFor(const std::string& dataFile, std::time_t copyTime) {
    return joinPath(directoryOf(dataFile), nameWithoutExtension(fileNameOf(dataFile)) + "(~~~~" +
                                               replaceAll(formatTime(copyTime), ":", ".") + ").kvx");
}

std::string HistoryCopies::browsedTemporaryName(const std::string& copyPath) {
    // Going up two folders puts the file beside the copy's folder, which is beside the data file
    // when the copy lies in its history folder.
    return joinPath(directoryOf(directoryOf(copyPath)), nameWithoutExtension(fileNameOf(copyPath)) + ".kvx");
}

std::string HistoryCopies::formatTime(std::time_t t) {
    const std::tm tm = localTime(t);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

}  // namespace karvela::store
