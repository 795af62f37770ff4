// FrmYuPai "课程预排": the subject preferences seen from the slots. The tree tv1
// chooses the scope (全校, a grade, a class); each cell lists the subjects preset
// there for the scope's classes (pre_placement.h). The dialog edits a
// PreferenceSet taken from the model; "确定(&O)" stores it with savePreferences
// (a level every class shares as one whole-school row) and reloads the model.
#pragma once

#include <QDialog>
#include <functional>
#include <optional>
#include <vector>

#include "conditions/pre_placement.h"

class QLabel;
class QTreeWidget;

namespace karvela::session {
class Session;
}

namespace karvela::conditions::ui {

class PreferenceGrid;

class FrmYuPai : public QDialog {
    Q_OBJECT
public:
    explicit FrmYuPai(session::Session& session, QWidget* parent = nullptr);

    // The home-page entry: refused before weekly periods exist, else the dialog.
    static void open(session::Session& session, QWidget* parent);

    void chooseScope(int scope);
    int scope() const { return scope_; }
    const PreferenceSet& working() const { return set_; }
    PreferenceGrid* grid() const { return grid_; }

    // The commands of a cell's context menu.
    void setSlot(int d, int p);   // "设置..."
    void clearSlot(int d, int p);  // "清空此节"
    void copySlot(int d, int p);   // "复制此节"
    void pasteSlot(int d, int p);  // "粘贴至此"
    bool canPaste() const { return copied_.has_value(); }
    void clearAll();  // "全部清空(&D)"
    bool save();      // "确定(&O)"

    // Runs FrmSelKeTeshu for "设置..."; tests replace it. Returns the chosen
    // levels or nothing when cancelled.
    std::function<std::optional<std::vector<uint8_t>>(const std::vector<uint8_t>& levels)> chooseLevels;

private:
    void refresh();

    session::Session& session_;
    PreferenceSet set_;
    int scope_ = 0;
    std::optional<std::vector<uint8_t>> copied_;
    QTreeWidget* tv1_;
    QLabel* lblBanName_;
    PreferenceGrid* grid_;
};

}  // namespace karvela::conditions::ui
