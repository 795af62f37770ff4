/*
 * Classifies, checks, signs, copies and creates data files. A data file begins with a HeaderBlock
 * that is either the plain SQLite header or DataFileSignature. encrypMDB and uncrypMDB switch
 * between the two in place, and readHeaderKind tells them apart. Signed files are read through
 * ReadOnlyAtRest connections, while connections that write need the plain header, so writers
 * unsign, work, then sign again. New files are built beside their target, moved in with
 * renameDurably, and any lock follows the rename.
 */
#include "store/data_file.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "store/database.h"
#include "store/file_lock.h"
#include "store/file_ops.h"
#include "store/schema.h"

namespace karvela::store {

namespace {

// Returns true only when the whole block was read; a shorter file or a failed open gives false.
bool readHeader(const std::string& path, HeaderBlock& out) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    ssize_t n = ::pread(fd, out.data(), out.size(), 0);
    ::close(fd);
    return n == static_cast<ssize_t>(out.size());
}

// Overwrites the first bytes in place and fsyncs them. A missing file is not an error, and nothing
// is written to it. errno is saved before close can change it.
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

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The tables of the base schema: every data file of ours has them, however old.
const std::vector<std::string>& baseTables() {
    // Built once from the base schema in an in-memory database. The list is empty if that fails.
    static const std::vector<std::string> tables = [] {
        std::vector<std::string> names;
        auto db = Database::open(":memory:", Database::Mode::ReadWriteCreate);
        if (!db || !createBaseSchema(**db)) return names;
        auto st = (*db)->prepare("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name");
        while (st.next()) names.push_back(st.text(0));
        return names;
    }();
    return tables;
}

}  // namespace

// A negative step leaves the in-use text bare; any other step is appended in parentheses, as in
// (3).
std::string openFailureText(OpenFailure cause, const std::string& path, int step) {
    switch (cause) {
        case OpenFailure::Missing: return "文件 \"" + path + "\" 不存在";
        case OpenFailure::InUse:
            return step < 0 ? std::string(kDataFileInUse)
                            : std::string(kDataFileInUse) + "(" + std::to_string(step) + ")";
        case OpenFailure::NotOurs: return "打开数据库文件" + path + "有误，您的数据库文件不是Karvela的数据库文件。";
        case OpenFailure::Damaged: return "数据文件“" + path + "”已损坏或不完整，无法打开。";
        case OpenFailure::NoPermission: return "没有权限读取数据文件“" + path + "”。";
    }
    return kDataFileInUse;
}

// Classifies a message by the standard library texts it contains: busy or locked first, then
// permission. Anything else counts as damage.
OpenFailure causeOfFailure(const std::string& message) {
    if (message == kDataFileInUse || contains(message, sqlite3_errstr(SQLITE_BUSY)) ||
        contains(message, sqlite3_errstr(SQLITE_LOCKED)))
        return OpenFailure::InUse;
    if (contains(message, std::strerror(EACCES)) || contains(message, std::strerror(EPERM)) ||
        contains(message, sqlite3_errstr(SQLITE_PERM)) || contains(message, sqlite3_errstr(SQLITE_AUTH)))
        return OpenFailure::NoPermission;
    return OpenFailure::Damaged;
}

bool isDamageReport(const std::string& message) {
    return contains(message, sqlite3_errstr(SQLITE_CORRUPT)) || contains(message, sqlite3_errstr(SQLITE_NOTADB));
}

// Checks what needs no SQLite. The file must exist and open for reading; EACCES or EPERM means no
// permission, and other errors mean damage. It must also begin with one of the two known headers.
std::optional<OpenRefusal> inspectDataFileHeader(const std::string& path) {
    auto refusal = [&](OpenFailure cause) { return OpenRefusal{cause, openFailureText(cause, path)}; };
    if (!fileExists(path)) return refusal(OpenFailure::Missing);
    {
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return refusal(errno == EACCES || errno == EPERM ? OpenFailure::NoPermission : OpenFailure::Damaged);
        ::close(fd);
    }
    const HeaderKind kind = readHeaderKind(path);
    if (kind != HeaderKind::Sqlite && kind != HeaderKind::Signed) return refusal(OpenFailure::NotOurs);
    return std::nullopt;
}

// After the header check, opens the file read-only at rest and runs quick_check, then counts the
// base tables. No base tables means the file is not ours, and some missing means it is damaged.
// Any database error is classified by its message.
std::optional<OpenRefusal> inspectDataFile(const std::string& path) {
    auto refusal = [&](OpenFailure cause) { return OpenRefusal{cause, openFailureText(cause, path)}; };
    if (auto problem = inspectDataFileHeader(path)) return problem;
    // A read-only connection that meets a hot journal (a writer died in the
    // middle of a save; its next open rolls the file back) cannot roll it back
    // and says so as a write refused. Until then the file may hold half a save.
    auto cause = [](const std::string& message) {
        return contains(message, sqlite3_errstr(SQLITE_READONLY)) ? OpenFailure::InUse : causeOfFailure(message);
    };
    auto db = Database::open(path, Database::Mode::ReadOnlyAtRest);
    if (!db) return refusal(cause(db.message()));
    try {
        if ((*db)->queryText("PRAGMA quick_check").value_or("") != "ok") return refusal(OpenFailure::Damaged);
        std::size_t present = 0;
        for (const auto& table : baseTables())
            if ((*db)->tableExists(table)) ++present;
        if (present == 0) return refusal(OpenFailure::NotOurs);
        if (present < baseTables().size()) return refusal(OpenFailure::Damaged);
    } catch (const DatabaseError& e) {
        return refusal(cause(e.what()));
    }
    return std::nullopt;
}

