// MainWindow: the hub. A home page leads through the six steps of the work and
// shows what the file holds beside them; each step is a tab, exactly one tab is
// visible at a time; "退回" returns home (asking about unsaved changes), Ctrl+S
// saves the visible tab, F1 opens its help page. A step is offered once its tab
// has plugged in (setEditorTab); a user who may not change the data sees the
// tabs read-only. The window holds no data of its own: everything lives in the
// Session.
#pragma once

#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QTimer>
#include <functional>

#include "ui_base/editor_tab.h"
#include "ui_base/ini_settings.h"

class QLabel;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace karvela {
class Prompter;
namespace session {
class Session;
enum class TemporaryDataChoice;
}
}  // namespace karvela

namespace karvela::app {

class HomeSummary;

// A step whose tab has not plugged in yet.
inline constexpr const char* kStepNotBuilt = "此功能尚未完成。";
// F1 on a page that has no help page.
inline constexpr const char* kNoHelpPage = "此页面暂无帮助说明。";

// The home page's further entries, beside the six steps. Each window plugs its
// opener in (setHomeEntry); until then the entry says it is not built.
enum class HomeEntry {
    Rooms,               // "公共场室"
    Heban,               // "合班"
    SubjectGroups,       // "对科目进行分组"
    TeacherGroups,       // "对教师进行分组"
    Colours,             // "多彩课表设置"
    PrePlacement,        // "预排"
    CustomConditions,    // "自定义条件"
    Statistics,          // "基本数据统计"
    FreeTeachers,        // "空闲教师"
    TemporaryTimetables, // "临时课表"
    Distribution,        // "分布情况"
    Workload,            // "工作量统计"
    TimetableImport,     // "导入课表"
    Invigilation,        // "监考安排"
};

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(session::Session& session, ui_base::IniSettings& ini, Prompter& prompter, QWidget* parent = nullptr);
    ~MainWindow() override;

    session::Session& session() { return session_; }
    ui_base::IniSettings& ini() { return ini_; }
    Prompter& prompter() { return prompter_; }

    // Plugs a tab's page and logic in (the window takes neither's ownership of logic).
    // The home page's step that leads to the tab is offered from then on.
    void setEditorTab(ui_base::TabId id, QWidget* page, ui_base::EditorTab* logic);
    // Whether step 1..6 has its tab.
    bool stepBuilt(int step) const;
    QWidget* tabPage(ui_base::TabId id) const;
    // Plugs the opener of a further entry of the home page in; it runs on a
    // click while a file is open (its own conditions are its to check).
    void setHomeEntry(HomeEntry entry, std::function<void()> open);
    QPushButton* homeEntryButton(HomeEntry entry) const { return entryButtons_.value(entry, nullptr); }
    ui_base::TabId visibleTab() const { return visible_; }

    // Shows another view of the step on show (the two teacher views), without
    // entering it: the working state and the unsaved changes stay. Nothing on
    // the home page.
    void switchTab(ui_base::TabId id);

    // Sets the caption and the home page after a data file was opened.
    void dataFileOpened();
    // Re-reads the home-page state (LoadMain) and shows it.
    void refreshHome();
    // Ends the work every tab runs in the background and waits for it (before
    // the window closes or another data file opens).
    void stopBackgroundWork();

    // The help page of the visible tab ("index", "1" ... "6", "22").
    QString helpPage() const;
    QUrl helpUrl() const;

    // Set when the program must end without asking (a failed switch of data file).
    bool forcedExit = false;
    // The temporary-data question; set by the backups.
    std::function<session::TemporaryDataChoice()> saveHistoryBack;
    // The caption shown for a temporary timetable on the timetable tabs (help page "22").
    bool temporaryTimetableOpen = false;
    // Runs after "退回" has left tab `left` for the home page (an open
    // temporary timetable goes back to its task window); set by the tabs.
    std::function<void(ui_base::TabId left)> returnedHome;

    QTimer* tmrChkVer() { return &tmrChkVer_; }
    bool closingInProgress() const { return closingInProgress_; }

    // "升级": starts the updater `update` from the program's folder; nothing
    // happens when it is not there.
    void btnUpdateClick();
    // Ends the program like a close, without any question: unsaved edits are
    // dropped, the data file is let go and signed (on SIGTERM, e.g. from the
    // updater).
    void closeWithoutQuestions();

signals:
    // The home page's data commands and the user label; the data commands
    // (app/data_commands) answer them.
    void dataManageRequested();
    void backupRequested();
    void openRequested();
    void userMenuRequested();

public slots:
    void enterStep(int step);
    void btnSaveClick();
    void btnCancelClick();
    void actFormBackExecute();
    void clearStep(int step);
    void showHelp();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    QWidget* buildHomePage();
    void showOnly(ui_base::TabId id);
    void applyHomeView();
    // A step whose tab has not plugged in says so under the mouse.
    void showStepTips();
    void openHomeEntry(HomeEntry entry);
    void updateUserLabel();

    session::Session& session_;
    ui_base::IniSettings& ini_;
    Prompter& prompter_;

    QTabWidget* tabs_ = nullptr;
    QMap<ui_base::TabId, QWidget*> pages_;
    QMap<ui_base::TabId, ui_base::EditorTab*> logic_;
    ui_base::TabId visible_ = ui_base::TabId::Home;

    QToolButton* stepButtons_[7] = {};
    QMap<HomeEntry, QPushButton*> entryButtons_;
    QMap<HomeEntry, std::function<void()>> entryOpeners_;
    QPushButton* clearButtons_[7] = {};
    QLabel* lblNotScheduled_ = nullptr;
    QLabel* lblStatus_ = nullptr;
    QLabel* lblDataFile_ = nullptr;
    QLabel* lblUser_ = nullptr;
    QLabel* lblTempData_ = nullptr;
    QLabel* lblReadOnly_ = nullptr;
    HomeSummary* summary_ = nullptr;
    QPushButton* btnSave_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
    QPushButton* btnClose_ = nullptr;
    QPushButton* btnHelp_ = nullptr;
    QPushButton* btnUpdate_ = nullptr;
    bool closingWithoutQuestions_ = false;

    QTimer tmrChkVer_;
    bool closingInProgress_ = false;
};

}  // namespace karvela::app
