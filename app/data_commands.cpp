/*
 * Routes the main window's data and user requests to the core and to the login, password and
 * new-user dialogs, all working on the shared DataContext. After any change of file or user it
 * calls MainWindow::dataFileOpened so the window redraws. When a login is refused after the open
 * file has already changed, it closes the window with forcedExit set. The user menu is built once
 * here and popped up under the user label.
 */
#include "app/data_commands.h"

#include <QLabel>
#include <QMenu>

#include "app/change_password_dialog.h"
#include "app/data_context.h"
#include "ui_base/desktop.h"
#include "app/login_window.h"
#include "app/main_window.h"
#include "app/new_user_dialog.h"
#include "session/data_file_manager.h"
#include "session/session.h"
#include "session/user_commands.h"
#include "store/file_ops.h"

namespace karvela::app {

using session::OpenOutcome;

DataCommands::DataCommands(MainWindow& window, DataContext& context)
    : QObject(&window), window_(window), context_(context) {
    setObjectName("dataCommands");
    connect(&window_, &MainWindow::dataManageRequested, this, &DataCommands::manageData);
    connect(&window_, &MainWindow::backupRequested, this, &DataCommands::backup);
    connect(&window_, &MainWindow::openRequested, this, &DataCommands::openDataFile);
    connect(&window_, &MainWindow::userMenuRequested, this, &DataCommands::showUserMenu);
    // The main window calls this on close; the answer comes straight from
    // Backups::saveHistoryBack.
    window_.saveHistoryBack = [this] { return context_.backups().saveHistoryBack(); };

    userMenu_ = new QMenu(&window_);
    userMenu_->setObjectName("mnuUser");
    // Each row ties a menu item's object name and caption to the member slot it triggers, so
    // adding an item means adding one row.
    const struct {
        const char* name;
        const char* caption;
        void (DataCommands::*slot)();
    } items[] = {{"mniSwitchUser", "切换用户", &DataCommands::switchUser},
                 {"mniChangePass", "修改密码", &DataCommands::changePassword},
                 {"mniNewUser", "建立新用户", &DataCommands::newUser},
                 {"mniDeleteUser", "删除用户", &DataCommands::deleteUser}};
    for (const auto& item : items) {
        QAction* a = userMenu_->addAction(item.caption);
        a->setObjectName(item.name);
        connect(a, &QAction::triggered, this, item.slot);
    }
}

void DataCommands::forceExit() {
    // The flag is set before close() so it is already in place when closing begins.
    window_.forcedExit = true;
    window_.close();
}

void DataCommands::fileChanged() {
    // The recent-file list is saved before the window redraws for the new file.
    context_.savePaths();
    window_.dataFileOpened();
}

void DataCommands::manageData() {
    // Background work stops before the dialog opens, because DataManage mode closes the current
    // file while it is shown.
    window_.stopBackgroundWork();
    FrmLogin dialog(FrmLogin::Mode::DataManage, context_, &window_);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // An exit demanded by the dialog, for example after a failed reconnect in FrmLogin::done,
    // overrides every other result.
    if (dialog.mustExit()) return forceExit();
    if (dialog.switched()) {
        // A login cancelled after a switch leaves no one to work on the new file.
        if (!accepted) return forceExit();
        fileChanged();
        return;
    }
    // No switch happened: FrmLogin::done has already reconnected the previous file, so only a
    // redraw is needed.
    window_.dataFileOpened();
}

void DataCommands::backup() {
    const std::string copy = context_.backups().backup();
    // An empty path means no copy was written, so nothing is shown.
    if (!copy.empty()) ui_base::showInFileManager(QString::fromStdString(copy));
}

void DataCommands::openDataFile() {
    auto& files = context_.files();
    const Result<std::string> chosen = files.chooseDataFile(session::kEmergencyRefusalOpen);
    if (!showIfRefused(context_.session().prompter(), chosen.status())) return;
    const std::string& path = *chosen;
    // Choosing the file that is already open does nothing, so its session is not closed and
    // reopened.
    if (store::sameFile(path, context_.session().currentFile())) return;
    // A scheduling run still under way ends first, storing nothing.
    window_.stopBackgroundWork();
    // A file that does not open leaves the user with the one that was open, as
    // the data-management window does.
    switch (files.open(path, session::OnFailure::ReturnToPrevious)) {
        // Cancelled, InUse and Failed leave the current file and window as they were.
        // ReturnedToPrevious means the old file is open again, so only a redraw follows.
        case OpenOutcome::Cancelled:
        case OpenOutcome::InUse:
        case OpenOutcome::Failed: return;
        case OpenOutcome::ReturnedToPrevious: return window_.dataFileOpened();
        case OpenOutcome::Opened: break;
        case OpenOutcome::MustExit: return forceExit();
    }
    // A newly opened file needs a user. Refusing the login leaves no one to work on it, so the
    // program ends.
    FrmLogin login(FrmLogin::Mode::SwitchUser, context_, &window_);
    if (login.exec() != QDialog::Accepted) return forceExit();
    fileChanged();
}

void DataCommands::showUserMenu() {
    const QLabel* label = window_.findChild<QLabel*>("lblUser");
    // The menu drops from the label's bottom-left corner. If the label is not found it opens at
    // the cursor.
    userMenu_->popup(label ? label->mapToGlobal(QPoint(0, label->height())) : QCursor::pos());
}

void DataCommands::switchUser() {
    if (!showIfRefused(context_.session().prompter(), session::UserCommands(context_.session()).canSwitchUser()))
        return;
    FrmLogin login(FrmLogin::Mode::SwitchUser, context_, &window_);
    if (login.exec() == QDialog::Accepted) window_.dataFileOpened();
}

void DataCommands::changePassword() {
    // Without an open file there are no users to work on, so the command does nothing.
    if (!context_.session().isOpen()) return;
    FrmChangePass dialog(context_.session(), &window_);
    dialog.exec();
}

void DataCommands::newUser() {
    if (!context_.session().isOpen() ||
        !showIfRefused(context_.session().prompter(), session::UserCommands(context_.session()).mayCreateUser()))
        return;
    FrmNewUser dialog(context_.session(), &window_);
    dialog.exec();
}

void DataCommands::deleteUser() {
    // The current user is deleted first. Only after a success must someone log in again, and a
    // refused login ends the program because the deleted user cannot continue.
    if (!showOutcome(context_.session().prompter(), session::UserCommands(context_.session()).deleteCurrentUser(),
                     session::kUserDeleted))
        return;
    FrmLogin login(FrmLogin::Mode::SwitchUser, context_, &window_);
    if (login.exec() != QDialog::Accepted) return forceExit();
    window_.dataFileOpened();
}

}  // namespace karvela::app
