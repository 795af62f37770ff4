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
// A unique temporary name in the folder of `path`, e.g. "/dir/.name.tmp-1234-1".
std::string temporaryPathBeside(const std::string& path);
// Copies a closed file byte for byte to a temporary file beside `dest`, syncs it and
// renames it over `dest`.
Status copyFileDurably(const std::string& src, const std::string& dest);
// Removes a file; true when it is gone afterwards.
bool removeFile(const std::string& path);
// The absolute path with "." and ".." resolved and links followed as far as the
// path exists (a missing last component is kept as given).
std::string canonicalPath(const std::string& path);
// True when both paths name the same file (the same existing file, or the same
// canonical path when it does not exist).
bool sameFile(const std::string& a, const std::string& b);

}  // namespace karvela::store
