// MasterGrid: one painted widget for the whole-school grids, the master
// timetable "总课程表" (one row per class) and the master assignment table
// "总任课表" (one row per teacher). It draws the rows timetable/master_view
// builds, in one of two layouts: one long row per owner under day and period
// headers (the headers and the name column stay in view while scrolling), or
// "逐班小表", a small table per class flowing across the width.
//
// A drag is the widget's own mouse handling, so offscreen tests drive it with
// QTest: a press on a draggable cell and a move past the drag distance start
// it; the owner's `evaluate` gives the targets of the row (ShowMvKe_ALL), and
// while the mouse is down the row is painted in the target colours, the
// dragged cell follows the mouse with the hint of the hovered slot below it,
// and the take-out icon stands beside the dragged cell (or the class name).
// The release reports the drop; the widget changes nothing itself.
#pragma once

#include <QColor>
#include <QHash>
#include <QPoint>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

// The evaluations' member `slots` is a Qt keyword macro.
#pragma push_macro("slots")
#undef slots
#include "timetable/manual_adjust.h"
#pragma pop_macro("slots")
#include "timetable/master_view.h"

class QBoxLayout;
class QLabel;
class QTimer;

namespace karvela::session {
class Session;
}

namespace karvela::timetable::ui {

class MasterGrid : public QWidget {
    Q_OBJECT
public:
    explicit MasterGrid(QWidget* parent = nullptr);

    // The model for the headers; null shows nothing.
    void setModel(const model::SchoolModel* m);
    // Every row (actShowKbAllDataExecute); the cell size follows the longest text.
    void setRows(std::vector<MasterRow> rows);
    // One row again (ReShowKbAll_B), matched by its id; the size stays.
    void setRow(MasterRow row);
    const std::vector<MasterRow>& rows() const { return rows_; }
    const MasterRow* row(int id) const;
    // "逐班小表": a small table per row; else one long row per owner.
    void setPerRowTables(bool on);
    bool perRowTables() const { return perRow_; }
    // Whether cells can be dragged (the master timetable, not for viewers).
    void setEditable(bool on) { editable_ = on; }

    // Geometry, in widget coordinates; empty when not shown.
    QRect cellRect(int id, int J) const;
    QRect nameRect(int id) const;
    struct Hit {
        int id = 0;  // 0: no row
        int J = 0;   // 0: the name
    };
    Hit hitAt(QPoint p) const;

    // The state of a drag while the mouse is down.
    bool dragging() const { return drag_.has_value(); }
    QString hint() const { return hint_; }  // "" while none is shown
    QRect takeOutIconRect() const;        // imgKbAllTmp, empty outside a drag
    // The colours cell J of row id is painted in now (the drag colours while dragging).
    QColor cellBackground(int id, int J) const;
    QColor cellFont(int id, int J) const;

    // The size the grid needs beside a viewport `viewportWidth` wide ("逐班小表"
    // flows its tables across that width); the grid takes it.
    void fitTo(int viewportWidth);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {200, 120}; }

    // The drag's targets for row id, slot J; nullopt when the cell may not be dragged.
    std::function<std::optional<DragTargets>(int id, int J)> evaluate;
    // Scrolls the view by (dx, dy) pixels and returns how far it went; set by the
    // owner of the scroll area. While a card is held near an edge of what is in
    // view, the grid scrolls on through it, so that every slot of the row can be reached.
    std::function<QPoint(int dx, int dy)> scrollBy;

signals:
    void nameClicked(int id);
    void cellClicked(int id, int J);
    // A drag of (id, J) released on cell toJ of row targetId.
    void dropped(int id, int J, int targetId, int toJ);
    // A drag of (id, J) released on the take-out icon.
    void takenOut(int id, int J);
    void menuRequested(int id, int J, QPoint globalPos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    struct Drag {
        int id = 0, J = 0;
        DragTargets targets;
        QPoint at;          // the mouse
        Hit over;           // the hovered cell
    };
    int indexOf(int id) const;
    int slotCount() const;
    // Layout measures.
    void measure();
    int blocksPerLine() const;
    QRect blockRect(int index) const;  // "逐班小表"
    QRect singleCell(int index, int J) const;
    QRect visibleArea() const;
    void paintSingle(QPainter& p, const QRect& exposed);
    void paintBlocks(QPainter& p, const QRect& exposed);
    void paintCell(QPainter& p, const QRect& r, int index, int J);
    void paintName(QPainter& p, const QRect& r, int index);
    void paintDragged(QPainter& p);
    QString dayLabel(int d, int width) const;
    void coloursOf(int index, int J, QColor& background, QColor& font) const;
    void updateHint();
    void endDrag();
    void autoScroll();

    const model::SchoolModel* m_ = nullptr;
    std::vector<MasterRow> rows_;
    QHash<int, int> index_;  // id -> row index
    bool perRow_ = false, editable_ = false;
    int viewportWidth_ = 0;
    int cellW_ = 48, cellH_ = 36, nameW_ = 80, dayH_ = 20, periodH_ = 20, periodW_ = 44, titleH_ = 22;
    QPoint pressAt_;
    Hit pressed_;
    bool pressing_ = false;
    std::optional<Drag> drag_;
    QLabel* info_ = nullptr;  // pnlKbAllInfo
    QTimer* scrollTimer_ = nullptr;
    QString hint_;
};

// The code of the "分布" button among the view buttons (1 class, 2 teacher,
// 3 master timetable, 4 master assignment table): the distribution window.
inline constexpr int kDistributionView = 5;

// The buttons of the master pages that switch to another view of the timetable
// tabs: each {objectName, caption, selKB} calls `showView` (when set) with the
// class (1) or teacher (2) last on view, or 0 for a master page.
struct ViewButton {
    const char* name;
    const char* caption;
    int selKB;
};
void addViewButtons(QWidget* owner, QBoxLayout* row, const session::Session& session,
                    const std::vector<ViewButton>& buttons, const std::function<void(int selKB, int id)>& showView);

}  // namespace karvela::timetable::ui
