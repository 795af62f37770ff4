// FrmJianKaoAdd: the window "排监考表" over one open plan, shown maximised.
//
// Top to bottom: the tool bar ("关闭", "保存", "从Excel导入数据", "导出监考数据",
// "操作说明"), the error area (red, hidden while no room is double-booked), the
// grade list with its hover panel, then the grid (with "开始自动排监考",
// "设置监考规则..." and the progress bar above it) beside the teacher list with
// its presets, search and summary; a status bar at the bottom.
//
// The window owns the plan; every editor works on a copy and hands it back,
// after which the grid is rebuilt (createGrid). Any change marks the plan
// changed; saving marks it unchanged; closing a changed plan asks first.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <tuple>

#include "invigilation/invigilation_plan.h"

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace karvela::session {
class Session;
}
namespace karvela::model {
struct SchoolModel;
}

namespace karvela::invigilation::ui {

class PlanGrid;
class FrmSelTea3;

inline constexpr const char* kCloseTitle = "关闭监考表";
inline constexpr const char* kCloseQuestion = "关闭监考表之前是否保存？";
inline constexpr const char* kSteps =
    "监考表制作简要步骤：选择考试科目→安排各级科试室→设置监考规则→点击“自动排监考”（完成）";
inline constexpr const char* kPresetHint = "预设次数：不填表示自动分配；填“0”表示不监考";
inline constexpr const char* kClearPresetsTitle = "清空预设节数";
inline constexpr const char* kClearPresetsQuestion = "确定要清空所有预设节数吗？\r\n（清空后，全部教师状态为自动分配）";

class FrmJianKaoAdd : public QDialog {
    Q_OBJECT
public:
    // Loads plan `id` (0 for a new one) and shows the window modally,
    // maximised, titled `title`. A plan that cannot be read shows why.
    static void open(session::Session& session, int id, const QString& title, QWidget* parent,
                     const std::function<void(FrmJianKaoAdd&)>& setup = {});

    FrmJianKaoAdd(session::Session& session, InvigilationPlan plan, const QString& title, QWidget* parent = nullptr);
    ~FrmJianKaoAdd() override;

    // The spreadsheet import and export of a whole plan; their buttons are
    // enabled only while a hook is set.
    std::function<void(FrmJianKaoAdd&)> importData;
    std::function<void(FrmJianKaoAdd&)> exportData;

    InvigilationPlan& plan() { return plan_; }
    const model::SchoolModel& model() const;
    bool changed() const { return changed_; }
    void markChanged() { changed_ = true; }

    // CreatGd: room double-bookings, the grade list's texts, the grid, the counts.
    void createGrid();
    // reShowLvTea: the teacher list from the model, then the counts.
    void reShowLvTea();
    // ReShowJianKaoNum: the "监考次数" column and the summary label.
    void reShowJianKaoNum();

    // "开始自动排监考" with its refusals, its question and the progress bar;
    // `seed` 0 takes the clock.
    void autoArrange(uint64_t seed = 0);
    // "保存": refused to viewers; a new plan asks for its name. True when stored.
    bool save();
    // The editors, each for a grade (exams, rooms) or a room of it (the count).
    void editExams(int grade);
    void editRooms(int grade);
    void editNeed(int grade, int room);
    void editRules();
    // A click on a cell: select it and open the choice of its invigilators.
    void chooseFor(int grade, int subject, int room);
    // The cell menu's commands.
    void clearCell(int grade, int subject, int room);
    void markCell(int grade, int subject, int room);
    void restoreCell(int grade, int subject, int room);
    // "查找(Enter)" of the teacher list.
    void findTeacher();
    // The presets: a typed value (-1 for an empty box), "清空预设", the template and its import.
    void setPreset(int teacher, int value);
    void clearPresets();
    void writePresetTemplate();
    void importPresetFile();
    // "操作说明".
    void showInstructions();

    // What the grid shows; the selected cell (all 0 when none) and the
    // highlighted teacher (-1 when none).
    PlanGrid* grid() const { return grid_; }
    std::tuple<int, int, int> selected() const { return selected_; }
    void setSelected(std::tuple<int, int, int> cell);
    int highlightedTeacher() const { return highlighted_; }
    FrmSelTea3* choiceWindow() const { return choice_; }
    QLabel* errorText() const { return errorLabel_; }
    QScrollArea* errorArea() const { return errorArea_; }
    QTreeWidget* gradeList() const { return lv1_; }
    QTreeWidget* teacherList() const { return lvTea_; }
    QLabel* summaryLabel() const { return summary_; }
    QLineEdit* presetEditor() const { return presetEdit_; }
    QWidget* hoverPanel() const { return hoverPanel_; }
    QWidget* progressBar() const { return progress_; }

    void done(int r) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* e) override;

private:
    void buildToolBar(QToolBar* bar);
    void gradeListMouseMoved(const QPoint& pos);
    void hoverPanelPressed();
    void hideHoverPanel();
    void startPresetEdit(QTreeWidgetItem* item);
    void movePresetEdit(int delta);
    void presetTyped(const QString& text);
    void teacherSelected();
    void rewriteTeacherCounts();

    session::Session& session_;
    InvigilationPlan plan_;
    bool changed_ = false;
    bool nameDeclined_ = false;  // the last save's name question was left empty
    std::tuple<int, int, int> selected_{0, 0, 0};
    int highlighted_ = -1;

    QAction* actImport_ = nullptr;  // enabled while importData is set
    QAction* actExport_ = nullptr;
    QScrollArea* errorArea_;
    QLabel* errorLabel_;
    QTreeWidget* lv1_;
    QWidget* hoverPanel_;
    QLabel* hoverText_;
    int hoverGrade_ = 0, hoverColumn_ = 0;
    QPoint lastHoverCheck_{-100, -100};
    bool roomsEditorOpen_ = false;
    QPushButton* btnAuto_;
    QPushButton* btnRules_;
    QWidget* progress_;
    QWidget* gridPanel_;
    QScrollArea* gridArea_;
    PlanGrid* grid_;
    QTreeWidget* lvTea_;
    QLineEdit* presetEdit_;
    QTreeWidgetItem* presetItem_ = nullptr;
    QLineEdit* edtFind_;
    QLabel* summary_;
    QMenu* cellMenu_;
    FrmSelTea3* choice_ = nullptr;
};

}  // namespace karvela::invigilation::ui
