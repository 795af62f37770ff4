// karvela-cli import: reads a spreadsheet into a data file. The kind is chosen
// by its option (see data_transfer.h; each kind takes the spreadsheet as its
// value). A file a running Karvela holds, a read-only file, a missing
// spreadsheet or a refused sheet: exit 2 and the data file is left as it was.
// --dry-run works on an in-memory copy and never writes the file.
#include <cstdio>
#include <string>

#include "cli/command.h"
#include "cli/data_transfer.h"
#include "session/session.h"
#include "store/file_ops.h"

namespace karvela::cli {

namespace {

std::string usageLine() {
    std::string kinds;
    for (const auto& k : importKinds()) kinds += (kinds.empty() ? "" : "|") + std::string(k.option);
    return "usage: karvela-cli import FILE " + kinds + " SHEET [--dry-run] [--json]";
}

int runImport(const Args& args) {
    std::vector<std::string> withValue;
    for (const auto& k : importKinds()) withValue.push_back(k.option);
    if (Status st = args.checkOptions(withValue, {"--dry-run", "--json"}); !st)
        return usageError(usageLine(), st.message());
    const auto files = args.positional(withValue);
    if (files.size() != 1) return usageError(usageLine());
    const ImportKind* kind = nullptr;
    for (const auto& k : importKinds())
        if (args.value(k.option)) {
            if (kind) return usageError(usageLine(), "give one kind of data to import");
            kind = &k;
        }
    if (!kind) return usageError(usageLine(), "give the kind of data to import");

    ImportRequest request;
    request.dataFile = absolutePath(files[0]);
    request.sheet = absolutePath(*args.value(kind->option));
    request.dryRun = args.has("--dry-run");
    request.json = args.has("--json");
    if (!requireDataFilePath(request.dataFile)) return kExitBadInput;
    if (!store::fileExists(request.sheet)) {
        std::fprintf(stderr, "文件 \"%s\" 不存在\n", request.sheet.c_str());
        return kExitBadInput;
    }
    ConsolePrompter prompter;
    session::Session session(prompter, store::directoryOf(request.dataFile));
    if (request.dryRun) {
        if (session.openSnapshot(request.dataFile) != session::OpenResult::Opened) return kExitBadInput;
    } else {
        if (session.loadDataFile(request.dataFile).empty()) return kExitBadInput;
        if (Status st = session.canModify(); !st) {
            std::fprintf(stderr, "%s\n", st.message().c_str());
            session.closeDataFile();
            return kExitBadInput;
        }
    }
    const int status = kind->run(session, request);
    session.closeDataFile();
    return status;
}

CommandRegistration importCommand({"import", "import FILE --KIND SHEET [--dry-run] [--json]",
                                   "read a spreadsheet into the data file (kinds: see the usage line)", runImport});

}  // namespace
}  // namespace karvela::cli
