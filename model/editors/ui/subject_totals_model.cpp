/*
 * Supplies the footer under the subject grid. It has the same columns as the grid model and resets
 * along with it. For each Grade column it shows the period total and the capacity, and the total
 * is red and bold when it is over capacity. The Name column holds the row labels, and some other
 * columns show hint text in the Hints row. It follows the editor's change events itself and
 * refreshes only the Totals cells that are affected.
 */
#include "model/editors/ui/subject_totals_model.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <algorithm>

#include "model/editors/ui/subject_grid_model.h"

namespace karvela::model::ui {

using Kind = SubjectGridModel::ColumnKind;

SubjectTotalsModel::SubjectTotalsModel(const SubjectGridModel& grid, QObject* parent)
    : QAbstractTableModel(parent),
      grid_(grid),
      subscription_(grid.editor().changes().subscribe([this](const EditorChange& c) { editorChanged(c); })) {
    // Passing on the grid's reset keeps columnCount and the column kinds in step with the grid
    // model.
    connect(&grid, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(&grid, &QAbstractItemModel::modelReset, this, [this] { endResetModel(); });
}

// The token from the constructor's subscription is handed back so the editor stops calling this
// model.
SubjectTotalsModel::~SubjectTotalsModel() { grid_.editor().changes().unsubscribe(subscription_); }

void SubjectTotalsModel::editorChanged(const EditorChange& c) {
    using EK = EditorChange::Kind;
    // The totals change when periods change, or when a row with periods comes or goes.
    const bool periods = c.kind == EK::Values && (c.fields == 0 || (c.fields & SubjectEditor::PeriodsField));
    // Inserts and removes count only in their After phase, once the rows are in place.
    const bool rows = (c.kind == EK::Insert || c.kind == EK::Remove) && c.phase == EditorChange::Phase::After;
    if (!periods && !rows) return;
    const auto& editor = grid_.editor();
    for (int col = 0; col < columnCount(); ++col) {
        const auto& column = grid_.column(col);
        if (column.kind != Kind::Grade) continue;
        // With keys present, a Grade column refreshes only if one of its classes is among them.
        // Example: keys {12} refresh just the grades whose classesOf contains 12.
        if (periods && !c.keys.empty()) {
            const auto classes = editor.classesOf(column.id);
            if (std::none_of(classes.begin(), classes.end(), [&](int b) {
                    return std::find(c.keys.begin(), c.keys.end(), b) != c.keys.end();
                }))
                continue;
        }
        emit dataChanged(index(Totals, col), index(Totals, col));
    }
}

int SubjectTotalsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : RowCount; }

int SubjectTotalsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : grid_.columnCount();
}

QVariant SubjectTotalsModel::data(const QModelIndex& index, int role) const {
    // Cells beyond the grid's column count return nothing.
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
        // overCapacity marks the Totals cell red here, bold under FontRole and with a tooltip
        // below.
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
    // Every row except Hints gets the shaded background.
    if (role == Qt::BackgroundRole && index.row() != Hints) return QBrush(QColor("#eef2f7"));
    if (role == Qt::ToolTipRole && index.row() == Totals && col.kind == Kind::Grade && editor.overCapacity(col.id))
        return QString("节数合计超出了课时容量");
    return {};
}

}  // namespace karvela::model::ui
