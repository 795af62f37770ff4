// FrmSelKeTeshu "科目预排": chooses the subjects and levels of one slot for
// FrmYuPai. A list of the subjects with their level ("预设"), a find box and a
// context menu "尽量排", "一定排", "不排", "不预设"; "确定(&O)" keeps the levels,
// "清除预设(&C)" sets them all to none and closes, "取消(Esc)" drops them.
#pragma once

#include <QDialog>
#include <vector>

#include "model/school_model.h"

class QLineEdit;
class QMenu;
class QTreeWidget;

namespace karvela::conditions::ui {

class FrmSelKeTeshu : public QDialog {
    Q_OBJECT
public:
    // `levels`: [k] for k 1..n (index 0 unused), as slotLevels gives them.
    FrmSelKeTeshu(const model::SchoolModel& m, std::vector<uint8_t> levels, QWidget* parent = nullptr);

    const std::vector<uint8_t>& levels() const { return levels_; }
    // The level of the selected subjects (0 "不预设").
    void setSelectedLevel(int level);
    // The find box: selects the next subject matching it.
    void findSubject();
    // "清除预设(&C)".
    void clearAll();
    QMenu* levelMenu() const { return menu_; }

private:
    void showLevels();

    const model::SchoolModel& m_;
    std::vector<uint8_t> levels_;
    QTreeWidget* lvKe_;
    QLineEdit* edtFind_;
    QMenu* menu_;
};

}  // namespace karvela::conditions::ui
