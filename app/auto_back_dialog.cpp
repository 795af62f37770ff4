/*
 * Dialog that edits how many history copies each data file keeps. The field starts from the
 * current Backups value. OK hands the text to session::Backups::parseAutoBackNum, and an accepted
 * number goes through DataContext::setAutoBackNum, which updates both the settings and the backups
 * object, before the dialog closes.
 */
#include "app/auto_back_dialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "app/data_context.h"
#include "ui_base/dialog_parts.h"
#include "session/session.h"

namespace karvela::app {

FrmAutoBackNum::FrmAutoBackNum(DataContext& context, QWidget* parent) : QDialog(parent), context_(context) {
    setObjectName("FrmAutoBackNum");
    setWindowTitle("设置自动备份数量");
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel("每个数据文件自动备份镜像的最多个数:", this), 0, 0, 1, 2);
    edtNum_ = new QLineEdit(QString::number(context_.backups().autoBackNum), this);
    edtNum_->setObjectName("edtNum");
    layout->addWidget(edtNum_, 1, 0);
    layout->addWidget(new QLabel("10～500", this), 1, 1);
    auto* buttons = ui_base::okCancelButtons(this);
    layout->addWidget(buttons, 2, 0, 1, 2);
    connect(buttons, &QDialogButtonBox::accepted, this, &FrmAutoBackNum::btnOkClick);
}

void FrmAutoBackNum::btnOkClick() {
    auto n = session::Backups::parseAutoBackNum(edtNum_->text().toStdString());
    // On a refusal the parser's message is shown and focus returns to the field, so the window
    // stays open for a correction.
    if (!n) {
        context_.session().prompter().warn("提示", n.message());
        edtNum_->setFocus();
        return;
    }
    context_.setAutoBackNum(*n);
    accept();
}

}  // namespace karvela::app