// A file that cannot be stat'ed is not reported read-only, while one with no write bit is.
// Otherwise the file must be writable and its directory writable and searchable, since journals
// and temporary files are made beside it.
bool isReadOnlyDataFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
    return ::access(path.c_str(), W_OK) != 0 || ::access(directoryOf(path).c_str(), W_OK | X_OK) != 0;
}

std::string readOnlyFileText(const std::string& path) { return "数据文件“" + path + "”是只读文件，不能修改数据。"; }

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

// Does nothing when there is no journal or the file is not ours. A signed file is unsigned so
// SQLite can open it and roll the journal back, then signed again.
Status recoverHotJournal(const std::string& path) {
    if (!fileExists(path + "-journal")) return Status::ok();
    HeaderKind kind = readHeaderKind(path);
    if (kind != HeaderKind::Sqlite && kind != HeaderKind::Signed) return Status::ok();
    if (kind == HeaderKind::Signed) KARVELA_TRY(uncrypMDB(path));
    {
        // Opening reads the schema, which makes SQLite roll the hot journal back.
        auto db = Database::open(path, Database::Mode::ReadWrite);
        if (!db) {
            // A file that cannot be recovered rests as it was found.
            if (kind == HeaderKind::Signed) (void)encrypMDB(path);
            return refuse(db.message());
        }
    }
    if (kind == HeaderKind::Signed) KARVELA_TRY(encrypMDB(path));
    return Status::ok();
}

// Returns false on any failure, leaving the caller's lock as it was.
bool compactKvx(const std::string& path, DataFileLock& lock) {
    // Only the holder of the file may replace it: a reader or a second writer
    // would go on with the old inode and lose what it writes.
    if (!lock.held() || lock.kind() != DataFileLock::Kind::Exclusive || !lock.guards(path)) return false;
    // The temporary file sits beside the data file so that the final rename
    // cannot cross file systems; VACUUM INTO does not sync, so we do.
    const std::string temp = temporaryPathBeside(path, "compact");
    auto fail = [&] {
        removeTemporaryDatabase(temp);
        return false;
    };
    {
        auto db = Database::open(path, Database::Mode::ReadWrite);
        if (!db) return false;
        try {
            // A connection of another program (a database tool) would keep the
            // old file: taking SQLite's exclusive lock once shows there is none.
            (*db)->execScript("BEGIN EXCLUSIVE; COMMIT;");
            (*db)->exec("VACUUM INTO ?1", temp);
        } catch (const DatabaseError&) {
            return fail();
        }
    }
    if (!fileExists(temp) || !syncPath(temp)) return fail();
    // The compacted file is locked before it takes the name, so no other
    // process finds the data file unguarded between the rename and a new lock.
    DataFileLock next;
    if (!next.acquire(temp, DataFileLock::Kind::Exclusive, std::chrono::milliseconds(0))) return fail();
    if (!renameDurably(temp, path)) return fail();
    // Removes any journal of the temporary file. The new lock then takes the data file's name and
    // replaces the caller's lock.
    removeFile(temp + "-journal");
    next.followRename(path);
    lock = std::move(next);
    return true;
}

// Reads the file through the at-rest VFS, so a signed file needs no unsigning. The result is an
// in-memory copy that the caller owns.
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

// Checks an in-memory copy and never the file: header, readable copy, quick_check, and finally the
// schema upgrade, whose status is returned as it is.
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

// Copies src through VACUUM INTO a temporary file beside dest, then signs, syncs and renames it.
// With this process's open connection, the copy comes from that connection. Otherwise a hot
// journal is rolled back first and the file is read at rest. Each failure after the VACUUM INTO
// begins removes the temporary file.
Status copyDataFile(const std::string& src, const std::string& dest, Database* openConnection) {
    const std::string temp = temporaryPathBeside(dest, "copy");
    auto cleanup = [&](Status st) {
        removeTemporaryDatabase(temp);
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
    removeFile(temp + "-journal");
    return Status::ok();
}

// Builds a new file beside path with the base schema and upgrades, signs it and renames it into
// place. When lock is given, the temporary file is locked exclusively before the rename and the
// lock follows it to path; without one, no lock is taken.
Status createFreshDataFile(const std::string& path, DataFileLock* lock) {
    if (fileExists(path)) return refuse("该文件名已存在");
    const std::string temp = temporaryPathBeside(path, "new");
    {
        auto db = Database::open(temp, Database::Mode::ReadWriteCreate);
        if (!db) return refuse(db.message());
        Status st = createBaseSchema(**db);
        if (st) {
            int step = 0;
            st = upgradeSchema(**db, step);
        }
        if (!st) {
            // The connection is closed before its file is removed.
            db->reset();
            removeTemporaryDatabase(temp);
            return st;
        }
    }
    Status st = encrypMDB(temp);
    DataFileLock next;
    if (st && lock) st = next.acquire(temp, DataFileLock::Kind::Exclusive, std::chrono::milliseconds(0));
    if (st) st = renameDurably(temp, path);
    if (!st) {
        removeTemporaryDatabase(temp);
        return st;
    }
    if (lock) {
        next.followRename(path);
        *lock = std::move(next);
    }
    return st;
}

}  // namespace karvela::store
