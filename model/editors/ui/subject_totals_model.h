// SubjectTotalsModel: the rows under the subject grid, column for column: the
// weekly periods per grade ("节数合计", red above the capacity), the capacity
// ("课时容量") and the hints under the columns.
#pragma once

#include <QAbstractTableModel>

namespace karvela::model::ui {

class SubjectGridModel;

class SubjectTotalsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Row { Totals, Capacity, Hints, RowCount };

    explicit SubjectTotalsModel(const SubjectGridModel& grid, QObject* parent = nullptr);
    void refresh();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    const SubjectGridModel& grid_;
};

}  // namespace karvela::model::ui
