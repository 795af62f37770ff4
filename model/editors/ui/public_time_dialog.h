// FrmPublicTime: the window "添加公共时段". Lists the gaps between periods,
// shows the chosen gap's activity and names it ("添加"); stays open for more
// entries until "关闭". The main window is disabled while it is open (modal).
#pragma once

#include <QDialog>

#include "model/editors/week_editor.h"

class QComboBox;
class QLineEdit;

namespace karvela::model::ui {

class PublicTimeDialog : public QDialog {
    Q_OBJECT
public:
    PublicTimeDialog(WeekEditor& editor, int gap, QWidget* parent = nullptr);

signals:
    // An activity was added, renamed or removed.
    void changed();

private:
    void showGap();
    void add();

    WeekEditor& editor_;
    QComboBox* cbbGap_;
    QLineEdit* edtName_;
};

}  // namespace karvela::model::ui
