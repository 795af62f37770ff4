/*
 * Builds the new-user form and, on OK, passes the name, both passwords and the chosen kind to
 * UserCommands::createUser. The dialog is accepted only when showOutcome reports success;
 * otherwise it stays open for another try.
 */
#include "app/new_user_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>

#include "ui_base/dialog_parts.h"
#include "session/user_commands.h"
#include "store/user_store.h"

namespace karvela::app {

FrmNewUser::FrmNewUser(session::Session& session, QWidget* parent) : QDialog(parent), session_(session) {
    setObjectName("FrmNewUser");
    setWindowTitle("新建用户");
    auto* form = new QFormLayout(this);
    edtUserName_ = new QLineEdit(this);
    edtUserName_->setObjectName("edtUserName");
    // The name is capped at 50 characters while it is typed.
    edtUserName_->setMaxLength(50);
    edtPass_ = ui_base::passwordField(this, "edtPass");
    edtPass2_ = ui_base::passwordField(this, "edtPass2");
    form->addRow("用户名：", edtUserName_);
    form->addRow("密码：", edtPass_);
    form->addRow("再输入密码：", edtPass2_);
    auto* kinds = new QHBoxLayout;
    rbOperator_ = new QRadioButton("操作员", this);
    rbOperator_->setObjectName("rbOperator");
    // Operator is checked at the start, so the kind is Viewer only when that button is chosen.
    rbOperator_->setChecked(true);
    rbViewer_ = new QRadioButton("浏览者", this);
    rbViewer_->setObjectName("rbViewer");
    kinds->addWidget(rbOperator_);
    kinds->addWidget(rbViewer_);
    kinds->addStretch();
    form->addRow("类型：", kinds);
    auto* buttons = ui_base::okCancelButtons(this);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &FrmNewUser::btnOkClick);
}

void FrmNewUser::btnOkClick() {
    std::string password = ui_base::takePassword(edtPass_);
    std::string repeated = ui_base::takePassword(edtPass2_);
    const auto type = rbViewer_->isChecked() ? session::UserType::Viewer : session::UserType::Operator;
    // Trimmed before the check, so an all-space name arrives as an empty one.
    const std::string name = edtUserName_->text().trimmed().toStdString();
    const Status created = session::UserCommands(session_).createUser(name, password, repeated, type);
    if (showOutcome(session_.prompter(), created, session::kUserCreated)) {
        accept();
        return;
    }
    // Both password fields were emptied: the user starts again at the first field
    // that needs typing, the name when it was refused, else the first password.
    const bool nameRefused = name.empty() || !store::UserStore::checkName(name);
    (nameRefused ? edtUserName_ : edtPass_)->setFocus();
}

}  // namespace karvela::app
