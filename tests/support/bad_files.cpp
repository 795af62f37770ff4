/*
 * Builds data files that must each fail to open with a named OpenFailure, mostly by altering the
 * bytes of a valid school file made with SchoolBuilder. makeBadFiles first fills a table of
 * BadFile entries with their bytes, then writes each entry to bad<n>.kvx and sets its mode.
 * bytesOf later reads these files back even when their mode is 0. leaveTemporaryFiles uses
 * deadProcessId to name leftovers of an ended process beside ones for this process, and
 * ourTemporaryFiles lists whatever store::temporaryFileOwner recognises in a directory.
 */
#include "support/bad_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "store/database.h"
#include "store/file_ops.h"
#include "support/school_builder.h"
#include "support/temp_home.h"

namespace karvela::test {

// Keeps the permission, setuid, setgid and sticky bits; a failed stat also gives 0, so a missing
// file and a mode-0 file look alike.
mode_t modeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Adds owner read only for the read itself, then restores the exact old mode so a test can still
// compare the file's mode after a refusal.
std::string bytesOf(const BadFile& file) {
    const mode_t mode = modeOf(file.path);
    ::chmod(file.path.c_str(), mode | S_IRUSR);
    std::string bytes = readFileBytes(file.path);
    ::chmod(file.path.c_str(), mode);
    return bytes;
}

namespace {

// Returns the path that finish reports for a standard school written under `name`.
std::string school(TempHome& home, const std::string& name) {
    SchoolBuilder b(home.path(name));
    b.standardSchool();
    return b.finish();
}

// Overwrites pages 2..4 (the first tables' pages) with a pattern no b-tree page has.
std::string garblePages(std::string bytes) {
    // Assumes 4096-byte pages; checking bytes.size() keeps a short file from being grown, and the
    // first page, with the header, is left intact.
    const std::size_t page = 4096;
    for (std::size_t at = page; at < 4 * page && at < bytes.size(); ++at) bytes[at] = '\x5a';
    return bytes;
}

}  // namespace

std::vector<BadFile> makeBadFiles(TempHome& home) {
    using store::OpenFailure;
    // The valid bytes are read once and reused for the truncations, the garbling and the
    // no-permission case.
    const std::string valid = readFileBytes(school(home, "valid-source.kvx"));
    // The signature prefixes filler so the file gets past the signature test and is then judged
    // damaged rather than not ours.
    const std::string signature(store::DataFileSignature.begin(), store::DataFileSignature.end());
    // Entries 2 and 7 are filled below by index, so inserting an entry before them would give
    // their bytes to the wrong case.
    std::vector<BadFile> files = {
        {"empty file", "", OpenFailure::NotOurs, ""},
        {"text file", "", OpenFailure::NotOurs, "这是一个文本文件，不是数据文件。\n"},
        {"plain SQLite file", "", OpenFailure::NotOurs, ""},
        {"truncated to a third", "", OpenFailure::Damaged, valid.substr(0, valid.size() / 3)},
        {"truncated inside the first page", "", OpenFailure::Damaged, valid.substr(0, 60)},
        {"signature, then garbage", "", OpenFailure::Damaged, signature + std::string(20000, '\x5a')},
        {"garbled pages", "", OpenFailure::Damaged, garblePages(valid)},
        {"dropped table userbd", "", OpenFailure::Damaged, ""},
        {"no read permission", "", OpenFailure::NoPermission, valid},
    };
    {
        // A database holding only an unrelated table; reset closes it before its bytes are read
        // back from disk.
        const std::string plain = home.path("plain-source.kvx");
        auto db = store::Database::open(plain, store::Database::Mode::ReadWriteCreate);
        (*db)->execScript("CREATE TABLE something(x); INSERT INTO something VALUES(1)");
        // Closing here makes the written pages reach the file before readFileBytes.
        db->reset();
        files[2].bytes = readFileBytes(plain);
    }
    {
        // The file is converted with uncrypMDB, edited, and converted back with encrypMDB, so it
        // keeps the stored form of the other data files but has no userbd.
        const std::string dropped = school(home, "dropped-source.kvx");
        (void)store::uncrypMDB(dropped);
        {
            // The inner scope closes the database before encrypMDB touches the file.
            auto db = store::Database::open(dropped);
            (*db)->execScript("DROP TABLE userbd");
        }
        (void)store::encrypMDB(dropped);
        files[7].bytes = readFileBytes(dropped);
    }
    std::vector<BadFile> out;
    int n = 0;
    // Files are numbered bad1.kvx onward in table order, and each one's mode is recorded so a test
    // can check it did not change.
    for (auto& f : files) {
        f.path = home.path("bad" + std::to_string(++n) + ".kvx");
        writeFileBytes(f.path, f.bytes);
        f.mode = 0644;
        // Mode 0 is set first; if an open still succeeds, the case is dropped and the file is made
        // readable again.
        if (f.cause == OpenFailure::NoPermission) {
            f.mode = 0;
            ::chmod(f.path.c_str(), 0);
            // Root reads it anyway: nothing to refuse.
            const int fd = ::open(f.path.c_str(), O_RDONLY);
            if (fd >= 0) {
                ::close(fd);
                ::chmod(f.path.c_str(), 0644);
                // Skips the push, so the returned list can be shorter than the table.
                continue;
            }
        } else {
            ::chmod(f.path.c_str(), f.mode);
        }
        out.push_back(f);
    }
    return out;
}

// The child exits at once and waitpid reaps it, so the returned pid belongs to a process that has
// ended.
pid_t deadProcessId() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

std::pair<std::vector<std::string>, std::vector<std::string>> leaveTemporaryFiles(const std::string& dir) {
    // Names follow ".karvela-<pid>-<n>-<kind>.tmp", plus a journal name for the copy, under the
    // dead pid and under this process's pid.
    const std::string dead = std::to_string(deadProcessId()), live = std::to_string(::getpid());
    std::vector<std::string> deadNames = {".karvela-" + dead + "-1-copy.tmp", ".karvela-" + dead + "-1-copy.tmp-journal",
                                          ".karvela-" + dead + "-2-compact.tmp"};
    std::vector<std::string> liveNames = {".karvela-" + live + "-7-copy.tmp", ".karvela-" + live + "-7-copy.tmp-journal"};
    // Every file gets the same content; only the names matter to temporaryFileOwner.
    for (const auto& names : {deadNames, liveNames})
        for (const auto& name : names) writeFileBytes(dir + "/" + name, "left by a run that was cut short");
    return {deadNames, liveNames};
}

// A directory that cannot be opened yields an empty list; readdir order is unspecified, so the
// names are sorted for stable comparison.
std::vector<std::string> ourTemporaryFiles(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* e = ::readdir(d))
            if (store::temporaryFileOwner(e->d_name) != 0) names.push_back(e->d_name);
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace karvela::test
