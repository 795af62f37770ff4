#include "app/new_user_dialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "session/user_commands.h"

namespace karvela::app {

FrmNewUser::FrmNewUser(session::Session& session, QWidget* parent) : QDialog(parent), session_(session) {
    setObjectName("FrmNewUser");
    setWindowTitle("新建用户");
    auto* form = new QFormLayout(this);
    edtUserName_ = new QLineEdit(this);
    edtUserName_->setObjectName("edtUserName");
    edtUserName_->setMaxLength(50);
    edtPass_ = new QLineEdit(this);
    edtPass_->setObjectName("edtPass");
    edtPass_->setEchoMode(QLineEdit::Password);
    edtPass2_ = new QLineEdit(this);
    edtPass2_->setObjectName("edtPass2");
    edtPass2_->setEchoMode(QLineEdit::Password);
    form->addRow("用户名：", edtUserName_);
    form->addRow("密码：", edtPass_);
    form->addRow("再输入密码：", edtPass2_);
    auto* kinds = new QHBoxLayout;
    rbOperator_ = new QRadioButton("操作员", this);
    rbOperator_->setObjectName("rbOperator");
    rbOperator_->setChecked(true);
    rbViewer_ = new QRadioButton("浏览者", this);
    rbViewer_->setObjectName("rbViewer");
    kinds->addWidget(rbOperator_);
    kinds->addWidget(rbViewer_);
    kinds->addStretch();
    form->addRow("类型：", kinds);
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
    connect(ok, &QPushButton::clicked, this, &FrmNewUser::btnOkClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void FrmNewUser::btnOkClick() {
    std::string password = edtPass_->text().toStdString();
    std::string repeated = edtPass2_->text().toStdString();
    edtPass_->setText(QString());
    edtPass2_->setText(QString());
    const auto type = rbViewer_->isChecked() ? session::UserType::Viewer : session::UserType::Operator;
    if (session::UserCommands(session_).createUser(edtUserName_->text().trimmed().toStdString(), password, repeated,
                                                    type))
        accept();
}

}  // namespace karvela::app
