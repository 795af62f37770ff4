// FrmNewTmpKb: the window "开始临时调代课" of the substitution tasks. It lists the
// tasks of kechenbd_list as a tree of versions (rb1 "显示流程图表") or a table
// (rb2 "显示详细表格", lvKb) and creates ("开始调代课" with its two menu items),
// opens, renames, clones and deletes them ("全删" every one). The changes to the
// tables are the core's (versions::TemporaryTimetables, refused for viewers);
// this window asks the questions and shows the result. Choosing a task to open
// (or starting a new one) records it in the session's view settings
// (KbOpenMode 1, TmpKbId, ParentKbID) and closes the window with Accepted: the
// caller then enters the timetable tab on it.
#pragma once

#include <QDialog>
#include <vector>

#include "versions/temporary_timetables.h"

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QStackedWidget;
class QTreeWidget;

namespace karvela::session {
class Session;
}

namespace karvela::versions::ui {

class TaskTreeView;

inline constexpr const char* kNoTimetableForTasks = "课程表未排，不能调代课。";
inline constexpr const char* kDefaultTaskStatus = "临时调代课，不会影响原始课表，设置调代期限后可以计算工作量。";

class FrmNewTmpKb : public QDialog {
    Q_OBJECT
public:
    // The home page's "临时课表": "课程表未排，不能调代课。" without a timetable;
    // otherwise the window, modally. True when a task was chosen to open (the
    // session's view settings name it).
    static bool open(session::Session& session, QWidget* parent);

    FrmNewTmpKb(session::Session& session, QWidget* parent = nullptr);

    // FormShow: reads the tasks again and selects `id` (else the last row).
    void rebuild(int id);
    // The selected task, 0 for none.
    int selectedTask() const;
    void selectTask(int id);
    const std::vector<TaskInfo>& tasks() const { return tasks_; }

    // The commands of the buttons and menu items.
    void newFromOriginal();  // mniNew1
    void newFromSelected();  // mniNew2
    void openSelected();     // btnOpen, a double click
    void renameSelected();   // btnReName
    void cloneSelected();    // btnCopy
    void deleteSelected();   // btnDel
    void deleteAll();        // btnDelAll

    QTreeWidget* list() const { return lvKb_; }
    TaskTreeView* tree() const { return tree_; }
    QMenu* newMenu() const { return newMenu_; }
    QLabel* statusLine() const { return status_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateButtons();
    void chooseTask(int id, int parent);
    void showView(bool asTree);

    session::Session& session_;
    TemporaryTimetables tables_;
    std::vector<TaskInfo> tasks_;
    QPushButton* btnNew_ = nullptr;
    QMenu* newMenu_ = nullptr;
    QAction* mniNew1_ = nullptr;
    QAction* mniNew2_ = nullptr;
    QPushButton* btnOpen_ = nullptr;
    QPushButton* btnReName_ = nullptr;
    QPushButton* btnCopy_ = nullptr;
    QPushButton* btnDel_ = nullptr;
    QPushButton* btnDelAll_ = nullptr;
    QPushButton* btnHelp_ = nullptr;
    QPushButton* btnClose_ = nullptr;
    QRadioButton* rb1_ = nullptr;
    QRadioButton* rb2_ = nullptr;
    QStackedWidget* views_ = nullptr;
    QScrollArea* scrlbx1_ = nullptr;
    TaskTreeView* tree_ = nullptr;
    QTreeWidget* lvKb_ = nullptr;
    QLabel* status_ = nullptr;
    bool filling_ = false;
};

}  // namespace karvela::versions::ui
