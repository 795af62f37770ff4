// The last step of every export: save the workbook over the chosen file and
// show the file selected in the desktop's file manager, or show the caller's
// failure message ("无法正常导出。", "无法保存EXCEL文件。" ...) when saving fails.
#pragma once

#include <QString>
#include <functional>
#include <string>

#include "common/prompter.h"
#include "spreadsheet/workbook.h"

namespace karvela::ui_base {

// Saves `book` to `path` (Workbook::saveAs: an existing file of that name is
// replaced only by a complete new one). On success shows the file in the file
// manager and returns true; on failure shows `failureText` as it is under
// `failureTitle` and returns false (nothing at `path` changed).
bool saveWorkbookAndShow(const spreadsheet::Workbook& book, const QString& path, Prompter& prompter,
                         const std::string& failureTitle, const std::string& failureText);

// A data export from a window, start to end: asks where to save (the
// spreadsheet filter, `defaultName` in the home folder), fills a new workbook
// (an exception shows `buildFailure` and nothing is written), then saves and
// shows it as saveWorkbookAndShow does. Returns the path saved; empty when
// cancelled or failed.
QString exportWorkbook(Prompter& prompter, const std::string& defaultName,
                       const std::function<void(spreadsheet::Workbook&)>& fill, const std::string& buildFailure,
                       const std::string& saveFailure);

}  // namespace karvela::ui_base
