// TimetableTab: the page of the tab "课程表". The class, teacher and room views
// ("班级表", "教师表", "场室表") with their pickers cbbBan, cbbTea and cbbRoom, the
// grid of the view (one widget, KbGrid, drawing every cell), the corner "… n节",
// the temporary area "课程暂放区" with the chips of the view, and the page
// history "前页"/"后页" (F3/F4), "撤消"/"重做" on the undo ring, the lock
// buttons, the side column of related timetables, the check window "课程检测"
// (class view, "检测窗口") and, for a temporary timetable, its name and dates.
// Entering loads the timetable state, which the session owns while the tab is
// shown; leaving frees it. The views themselves come from timetable/timetable_view
// (ShowKeBiao_B/_T/_Room) and the check from timetable/class_check, which
// karvela-cli shares.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "timetable/timetable_state.h"
// The view's member `slots` is a Qt keyword macro.
#pragma push_macro("slots")
#undef slots
#include "timetable/timetable_view.h"
#pragma pop_macro("slots")
#include "ui_base/editor_tab.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSplitter;
class QStackedWidget;
class QVBoxLayout;

namespace karvela::session {
class Session;
}
namespace karvela::ui_base {
struct IniSettings;
}

namespace karvela::timetable::ui {

// The grid of one view: a header row and column and one cell per slot, each
// painted with its picture role (colour and marker).
class KbGrid : public QWidget {
    Q_OBJECT
public:
    explicit KbGrid(QWidget* parent = nullptr);
    // `daysAsRows`: the layout "每天一行" (setting "课表显示" = "日行").
    void showView(const model::SchoolModel* m, const TimetableView* view, bool daysAsRows);
    // The rectangle of slot J (1..S), empty when J is not shown.
    QRect cellRect(int J) const;
    // What slot J shows: its text and picture role ("" and imgNor when not shown).
    QString cellText(int J) const;
    Picture cellPicture(int J) const;
    int slotCount() const;
    QString cornerText() const;
    QSize minimumSizeHint() const override { return {360, 240}; }

    // The fill colour of a picture role (also used for the chips).
    static QColor pictureColour(Picture p);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int columns() const;
    int rows() const;
    QRect gridCell(int row, int column) const;

    const model::SchoolModel* m_ = nullptr;
    const TimetableView* view_ = nullptr;
    bool daysAsRows_ = false;
};

// The chips of "课程暂放区", laid out in rows.
class ChipArea : public QWidget {
    Q_OBJECT
public:
    explicit ChipArea(QWidget* parent = nullptr);
    void showChips(const std::vector<ChipView>* chips);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const std::vector<ChipView>* chips_ = nullptr;
};

class FrmShowKbInfo;

// One small timetable of the side column "相关的课表，点击可以直接打开"
// (PnlKb + three digits): the caption, then per slot the short subject name of
// the lesson of that teacher (class view) or class (teacher view). A cell is
// dark when its lesson belongs to the class (teacher) on view, light grey for
// another lesson, white when empty. A click asks to open that timetable.
class MiniKb : public QWidget {
    Q_OBJECT
public:
    MiniKb(int number, QWidget* parent = nullptr);
    // `ofTeacher`: the panel shows teacher `id` (class view), else class `id`;
    // `shown` is the class (teacher) of the main grid.
    void showPanel(const TimetableState* s, bool ofTeacher, int id, int shown, bool daysAsRows);
    int panelId() const { return id_; }
    bool ofTeacher() const { return ofTeacher_; }
    QString caption() const;
    // The text and the shade of slot J: 2 dark, 1 light, 0 empty.
    QString cellText(int J) const;
    int cellShade(int J) const;
    QSize sizeHint() const override;

signals:
    void opened(bool ofTeacher, int id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int32_t lessonAt(int J) const;
    const TimetableState* s_ = nullptr;
    bool ofTeacher_ = true, daysAsRows_ = false;
    int id_ = 0, shown_ = 0;
};

class TimetableTab : public QWidget, public ui_base::EditorTab {
    Q_OBJECT
public:
    TimetableTab(session::Session& session, ui_base::IniSettings& ini, QWidget* parent = nullptr);
    ~TimetableTab() override;

