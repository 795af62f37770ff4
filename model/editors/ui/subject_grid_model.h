// SubjectGridModel: a SubjectEditor's rows as a table. Shown two ways: the
// subject grid "lvKe" (names, one column per grade, room or limit, double
// periods, same pace, preferences) and the per-class view "lvKe_Ban" of one
// grade (one column per class). Edits and row drags call the editor's
// operations and go onto the undo stack; the model follows the editor's change
// events with narrow signals and never holds data of its own.
#pragma once

#include <QAbstractTableModel>
#include <vector>

#include "model/editors/subject_editor.h"

class QUndoStack;

namespace karvela::model::ui {

class SubjectGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class ColumnKind { Number, Name, ShortName, Grade, Class, RoomLimit, Lianpai, Jdyz, Preferences };
    struct Column {
        ColumnKind kind;
        int id = 0;  // the grade id of a Grade column, the class id of a Class column
    };

    explicit SubjectGridModel(SubjectEditor& editor, QObject* parent = nullptr);
    ~SubjectGridModel() override;

    // Where the edits made through the model (cells, drops) go as steps.
    void setUndoStack(QUndoStack* stack) { undoStack_ = stack; }

    // The subject grid (jiid 0) or the per-class view of grade `jiid`: a new set
    // of columns, so the view starts afresh.
    void showGrade(int jiid);
    int shownGrade() const { return jiid_; }

    const Column& column(int c) const { return columns_[c]; }
    const std::vector<Column>& columns() const { return columns_; }
    int columnOf(ColumnKind kind) const;
    SubjectEditor& editor() const { return editor_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

signals:
    // A row was dropped at `row`.
    void rowMoved(int row);

private:
    void buildColumns();
    void editorChanged(const EditorChange& change);
    // Whether column c shows something of `change` (a Values change).
    bool columnShows(const Column& column, const EditorChange& change) const;

    SubjectEditor& editor_;
    ChangeNotifier<EditorChange>::Token subscription_;
    QUndoStack* undoStack_ = nullptr;
    int jiid_ = 0;
    std::vector<Column> columns_;
};

}  // namespace karvela::model::ui
