// TeacherListModel: a TeacherEditor's teacher rows as a table, laid out for the
// list "4.教师" ("序号", "教师全称", "教师简称", "任课情况", "尽量、一定、不排") or for
// the teacher window "教师名单" ("序号<双击>", "教师全称", "  已任课  >>>"). The
// number column carries the tick boxes; names are edited in place (one step on
// the undo stack each). Entries of "剩余任课" dropped on a row are handed to the
// tab (remainingDropped), which asks for the periods. The model follows the
// editor's change events with narrow signals.
#pragma once

#include <QAbstractTableModel>
#include <vector>

#include "model/editors/teacher_editor.h"

class QUndoStack;

namespace karvela::model::ui {

class TeacherListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class Layout { List, Window };
    enum class ColumnKind { Number, Name, ShortName, Summary, Preferences };
    static constexpr const char* kRemainingMime = "application/x-karvela-remaining";

    TeacherListModel(TeacherEditor& editor, Layout layout, QObject* parent = nullptr);
    ~TeacherListModel() override;

    void setUndoStack(QUndoStack* stack) { undoStack_ = stack; }
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
    int columnOf(ColumnKind kind) const;
    ColumnKind column(int c) const { return columns_[c]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

signals:
    // Cells of "剩余任课" (TeacherEditor::cellKey) were dropped on teacher row `row`.
    void remainingDropped(int row, const QList<int>& cellKeys);

private:
    void editorChanged(const EditorChange& change);

    TeacherEditor& editor_;
    ChangeNotifier<EditorChange>::Token subscription_;
    Layout layout_;
    std::vector<ColumnKind> columns_;
    QUndoStack* undoStack_ = nullptr;
    bool readOnly_ = false;
};

}  // namespace karvela::model::ui
