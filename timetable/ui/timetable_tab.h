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
// The members `slots` of the views and drag targets meet a Qt keyword macro.
#pragma push_macro("slots")
#undef slots
#include "timetable/chip_layout.h"
#include "timetable/manual_adjust.h"
#include "timetable/timetable_view.h"
#pragma pop_macro("slots")
#include "ui_base/editor_tab.h"

class QBoxLayout;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QSlider;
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

    // The slot under point `p`, 0 outside every cell.
    int slotAt(const QPoint& p) const;

    // The marks of a drag. Each slot shows its target picture while `targets`
    // is set (the dragged slot blanked); the hovered slot, when it accepts the
    // drop, shows imgfromKe. After an exchange the two slots show imgChnTea
    // until the next showView. Only the cells concerned are repainted.
    enum class Mark { none, imgOkPai, imgLimPai, imgNo, imgGudinke, imgSamKe, imgLock, imgfromKe, imgChnTea };
    void setDragTargets(const DragTargets* targets);
    void setDragOver(int J);
    void markExchanged(int J1, int J2);
    Mark markAt(int J) const;
    static const char* markName(Mark m);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int columns() const;
    int rows() const;
    QRect gridCell(int row, int column) const;
    void paintMark(QPainter& p, const QRect& r, Mark m) const;

    const model::SchoolModel* m_ = nullptr;
    const TimetableView* view_ = nullptr;
    bool daysAsRows_ = false;
    const DragTargets* targets_ = nullptr;
    int overJ_ = 0;
    int exchanged_[2] = {0, 0};
};

// The chips of "课程暂放区": placed by a ChipLayout (remembered positions,
// aggregate mode), the others in rows from the left.
class ChipArea : public QWidget {
    Q_OBJECT
public:
    explicit ChipArea(QWidget* parent = nullptr);
    // The positions the chips of a view of `kind` keep; without one they flow in rows.
    void setChipLayout(const ChipLayout* layout, ViewKind kind);
    void showChips(const std::vector<ChipView>* chips);
    // Places the chips again (after a remembered position or the mode changed).
    void relayout();
    // A new random offset for chips dropped onto the flow grid (a new load of the timetable).
    void reseed();
    QSize sizeHint() const override;
    // The rectangle of the i-th chip (0-based) and the chip under a point (-1
    // for none; of chips stacked on each other the one drawn last).
    QRect chipRect(int i) const;
    int chipAt(const QPoint& p) const;
    // The remembered position of a chip whose centre is dropped at `p`.
    static QPoint positionForDrop(const QPoint& p);
    // While a drag lasts every chip is shown disabled, the dragged one (-1 for
    // none) blanked.
    void setDragging(bool dragging, int dragged = -1);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    const std::vector<ChipView>* chips_ = nullptr;
    const ChipLayout* layout_ = nullptr;
    ViewKind kind_ = ViewKind::Class;
    std::vector<ChipBox> boxes_;
    unsigned seed_ = 0;
    bool dragging_ = false;
    int dragged_ = -1;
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

    // The highlight of a hovered panel (panel RGB(228,228,228), caption
    // RGB(250,250,250)); `markedJ` is a slot drawn RGB(36,77,145) (0 for none).
    void setHighlighted(bool on, int markedJ = 0);
    bool highlighted() const { return highlighted_; }
    int markedSlot() const { return markedJ_; }
    // The floating small timetable of a drag: slot J drawn white (0 for none).
    void setBlankSlot(int J);
    QColor cellColour(int J) const;

signals:
    void opened(bool ofTeacher, int id);
    void hovered(MiniKb* panel, bool entered);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int32_t lessonAt(int J) const;
    QRect miniCell(int J) const;
    const TimetableState* s_ = nullptr;
    bool ofTeacher_ = true, daysAsRows_ = false;
    int id_ = 0, shown_ = 0;
    bool highlighted_ = false;
    int markedJ_ = 0, blankJ_ = 0;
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
    // "导出打印" ticks the table on show; the change list's "导出、打印被调动的表"
    // ticks every class and teacher it lists. Set by the application.
    std::function<void(std::vector<int> classes, std::vector<int> teachers, std::vector<int> rooms)> openPrint;
    // The change list's "调课通知": notices of the working state against the base.
    std::function<void()> openChangeNotices;
    // "分布" (btnSeePos): the distribution of lessons over periods and days of
    // the working state. Set by the application.
    std::function<void()> openDistribution;
    // The strip's "寻找教师代课" (btnChnMode) of an open temporary timetable;
    // set by the application. Without a hook the button does nothing.
    void setFindSubstituteHook(std::function<void()> hook) { findSubstitute_ = std::move(hook); }
    // What the cells of the view show now ("显示科目", "显示教师").
    ViewOptions viewOptions() const;
    // The change list's "导出、打印被调动的表": every class ("B") and teacher ("T") it lists.
    void printChangedTables();
    // The check window while it exists (it is made with the first class view
    // that shows it).
    FrmShowKbInfo* checkWindow() const { return info_; }
    // The panels of the side column now shown, in order.
    std::vector<MiniKb*> relatedPanels() const;
    const TimetableView& view() const { return view_; }
    KbGrid* grid() const { return grid_; }
    ChipArea* chipArea() const { return chips_; }
    const ChipLayout& chipLayout() const { return chipLayout_; }

