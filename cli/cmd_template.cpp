// karvela-cli template: writes an empty sheet to fill in and import again
// ("template FILE --basic subjects -o OUT.xlsx", "template FILE --master -o OUT.xlsx").
// Each kind registers itself (TemplateKindRegistration, data_transfer.h). The
// data file is only read (an in-memory copy): it stays byte for byte as it was.
#include <algorithm>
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
    for (const auto& k : templateKinds()) {
        std::string text = k.option;
        for (std::size_t i = 0; i < k.sorts.size(); ++i) text += (i == 0 ? " " : "|") + k.sorts[i];
        kinds += (kinds.empty() ? "" : "|") + text;
    }
    return "usage: karvela-cli template FILE " + kinds + " -o OUT.xlsx [--json]";
}

int runTemplate(const Args& given) {
    // "-o OUT" is the one short option: taken out before the long ones are checked.
    std::vector<std::string> rest;
    std::optional<std::string> output;
    if (Status st = given.takeOutput(output, rest); !st) return usageError(usageLine(), st.message());
    const Args args(rest);
    const TemplateKind* kind = nullptr;
    for (const auto& k : templateKinds())
        if (args.has(k.option) || args.value(k.option)) {
            if (kind) return usageError(usageLine(), "give one kind of template");
            kind = &k;
        }
    if (!kind) return usageError(usageLine(), "give the kind of template");
    std::vector<std::string> valueOptions, flags{"--json"};
    (kind->sorts.empty() ? flags : valueOptions).push_back(kind->option);
    valueOptions.insert(valueOptions.end(), kind->valueOptions.begin(), kind->valueOptions.end());
    flags.insert(flags.end(), kind->flags.begin(), kind->flags.end());
    if (Status st = args.checkOptions(valueOptions, flags); !st) return usageError(usageLine(), st.message());
    const auto files = args.positional(valueOptions);
    if (files.size() != 1) return usageError(usageLine());
    if (!output || output->empty()) return usageError(usageLine(), "-o: give the spreadsheet to write");

    TemplateRequest request;
    if (!kind->sorts.empty()) {
        request.sort = *args.value(kind->option);
        if (std::find(kind->sorts.begin(), kind->sorts.end(), request.sort) == kind->sorts.end())
            return usageError(usageLine(), std::string(kind->option) + ": unknown kind \"" + request.sort + "\"");
    }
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

CommandRegistration templateCommand({"template", "template FILE --KIND [SORT] -o OUT.xlsx [--json]",
                                     "write an empty sheet to fill in and import (kinds: see the usage line)",
                                     runTemplate});

}  // namespace
}  // namespace karvela::cli
