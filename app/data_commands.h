// DataCommands: the home page's data and user commands: "管理" (the
// data-management window), "备份", "打开", and the user menu of the user label
// ("切换用户", "修改密码", "建立新用户", "删除用户"). It also answers the main
// window's temporary-data question on close. The work itself is done by the core
// (Backups, DataFileManager, UserCommands); this class opens the windows and
// decides when the program must end (a cancelled login, or a failed switch with
// nothing to return to; a file that does not open returns to the previous one).
#pragma once

#include <QObject>

class QMenu;

namespace karvela::app {

class DataContext;
class MainWindow;

class DataCommands : public QObject {
    Q_OBJECT
public:
    DataCommands(MainWindow& window, DataContext& context);

    QMenu* userMenu() const { return userMenu_; }

public slots:
    void manageData();
    void backup();
    void openDataFile();
    void showUserMenu();
    void switchUser();
    void changePassword();
    void newUser();
    void deleteUser();

private:
    // Ends the program without asking (nothing is left to work on).
    void forceExit();
    // After another file became current: caption, labels and home page.
    void fileChanged();

    MainWindow& window_;
    DataContext& context_;
    QMenu* userMenu_ = nullptr;
};

}  // namespace karvela::app
