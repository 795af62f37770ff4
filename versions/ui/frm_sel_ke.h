// frmSelKe: the subject picker of "改变科目" in the substitution tool, a plain
// list of the school's subjects preset with the current choice (SelKe).
#pragma once

#include <QDialog>

class QListWidget;

namespace karvela::model {
struct SchoolModel;
}

namespace karvela::versions::ui {

class FrmSelKe : public QDialog {
    Q_OBJECT
public:
    // Lists subjects 1 .. KemuOldNum; `preset` (0 for none) starts selected.
    FrmSelKe(const model::SchoolModel& m, int preset, QWidget* parent = nullptr);
    // The selected subject, 0 when none is.
    int chosen() const;
    QListWidget* list() const { return lvKe_; }

    // Shows the picker modally: the subject chosen with "确定" (or a double
    // click), 0 when the window closed otherwise or nothing was selected.
    static int pick(const model::SchoolModel& m, int preset, QWidget* parent);

private:
    QListWidget* lvKe_;
};

}  // namespace karvela::versions::ui
