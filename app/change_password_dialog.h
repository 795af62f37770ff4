// FrmChangePass ("修改密码"): the old password and the new one twice. The check
// and the storing are the core's (UserCommands); the fields are emptied as soon
// as their text was handed over.
#pragma once

#include <QDialog>

class QLineEdit;

namespace karvela::session {
class Session;
}

namespace karvela::app {

class FrmChangePass : public QDialog {
    Q_OBJECT
public:
    explicit FrmChangePass(session::Session& session, QWidget* parent = nullptr);

public slots:
    void btnOkClick();

private:
    session::Session& session_;
    QLineEdit* edtOldPass_ = nullptr;
    QLineEdit* edtNewPass_ = nullptr;
    QLineEdit* edtNewPass2_ = nullptr;
};

}  // namespace karvela::app
