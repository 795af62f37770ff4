// FrmNewUser ("新建用户"): a name, the password twice and the kind of user
// ("操作员" or "浏览者"). The check and the storing are the core's (UserCommands).
#pragma once

#include <QDialog>

class QLineEdit;
class QRadioButton;

namespace karvela::session {
class Session;
}

namespace karvela::app {

class FrmNewUser : public QDialog {
    Q_OBJECT
public:
    explicit FrmNewUser(session::Session& session, QWidget* parent = nullptr);

public slots:
    void btnOkClick();

private:
    session::Session& session_;
    QLineEdit* edtUserName_ = nullptr;
    QLineEdit* edtPass_ = nullptr;
    QLineEdit* edtPass2_ = nullptr;
    QRadioButton* rbOperator_ = nullptr;
    QRadioButton* rbViewer_ = nullptr;
};

}  // namespace karvela::app
