#include "app/change_password_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

#include "app/dialog_parts.h"
#include "session/user_commands.h"

namespace karvela::app {

FrmChangePass::FrmChangePass(session::Session& session, QWidget* parent) : QDialog(parent), session_(session) {
    setObjectName("FrmChangePass");
    setWindowTitle("修改密码");
    auto* form = new QFormLayout(this);
    edtOldPass_ = passwordField(this, "edtOldPass");
    edtNewPass_ = passwordField(this, "edtNewPass");
    edtNewPass2_ = passwordField(this, "edtNewPass2");
    form->addRow("原始密码：", edtOldPass_);
    form->addRow("新密码：", edtNewPass_);
    form->addRow("再输入新密码：", edtNewPass2_);
    auto* buttons = okCancelButtons(this);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &FrmChangePass::btnOkClick);
}

void FrmChangePass::btnOkClick() {
    std::string oldPassword = takePassword(edtOldPass_);
    std::string newPassword = takePassword(edtNewPass_);
    std::string repeated = takePassword(edtNewPass2_);
    if (session::UserCommands(session_).changePassword(oldPassword, newPassword, repeated))
        accept();
    else
        edtOldPass_->setFocus();
}

}  // namespace karvela::app
