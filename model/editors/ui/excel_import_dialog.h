// The instruction dialogs of the spreadsheet imports of the basic data, and what
// every such import shares in a window: asking for the file, reading it (a
// refused file shows the reader's reason), writing a template. Each dialog
// shows a small sample of the layout the import reads.
//
//   FrmExcelToBan      "从EXCEL或WPS表格导入年级、班级名称" (asks for the file itself)
//   FrmExcelToKe       "从EXCEL或WPS导入科目节数"      (template, "第三步：导入...")
//   frmExcelToTea      "从EXCEL或WPS导入教师任课数据"  (template, "第三步：导入...")
//   FrmExcelToTeaName  "从EXCEL或WPS导入教师姓名"      ("导入...")
#pragma once

#include <QDialog>
#include <functional>
#include <optional>
#include <string>

#include "spreadsheet/sheet_reader.h"

namespace karvela {
class Prompter;
}
namespace karvela::spreadsheet {
class Workbook;
}

namespace karvela::model::ui {

enum class ExcelImportKind { Classes, Subjects, Assignments, TeacherNames };

class ExcelImportDialog : public QDialog {
    Q_OBJECT
public:
    // `writeTemplate` runs on "第一步：生成表模" (subjects and assignments only).
    ExcelImportDialog(ExcelImportKind kind, Prompter& prompter, std::function<void()> writeTemplate,
                      QWidget* parent = nullptr);

    // The user pressed the import button (and, for the class dialog, chose a file).
    bool IsOpenExcel = false;
    // The class dialog's chosen file; empty when cancelled.
    std::string ResultStr;

private:
    void importPressed();

    ExcelImportKind kind_;
    Prompter& prompter_;
};

// The filter of every import's file choice.
inline constexpr const char* kExcelFilter = "excel表格 (*.xls *.xlsx)";

// The dialog, then the file: the chosen file, or nullopt when the user stopped
// at either step or the file is not there.
std::optional<std::string> askImportFile(ExcelImportKind kind, Prompter& prompter,
                                         std::function<void()> writeTemplate, QWidget* parent);

// The first worksheet of `path`; a file the reader refuses shows
// "无法打开Excel文件，请检查文件是否损坏。" with the reason, and gives nullopt.
std::optional<spreadsheet::SheetData> readSheetOrTell(Prompter& prompter, const std::string& path);

// "第一步：生成表模": asks where to save (default `defaultName`), writes and shows
// the file; a failure shows `failure` with the support line.
void saveTemplate(Prompter& prompter, const spreadsheet::Workbook& book, const char* defaultName,
                  const char* failure);

}  // namespace karvela::model::ui
