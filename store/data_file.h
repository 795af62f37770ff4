// The data file at rest: its identity block, compaction, consistent copies and
// fresh files.
//
// A data file's first 16 bytes hold either SQLite's own header ("SQLite format
// 3\0") while a program may connect to it, or DataFileSignature while it rests,
// so that other database tools do not take it for theirs. The block is written
// only while this process holds no connection to the file: an open connection
// writes SQLite's header back with its next commit.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "common/result.h"

namespace karvela::store {

class Database;
class DataFileLock;

using HeaderBlock = std::array<unsigned char, 16>;

inline constexpr HeaderBlock kSqliteHeader = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                              'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
// The program's identity block: fixed in every build and every file.
inline constexpr HeaderBlock DataFileSignature = {'K', 'a', 'r', 'v', 'e', 'l', 'a', 0x1A,
                                                  'k', 'v', 'x', ' ', 'd', 'a', 't', 0x01};

// Files larger than this are compacted when they are opened.
inline constexpr int64_t kCompactThresholdBytes = 9'000'000;

enum class HeaderKind { Missing, Sqlite, Signed, Foreign };

// What the first 16 bytes of a file are; Missing when it cannot be read or is shorter.
HeaderKind readHeaderKind(const std::string& path);

// True when the file exists and starts with SQLite's header or DataFileSignature.
bool checkMDB(const std::string& filename);

// Overwrite bytes 0..15 with DataFileSignature / SQLite's header and flush. A
// missing file is left alone (ok). Callers must hold no connection to the file.
Status encrypMDB(const std::string& filename);
Status uncrypMDB(const std::string& filename);

// When a crash left a hot journal beside `path`, lets SQLite roll it back now so
// the file holds committed data only. The file's signature state is kept. Does
// nothing when there is no journal.
Status recoverHotJournal(const std::string& path);

// Why a data file cannot be opened. Each cause has one text (openFailureText),
// shown alike by the windows and karvela-cli.
enum class OpenFailure {
    Missing,       // no such file
    InUse,         // another program holds it, or a writer's journal lies beside it
    NotOurs,       // not a Karvela data file (another file, or a database without our tables)
    Damaged,       // a Karvela file whose pages or tables are broken or missing
    NoPermission,  // this user may not read it
};

struct OpenRefusal {
    OpenFailure cause;
    std::string message;  // openFailureText of the cause
};

// The text for `cause` naming `path`. `step`, when not negative, is added to the
// "in use" text as "(step)": how far an open got.
std::string openFailureText(OpenFailure cause, const std::string& path, int step = -1);

// What a refusal's message says about its cause: a SQLite "locked"/"busy" error
// is InUse, a refused access NoPermission, anything else Damaged.
OpenFailure causeOfFailure(const std::string& message);

// Whether a refusal's message is SQLite finding the file damaged or not a
// database at all (its "malformed" and "not a database" errors).
bool isDamageReport(const std::string& message);

// The cheap part of inspectDataFile: the file exists, this user can read it and
// it starts with one of the two headers.
std::optional<OpenRefusal> inspectDataFileHeader(const std::string& path);

// Checks, without writing anything, that `path` is a sound data file this user
// can read: readable, one of the two headers, no hot journal beside it (that is
// "in use": only a writer may roll it back), a
// database that passes PRAGMA quick_check and holds every base table. Nothing
// when it is; otherwise the cause and its text.
std::optional<OpenRefusal> inspectDataFile(const std::string& path);

// True when this process must not write `path`: the file has no write
// permission bit at all (also for root, who could write it anyway), or the user
// cannot write the file or its folder (where SQLite puts its journal).
bool isReadOnlyDataFile(const std::string& path);

// What a writing command is told about a read-only data file.
std::string readOnlyFileText(const std::string& path);

// Compacts the data file `path` (SQLite header, no open connection) in place:
// VACUUM INTO a temporary file beside it, sync, rename over it. Runs only while
// `lock` is this process's exclusive lock on the very file at `path` and no
// other connection has the file open (its SQLite lock can be taken exclusively);
// otherwise nothing happens. Every failure is ignored and leaves the file as it
// was, with no temporary file behind. The lock is taken on the compacted file
// before the rename and so follows the file to its new inode. True when the
// file was replaced by its compacted copy.
bool compactKvx(const std::string& path, DataFileLock& lock);

// Reads the data file `path` (signed or not) into a new in-memory database
// without writing the file: no identity swap, no rollback, no upgrade. For
// commands that only read. Refused when the file is not a sound database or a
// crash left a journal beside it that only a writer may roll back.
Result<std::unique_ptr<Database>> readDataFileIntoMemory(const std::string& path);

// Checks the data file `path` as opening it would, without writing it (read
// access is enough): the identity block, a database SQLite can read, a sound
// quick_check, every base table with its columns, and the schema upgrade run on
// an in-memory copy. Refused with the reason in the system's words (a missing
// table or column is named). Refused too while a crash left a journal beside
// the file (only a writer may roll it back).
Status checkDataFile(const std::string& path);

// Writes a consistent, compact copy of a data file to `dest`, signed at rest.
// `openConnection`, when given, is a connection to `src` in this process and the
// copy is taken through it; otherwise `src` must not be open here: a hot journal
// is rolled back first, then the copy is taken through a read-only connection
// of its own that leaves `src` as it was (identity block included).
// `dest` is written through a temporary file beside it and a rename; a failure
// leaves no temporary file behind. A refusal that comes from a lock on `src`
// carries SQLite's "locked" text (see causeOfFailure).
Status copyDataFile(const std::string& src, const std::string& dest, Database* openConnection = nullptr);

// Creates a fresh data file at `path` from the base schema, upgraded and signed,
// replacing nothing: fails when `path` exists. `lock`, when given, receives an
// exclusive lock on the new file, taken before it appears under `path`.
Status createFreshDataFile(const std::string& path, DataFileLock* lock = nullptr);

}  // namespace karvela::store
