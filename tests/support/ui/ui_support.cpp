// Window-test helpers that need a compiled unit of their own.
#include "support/ui/app_fixture.h"

#include <QTest>

#include "app/login_window.h"

namespace karvela::test {

bool logInToFirstFile(app::FrmLogin& login) {
    login.show();
    login.stopCountdown();
    login.btnLoginClick();
    return QTest::qWaitFor([&] { return login.result() == QDialog::Accepted && !login.isVisible(); });
}

}  // namespace karvela::test