    // ---- dragging cards (timetable_tab_drag.cpp) ------------------------------------
    // A drag is the tab's own mouse handling over the grid and "课程暂放区":
    // the press on a card evaluates every slot once, the moves show the marks,
    // the hint and the moving panel, the release applies through
    // ManualAdjust::drop (a status-2 target asks "手动调课" first).
    bool dragging() const { return drag_.active; }
    const DragTargets& dragTargets() const { return drag_.targets; }
    // The moving panel and the hint above it (pnlMov, pnlMovInfo).
    QWidget* movingPanel() const;
    QLabel* movingHint() const { return pnlMovInfo_; }
    // The floating small timetable of a drag ("显示拖动的透明课表").
    MiniKb* floatingTimetable() const { return floatKb_; }
    // Opens the timetable related to the card at slot J: from the class view
    // the teacher of the lesson, from the teacher view its class (double click,
    // F5, the card's menu). False when the cell holds no lesson.
    bool openRelated(int J);
    // The card's menu at slot J: "打开“…”(&A)           F5", hidden for an empty card.
    QMenu* cardMenu(int J);
    // The panel of the side column now highlighted, nullptr when none.
    MiniKb* highlightedPanel() const;
    // The text of the status line while a card is hovered.
    static const char* hoverStatusText();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct DragState {
        bool active = false;
        DragSource src;
        DragTargets targets;
        int chip = -1;  // the dragged chip's index, -1 for a card of the grid
        int overJ = 0;
        bool overTemporary = false;
        QPoint grabOffset;  // the press point within the card
    };
    bool beginCardDrag(int J, const QPoint& tabPos);
    bool beginChipDrag(int index, const QPoint& tabPos);
    void startDrag(const QString& text, bool half, const QSize& cardSize, const QPoint& tabPos);
    void dragMoved(const QPoint& tabPos);
    void finishDrag(const QPoint& tabPos);
    void endDrag();
    bool applyDrop(int toJ);
    void rememberDroppedCell(int32_t first, int32_t second, const QPoint& tabPos);
    void hoverCard(int J);
    void highlightPanelOf(int32_t lesson, int markedJ);
    void clearPanelHighlight();
    void showStatus(const QString& text);
    void showFloating(int32_t lesson);
    void refreshChangedList();
    void buildDragUi(QBoxLayout* edits, QBoxLayout* side);
    int32_t lessonAt(int J) const;
    QString relatedName(int J) const;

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
    ChipLayout chipLayout_;
    QPushButton* btnPLTB_ = nullptr;  // "排列"
    QPushButton* btnJHLB_ = nullptr;  // "聚合" / "散开"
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
    MiniKb* hoveredPanel_ = nullptr;   // the panel under the mouse
    MiniKb* cardPanel_ = nullptr;      // the panel of the hovered or dragged card
    QScrollArea* rightScroll_ = nullptr;
    // Manual adjustment of the loaded state.
    std::unique_ptr<ManualAdjust> adjust_;
    DragState drag_;
    bool applying_ = false;  // a drop is being applied: one redraw afterwards
    int hoverJ_ = 0;
    QLabel* pnlMov_ = nullptr;
    QLabel* pnlMovInfo_ = nullptr;
    QWidget* floatWin_ = nullptr;
    MiniKb* floatKb_ = nullptr;
    QCheckBox* chkShowMovFrm_ = nullptr;
    QSlider* trckbrAlp_ = nullptr;
    QCheckBox* chkShowChn_ = nullptr;
    QListWidget* lvChnKe_ = nullptr;
    QMenu* cardMenu_ = nullptr;
    // The temporary-timetable strip (pnlTmpKbTime).
    QWidget* pnlTmpKbTime_ = nullptr;
    QLineEdit* edtChnName_ = nullptr;
    QCheckBox* chkChnTime_ = nullptr;
    QDateEdit* dtpTmpKbFrom_ = nullptr;
    QDateEdit* dtpTmpKbTo_ = nullptr;
    QPushButton* btnChnMode_ = nullptr;
    std::function<void()> findSubstitute_;
};

}  // namespace karvela::timetable::ui
