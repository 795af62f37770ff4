// SubjectTotalsModel: the rows under the subject grid, column for column: the
// weekly periods per grade ("节数合计", red above the capacity), the capacity
// ("课时容量") and the hints under the columns. Its columns are the grid's (it
// starts afresh with the grid); its totals follow the editor's change events.
#pragma once

#include <QAbstractTableModel>

#include "common/change_notifier.h"
#include "model/editors/editor_change.h"

namespace karvela::model::ui {

class SubjectGridModel;

class SubjectTotalsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Row { Totals, Capacity, Hints, RowCount };

    explicit SubjectTotalsModel(const SubjectGridModel& grid, QObject* parent = nullptr);
    ~SubjectTotalsModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    void editorChanged(const EditorChange& change);

    const SubjectGridModel& grid_;
    ChangeNotifier<EditorChange>::Token subscription_;
};

}  // namespace karvela::model::ui
