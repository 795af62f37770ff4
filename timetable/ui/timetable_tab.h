// TimetableTab: the page of the tab "课程表". The class, teacher and room views
// ("班级表", "教师表", "场室表") with their pickers cbbBan, cbbTea and cbbRoom, the
// grid of the view (one widget, KbGrid, drawing every cell), the corner "… n节",
// the temporary area "课程暂放区" with the chips of the view, and the page
// history "前页"/"后页" (F3/F4). Entering loads the timetable state, which the
// tab owns while it is shown; leaving frees it. The views themselves come from
// timetable/timetable_view (ShowKeBiao_B/_T/_Room), which karvela-cli shares.
#pragma once

#include <QWidget>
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
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QStackedWidget;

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

    const TimetableState* state() const { return state_.get(); }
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

    session::Session& session_;
    ui_base::IniSettings& ini_;
    std::unique_ptr<TimetableState> state_;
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
};

}  // namespace karvela::timetable::ui
