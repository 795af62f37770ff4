/*
 * Gives window tests three helpers: one acts on the next modal dialog, one writes recent files to
 * the ini, and one starts the program through the login window. whenModal polls every 5 ms from a
 * heap timer that deletes itself when it finds a new visible dialog or after 10 seconds.
 * startLoggedIn writes the recent files before starting, so the login window sees them.
 */
#include "support/ui/modal.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <QTimer>

#include "ui_base/ini_settings.h"
#include "app/login_window.h"
#include "support/scripted_prompter.h"
#include "support/ui/app_fixture.h"

namespace karvela::test {

void whenModal(std::function<void(QDialog*)> action) {
    // The dialog active now is remembered so polling never mistakes an already open dialog for the
    // new one.
    QWidget* before = QApplication::activeModalWidget();
    // The timer has no parent; each exit path below stops it and deletes it with deleteLater.
    auto* timer = new QTimer;
    timer->setInterval(5);
    // A dialog that never came must not be acted on by a later test.
    auto deadline = std::make_shared<QDeadlineTimer>(10000);
    QObject::connect(timer, &QTimer::timeout, [timer, before, action, deadline] {
        if (deadline->hasExpired()) {
            qWarning("whenModal: no dialog came");
            timer->stop();
            timer->deleteLater();
            return;
        }
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // A dialog that is modal but not yet visible is skipped until a later tick.
        if (!dialog || dialog == before || !dialog->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        action(dialog);
    });
    timer->start();
}

void writeRecentFiles(const QStringList& files) {
    ui_base::IniSettings ini = ui_base::LoadIni();
    ini.recentFiles = files;
    ini.pathsValid = true;
    ui_base::SavePathIni(ini);
}

std::unique_ptr<app::Application> startLoggedIn(const QStringList& files, ScriptedPrompter*& prompter) {
    writeRecentFiles(files);
    auto owned = std::make_shared<ScriptedPrompter>();
    // Only a raw pointer is handed back; it stays valid only while something else still holds the
    // shared prompter, since this function keeps no copy.
    prompter = owned.get();
    return app::startApplication({}, owned, logInToFirstFile);
}

}  // namespace karvela::test
