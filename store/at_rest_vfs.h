// A SQLite VFS for reading a data file as it rests, signed or not, without
// writing it: it wraps the default VFS and, on every read of a main database
// file, shows SQLite's header in place of the first 16 bytes. Used only with
// read-only connections (Database::Mode::ReadOnlyAtRest), so the identity block
// on disk is never touched. Journals and other files pass through unchanged.
#pragma once

namespace karvela::store {

// The VFS's registered name (it is registered on the first call, never as the
// default VFS). Null when SQLite refused to register it.
const char* atRestVfsName();

}  // namespace karvela::store
