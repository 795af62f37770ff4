// Durable file operations: the building blocks every copy and replacement of a
// data file goes through. A file is replaced by writing a temporary file in the
// same folder, syncing it, renaming it over the old one and syncing the folder,
// so that a crash leaves either the old or the new file, never a mix.
#pragma once

#include <cstdint>
#include <string>

#include "common/result.h"

namespace karvela::store {

bool fileExists(const std::string& path);
// Size in bytes; -1 when the file cannot be read.
int64_t fileSize(const std::string& path);
std::string directoryOf(const std::string& path);
std::string fileNameOf(const std::string& path);
std::string joinPath(const std::string& dir, const std::string& name);

// Flushes a file's (or a folder's) contents to disk.
Status syncPath(const std::string& path);
// Renames `from` over `to` (same folder) and syncs the folder.
Status renameDurably(const std::string& from, const std::string& to);
// A unique temporary name in the folder of `path` that says whose it is and what
// for: ".karvela-<pid>-<n>-<purpose>.tmp" (e.g. "/dir/.karvela-1234-1-backup.tmp").
// `purpose` is a short ASCII word. removeStaleTemporaryFiles recognises these names.
std::string temporaryPathBeside(const std::string& path, const char* purpose = "write");
// The process id written into one of our temporary names (also its "-journal");
// 0 when `fileName` is not one of them.
int temporaryFileOwner(const std::string& fileName);
// Removes from `folder` our temporary files (and their journals) whose process
// is no longer alive; those of live processes, this one included, stay. Returns
// how many files were removed; a folder that cannot be read gives 0.
int removeStaleTemporaryFiles(const std::string& folder);
// Copies a closed file byte for byte to a temporary file beside `dest`, syncs it and
// renames it over `dest`.
Status copyFileDurably(const std::string& src, const std::string& dest);
// Removes a file; true when it is gone afterwards.
bool removeFile(const std::string& path);
// Removes a temporary database file and the journal SQLite may have left beside it.
void removeTemporaryDatabase(const std::string& path);
// The absolute path with "." and ".." resolved and links followed as far as the
// path exists (a missing last component is kept as given).
std::string canonicalPath(const std::string& path);
// True when both paths name the same file (the same existing file, or the same
// canonical path when it does not exist).
bool sameFile(const std::string& a, const std::string& b);

}  // namespace karvela::store
