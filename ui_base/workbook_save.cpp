#include "ui_base/workbook_save.h"

#include <QFileInfo>

#include "ui_base/desktop.h"

namespace karvela::ui_base {

bool saveWorkbookAndShow(const spreadsheet::Workbook& book, const QString& path, Prompter& prompter,
                         const std::string& failureTitle, const std::string& failureText) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const Status saved = book.saveAs(absolute.toStdString());
    if (!saved) {
        prompter.inform(failureTitle, failureText, Severity::Warning);
        return false;
    }
    showInFileManager(absolute);
    return true;
}

}  // namespace karvela::ui_base
