/*
 * Holds a flock on a data file through a descriptor the object owns. acquire opens the file
 * read-only and tries a non-blocking lock, polling every 50 ms until the wait runs out; it stores
 * descriptor, kind and path only after it succeeds. release closes the descriptor, which ends the
 * lock. Moves hand the descriptor over and set the source to -1, so only one object closes it.
 */
#include "store/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace karvela::store {

namespace {
constexpr std::chrono::milliseconds kRetryEvery{50};
}

DataFileLock::DataFileLock(DataFileLock&& other) noexcept
    : fd_(other.fd_), kind_(other.kind_), path_(std::move(other.path_)) {
    other.fd_ = -1;
    other.path_.clear();
}

DataFileLock& DataFileLock::operator=(DataFileLock&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = other.fd_;
        kind_ = other.kind_;
        path_ = std::move(other.path_);
        other.fd_ = -1;
        other.path_.clear();
    }
    return *this;
}

Status DataFileLock::acquire(const std::string& path, Kind kind, std::chrono::milliseconds wait) {
    release();
    // A read-only descriptor is enough for either kind of flock, and the lock
    // never needs write permission on a file it only guards.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return refuse(std::string("cannot open ") + path + ": " + std::strerror(errno));
    // LOCK_NB makes each try return at once with EWOULDBLOCK rather than block, so this loop alone
    // decides how long to wait.
    const int operation = (kind == Kind::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (::flock(fd, operation) == 0) break;
        const int error = errno;
        // An interrupted call is retried at once, with no sleep and no deadline check.
        if (error == EINTR) continue;
        // With a zero wait the deadline has passed after the first failed try, so one try is made;
        // the default 2000 ms allows about 40 tries at 50 ms.
        if (error != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
            ::close(fd);
            if (error != EWOULDBLOCK) return refuse(std::string("cannot lock ") + path + ": " + std::strerror(error));
            return refuse(kDataFileInUse);
        }
        std::this_thread::sleep_for(kRetryEvery);
    }
    fd_ = fd;
    kind_ = kind;
    path_ = path;
    return Status::ok();
}

void DataFileLock::release() {
    if (fd_ < 0) return;
    // Closing the descriptor ends the flock; no explicit LOCK_UN is needed.
    ::close(fd_);
    fd_ = -1;
    path_.clear();
}

bool DataFileLock::guards(const std::string& path) const {
    struct stat held {}, named {};
    if (fd_ < 0 || ::fstat(fd_, &held) != 0 || ::stat(path.c_str(), &named) != 0) return false;
    return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

}  // namespace karvela::store