    // LoadKeChenData, then the first class (or the page last shown).
    void enter() override;
    // actSaveKbExecute.
    bool save() override;
    // FreeKbData.
    void leave() override;
    void setReadOnly(bool readOnly) override { readOnly_ = readOnly; }
    QString statusTip() const override;

    // Shows class b, teacher t or room id (as the pickers and pages do).
    void showClass(int b);
    void showTeacher(int t);
    void showRoom(int roomId);
    // The class view of the first class (the run report's "打开课程表(&O)").
    void showFirstClass();
    // btnPrevPage / btnNextPage (F3 / F4).
    void prevPage();
    void nextPage();
    // actUndoKb / actRedoKb: one step of the undo ring, then the view in which
    // that step was made.
    void undoKb();
    void redoKb();

    const TimetableState* state() const { return state_; }
    // btnBiao3Click / btnBiao4Click: the master timetable (3) or the master
    // assignment table (4) over this tab's state; set by the application.
    std::function<void(int selKB)> openMaster;
    // The check window while it exists (it is made with the first class view
    // that shows it).
    FrmShowKbInfo* checkWindow() const { return info_; }
    // The panels of the side column now shown, in order.
    std::vector<MiniKb*> relatedPanels() const;
    const TimetableView& view() const { return view_; }
    KbGrid* grid() const { return grid_; }

private:
    void buildUi();
    void fillPickers();
    void showCode(int code);
    void redraw();
    void rebuildView();
    void updatePageButtons();
    void optionsChanged();
    void releaseState();
    void updateUndoButtons();
    void updateLockButtons();
    void lockClicked(bool lock);
    void lockAllClicked(bool lock);
    bool refuseViewer();
    void showRelated();
    void showCheck();
    void setCheckWindowShown(bool shown);
    void dayLayoutChosen();
    void splitterMoved();
    void showTemporaryStrip();
    void takeTemporaryStrip();

    session::Session& session_;
    ui_base::IniSettings& ini_;
    TimetableState* state_ = nullptr;  // session_.timetable() while the tab is shown
    ChangeNotifier<TimetableChange>::Token token_ = 0;
    bool subscribed_ = false;
    TimetableView view_;
    PageHistory pages_;
    bool readOnly_ = false;
    bool filling_ = false;
    int lastCode_ = 0;

    QButtonGroup* kinds_ = nullptr;
    QStackedWidget* pickers_ = nullptr;
    QComboBox* cbbBan_ = nullptr;
    QComboBox* cbbTea_ = nullptr;
    QComboBox* cbbRoom_ = nullptr;
    QCheckBox* chkShowKe_ = nullptr;
    QCheckBox* chkShowOther_ = nullptr;
    QRadioButton* rbDayCol_ = nullptr;
    QRadioButton* rbDayRow_ = nullptr;
    QPushButton* btnPrev_ = nullptr;
    QPushButton* btnNext_ = nullptr;
    QLabel* lblTitle_ = nullptr;
    QLabel* lblOverflow_ = nullptr;
    QGroupBox* tmpBox_ = nullptr;
    KbGrid* grid_ = nullptr;
    ChipArea* chips_ = nullptr;
    QCheckBox* chkShowInfo_ = nullptr;
    FrmShowKbInfo* info_ = nullptr;
    QPushButton* btnUndo_ = nullptr;
    QPushButton* btnRedo_ = nullptr;
    QPushButton* btnLock_ = nullptr;
    QPushButton* btnUnLock_ = nullptr;
    QPushButton* btnAllLock_ = nullptr;
    QPushButton* btnAllUnlock_ = nullptr;
    QSplitter* vSplit_ = nullptr;  // the grid over "课程暂放区"
    QSplitter* hSplit_ = nullptr;  // the page beside the side column
    QWidget* pnlRight_ = nullptr;
    QVBoxLayout* panelsLayout_ = nullptr;
    std::vector<MiniKb*> panels_;
    int panelsShown_ = 0;
    // The temporary-timetable strip (pnlTmpKbTime).
    QWidget* pnlTmpKbTime_ = nullptr;
    QLineEdit* edtChnName_ = nullptr;
    QCheckBox* chkChnTime_ = nullptr;
    QDateEdit* dtpTmpKbFrom_ = nullptr;
    QDateEdit* dtpTmpKbTo_ = nullptr;
};

}  // namespace karvela::timetable::ui
