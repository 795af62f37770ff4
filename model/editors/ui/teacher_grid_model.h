// TeacherGridModel: the assignment grid "4.教师2" over a TeacherEditor: one row
// per class, one column per subject (ids 1..n in order, so class b is row b - 1
// and subject k column k - 1). A cell lists its teachers, with their periods
// when "显示节数" is on; its colour says whether the class has no periods of the
// subject (disabled), is fully assigned, or not. The model follows the editor's
// cell events with one dataChanged per changed cell and holds no data itself.
#pragma once

#include <QAbstractTableModel>
#include <QColor>

#include "model/editors/teacher_editor.h"

namespace karvela::model::ui {

class TeacherGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TeacherGridModel(TeacherEditor& editor, QObject* parent = nullptr);
    ~TeacherGridModel() override;

    static QColor colourOf(CellState state);

    void setShowPeriods(bool show);
    bool showPeriods() const { return showPeriods_; }
    // The cell of (class, subject).
    QModelIndex cellIndex(int banid, int kemuid) const { return index(banid - 1, kemuid - 1); }
    static int classOf(const QModelIndex& index) { return index.row() + 1; }
    static int subjectOf(const QModelIndex& index) { return index.column() + 1; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void editorChanged(const EditorChange& change);

    TeacherEditor& editor_;
    ChangeNotifier<EditorChange>::Token subscription_;
    bool showPeriods_ = true;
};

}  // namespace karvela::model::ui
