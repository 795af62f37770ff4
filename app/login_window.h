// FrmLogin: chooses the data file and logs a user in. Three uses:
//   Start       ("登录") before the main window: the recent files, the growth and
//               the "3".."0" countdown that opens the last file, the file commands;
//               cancelling ends the program.
//   SwitchUser  ("登录") while the main window runs: straight to the user part for
//               the current file.
//   DataManage  ("管理数据"): the same file list plus "登录(Enter ←┘)" and "关闭";
//               the current file is let go (and signed) while the window is shown
//               and connected again when it closes, unless another file was opened.
// After a file is opened, a file without users (or whose only user is "默认用户"
// with an empty password) logs in at once; otherwise the user part asks.
#pragma once

#include <QDialog>
#include <QTimer>

#include "session/data_file_manager.h"
#include "session/login.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace karvela::app {

class DataContext;
class DataFilePanel;

class FrmLogin : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Start, SwitchUser, DataManage };

    FrmLogin(Mode mode, DataContext& context, QWidget* parent = nullptr);
    ~FrmLogin() override;

    Mode mode() const { return mode_; }
    // Another data file was opened in this window (DataManage).
    bool switched() const { return switched_; }
    // A switch failed and nothing is left to return to: the program must end.
    bool mustExit() const { return mustExit_; }
    // The countdown still runs.
    bool countingDown() const { return countdown_.isActive() || grow_.isActive(); }
    // The number the countdown shows.
    int countdownValue() const { return remaining_; }

    DataFilePanel* panel() const { return panel_; }

public slots:
    // One step of the growth animation / one second of the countdown.
    void growTick();
    void countdownTick();
    // Stops the countdown (a click in the list, any button, Enter).
    void stopCountdown();
    // "登录(Enter跳过)" / "登录(Enter ←┘)": opens the selected file.
    void btnLoginClick();
    // "登录" of the user part.
    void btnUserLoginClick();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void buildFilePage();
    void buildUserPage();
    void openFile(const QString& path);
    void openHistoryOf(const QString& dataFile);
    // What follows a successful open: the default user or the user part.
    void enterUserStep();
    void handleSwitchOutcome(session::OpenOutcome outcome);

    Mode mode_;
    DataContext& context_;
    session::Login login_;
    QStackedWidget* pages_ = nullptr;
    DataFilePanel* panel_ = nullptr;
    QLabel* lblCountdown_ = nullptr;
    QLabel* lblCountdownText_ = nullptr;
    QPushButton* btnLogin_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
    QLabel* lblUserFile_ = nullptr;
    QComboBox* cbbUser_ = nullptr;
    QLineEdit* edtPassword_ = nullptr;
    QPushButton* btnUserLogin_ = nullptr;
    QTimer grow_;
    QTimer countdown_;
    int growStep_ = 38;
    int remaining_ = 3;
    bool shownOnce_ = false;
    bool switched_ = false;
    bool mustExit_ = false;
    bool loggingIn_ = false;
};

}  // namespace karvela::app
