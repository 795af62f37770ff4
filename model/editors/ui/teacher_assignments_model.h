// TeacherAssignmentsModel: the assignments of one teacher in the list "4.教师"
// ("班级", "科目", "节数", "合班"), in entry order. Dragging one onto another asks
// the tab to combine them (combineRequested). It follows the editor's events for
// its teacher: rows come and go one by one as entries are added or freed.
#pragma once

#include <QAbstractTableModel>
#include <vector>

#include "model/editors/teacher_editor.h"

namespace karvela::model::ui {

class TeacherAssignmentsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr const char* kEntryMime = "application/x-karvela-assignment";

    explicit TeacherAssignmentsModel(TeacherEditor& editor, QObject* parent = nullptr);
    ~TeacherAssignmentsModel() override;

    // Shows the assignments of teacher id `teaid` (0: none).
    void setTeacher(int teaid);
    int teacher() const { return teaid_; }
    int entry(int row) const { return entries_[row]; }
    int rowOfEntry(int entry) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDropActions() const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

signals:
    void combineRequested(int fromEntry, int ontoEntry);

private:
    void editorChanged(const EditorChange& change);
    void follow();

    TeacherEditor& editor_;
    ChangeNotifier<EditorChange>::Token subscription_;
    int teaid_ = 0;
    std::vector<int> entries_;
    bool resetting_ = false;  // between the editor's Reset Before and After
};

}  // namespace karvela::model::ui
