#include "model/editors/ui/subject_totals_model.h"

#include <QBrush>
#include <QColor>
#include <QFont>

#include "model/editors/ui/subject_grid_model.h"

namespace karvela::model::ui {

using Kind = SubjectGridModel::ColumnKind;

SubjectTotalsModel::SubjectTotalsModel(const SubjectGridModel& grid, QObject* parent)
    : QAbstractTableModel(parent), grid_(grid) {}

void SubjectTotalsModel::refresh() {
    beginResetModel();
    endResetModel();
}

int SubjectTotalsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : RowCount; }

int SubjectTotalsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : grid_.columnCount();
}

QVariant SubjectTotalsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.column() >= grid_.columnCount()) return {};
    const auto& col = grid_.column(index.column());
    const auto& editor = grid_.editor();
    if (role == Qt::DisplayRole) {
        if (col.kind == Kind::Name) {
            if (index.row() == Totals) return QString("节数合计");
            if (index.row() == Capacity) return QString("课时容量");
            return {};
        }
        if (col.kind == Kind::Grade) {
            if (index.row() == Totals) return QString::fromStdString(editor.totalText(col.id));
            if (index.row() == Capacity) return QString::fromStdString(editor.capacityText(col.id));
            return {};
        }
        if (index.row() != Hints) return {};
        switch (col.kind) {
            case Kind::RoomLimit: return QString("场室限制");
            case Kind::Lianpai: return QString("一般\n不用连堂");
            case Kind::Jdyz: return QString("一般\n只设主课");
            case Kind::Preferences: return QString("可弹出预设窗口进行设置");
            default: return {};
        }
    }
    if (role == Qt::ForegroundRole) {
        if (index.row() == Totals && col.kind == Kind::Grade && editor.overCapacity(col.id)) return QBrush(Qt::red);
        if (index.row() == Hints) return QBrush(QColor("#6b7a8f"));
        return {};
    }
    if (role == Qt::FontRole && index.row() == Totals && col.kind == Kind::Grade && editor.overCapacity(col.id)) {
        QFont f;
        f.setBold(true);
        return f;
    }
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
    if (role == Qt::BackgroundRole && index.row() != Hints) return QBrush(QColor("#eef2f7"));
    if (role == Qt::ToolTipRole && index.row() == Totals && col.kind == Kind::Grade && editor.overCapacity(col.id))
        return QString("节数合计超出了课时容量");
    return {};
}

}  // namespace karvela::model::ui
