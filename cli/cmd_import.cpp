// karvela-cli import: reads a spreadsheet into a data file. The kind is chosen
// by its option (see data_transfer.h; each kind takes the spreadsheet as its
// value). A file a running Karvela holds, a read-only file, a missing
// spreadsheet or a refused sheet: exit 2 and the data file is left as it was.
// --dry-run works on an in-memory copy and never writes the file. A kind with
// sorts takes the sort as its option's value and the spreadsheet after the
// data file ("import FILE --basic classes SHEET"); a kind's own options
// (--plan, --yes …) are refused for the other kinds.
#include <algorithm>
#include <cstdio>
#include <string>

#include "cli/command.h"
#include "cli/data_transfer.h"
#include "session/session.h"
#include "store/file_ops.h"

namespace karvela::cli {

namespace {

std::string kindText(const char* option, const std::vector<std::string>& sorts) {
    std::string text = option;
    for (std::size_t i = 0; i < sorts.size(); ++i) text += (i == 0 ? " " : "|") + sorts[i];
    return text;
}

std::string usageLine() {
    std::string kinds;
    for (const auto& k : importKinds()) kinds += (kinds.empty() ? "" : "|") + kindText(k.option, k.sorts);
    return "usage: karvela-cli import FILE " + kinds + " SHEET [--dry-run] [--json]";
}

int runImport(const Args& args) {
    // The kind decides which further options are known, so it is found first.
    const ImportKind* kind = nullptr;
    for (const auto& k : importKinds())
        if (args.value(k.option) || args.has(k.option)) {
            if (kind) return usageError(usageLine(), "give one kind of data to import");
            kind = &k;
        }
    if (!kind) return usageError(usageLine(), "give the kind of data to import");
    std::vector<std::string> withValue{kind->option}, plain{"--dry-run", "--json"};
    withValue.insert(withValue.end(), kind->valueOptions.begin(), kind->valueOptions.end());
    plain.insert(plain.end(), kind->flags.begin(), kind->flags.end());
    if (Status st = args.checkOptions(withValue, plain); !st) return usageError(usageLine(), st.message());
    const auto files = args.positional(withValue);
    const std::size_t wanted = kind->sorts.empty() ? 1 : 2;
    if (files.size() != wanted) return usageError(usageLine());

    ImportRequest request;
    request.dataFile = absolutePath(files[0]);
    if (kind->sorts.empty()) {
        request.sheet = absolutePath(*args.value(kind->option));
    } else {
        request.sort = *args.value(kind->option);
        if (std::find(kind->sorts.begin(), kind->sorts.end(), request.sort) == kind->sorts.end())
            return usageError(usageLine(), std::string(kind->option) + ": unknown kind \"" + request.sort + "\"");
        request.sheet = absolutePath(files[1]);
    }
    request.dryRun = args.has("--dry-run");
    request.json = args.has("--json");
    request.args = &args;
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
