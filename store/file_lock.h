// DataFileLock: the advisory lock that tells other Karvela processes a data
// file is in use. It is a flock() on the data file itself, held through a file
// descriptor of its own: exclusive while a program works on the file (the
// application, karvela-cli's writing commands), shared while a command only reads it.
//
// flock locks belong to one open file description, so they are independent of
// SQLite's POSIX record locks and two locks taken in one process conflict like
// locks of two processes. Closing any descriptor of a file drops every POSIX
// lock this process holds on it, so the holder opens the lock before its SQLite
// connection and releases it only after the connection is closed.
#pragma once

#include <chrono>
#include <string>

#include "common/result.h"

namespace karvela::store {

// What anyone trying to open a data file held by another process is told.
inline constexpr const char* kDataFileInUse = "要打开的数据文件可能正在使用中。";

// How long an open waits for another holder to let the file go before refusing.
inline constexpr std::chrono::milliseconds kDataFileLockWait{2000};

class DataFileLock {
public:
    enum class Kind { Shared, Exclusive };

    DataFileLock() = default;
    ~DataFileLock() { release(); }
    DataFileLock(DataFileLock&& other) noexcept;
    DataFileLock& operator=(DataFileLock&& other) noexcept;
    DataFileLock(const DataFileLock&) = delete;
    DataFileLock& operator=(const DataFileLock&) = delete;

    // Releases any lock held, then locks `path`, trying again until `wait` has
    // passed (zero: one try). Refusals: kDataFileInUse when another holder keeps
    // a conflicting lock; the system's error text when the file cannot be opened
    // (a missing file included). A refused acquire leaves nothing held.
    Status acquire(const std::string& path, Kind kind, std::chrono::milliseconds wait = kDataFileLockWait);

    // Lets the lock go (nothing when none is held).
    void release();

    // The locked file was renamed to `newPath` (the descriptor follows the file).
    void followRename(std::string newPath) {
        if (held()) path_ = std::move(newPath);
    }

    bool held() const { return fd_ >= 0; }
    // True when a lock is held on the very file now found at `path` (not on one
    // a rename replaced).
    bool guards(const std::string& path) const;
    Kind kind() const { return kind_; }
    // The path the lock was taken on; "" when none is held.
    const std::string& path() const { return path_; }

private:
    int fd_ = -1;
    Kind kind_ = Kind::Shared;
    std::string path_;
};

}  // namespace karvela::store
