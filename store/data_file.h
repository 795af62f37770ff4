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

// Compacts the data file `path` (SQLite header, no open connection) in place:
// VACUUM INTO "db_temp.dat" beside it, sync, rename over it. Every failure is
// ignored and leaves the file as it was. `lock`, when given, is this process's
// lock on `path`; it is taken on the compacted file before the rename and so
// follows the file to its new inode.
void compactKvx(const std::string& path, DataFileLock* lock = nullptr);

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
// `dest` is written through a temporary file beside it and a rename.
Status copyDataFile(const std::string& src, const std::string& dest, Database* openConnection = nullptr);

// Creates a fresh data file at `path` from the base schema, upgraded and signed,
// replacing nothing: fails when `path` exists. `lock`, when given, receives an
// exclusive lock on the new file, taken before it appears under `path`.
Status createFreshDataFile(const std::string& path, DataFileLock* lock = nullptr);

}  // namespace karvela::store
