/*
 * Shows the change-notice dialog and writes the notices for two class-cell snapshots into a
 * workbook. open() builds the dialog only when the snapshots differ. The constructor fills the
 * fields from the stored notice settings and today's date. The export button runs exportNotices(),
 * which reads the fields back through settings(), stores them, asks for a file, fills a new
 * workbook with fillChangeNotices and saves it. The dialog accepts only when that chain returns
 * true; a cancelled file choice or a refused fill leaves it open for another try.
 */
#include "output/ui/frm_chn_info.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <ctime>

#include "common/prompter.h"
#include "output/ui/notice_settings_ini.h"
#include "output/workload_count.h"
#include "output/workload_sheets.h"
#include "spreadsheet/workbook.h"
#include "ui_base/app_paths.h"
#include "ui_base/workbook_save.h"

namespace karvela::output::ui {

void FrmChnInfo::open(const model::SchoolModel& m, ClassCells base, ClassCells now, Prompter& prompter,
                      QWidget* parent) {
    // Equal cell snapshots mean no lesson moved, so the user gets kNothingChanged and no dialog is
    // built.
    if (base.cells == now.cells) {
        prompter.inform("提示", kNothingChanged);
        return;
    }
    FrmChnInfo dialog(m, std::move(base), std::move(now), prompter, parent);
    dialog.exec();
}

FrmChnInfo::FrmChnInfo(const model::SchoolModel& m, ClassCells base, ClassCells now, Prompter& prompter,
                       QWidget* parent)
    : QDialog(parent),
      m_(m),
      base_(std::move(base)),
      now_(std::move(now)),
      prompter_(prompter),
      mmo1_(new QPlainTextEdit(this)),
      edtName_(new QLineEdit(this)),
      edtTime_(new QLineEdit(this)),
      edtLmtTime_(new QLineEdit(this)),
      chkTea_(new QCheckBox("教师通知", this)),
      chkBan_(new QCheckBox("班级通知", this)) {
    setObjectName("frmChnInfo");
    setWindowTitle("调课通知");
    mmo1_->setObjectName("mmo1");
    edtName_->setObjectName("edtName");
    edtTime_->setObjectName("edtTime");
    edtLmtTime_->setObjectName("edtLmtTime");
    chkTea_->setObjectName("chkTea");
    chkBan_->setObjectName("chkBan");
    NoticeSettings s;
    // Only the introduction and the signature are taken from the stored settings. The date field
    // is set to today, the period field starts empty, and the two checkboxes start with teachers
    // on and classes off, whatever was stored.
    loadNoticeSettings(s);
    mmo1_->setPlainText(QString::fromStdString(s.intro));
    edtName_->setText(QString::fromStdString(s.signature));
    edtTime_->setText(QString::fromStdString(dayDotted(today())));
    chkTea_->setChecked(true);
    chkBan_->setChecked(false);

    auto* form = new QFormLayout;
    form->addRow("通知说明:", mmo1_);
    form->addRow("落款:", edtName_);
    form->addRow("日期:", edtTime_);
    form->addRow("期限:", edtLmtTime_);
    auto* checks = new QHBoxLayout;
    checks->addWidget(chkTea_);
    checks->addWidget(chkBan_);
    checks->addStretch();
    form->addRow(checks);
    auto* buttons = new QDialogButtonBox(this);
    auto* btnOut = buttons->addButton("导出电子表格", QDialogButtonBox::AcceptRole);
    btnOut->setObjectName("btnOut");
    buttons->addButton("取消", QDialogButtonBox::RejectRole)->setObjectName("btnCancel");
    // accept() runs only on a true result, so a cancelled save or a failed fill keeps the dialog
    // and its typed texts.
    connect(btnOut, &QPushButton::clicked, this, [this] {
        if (exportNotices()) accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    resize(560, 420);
}

NoticeSettings FrmChnInfo::settings() const {
    NoticeSettings s;
    s.intro = mmo1_->toPlainText().toStdString();
    // An empty signature field falls back to kDefaultNoticeSignature; the other texts are taken as
    // typed, even when empty.
    s.signature = edtName_->text().isEmpty() ? kDefaultNoticeSignature : edtName_->text().toStdString();
    s.date = edtTime_->text().toStdString();
    s.limit = edtLmtTime_->text().toStdString();
    s.teachers = chkTea_->isChecked();
    s.classes = chkBan_->isChecked();
    return s;
}

bool FrmChnInfo::exportNotices() {
    const NoticeSettings s = settings();
    // The settings are stored before the file is chosen, so they persist even when the user then
    // cancels the save.
    saveNoticeSettings(s);
    const QString initial =
        ui_base::AppPaths::inHome(QString::fromStdString(datedFileName("调课通知 ", std::time(nullptr))));
    const auto chosen = prompter_.chooseFile("保存", spreadsheet::kSaveFilter, true, initial.toStdString());
    if (!chosen) return false;
    spreadsheet::Workbook book;
    // On failure the result's message is shown to the user and no file is written.
    auto blocks = fillChangeNotices(book, m_, base_, now_, s);
    if (!blocks) {
        prompter_.inform("提示", blocks.message());
        return false;
    }
    // The chosen path gets the xlsx extension before saving. The save helper's result, with
    // kNoticesNotSaved as its failure text, becomes the export's result.
    return ui_base::saveWorkbookAndShow(book, QString::fromStdString(spreadsheet::withXlsxExtension(*chosen)),
                                        prompter_, "提示", kNoticesNotSaved);
}

}  // namespace karvela::output::ui
