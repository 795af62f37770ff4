/*
 * Saves a workbook to an absolute path and selects the file in the file manager. It also wraps
 * this in a whole export: ask for a file starting in the home folder, fill a new workbook through
 * the caller's callback, then save it.
 */
#include "ui_base/workbook_save.h"

#include <QFileInfo>

#include "ui_base/app_paths.h"
#include "ui_base/desktop.h"

namespace karvela::ui_base {

bool saveWorkbookAndShow(const spreadsheet::Workbook& book, const QString& path, Prompter& prompter,
                         const std::string& failureTitle, const std::string& failureText) {
    // The path is made absolute once, so saveAs and the file manager get the same file whatever
    // the current folder is.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const Status saved = book.saveAs(absolute.toStdString());
    if (!saved) {
        prompter.inform(failureTitle, failureText, Severity::Warning);
        return false;
    }
    showInFileManager(absolute);
    return true;
}

QString exportWorkbook(Prompter& prompter, const std::string& defaultName,
                       const std::function<void(spreadsheet::Workbook&)>& fill, const std::string& buildFailure,
                       const std::string& saveFailure) {
    const QString initial = AppPaths::inHome(QString::fromStdString(defaultName));
    const auto chosen = prompter.chooseFile("保存", spreadsheet::kSaveFilter, true, initial.toStdString());
    // A cancelled dialog or an empty name returns empty before any workbook is built.
    if (!chosen || chosen->empty()) return {};
    spreadsheet::Workbook book;
    try {
        fill(book);
    } catch (const std::exception&) {
        prompter.inform("提示", buildFailure, Severity::Error);
        return {};
    }
    // The extension is added after the dialog, and the returned path is the one with the
    // extension.
    const QString path = QString::fromStdString(spreadsheet::withXlsxExtension(*chosen));
    if (!saveWorkbookAndShow(book, path, prompter, "提示", saveFailure)) return {};
    return QFileInfo(path).absoluteFilePath();
}

}  // namespace karvela::ui_base
