/*
 * Keeps the lists of import, export and template kinds: each registration object's constructor
 * appends its kind, and importKinds, exportKinds and templateKinds hand the lists back read-only.
 */
#include "cli/data_transfer.h"

namespace karvela::cli {

namespace {
// A function-local static is built on first use, so registrations in other files can append to it
// during static initialization.
std::vector<ImportKind>& importRegistry() {
    static std::vector<ImportKind> list;
    return list;
}
std::vector<ExportKind>& exportRegistry() {
    static std::vector<ExportKind> list;
    return list;
}
std::vector<TemplateKind>& templateRegistry() {
    static std::vector<TemplateKind> list;
    return list;
}
}  // namespace

TemplateKindRegistration::TemplateKindRegistration(TemplateKind kind) { templateRegistry().push_back(kind); }
const std::vector<TemplateKind>& templateKinds() { return templateRegistry(); }
ImportKindRegistration::ImportKindRegistration(ImportKind kind) { importRegistry().push_back(kind); }
ExportKindRegistration::ExportKindRegistration(ExportKind kind) { exportRegistry().push_back(kind); }
const std::vector<ImportKind>& importKinds() { return importRegistry(); }
const std::vector<ExportKind>& exportKinds() { return exportRegistry(); }

}  // namespace karvela::cli
