/*
 * Lets SQLite read a data file whose first bytes carry DataFileSignature as if it began with the
 * plain SQLite header, without changing the file. registerVfs builds a VFS over the default one,
 * which is kept in pAppData, and every method forwards to it. Each opened file is an AtRestFile
 * followed in the same allocation by the default VFS's file object, whose size is added to
 * szOsFile. vfsOpen decides once per main database file whether to show the header, and fileRead
 * patches every read that overlaps it.
 */
#include "store/at_rest_vfs.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

#include "store/data_file.h"

namespace karvela::store {

namespace {

constexpr const char* kVfsName = "karvela-at-rest";

// Our file object; the default VFS's own file object follows it in memory.
struct AtRestFile {
    // Must stay the first member: SQLite passes this object as a sqlite3_file*, and the casts back
    // to AtRestFile rely on that.
    sqlite3_file base;
    // Set by vfsOpen to point just past this struct, into the space that szOsFile reserves.
    sqlite3_file* real;
    bool showSqliteHeader;  // a main database file that rests signed
};

sqlite3_vfs* realVfs(sqlite3_vfs* vfs) { return static_cast<sqlite3_vfs*>(vfs->pAppData); }
sqlite3_file* realFile(sqlite3_file* f) { return reinterpret_cast<AtRestFile*>(f)->real; }

// Closes the real file only if it was opened, meaning it has methods, then clears ours so the
// object no longer counts as open.
int fileClose(sqlite3_file* f) {
    sqlite3_file* real = realFile(f);
    int rc = real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
    f->pMethods = nullptr;
    return rc;
}

int fileRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
    auto* file = reinterpret_cast<AtRestFile*>(f);
    int rc = file->real->pMethods->xRead(file->real, buffer, amount, offset);
    // Only reads that begin inside the header are patched, including after a short read. Example:
    // a 4096-byte read at offset 0 gets the whole kSqliteHeader over its start. A 4-byte read at
    // offset 2 gets header bytes 2 to 5. A read at or past the header's end is left as read.
    if ((rc == SQLITE_OK || rc == SQLITE_IOERR_SHORT_READ) && file->showSqliteHeader &&
        offset < static_cast<sqlite3_int64>(kSqliteHeader.size())) {
        const auto first = static_cast<std::size_t>(offset);
        const std::size_t last = std::min(kSqliteHeader.size(), first + static_cast<std::size_t>(amount));
        std::memcpy(buffer, kSqliteHeader.data() + first, last - first);
    }
    return rc;
}

// Connections through this VFS are read-only; writes only reach files SQLite
// creates itself (the target of VACUUM INTO), which pass through untouched.
int fileWrite(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
    sqlite3_file* real = realFile(f);
    return real->pMethods->xWrite(real, data, amount, offset);
}
// This and the following file methods forward unchanged to the real file.
int fileTruncate(sqlite3_file* f, sqlite3_int64 size) {
    sqlite3_file* real = realFile(f);
    return real->pMethods->xTruncate(real, size);
}
int fileSync(sqlite3_file* f, int flags) {
    sqlite3_file* real = realFile(f);
    return real->pMethods->xSync(real, flags);
}
int fileSize(sqlite3_file* f, sqlite3_int64* size) {
    sqlite3_file* real = realFile(f);
    return real->pMethods->xFileSize(real, size);
}
int fileLock(sqlite3_file* f, int level) {
    sqlite3_file* real = realFile(f);
    return real->pMethods->xLock(real, level);
}
int fileUnlock(sqlite3_file* f, int level) {
    sqlite3_file* real = realFile(f);
    return real->pMethods->xUnlock(real, level);
}
int fileCheckReservedLock(sqlite3_file* f, int* out) {
    sqlite3_file* real = realFile(f);
    return real->pMethods->xCheckReservedLock(real, out);
}
int fileControl(sqlite3_file* f, int op, void* arg) {
    sqlite3_file* real = realFile(f);
    return real->pMethods->xFileControl(real, op, arg);
}
int fileSectorSize(sqlite3_file* f) {
    sqlite3_file* real = realFile(f);
    return real->pMethods->xSectorSize(real);
}
int fileDeviceCharacteristics(sqlite3_file* f) {
    sqlite3_file* real = realFile(f);
    return real->pMethods->xDeviceCharacteristics(real);
}

// Version 1: no shared memory (data files never use WAL) and no memory mapping,
// so every read of the file goes through fileRead.
const sqlite3_io_methods kMethods = {
    1,        fileClose, fileRead,    fileWrite,      fileTruncate,          fileSync,
    fileSize, fileLock,  fileUnlock,  fileCheckReservedLock, fileControl, fileSectorSize,
    fileDeviceCharacteristics, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

// Opens the real file in the space after our struct. pMethods stays null until the real open has
// run. For a main database, the first HeaderBlock is read once from the real file. The header is
// shown only when that block equals DataFileSignature, so a plain file, or one too short to read,
// passes through unchanged.
int vfsOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    auto* file = reinterpret_cast<AtRestFile*>(f);
    file->base.pMethods = nullptr;
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    file->showSqliteHeader = false;
    int rc = realVfs(vfs)->xOpen(realVfs(vfs), name, file->real, flags, outFlags);
    if (rc != SQLITE_OK) {
        // The real VFS may have set its methods on failure; xClose must still run then.
        if (file->real->pMethods) file->base.pMethods = &kMethods;
        return rc;
    }
    file->base.pMethods = &kMethods;
    if (flags & SQLITE_OPEN_MAIN_DB) {
        HeaderBlock block{};
        if (file->real->pMethods->xRead(file->real, block.data(), static_cast<int>(block.size()), 0) == SQLITE_OK)
            file->showSqliteHeader = block == DataFileSignature;
    }
    return SQLITE_OK;
}

// The VFS-level methods forward to the real VFS and pass it, not this VFS, as the first argument.
int vfsDelete(sqlite3_vfs* vfs, const char* name, int syncDir) {
    return realVfs(vfs)->xDelete(realVfs(vfs), name, syncDir);
}
int vfsAccess(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
    return realVfs(vfs)->xAccess(realVfs(vfs), name, flags, out);
}
int vfsFullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
    return realVfs(vfs)->xFullPathname(realVfs(vfs), name, size, out);
}
void* vfsDlOpen(sqlite3_vfs* vfs, const char* name) { return realVfs(vfs)->xDlOpen(realVfs(vfs), name); }
void vfsDlError(sqlite3_vfs* vfs, int size, char* out) { realVfs(vfs)->xDlError(realVfs(vfs), size, out); }
void (*vfsDlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void) {
    return realVfs(vfs)->xDlSym(realVfs(vfs), handle, symbol);
}
void vfsDlClose(sqlite3_vfs* vfs, void* handle) { realVfs(vfs)->xDlClose(realVfs(vfs), handle); }
int vfsRandomness(sqlite3_vfs* vfs, int size, char* out) {
    return realVfs(vfs)->xRandomness(realVfs(vfs), size, out);
}
int vfsSleep(sqlite3_vfs* vfs, int micro) { return realVfs(vfs)->xSleep(realVfs(vfs), micro); }
int vfsCurrentTime(sqlite3_vfs* vfs, double* out) { return realVfs(vfs)->xCurrentTime(realVfs(vfs), out); }
int vfsGetLastError(sqlite3_vfs* vfs, int size, char* out) {
    // A real VFS without xGetLastError reports 0.
    return realVfs(vfs)->xGetLastError ? realVfs(vfs)->xGetLastError(realVfs(vfs), size, out) : 0;
}
// Uses the real VFS's millisecond clock when it has one. Otherwise it converts xCurrentTime's
// Julian days to milliseconds; for example, 2460000.5 days becomes 212544043200000.
int vfsCurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out) {
    sqlite3_vfs* real = realVfs(vfs);
    if (real->iVersion >= 2 && real->xCurrentTimeInt64) return real->xCurrentTimeInt64(real, out);
    double days = 0;
    int rc = real->xCurrentTime(real, &days);
    *out = static_cast<sqlite3_int64>(days * 86400000.0);
    return rc;
}

