// HistoryCopies: the automatic history copies of a data file D, kept in the
// folder "_auto_back_history" beside D and named
//   name of D + " ~ " + y.m.d + "  " + h.m + ".backkvx"   (no leading zeros)
// and the temporary files a history copy is opened as.
//
// Invariants:
//   1. A copy is a consistent, compacted, signed snapshot: it is taken through
//      store::copyDataFile (never a plain copy of a file with a journal beside
//      it) and lands through a temporary file, fsync and rename.
//   2. After make() at most `limit` copies of D remain, the newest ones; copies
//      of other data files in the same folder are never touched.
//   3. Nothing here writes a copy once it is filed: opening one works on a
//      temporary file copied from it.
//   4. The folder is made only when a copy is filed in it; a copy taken while D
//      is being opened waits beside D (PendingHistoryCopy) until the open succeeded.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "common/result.h"

namespace karvela::store {

class Database;

// A history copy taken but not filed yet: a consistent, signed copy of the data
// file in a temporary file beside it (a name removeStaleTemporaryFiles knows).
// file() moves it into the history folder; a copy never filed is removed when
// this object goes. Move-only.
class PendingHistoryCopy {
public:
    // Copies `dataFile` as it is now (through `openConnection` when it is this
    // process's connection to it). Refused when the copy cannot be written.
    static Result<PendingHistoryCopy> take(const std::string& dataFile, Database* openConnection = nullptr);

    PendingHistoryCopy(PendingHistoryCopy&& other) noexcept;
    PendingHistoryCopy& operator=(PendingHistoryCopy&& other) noexcept;
    PendingHistoryCopy(const PendingHistoryCopy&) = delete;
    PendingHistoryCopy& operator=(const PendingHistoryCopy&) = delete;
    ~PendingHistoryCopy();

    const std::string& temporaryPath() const { return temp_; }

    // Files the copy as the one for the minute of `now` (replacing one of the
    // same minute), making the folder when it is missing, and deletes the oldest
    // copies beyond `limit` (none when limit <= 0). Once only; a failure leaves
    // the copy unfiled.
    Status file(std::time_t now, int limit);

private:
    PendingHistoryCopy(std::string dataFile, std::string temp) : dataFile_(std::move(dataFile)), temp_(std::move(temp)) {}
    std::string dataFile_;
    std::string temp_;  // "" once filed or moved from
};

struct HistoryCopy {
    std::string path;
    std::time_t written = 0;  // last-write time
};

class HistoryCopies {
public:
    static constexpr const char* kFolderName = "_auto_back_history";
    static constexpr int kDefaultLimit = 100;
    static constexpr int kMinLimit = 10;
    static constexpr int kMaxLimit = 500;

    // The history folder of `dataFile`: its directory + "_auto_back_history".
    static std::string folderFor(const std::string& dataFile);

    // The copy of `dataFile` for the minute of `when` (local time).
    static std::string copyNameFor(const std::string& dataFile, std::time_t when);

    // The copies of `dataFile`, newest first; at most `limit` of them (all when
    // limit <= 0). A missing folder gives an empty list.
    static std::vector<HistoryCopy> list(const std::string& dataFile, int limit = 0);

    // Makes the copy for the minute of `now` (replacing one of the same minute)
    // and deletes the oldest copies beyond `limit`: PendingHistoryCopy::take, then
    // file. `openConnection`, when given, is this process's connection to
    // `dataFile`. Leaves `dataFile` as it was; a failure makes no folder.
    static Status make(const std::string& dataFile, std::time_t now, int limit,
                       Database* openConnection = nullptr);

    // The temporary file a history copy written at `copyTime` is opened as:
    // directory of D + name of D without extension + "(~~~~" + time + ").kvx",
    // the time as "yyyy-mm-dd hh.nn.ss".
    static std::string temporaryNameFor(const std::string& dataFile, std::time_t copyTime);

    // The file a history copy picked from anywhere is opened as: the parent of
    // its folder + its own name without extension + ".kvx".
    static std::string browsedTemporaryName(const std::string& copyPath);

    // "yyyy-mm-dd hh:nn:ss" in local time.
    static std::string formatTime(std::time_t t);
};

// The file name without its last extension ("s.kvx" -> "s"; "db" -> "db").
std::string nameWithoutExtension(const std::string& fileName);

}  // namespace karvela::store
