// WeekTab: the page of the tab "2.课节". Day check boxes, the three period counts,
// the class tree "针对范围设置免任课" choosing the scope, and the week grid over a
// WeekEditor; clicks and the cell menu call the editor's operations. The zoom of
// the grid is kept in the settings file ("KjWindow"/"size"). Every edit is one
// editor operation on the tab's undo stack (Ctrl+Z, Ctrl+Y); the grid and the
// controls follow the editor's change events.
#pragma once

#include <QWidget>
#include <array>

#include "ui_base/editor_tab.h"
#include "model/editors/week_editor.h"

class QCheckBox;
class QPushButton;
class QSpinBox;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;
class QUndoStack;

namespace karvela::ui_base {
struct IniSettings;
}
namespace karvela::session {
class Session;
}

namespace karvela::model::ui {

class WeekGridModel;

class WeekTab : public QWidget, public ui_base::EditorTab {
    Q_OBJECT
public:
    static constexpr int kMinZoom = 1, kMaxZoom = 5;

    WeekTab(session::Session& session, ui_base::IniSettings& ini, QWidget* parent = nullptr);
    ~WeekTab() override;

    void enter() override;
    bool save() override;
    // Read-only: the days, period counts, grid clicks, cell menu and the three
    // commands that edit are off; the scope tree and the zoom stay.
    void setReadOnly(bool readOnly) override;
    QString statusTip() const override;

    WeekEditor& editor() { return editor_; }
    WeekGridModel* gridModel() const { return model_; }
    QUndoStack* undoStack() const { return undoStack_; }
    int zoom() const;

    // The commands, as the buttons and menus run them.
    void openPublicTimes(int gap);
    void openPeriodTimes();
    void toggleDirection();
    void setZoom(int size);
    // The cell menu of the grid at a model index.
    void showCellMenu(const QModelIndex& index, const QPoint& globalPos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildTree();
    void syncControls();
    // Spans, sizes and the selected cell after the grid's shape changed.
    void layoutGrid();
    void editorChanged(const EditorChange& change);
    void pushStep(const char* text);
    void applyZoom();
    void cellClicked(const QModelIndex& index);
    void scopeChosen(QTreeWidgetItem* item);

    session::Session& session_;
    ui_base::IniSettings& ini_;
    WeekEditor editor_;
    WeekGridModel* model_;
    QUndoStack* undoStack_;
    ChangeNotifier<EditorChange>::Token subscription_ = 0;
    std::array<QCheckBox*, 8> chkDay_{};
    std::array<QSpinBox*, 4> edtJie_{};
    QTreeWidget* tvBanGudin_;
    QTableView* grid_;
    QList<QPushButton*> commands_;
    bool syncing_ = false;
    bool readOnly_ = false;
};

}  // namespace karvela::model::ui
