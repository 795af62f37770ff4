// The kinds of data `karvela-cli import` and `karvela-cli export` move between a
// data file and a spreadsheet. Each kind registers itself from its own file
// (ImportKindRegistration, ExportKindRegistration); the two commands open the
// data file, apply the open-file guard and hand the session to the kind.
#pragma once

#include <string>
#include <vector>

namespace karvela::session {
class Session;
}

namespace karvela::cli {

struct ImportRequest {
    std::string dataFile;  // absolute
    std::string sheet;     // absolute path of the spreadsheet to read
    bool dryRun = false;   // nothing stays written; the session is an in-memory copy
    bool json = false;
};

struct ImportKind {
    const char* option;  // "--tea-groups": takes the spreadsheet as its value
    const char* summary;
    // Runs on an open session (a writable one unless dryRun); returns the exit status.
    int (*run)(session::Session& session, const ImportRequest& request);
};

class Args;

struct ExportRequest {
    std::string dataFile;  // absolute
    std::string output;    // absolute path of the .xlsx file to write
    bool json = false;
    // The command line without "-o OUT": a kind reads its own options here
    // (checked already against the kind's valueOptions and flags).
    const Args* args = nullptr;
};

struct ExportKind {
    const char* what;  // the value of --what: "tea-groups"
    const char* summary;
    // Runs on a read-only snapshot of the data file; returns the exit status.
    int (*run)(session::Session& session, const ExportRequest& request);
    // The kind's own options besides --what, -o and --json: those taking a
    // value ("--ids") and those standing alone ("--short"). Any other option is refused.
    std::vector<std::string> valueOptions = {};
    std::vector<std::string> flags = {};
};

struct ImportKindRegistration {
    explicit ImportKindRegistration(ImportKind kind);
};
struct ExportKindRegistration {
    explicit ExportKindRegistration(ExportKind kind);
};

const std::vector<ImportKind>& importKinds();
const std::vector<ExportKind>& exportKinds();

}  // namespace karvela::cli
