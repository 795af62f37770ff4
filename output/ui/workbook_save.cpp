/*
 * Saves a workbook under the absolute form of the chosen path. On success the saved file is
 * revealed in the file manager; on failure the caller's warning is shown and false is returned.
 */
#include "output/ui/workbook_save.h"

#include <QFileInfo>

#include "app/desktop.h"

namespace karvela::output::ui {

bool saveWorkbookAndShow(const Workbook& book, const QString& path, Prompter& prompter,
                         const std::string& failureTitle, const std::string& failureText) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const Status saved = book.saveAs(absolute.toStdString());
    if (!saved) {
        prompter.inform(failureTitle, failureText, Severity::Warning);
        return false;
    }
    app::showInFileManager(absolute);
    return true;
}

}  // namespace karvela::output::ui
