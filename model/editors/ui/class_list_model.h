// ClassListModel: the grades and classes of a ClassEditor as a two-level tree
// (grades, each with its classes) for the list "lvBanji". Names are edited in
// place; a class can be dragged to another place or grade. Every change goes
// through the editor's operations and onto the undo stack; the model follows the
// editor's change events with narrow signals and resets only on a load.
#pragma once

#include <QAbstractItemModel>

#include "model/editors/class_editor.h"

class QUndoStack;

namespace karvela::model::ui {

class ClassListModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit ClassListModel(ClassEditor& editor, QObject* parent = nullptr);
    ~ClassListModel() override;

    // Where the edits made through the model (names, drops) go as steps.
    void setUndoStack(QUndoStack* stack) { undoStack_ = stack; }

    QModelIndex gradeIndex(int grade) const;
    QModelIndex classIndex(ClassPosition at) const;
    // The grade and class an index stands for (cls -1 for a grade row).
    ClassPosition positionOf(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

signals:
    // A class was dropped somewhere; `at` is where it is now.
    void classMoved(karvela::model::ClassPosition at);

private:
    void editorChanged(const EditorChange& change);
    // The grade at position `grade` as a parent index; the top level for -1.
    QModelIndex parentIndex(int grade) const;
    int gradeWithKey(quintptr key) const;

    ClassEditor& editor_;
    ChangeNotifier<EditorChange>::Token subscription_;
    QUndoStack* undoStack_ = nullptr;
};

}  // namespace karvela::model::ui
