#include "app/change_password_dialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include "session/user_commands.h"

namespace karvela::app {

namespace {
QLineEdit* passwordField(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setEchoMode(QLineEdit::Password);
    return e;
}

// The text of a password field; the field is emptied at once.
std::string takeText(QLineEdit* e) {
    std::string s = e->text().toStdString();
    e->setText(QString());
    return s;
}
}  // namespace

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
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton("确定", this);
    ok->setObjectName("btnOk");
    ok->setDefault(true);
    auto* cancel = new QPushButton("取消", this);
    cancel->setObjectName("btnCancel");
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    form->addRow(buttons);
    connect(ok, &QPushButton::clicked, this, &FrmChangePass::btnOkClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void FrmChangePass::btnOkClick() {
    std::string oldPassword = takeText(edtOldPass_);
    std::string newPassword = takeText(edtNewPass_);
    std::string repeated = takeText(edtNewPass2_);
    if (session::UserCommands(session_).changePassword(oldPassword, newPassword, repeated))
        accept();
    else
        edtOldPass_->setFocus();
}

}  // namespace karvela::app
