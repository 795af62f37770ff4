// Bad data files, one per way a file can fail to open, each with the cause an
// open must name. Shared by the session and karvela-cli tests, so both routes
// are held to the same texts.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "store/data_file.h"

namespace karvela::test {

class TempHome;

struct BadFile {
    std::string name;  // what kind of damage, for failure messages
    std::string path;
    store::OpenFailure cause;
    std::string bytes;  // what the file holds: it must still hold it after a refusal
    mode_t mode = 0;    // its permission bits: they must not change either
};

// Writes the bad files into `home`. The file nobody may read is left out when
// this process reads it anyway (root).
std::vector<BadFile> makeBadFiles(TempHome& home);

// The permission bits of `path` (0 when it cannot be read).
mode_t modeOf(const std::string& path);

// The bytes of a bad file, read even when it is not readable (its mode is put
// back afterwards).
std::string bytesOf(const BadFile& file);

// The id of a process that has just ended (a child that exited and was reaped).
pid_t deadProcessId();

// Writes, into `dir`, temporary files of ours as a killed run leaves them (the
// copy and its journal) for a process that has ended, and for this live one.
// Returns {the dead one's names, the live one's names}.
std::pair<std::vector<std::string>, std::vector<std::string>> leaveTemporaryFiles(const std::string& dir);

// The names in `dir` that are temporary files of ours (store::temporaryFileOwner).
std::vector<std::string> ourTemporaryFiles(const std::string& dir);

}  // namespace karvela::test
