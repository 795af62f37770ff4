// PlanGrid: the painted grid of the plan window, grade by grade: the grade
// label, one exam label per exam (by date and start), one room header per room
// the grade uses, and a cell per exam and room. Placement, texts and colours
// follow the plan window's rules; the grid keeps no plan state of its own
// beyond what rebuild() copied out, so the window rebuilds it after a change.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>
#include <set>
#include <tuple>
#include <vector>

#include "invigilation/invigilation_plan.h"

namespace karvela::model {
struct SchoolModel;
}

namespace karvela::invigilation::ui {

// A colour number in the Windows order (0x00BBGGRR).
QColor colourOf(uint32_t bgr);

inline constexpr uint32_t kLabelColour = 7631988;
inline constexpr uint32_t kLabelHotColour = 10724259;
inline constexpr uint32_t kCellColour = 14738404;
inline constexpr uint32_t kCellTextColour = 4413532;
inline constexpr uint32_t kConflictColour = 14935026;
inline constexpr uint32_t kCellHotColour = 15988213;
inline constexpr uint32_t kConflictHotColour = 15790329;
inline constexpr uint32_t kSelectedColour = 16754253;
inline constexpr uint32_t kSelectedHotColour = 16761478;

using CellKey = std::tuple<int, int, int>;  // grade, subject, room

class PlanGrid : public QWidget {
    Q_OBJECT
public:
    enum class Kind { GradeLabel, ExamLabel, RoomHeader, Cell };
    struct Item {
        Kind kind;
        int grade = 0, subject = 0, room = 0;
        QRect rect;
        QString text;
        bool conflict = false;
        std::vector<int> teachers;  // of a cell, within its need
    };

    explicit PlanGrid(QWidget* parent = nullptr);

    // Lays the grid out again for the plan (CreatGd's step 3).
    void rebuild(const InvigilationPlan& plan, const model::SchoolModel& m, const std::set<CellKey>& conflicts);
    // One cell's text and teachers after it was changed in place.
    void setCell(const CellKey& cell, const QString& text, std::vector<int> teachers);

    const std::vector<Item>& items() const { return items_; }
    const Item* find(Kind kind, int grade, int subject, int room) const;
    // The rectangle of a cell, exam label (room 0), room header (subject 0) or grade label.
    QRect rectOf(Kind kind, int grade, int subject = 0, int room = 0) const;
    const Item* itemAt(const QPoint& p) const;

    // The background and text colour an item is painted with now.
    QColor background(const Item& item) const;
    QColor textColour(const Item& item) const;

    void setSelected(const CellKey& cell);
    void setHighlightedTeacher(int teacher);
    // The cell just given its invigilators shows the selection colour until the next click.
    void setApplied(const CellKey& cell);
    // The room header whose needed count is being edited (0, 0 for none).
    void setEditingRoom(int grade, int room);

    std::function<void(int grade, int subject, int room)> cellClicked;
    std::function<void(int grade, int subject, int room, const QPoint& globalPos)> cellMenu;
    std::function<void(int grade)> examClicked;
    std::function<void(int grade, int room)> roomClicked;
    std::function<void()> emptyClicked;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void enterEvent(QEnterEvent* e) override;

private:
    bool isHot(const Item& item) const;

    std::vector<Item> items_;
    CellKey selected_{0, 0, 0};
    CellKey applied_{0, 0, 0};
    int highlighted_ = -1;
    int editingGrade_ = 0, editingRoom_ = 0;
    int hot_ = -1;  // index of the item under the mouse
};

}  // namespace karvela::invigilation::ui
