// RemainingModel: the list "剩余任课" of the teacher list: every (class, subject)
// with periods nobody teaches yet, by class, then subject, with "剩余节数". It
// follows the editor's cell events: an entry appears, changes or goes with its
// cell, never by rebuilding the list. Entries are dragged onto teachers.
#pragma once

#include <QAbstractTableModel>
#include <vector>

#include "model/editors/teacher_editor.h"

namespace karvela::model::ui {

class RemainingModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RemainingModel(TeacherEditor& editor, QObject* parent = nullptr);
    ~RemainingModel() override;

    const RemainingEntry& entry(int row) const { return entries_[row]; }
    int rowOf(int banid, int kemuid) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;

private:
    void editorChanged(const EditorChange& change);
    void cellChanged(int banid, int kemuid);

    TeacherEditor& editor_;
    ChangeNotifier<EditorChange>::Token subscription_;
    std::vector<RemainingEntry> entries_;
};

}  // namespace karvela::model::ui
