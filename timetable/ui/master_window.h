// MasterWindow: the page "总课程表" of the timetable tabs, one row per class over
// the working state the timetable tab loaded (the session holds it). Options
// "全称"/"简称", "显示科目", "显示教师" and the style "总课程表"/"逐班小表" (INI
// "KbAll"); cards are dragged within their class row (ShowMvKe_ALL), dropped on
// the take-out icon to leave the timetable, and a click on a cell opens the
// pop-up area of the class's unplaced chips to place one there. A click on a
// class name toggles its lock; the popup opens timetables and sets highlight
// colours. Every change goes through ManualAdjust; the rows follow the state's
// change events, and undo and redo redraw every row.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "common/change_notifier.h"
// The evaluations' member `slots` is a Qt keyword macro.
#pragma push_macro("slots")
#undef slots
#include "timetable/manual_adjust.h"
#pragma pop_macro("slots")
#include "timetable/master_view.h"
#include "ui_base/editor_tab.h"

class QCheckBox;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QScrollArea;

namespace karvela::session {
class Session;
}
namespace karvela::ui_base {
struct IniSettings;
}

namespace karvela::timetable::ui {

class MasterGrid;

class MasterWindow : public QWidget, public ui_base::EditorTab {
    Q_OBJECT
public:
    MasterWindow(session::Session& session, ui_base::IniSettings& ini, QWidget* parent = nullptr);
    ~MasterWindow() override;

    // btnBiao3Click: takes the session's timetable state and draws every row.
    void showMaster();
    void enter() override { showMaster(); }
    // Saving and leaving are the timetable tab's (the hooks below).
    bool save() override { return saveTimetable ? saveTimetable() : true; }
    void leave() override;
    void setReadOnly(bool readOnly) override { readOnly_ = readOnly; }
    QString statusTip() const override;

    // mniKbAllUndo / mniKbAllRedo2: one step of the undo ring, then every row again.
    void undoKb();
    void redoKb();
    // KbAllContextPopup of class b, slot J (0: the class name); the caller runs it.
    QMenu* contextMenuFor(int b, int J);
    // The pop-up area of the chips while it is open (scrlbxKbAllTmp), else null.
    QFrame* chipArea() const;
    int chipAreaClass() const { return popupB_; }
    int chipAreaSlot() const { return popupJ_; }

    MasterGrid* grid() const { return grid_; }
    const HighlightColours& highlights() const { return highlights_; }
    MasterOptions options() const;

    // Set by the application: show another view (1 class b, 2 teacher id, 4 the
    // master assignment table), save the timetable, leave the timetable tab.
    std::function<void(int selKB, int id)> showView;
    std::function<bool()> saveTimetable;
    std::function<void()> leaveTimetable;
    // "导出打印": the export dialog of the master timetable.
    std::function<void()> openPrint;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    void attach();
    void detach();
    void redrawAll();
    void redrawRow(int b);
    void relayout();
    void updateButtons();
    bool refuseViewer();
    void cellDropped(int b, int J, int targetB, int toJ);
    void cellTakenOut(int b, int J);
    void cellClicked(int b, int J);
    void nameClicked(int b);
    void openChips(int b, int J);
    void closeChips();
    void chipClicked(int r);

    session::Session& session_;
    ui_base::IniSettings& ini_;
    TimetableState* state_ = nullptr;
    std::unique_ptr<ManualAdjust> adjust_;
    ChangeNotifier<TimetableChange>::Token token_ = 0;
    HighlightColours highlights_;
    bool readOnly_ = false, filling_ = false;
    int popupB_ = 0, popupJ_ = 0;

    QRadioButton* rbKbAll1_ = nullptr;
    QRadioButton* rbKbAll2_ = nullptr;
    QCheckBox* chkKbAllShow1_ = nullptr;
    QCheckBox* chkKbAllShow2_ = nullptr;
    QRadioButton* rbKbAllType1_ = nullptr;
    QRadioButton* rbKbAllType2_ = nullptr;
    QPushButton* btnUndo_ = nullptr;
    QPushButton* btnRedo_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    MasterGrid* grid_ = nullptr;
    QFrame* chips_ = nullptr;
};

}  // namespace karvela::timetable::ui
