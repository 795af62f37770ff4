/*
 * Path helpers and the durable steps used to copy or replace a data file. copyFileDurably writes
 * to a name from temporaryPathBeside and fsyncs it; renameDurably then moves it into place and
 * syncs the folder, and any failure unlinks the temporary file. Temporary names carry the writer's
 * pid. temporaryFileOwner parses it back, so removeStaleTemporaryFiles can delete the files of
 * processes that no longer exist. canonicalPath and sameFile compare paths that may not exist yet.
 */
#include "store/file_ops.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace karvela::store {

namespace {
constexpr const char* kTemporaryPrefix = ".karvela-";
constexpr const char* kTemporarySuffix = ".tmp";
constexpr std::string_view kJournalSuffix = "-journal";

std::string errnoText(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}
}  // namespace

bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int64_t fileSize(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

std::string directoryOf(const std::string& path) {
    auto pos = path.find_last_of('/');
    // A name with no slash lies in the current folder, and "/x" gives "/" rather than an empty
    // string.
    if (pos == std::string::npos) return ".";
    if (pos == 0) return "/";
    return path.substr(0, pos);
}

std::string fileNameOf(const std::string& path) {
    auto pos = path.find_last_of('/');
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

std::string joinPath(const std::string& dir, const std::string& name) {
    // An empty folder leaves the name as given, and a trailing slash is not doubled, so "/" with
    // "a" gives "/a".
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

Status syncPath(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return refuse(errnoText("cannot open", path));
    int rc = ::fsync(fd);
    ::close(fd);
    // Some file systems refuse fsync on a folder; the rename itself is then as
    // durable as they allow.
    if (rc != 0 && errno != EINVAL && errno != EBADF) return refuse(errnoText("cannot sync", path));
    return Status::ok();
}

Status renameDurably(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return refuse(errnoText("cannot rename to", to));
    return syncPath(directoryOf(to));
}

std::string temporaryPathBeside(const std::string& path, const char* purpose) {
    // The counter is shared by all threads of the process and keeps one pid's names distinct: pid
    // 1234 first gives ".karvela-1234-1-write.tmp", then ".karvela-1234-2-write.tmp".
    static std::atomic<unsigned> counter{0};
    return joinPath(directoryOf(path), std::string(kTemporaryPrefix) + std::to_string(::getpid()) + "-" +
                                           std::to_string(++counter) + "-" + purpose + kTemporarySuffix);
}

int temporaryFileOwner(const std::string& fileName) {
    std::string name = fileName;
    // Stripping "-journal" first gives SQLite's journal beside a temporary database the same owner
    // as the database.
    if (name.size() > kJournalSuffix.size() &&
        name.compare(name.size() - kJournalSuffix.size(), kJournalSuffix.size(), kJournalSuffix) == 0)
        name.resize(name.size() - kJournalSuffix.size());
    const std::string prefix = kTemporaryPrefix, suffix = kTemporarySuffix;
    if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return 0;
    // "<pid>-<n>-<purpose>" between the prefix and the suffix.
    long pid = 0;
    std::size_t i = prefix.size();
    // Digits are read until a non-digit appears or the value reaches 1e9, so the long cannot
    // overflow.
    for (; i < name.size() && name[i] >= '0' && name[i] <= '9' && pid < 1'000'000'000; ++i)
        pid = pid * 10 + (name[i] - '0');
    // At least one digit, then '-', is required: ".karvela-1234-1-copy.tmp" gives 1234, while
    // ".karvela--1-copy.tmp" and ".karvela-12x-1-copy.tmp" give 0.
    if (i == prefix.size() || i >= name.size() || name[i] != '-' || pid <= 0 || pid >= 1'000'000'000) return 0;
    return static_cast<int>(pid);
}

int removeStaleTemporaryFiles(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return 0;
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(dir)) {
        const int pid = temporaryFileOwner(entry->d_name);
        // This process's own files are kept, because it may still be writing them.
        if (pid == 0 || pid == ::getpid()) continue;
        // EPERM: the process exists but belongs to someone else.
        if (::kill(pid, 0) == 0 || errno != ESRCH) continue;
        stale.push_back(joinPath(folder, entry->d_name));
    }
    ::closedir(dir);
    int removed = 0;
    for (const auto& path : stale) {
        struct stat st {};
        // lstat leaves a symbolic link with such a name alone, and a file that vanished meanwhile
        // is not counted.
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(path.c_str()) == 0) ++removed;
    }
    return removed;
}

Status copyFileDurably(const std::string& src, const std::string& dest) {
    int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return refuse(errnoText("cannot open", src));
    std::string tmp = temporaryPathBeside(dest, "copy");
    // O_EXCL refuses rather than overwrites an existing file of the same name.
    int out = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) {
        ::close(in);
        return refuse(errnoText("cannot create", tmp));
    }
    char buffer[1 << 16];
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        // write may accept fewer bytes than asked, so the inner loop writes the rest of the chunk.
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(out, buffer + done, static_cast<size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok) break;
    }
    std::string err = ok ? "" : errnoText("cannot copy to", dest);
    // The fsync comes before the rename, so dest never names contents that are not yet on disk.
    if (ok && ::fsync(out) != 0) {
        ok = false;
        err = errnoText("cannot sync", tmp);
    }
    ::close(in);
    ::close(out);
    if (!ok) {
        ::unlink(tmp.c_str());
        return refuse(err);
    }
    Status st = renameDurably(tmp, dest);
    // After a failed rename the temporary file is removed and dest keeps its old contents.
    if (!st) ::unlink(tmp.c_str());
    return st;
}

bool removeFile(const std::string& path) {
    if (::unlink(path.c_str()) == 0) return true;
    // A file that was already missing counts as removed.
    return errno == ENOENT;
}

void removeTemporaryDatabase(const std::string& path) {
    removeFile(path);
    removeFile(path + std::string(kJournalSuffix));
}

std::string canonicalPath(const std::string& path) {
    if (path.empty()) return path;
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
        std::string out = resolved;
        ::free(resolved);
        return out;
    }
    const std::string dir = directoryOf(path);
    // When realpath fails, the parent is resolved recursively and the last name is appended, so
    // "/tmp/new.kvx" gives the resolved "/tmp" plus "/new.kvx". The recursion stops at "." and
    // "/", which are their own directoryOf.
    if (dir == path) return path;
    return joinPath(canonicalPath(dir), fileNameOf(path));
}

bool sameFile(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    struct stat sa {}, sb {};
    // Existing files compare by device and inode, so hard links and different spellings match; if
    // either file is missing, the canonical strings are compared.
    if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return canonicalPath(a) == canonicalPath(b);
}

}  // namespace karvela::store
