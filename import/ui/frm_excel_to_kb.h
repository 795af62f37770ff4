// TFrmExcelToKb: reads a filled master class timetable back in. "选择Excel总课表"
// chooses and checks a sheet (import::MasterTimetableImport) and fills the four
// lists ("原有班级", "未能对应导入的班级", "导入后将会新增的科目", "导入后将会新增
// 的教师") and the error box; "确认导入！" is enabled only after a check without
// problems and writes in one transaction, showing each stage; "示例表模" writes
// the empty sheet through the master export's template mode; "退出" closes and
// drops the working data. After "导入完成" the school model is loaded again and
// the dialog closes.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>

#include "import/master_timetable_import.h"

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace karvela::session {
class Session;
}

namespace karvela::import::ui {

class FrmExcelToKb : public QDialog {
    Q_OBJECT
public:
    // The home page's re-import entry: viewers are refused, a file without
    // classes or periods gets kMasterImportNeedsBasics; otherwise the dialog is
    // shown modally. `imported` runs after a written import (the caller
    // refreshes what it shows).
    static void open(session::Session& session, QWidget* parent, const std::function<void()>& imported = {});

    FrmExcelToKb(session::Session& session, std::unique_ptr<MasterTimetableImport> master, QWidget* parent = nullptr);
    ~FrmExcelToKb() override;

    // btnOpenClick: false when the duplicate-name question was answered No (the
    // dialog then closes).
    bool openSheet();
    // Checks the sheet at `path` and shows the outcome (the file chooser's part).
    void checkFile(const QString& path);
    // btnOkClick.
    void importSheet();
    // btnModelClick.
    void writeTemplate();

    bool imported() const { return imported_; }

    QPushButton* okButton() const { return btnOk_; }
    QListWidget* classList() const { return lvBan_; }
    QListWidget* unmatchedList() const { return lvNoBan_; }
    QListWidget* subjectList() const { return lvKemu_; }
    QListWidget* teacherList() const { return lvTea_; }
    QPlainTextEdit* errorBox() const { return memErr_; }
    QLabel* stageLabel() const { return lblStage_; }

private:
    void showOutcome();

    session::Session& session_;
    std::unique_ptr<MasterTimetableImport> master_;
    bool imported_ = false;
    QPushButton *btnOpen_ = nullptr, *btnOk_ = nullptr, *btnModel_ = nullptr, *btnClose_ = nullptr;
    QListWidget *lvBan_ = nullptr, *lvNoBan_ = nullptr, *lvKemu_ = nullptr, *lvTea_ = nullptr;
    QPlainTextEdit* memErr_ = nullptr;
    QLabel *lblStage_ = nullptr, *lblFile_ = nullptr;
};

}  // namespace karvela::import::ui
