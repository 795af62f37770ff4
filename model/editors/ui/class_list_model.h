// ClassListModel: the grades and classes of a ClassEditor as a two-level tree
// (grades, each with its classes) for the list "lvBanji". Names are edited in
// place; a class can be dragged to another place or grade. Every change goes
// through the editor's operations; the model only shows their result.
#pragma once

#include <QAbstractItemModel>

#include "model/editors/class_editor.h"

namespace karvela::model::ui {

class ClassListModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit ClassListModel(ClassEditor& editor, QObject* parent = nullptr);

    // Rebuilds the view after the editor changed outside the model.
    void refresh();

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
    void edited();

private:
    ClassEditor& editor_;
};

}  // namespace karvela::model::ui