// Fills a function-static VFS, so its address stays valid while SQLite holds it. iVersion 2
// exposes xCurrentTimeInt64 and nothing from version 3. It is registered with makeDflt 0, so only
// connections that name it use it. Returns null when there is no default VFS or registration
// fails.
const char* registerVfs() {
    static sqlite3_vfs vfs{};
    sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
    if (!real) return nullptr;
    vfs.iVersion = 2;
    // SQLite allocates szOsFile bytes per open file: our struct, followed by the real VFS's file
    // object.
    vfs.szOsFile = static_cast<int>(sizeof(AtRestFile)) + real->szOsFile;
    vfs.mxPathname = real->mxPathname;
    vfs.zName = kVfsName;
    vfs.pAppData = real;
    vfs.xOpen = vfsOpen;
    vfs.xDelete = vfsDelete;
    vfs.xAccess = vfsAccess;
    vfs.xFullPathname = vfsFullPathname;
    vfs.xDlOpen = vfsDlOpen;
    vfs.xDlError = vfsDlError;
    vfs.xDlSym = vfsDlSym;
    vfs.xDlClose = vfsDlClose;
    vfs.xRandomness = vfsRandomness;
    vfs.xSleep = vfsSleep;
    vfs.xCurrentTime = vfsCurrentTime;
    vfs.xGetLastError = vfsGetLastError;
    vfs.xCurrentTimeInt64 = vfsCurrentTimeInt64;
    return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK ? kVfsName : nullptr;
}

}  // namespace

const char* atRestVfsName() {
    // The static is initialised once, even with concurrent callers, so registration is tried once
    // and a null result is kept.
    static const char* const name = registerVfs();
    return name;
}

}  // namespace karvela::store
