// FrmJianKaoList: the list of invigilation plans ("监考表") and the home page's
// way in. New, open (also a double-click), rename, clone and delete go through
// PlanStore; a viewer may open plans but is refused every change.
#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QMenu;
class QPushButton;
class QTreeWidget;

namespace karvela::session {
class Session;
}

namespace karvela::invigilation::ui {

class FrmJianKaoAdd;

inline constexpr const char* kNeedBasicData = "至少要完成班级、科目、教师任课的录入才能制作监考表。";
inline constexpr const char* kListStatus = "监考表工具：自动排列监考表、打印、导出监考数据。";
inline constexpr const char* kListEmptyHint = "没有监考表，点“新建监考表”。";
inline constexpr const char* kListHint = "双击监考表名称，可以打开监考表。";
inline constexpr const char* kDeletePlanTitle = "删除监考表";
inline constexpr const char* kDeletePlanQuestion = "确认要删除监考表吗？（删除后除非有备份，否则不能恢复。）";

// What the caller adds to every plan window before it is shown (the hooks of
// the spreadsheet import and export).
using PlanWindowSetup = std::function<void(FrmJianKaoAdd&)>;

// The home page's "监考安排": refused with kNeedBasicData until classes,
// subjects and teaching assignments exist; otherwise the teachers and
// assignments are read again and the plan list is shown modally.
void openInvigilation(session::Session& session, QWidget* parent, PlanWindowSetup setup = {});

// The plan window's spreadsheet hooks: "从Excel导入数据" (the exam and room
// sheets; an import marks the plan changed and redraws it) and "导出监考数据".
PlanWindowSetup sheetDialogs(session::Session& session);

class FrmJianKaoList : public QDialog {
    Q_OBJECT
public:
    FrmJianKaoList(session::Session& session, QWidget* parent = nullptr);

    PlanWindowSetup setupPlanWindow;

    // The commands of the buttons and the context menu.
    void newPlan();
    void openPlan();
    void renamePlan();
    void clonePlan();
    void deletePlan();
    void showHelp();

    // Fills the list from the data file (by creation date).
    void reload();
    QTreeWidget* list() const { return lv_; }
    QLabel* statusLine() const { return status_; }
    QMenu* contextMenu() const { return menu_; }
    // The plan id of a row (the hidden value).
    int planIdOf(int row) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateButtons();
    void showPlan(int id, const QString& title);

    session::Session& session_;
    QTreeWidget* lv_;
    QLabel* status_;
    QMenu* menu_;
    QList<QPushButton*> rowButtons_;
    QList<QAction*> rowActions_;
};

}  // namespace karvela::invigilation::ui
