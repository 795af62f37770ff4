// karvela-cli export: writes data of a data file to an .xlsx spreadsheet. The
// kind is chosen with --what (see data_transfer.h). It only reads the data
// file (an in-memory copy, Session::openSnapshot): the file is left byte for
// byte as it was; a file a running Karvela holds is refused (exit 2) and no
// spreadsheet is written.
#include <cstdio>
#include <string>

#include "cli/command.h"
#include "cli/data_transfer.h"
#include "session/session.h"
#include "spreadsheet/workbook.h"
#include "store/file_ops.h"

namespace karvela::cli {
namespace {

std::string usageLine() {
    std::string kinds;
    for (const auto& k : exportKinds()) kinds += (kinds.empty() ? "" : "|") + std::string(k.what);
    return "usage: karvela-cli export FILE --what " + kinds + " -o OUT.xlsx [--json]";
}

int runExport(const Args& given) {
    // "-o OUT" is the one short option: taken out before the long ones are checked.
    std::vector<std::string> rest;
    std::optional<std::string> output;
    if (Status st = given.takeOutput(output, rest); !st) return usageError(usageLine(), st.message());
    const Args args(rest);
    // The kind decides which further options are known, so it is found first.
    const auto what = args.value("--what");
    if (!what) return usageError(usageLine(), "--what: give the kind of data to export");
    const ExportKind* kind = nullptr;
    for (const auto& k : exportKinds())
        if (*what == k.what) kind = &k;
    if (!kind) return usageError(usageLine(), "--what: unknown kind \"" + *what + "\"");
    std::vector<std::string> valueOptions{"--what"}, flags{"--json"};
    valueOptions.insert(valueOptions.end(), kind->valueOptions.begin(), kind->valueOptions.end());
    flags.insert(flags.end(), kind->flags.begin(), kind->flags.end());
    if (Status st = args.checkOptions(valueOptions, flags); !st) return usageError(usageLine(), st.message());
    const auto files = args.positional(valueOptions);
    if (files.size() != 1) return usageError(usageLine());
    if (!output || output->empty()) return usageError(usageLine(), "-o: give the spreadsheet to write");

    ExportRequest request;
    request.dataFile = absolutePath(files[0]);
    request.output = absolutePath(spreadsheet::withXlsxExtension(*output));
    request.json = args.has("--json");
    request.args = &args;
    if (!requireDataFilePath(request.dataFile)) return kExitBadInput;
    ConsolePrompter prompter;
    session::Session session(prompter, store::directoryOf(request.dataFile));
    if (session.openSnapshot(request.dataFile) != session::OpenResult::Opened) return kExitBadInput;
    const int status = kind->run(session, request);
    session.closeDataFile();
    return status;
}

CommandRegistration exportCommand({"export", "export FILE --what KIND -o OUT.xlsx [--json]",
                                   "write data of the data file to an .xlsx spreadsheet", runExport});

}  // namespace
}  // namespace karvela::cli
