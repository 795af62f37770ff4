// The kinds of data `karvela-cli import`, `export` and `template` move between a
// data file and a spreadsheet. Each kind registers itself from its own file
// (ImportKindRegistration, ExportKindRegistration, TemplateKindRegistration);
// the commands open the data file, apply the open-file guard and hand the
// session to the kind.
#pragma once

#include <string>
#include <vector>

namespace karvela::session {
class Session;
}

namespace karvela::cli {

class Args;

struct ImportRequest {
    std::string dataFile;  // absolute
    std::string sheet;     // absolute path of the spreadsheet to read
    std::string sort;      // for a kind with sorts: the one given ("classes"), else empty
    bool dryRun = false;   // nothing stays written; the session is an in-memory copy
    bool json = false;
    // The whole command line: a kind reads its own options here (checked already
    // against the kind's valueOptions and flags).
    const Args* args = nullptr;
};

struct ImportKind {
    // "--tea-groups": takes the spreadsheet as its value. A kind with sorts
    // takes the sort as its value and the spreadsheet after the data file:
    // "import FILE --basic classes SHEET".
    const char* option;
    const char* summary;
    // Runs on an open session (a writable one unless dryRun); returns the exit status.
    int (*run)(session::Session& session, const ImportRequest& request);
    std::vector<std::string> sorts = {};
    // The kind's own options besides its option, --dry-run and --json.
    std::vector<std::string> valueOptions = {};
    std::vector<std::string> flags = {};
};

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

struct TemplateRequest {
    std::string dataFile;  // absolute
    std::string output;    // absolute path of the .xlsx file to write
    std::string sort;      // for a kind with sorts: the one given ("subjects"), else empty
    bool json = false;
    const Args* args = nullptr;  // the command line without "-o OUT", checked as for ExportRequest
};

// An empty sheet to fill in and import again: "template FILE --basic subjects -o OUT.xlsx",
// "template FILE --master -o OUT.xlsx" (a kind without sorts stands alone).
struct TemplateKind {
    const char* option;
    const char* summary;
    // Runs on a read-only snapshot of the data file; returns the exit status.
    int (*run)(session::Session& session, const TemplateRequest& request);
    std::vector<std::string> sorts = {};
    std::vector<std::string> valueOptions = {};
    std::vector<std::string> flags = {};
};

struct ImportKindRegistration {
    explicit ImportKindRegistration(ImportKind kind);
};
struct ExportKindRegistration {
    explicit ExportKindRegistration(ExportKind kind);
};

struct TemplateKindRegistration {
    explicit TemplateKindRegistration(TemplateKind kind);
};

const std::vector<ImportKind>& importKinds();
const std::vector<TemplateKind>& templateKinds();
const std::vector<ExportKind>& exportKinds();

}  // namespace karvela::cli
