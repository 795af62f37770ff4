// karvela-cli backup: a consistent, compacted, signed copy of a data file, the
// same copy the program's "备份" makes. The copy lands through a temporary file
// and a rename, so an existing DEST is replaced only by a complete copy. FILE is
// only read, under a shared lock: a file another program is writing is refused,
// and so is one that `check` would refuse (the source is checked first).
#include <cstdio>

#include "cli/command.h"
#include "cli/json.h"
#include "store/data_file.h"
#include "store/file_lock.h"
#include "store/file_ops.h"
#include "session/backups.h"

namespace karvela::cli {
namespace {

int runBackup(const Args& args) {
    const char* usage = "usage: karvela-cli backup FILE DEST [--json]";
    if (Status st = args.checkOptions({}, {"--json"}); !st) return usageError(usage, st.message());
    auto files = args.positional();
    if (files.size() != 2) return usageError(usage);
    const std::string src = absolutePath(files[0]);
    const std::string dest = absolutePath(files[1]);
    if (!requireDataFilePath(src)) return kExitBadInput;
    if (!store::checkMDB(src)) {
        std::fprintf(stderr, "打开数据库文件%s有误，您的数据库文件不是Karvela的数据库文件。\n", src.c_str());
        return kExitBadInput;
    }
    if (store::sameFile(src, dest)) {
        std::fprintf(stderr, "the backup must not replace the file itself: %s\n", dest.c_str());
        return kExitBadInput;
    }
    store::DataFileLock lock;
    if (Status st = lock.acquire(src, store::DataFileLock::Kind::Shared); !st) {
        std::fprintf(stderr, "%s\n", store::openFailureText(store::causeOfFailure(st.message()), src).c_str());
        return kExitBadInput;
    }
    // What our killed runs left beside earlier backups goes first.
    store::removeStaleTemporaryFiles(store::directoryOf(dest));
    // A crash may have left a journal: it is rolled back first (the one case in
    // which a backup writes its source), then the source is checked as an open
    // checks it, so a backup never gives Karvela's identity to a file that is not
    // a sound data file.
    if (Status st = store::recoverHotJournal(src); !st) {
        std::fprintf(stderr, "%s\n", st.message().c_str());
        return kExitBadInput;
    }
    if (Status st = store::checkDataFile(src); !st) {
        std::fprintf(stderr, "%s\n", st.message().c_str());
        return kExitBadInput;
    }
    if (Status st = store::copyDataFile(src, dest); !st) {
        std::fprintf(stderr, "%s\n", session::backupFailureText(st, dest).c_str());
        return kExitFailed;
    }
    std::fprintf(stderr, "备份成功。\n");
    if (args.has("--json")) {
        JsonObject out;
        out.add("file", src).add("backup", dest).add("bytes", store::fileSize(dest));
        std::printf("%s\n", out.str().c_str());
    }
    return kExitOk;
}

CommandRegistration backupCommand({"backup", "backup FILE DEST [--json]",
                                   "write a consistent, signed copy of a data file to DEST", runBackup});

}  // namespace
}  // namespace karvela::cli
