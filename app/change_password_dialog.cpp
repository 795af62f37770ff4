/*
 * Password-change dialog bound to one Session, with three masked fields. OK reads all three into
 * local strings and passes them to session::UserCommands::changePassword. The resulting status is
 * reported with kPasswordChanged as the success text, and only a success closes the dialog.
 */
#include "app/change_password_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

#include "ui_base/dialog_parts.h"
#include "session/user_commands.h"

namespace karvela::app {

FrmChangePass::FrmChangePass(session::Session& session, QWidget* parent) : QDialog(parent), session_(session) {
    setObjectName("FrmChangePass");
    setWindowTitle("修改密码");
    auto* form = new QFormLayout(this);
    edtOldPass_ = ui_base::passwordField(this, "edtOldPass");
    edtNewPass_ = ui_base::passwordField(this, "edtNewPass");
    edtNewPass2_ = ui_base::passwordField(this, "edtNewPass2");
    form->addRow("原始密码：", edtOldPass_);
    form->addRow("新密码：", edtNewPass_);
    form->addRow("再输入新密码：", edtNewPass2_);
    auto* buttons = ui_base::okCancelButtons(this);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &FrmChangePass::btnOkClick);
}

void FrmChangePass::btnOkClick() {
    // All three values are taken before the check runs, so the core receives the old password, the
    // new one and the repetition together.
    std::string oldPassword = ui_base::takePassword(edtOldPass_);
    std::string newPassword = ui_base::takePassword(edtNewPass_);
    std::string repeated = ui_base::takePassword(edtNewPass2_);
    const Status changed = session::UserCommands(session_).changePassword(oldPassword, newPassword, repeated);
    // The result of showOutcome decides the outcome: true accepts the dialog, and false keeps it
    // open with focus on the old-password field for another try.
    if (showOutcome(session_.prompter(), changed, session::kPasswordChanged))
        accept();
    else
        edtOldPass_->setFocus();
}

}  // namespace karvela::app
