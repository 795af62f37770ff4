/*
 * Shows a log of the stored presets with two buttons. "设置" checks permission, reloads the model,
 * runs FrmYuPai2 modally and, only when the dialog was accepted, rebuilds the log and emits
 * presetsChanged. "全清" checks permission, asks, then clears everything and does the same. The log
 * always comes from presetLog over the session model, filtered by the hide box. The panel itself
 * never writes preferences except through clearAllPreferences.
 */
#include "conditions/ui/preset_panel.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "conditions/preferences.h"
#include "conditions/preset_log.h"
#include "conditions/ui/frm_yupai2.h"
#include "model/editors/editor_save.h"
#include "session/session.h"

namespace karvela::conditions::ui {

inline constexpr const char* kClearQuestion =
    "清除后不可恢复，确定清除全部预设条件吗？\r\n（包括所有班级、教师的一定排、尽量排、不排）";

PresetPanel::PresetPanel(session::Session& session, QWidget* parent) : QWidget(parent), session_(session) {
    setObjectName("pnlYupai");
    btnSet_ = new QPushButton("设置", this);
    btnSet_->setObjectName("SpeedButton1");
    btnClearSet_ = new QPushButton("全清", this);
    btnClearSet_->setObjectName("btnClearSet");
    chkHideJinlianPai_ = new QCheckBox("隐藏尽量排", this);
    chkHideJinlianPai_->setObjectName("chkHideJinlianPai");
    redtYupaiLog_ = new QTextEdit(this);
    redtYupaiLog_->setObjectName("redtYupaiLog");
    redtYupaiLog_->setReadOnly(true);
    auto* row = new QHBoxLayout;
    row->addWidget(btnSet_);
    row->addWidget(btnClearSet_);
    row->addStretch();
    row->addWidget(chkHideJinlianPai_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(row);
    layout->addWidget(redtYupaiLog_, 1);

    connect(btnSet_, &QPushButton::clicked, this, &PresetPanel::openPresets);
    connect(btnClearSet_, &QPushButton::clicked, this, &PresetPanel::clearAll);
    // Toggling the hide box rebuilds the log with the new filter.
    connect(chkHideJinlianPai_, &QCheckBox::toggled, this, &PresetPanel::reshowYupaiAtStartPai);
    reshowYupaiAtStartPai();
}

void PresetPanel::reshowYupaiAtStartPai() {
    redtYupaiLog_->clear();
    // With no open session the log stays empty.
    if (!session_.isOpen()) return;
    QStringList lines;
    for (const std::string& line : presetLog(session_.model(), chkHideJinlianPai_->isChecked()))
        lines << QString::fromStdString(line);
    redtYupaiLog_->setPlainText(lines.join('\n'));
}

// An empty log yields a single empty string.
QStringList PresetPanel::logLines() const { return redtYupaiLog_->toPlainText().split('\n'); }

void PresetPanel::openPresets() {
    // dialogOpen_ stops a second dialog from starting while exec runs its event loop.
    if (dialogOpen_) return;
    if (Status st = session_.canModify(); !st) {
        session_.prompter().inform("提示", st.message(), Severity::Warning);
        return;
    }
    // The dialog starts from the whole loader chain, as the engine will read it.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The cursor is restored before any message box appears. A failed reload shows an error and
    // opens no dialog.
    const Status loaded = model::reloadModel(*session_.db(), session_.model());
    QApplication::restoreOverrideCursor();
    if (!loaded) {
        session_.prompter().inform("提示", loaded.message(), Severity::Error);
        return;
    }
    dialogOpen_ = true;
    FrmYuPai2 dialog(session_, window());
    const bool saved = dialog.exec() == QDialog::Accepted;
    dialogOpen_ = false;
    // A cancelled dialog leaves the log alone and emits nothing.
    if (saved) {
        reshowYupaiAtStartPai();
        emit presetsChanged();
    }
}

void PresetPanel::clearAll() {
    if (Status st = session_.canModify(); !st) {
        session_.prompter().inform("提示", st.message(), Severity::Warning);
        return;
    }
    if (!session_.prompter().askYesNo("提示", kClearQuestion)) return;
    // On failure only the error is shown; the log is not rebuilt and no signal is sent.
    if (Status st = clearAllPreferences(*session_.db(), session_.model()); !st) {
        session_.prompter().inform("提示", st.message(), Severity::Error);
        return;
    }
    reshowYupaiAtStartPai();
    emit presetsChanged();
}

}  // namespace karvela::conditions::ui
