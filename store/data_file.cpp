#include "store/data_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "store/database.h"
#include "store/file_lock.h"
#include "store/file_ops.h"
#include "store/schema.h"

namespace karvela::store {

namespace {

bool readHeader(const std::string& path, HeaderBlock& out) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    ssize_t n = ::pread(fd, out.data(), out.size(), 0);
    ::close(fd);
    return n == static_cast<ssize_t>(out.size());
}

Status writeHeader(const std::string& path, const HeaderBlock& block) {
    if (!fileExists(path)) return Status::ok();
    int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return refuse(std::string("cannot write ") + path + ": " + std::strerror(errno));
    ssize_t n = ::pwrite(fd, block.data(), block.size(), 0);
    int syncRc = n == static_cast<ssize_t>(block.size()) ? ::fsync(fd) : -1;
    int savedErrno = errno;
    ::close(fd);
    if (n != static_cast<ssize_t>(block.size()) || syncRc != 0)
        return refuse(std::string("cannot write ") + path + ": " + std::strerror(savedErrno));
    return Status::ok();
}

}  // namespace

HeaderKind readHeaderKind(const std::string& path) {
    HeaderBlock h{};
    if (!readHeader(path, h)) return HeaderKind::Missing;
    if (h == kSqliteHeader) return HeaderKind::Sqlite;
    if (h == DataFileSignature) return HeaderKind::Signed;
    return HeaderKind::Foreign;
}

bool checkMDB(const std::string& filename) {
    const HeaderKind kind = readHeaderKind(filename);
    return kind == HeaderKind::Sqlite || kind == HeaderKind::Signed;
}

Status encrypMDB(const std::string& filename) { return writeHeader(filename, DataFileSignature); }
Status uncrypMDB(const std::string& filename) { return writeHeader(filename, kSqliteHeader); }

Status recoverHotJournal(const std::string& path) {
    if (!fileExists(path + "-journal")) return Status::ok();
    HeaderKind kind = readHeaderKind(path);
    if (kind != HeaderKind::Sqlite && kind != HeaderKind::Signed) return Status::ok();
    if (kind == HeaderKind::Signed) KARVELA_TRY(uncrypMDB(path));
    {
        // Opening reads the schema, which makes SQLite roll the hot journal back.
        auto db = Database::open(path, Database::Mode::ReadWrite);
        if (!db) return refuse(db.message());
    }
    if (kind == HeaderKind::Signed) KARVELA_TRY(encrypMDB(path));
    return Status::ok();
}

void compactKvx(const std::string& path, DataFileLock* lock) {
    // The temporary file sits beside the data file so that the final rename
    // cannot cross file systems; VACUUM INTO does not sync, so we do.
    const std::string temp = joinPath(directoryOf(path), "db_temp.dat");
    removeFile(temp);
    {
        auto db = Database::open(path, Database::Mode::ReadWrite);
        if (!db) return;
        try {
            (*db)->exec("VACUUM INTO ?1", temp);
        } catch (const DatabaseError&) {
            removeFile(temp);
            return;
        }
    }
    if (!fileExists(temp)) return;
    if (!syncPath(temp)) {
        removeFile(temp);
        return;
    }
    // The compacted file is locked before it takes the name, so no other
    // process finds the data file unguarded between the rename and a new lock.
    DataFileLock next;
    if (lock && !next.acquire(temp, lock->kind(), std::chrono::milliseconds(0))) {
        removeFile(temp);
        return;
    }
    if (!renameDurably(temp, path)) {
        removeFile(temp);
        return;
    }
    if (lock) {
        next.followRename(path);
        *lock = std::move(next);
    }
}

Result<std::unique_ptr<Database>> readDataFileIntoMemory(const std::string& path) {
    const HeaderKind kind = readHeaderKind(path);
    if (kind != HeaderKind::Sqlite && kind != HeaderKind::Signed) return refuse("not a data file: " + path);
    auto source = Database::open(path, Database::Mode::ReadOnlyAtRest);
    if (!source) return Refusal{source.message()};
    auto copy = Database::open(":memory:", Database::Mode::ReadWriteCreate);
    if (!copy) return Refusal{copy.message()};
    KARVELA_TRY((*source)->copyInto(**copy));
    return std::move(*copy);
}

Status checkDataFile(const std::string& path) {
    if (!checkMDB(path)) return refuse("打开数据库文件" + path + "有误，您的数据库文件不是Karvela的数据库文件。");
    auto copy = readDataFileIntoMemory(path);
    const std::string damaged = "数据文件 \"" + path + "\" 已损坏或不完整。";
    if (!copy) return refuse(damaged + "(" + copy.message() + ")");
    try {
        if ((*copy)->queryText("PRAGMA quick_check").value_or("") != "ok") return refuse(damaged);
    } catch (const DatabaseError& e) {
        return refuse(damaged + "(" + e.what() + ")");
    }
    int step = 0;
    return upgradeSchema(**copy, step);
}

Status copyDataFile(const std::string& src, const std::string& dest, Database* openConnection) {
    const std::string temp = temporaryPathBeside(dest);
    auto cleanup = [&](Status st) {
        removeFile(temp);
        return st;
    };
    try {
        if (openConnection) {
            openConnection->exec("VACUUM INTO ?1", temp);
        } else {
            HeaderKind kind = readHeaderKind(src);
            if (kind != HeaderKind::Sqlite && kind != HeaderKind::Signed)
                return refuse("not a data file: " + src);
            KARVELA_TRY(recoverHotJournal(src));
            auto db = Database::open(src, Database::Mode::ReadOnlyAtRest);
            if (!db) return cleanup(refuse(db.message()));
            (*db)->exec("VACUUM INTO ?1", temp);
        }
    } catch (const DatabaseError& e) {
        return cleanup(refuse(e.what()));
    }
    if (Status st = encrypMDB(temp); !st) return cleanup(st);
    if (Status st = syncPath(temp); !st) return cleanup(st);
    if (Status st = renameDurably(temp, dest); !st) return cleanup(st);
    return Status::ok();
}

Status createFreshDataFile(const std::string& path, DataFileLock* lock) {
    if (fileExists(path)) return refuse("该文件名已存在");
    const std::string temp = temporaryPathBeside(path);
    {
        auto db = Database::open(temp, Database::Mode::ReadWriteCreate);
        if (!db) return refuse(db.message());
        Status st = createBaseSchema(**db);
        if (st) {
            int step = 0;
            st = upgradeSchema(**db, step);
        }
        if (!st) {
            db->reset();
            removeFile(temp);
            return st;
        }
    }
    Status st = encrypMDB(temp);
    DataFileLock next;
    if (st && lock) st = next.acquire(temp, DataFileLock::Kind::Exclusive, std::chrono::milliseconds(0));
    if (st) st = renameDurably(temp, path);
    if (!st) {
        removeFile(temp);
        return st;
    }
    if (lock) {
        next.followRename(path);
        *lock = std::move(next);
    }
    return st;
}

}  // namespace karvela::store
