// Window-test helpers that need a compiled unit of their own.
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "app/login_window.h"
#include "support/school_builder.h"
#include "support/ui/app_fixture.h"
#include "support/ui/controls.h"

namespace karvela::test {

bool logInToFirstFile(app::FrmLogin& login) {
    login.show();
    // The countdown is stopped before the click, so the login goes ahead only through the clicks
    // below.
    login.stopCountdown();
    login.btnLoginClick();
    // qWaitFor keeps processing events until the dialog is accepted and hidden, returning false if
    // its timeout passes first.
    return QTest::qWaitFor([&] { return login.result() == QDialog::Accepted && !login.isVisible(); });
}

app::LoginRunner logInAs(int userIndex, const QString& password) {
    return [userIndex, password](app::FrmLogin& login) {
        login.show();
        login.stopCountdown();
        login.btnLoginClick();
        // When the first click does not bring up the user page, this returns false before touching
        // the user list or password.
        if (!child<QWidget>(login, "pnlUserPage")->isVisible()) return false;
        // userIndex is a row of the user combo box, not a user id.
        child<QComboBox>(login, "cbbUser")->setCurrentIndex(userIndex);
        child<QLineEdit>(login, "edtPassword")->setText(password);
        login.btnUserLoginClick();
        return QTest::qWaitFor([&] { return login.result() == QDialog::Accepted && !login.isVisible(); });
    };
}

QString schoolWithUsers(TempHome& home, const std::string& name,
                        const std::vector<std::tuple<std::string, std::string, int>>& users) {
    SchoolBuilder b(home.path(name));
    b.standardSchool();
    // Each tuple is passed to user in order: name, password, type.
    for (const auto& [n, p, t] : users) b.user(n, p, t);
    return QString::fromStdString(b.finish());
}

DataContextFixture::DataContextFixture(TempHome& home, const QStringList& recentFiles)
    : session(prompter, home.dir()), ini(ui_base::LoadIni()), context(session, ini) {
    std::vector<std::string> paths;
    for (const auto& f : recentFiles) paths.push_back(f.toStdString());
    // The recent files are converted to std::string and replace the session's list.
    session.recentFiles.assign(paths);
}

}  // namespace karvela::test
