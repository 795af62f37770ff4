// FrmSelTea3: "选择监考教师（共N人符合）", the choice of one cell's invigilators.
// Shown beside the cell without blocking the plan window; it closes when it
// loses the focus. Its rows are the teachers allowed there, best first, and
// those now in the cell (ticked). Ticking keeps at most as many ticks as the
// cell has positions; a mouse press that leaves exactly that many ticked
// applies the choice at once.
#pragma once

#include <QDialog>
#include <functional>
#include <vector>

#include "invigilation/arrangement.h"

class QLabel;
class QLineEdit;
class QTreeWidget;

namespace karvela::model {
struct SchoolModel;
}

namespace karvela::invigilation::ui {

class FrmSelTea3 : public QDialog {
    Q_OBJECT
public:
    FrmSelTea3(const model::SchoolModel& m, QWidget* parent = nullptr);

    // Fills the window for cell (grade, subject, room) with `need` positions.
    void fill(int grade, int subject, int room, int need, const std::vector<Choice>& rows);

    // Called by "确定(&O)" (and by a completing press) with the ticked teachers from the top.
    std::function<void(int grade, int subject, int room, const std::vector<int>& teachers)> applied;

    // A mouse press on a row: toggles its tick, applies when the cell is complete.
    void pressRow(int row);
    // Ticks or unticks a row under the ticking rules.
    void setTicked(int row, bool on);
    bool isTicked(int row) const;
    std::vector<int> tickedTeachers() const;
    // "查找(&Enter)": name or pinyin initials, from the row after the selected one, wrapping.
    void find();
    void apply();

    QTreeWidget* list() const { return lv_; }
    QLabel* line() const { return line_; }
    QLineEdit* findBox() const { return edtFind_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* e) override;

private:
    void rewriteLine();

    const model::SchoolModel& m_;
    int grade_ = 0, subject_ = 0, room_ = 0, need_ = 1;
    QTreeWidget* lv_;
    QLabel* line_;
    QLineEdit* edtFind_;
    bool wasActive_ = false;
};

}  // namespace karvela::invigilation::ui
