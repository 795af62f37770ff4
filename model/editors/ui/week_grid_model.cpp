#include "model/editors/ui/week_grid_model.h"

#include <QBrush>
#include <QColor>
#include <QFont>

namespace karvela::model::ui {

namespace {
const char* const kWeekdayNames[8] = {"", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期日"};
const char* const kNoonNames[4] = {"", "上午", "下午", "晚上"};
QString q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

WeekGridModel::WeekGridModel(WeekEditor& editor, QObject* parent) : QAbstractTableModel(parent), editor_(editor) {}

void WeekGridModel::refresh() {
    beginResetModel();
    lines_ = editor_.lines();
    days_ = editor_.selectedDays();
    transposed_ = editor_.daysAsRows();
    endResetModel();
}

void WeekGridModel::refreshCells() {
    if (rowCount() > 0 && columnCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int WeekGridModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || lines_.empty()) return 0;
    return transposed_ ? logicalColumns() : logicalRows();
}

int WeekGridModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid() || lines_.empty()) return 0;
    return transposed_ ? logicalRows() : logicalColumns();
}

WeekGridModel::Cell WeekGridModel::logicalCell(int row, int column) const {
    Cell cell;
    if (row == 0) {
        if (column < 2)
            cell.kind = Cell::Corner;
        else {
            cell.kind = Cell::DayHeading;
            cell.weekday = days_[column - 2];
        }
        return cell;
    }
    const WeekLine& line = lines_[row - 1];
    if (line.kind == WeekLine::Public) {
        if (column >= 1) {
            cell.kind = Cell::PublicLabel;
            cell.gap = line.index;
        }
        return cell;
    }
    if (column == 0) {
        cell.kind = Cell::Noon;
        cell.period = line.index;
    } else if (column == 1) {
        cell.kind = Cell::PeriodLabel;
        cell.period = line.index;
    } else {
        cell.kind = Cell::Slot;
        cell.weekday = days_[column - 2];
        cell.period = line.index;
    }
    return cell;
}

WeekGridModel::Cell WeekGridModel::cellAt(const QModelIndex& index) const {
    if (!index.isValid()) return {};
    return transposed_ ? logicalCell(index.column(), index.row()) : logicalCell(index.row(), index.column());
}

QModelIndex WeekGridModel::slotIndex(int weekday, int period) const {
    int row = -1, column = -1;
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].kind == WeekLine::Period && lines_[i].index == period) row = static_cast<int>(i) + 1;
    for (std::size_t i = 0; i < days_.size(); ++i)
        if (days_[i] == weekday) column = static_cast<int>(i) + 2;
    if (row < 0 || column < 0) return {};
    return transposed_ ? index(column, row) : index(row, column);
}

std::vector<WeekGridModel::Span> WeekGridModel::spans() const {
    std::vector<Span> logical;
    if (lines_.empty()) return logical;
    logical.push_back({0, 0, 1, 2});
    // A half-day's name spans from its first period to its last.
    for (int noon = 1; noon <= 3; ++noon) {
        int first = -1, last = -1;
        for (std::size_t i = 0; i < lines_.size(); ++i)
            if (lines_[i].kind == WeekLine::Period && lines_[i].noon == noon) {
                if (first < 0) first = static_cast<int>(i) + 1;
                last = static_cast<int>(i) + 1;
            }
        if (first > 0 && last > first) logical.push_back({first, 0, last - first + 1, 1});
    }
    // A public activity is one cell across the period column and the days.
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].kind == WeekLine::Public && logicalColumns() > 2)
            logical.push_back({static_cast<int>(i) + 1, 1, 1, logicalColumns() - 1});
    if (!transposed_) return logical;
    std::vector<Span> out;
    for (const Span& s : logical) out.push_back({s.column, s.row, s.columns, s.rows});
    return out;
}

QVariant WeekGridModel::data(const QModelIndex& index, int role) const {
    const Cell cell = cellAt(index);
    switch (role) {
        case Qt::DisplayRole:
            switch (cell.kind) {
                case Cell::Corner: return QString("星期/节次");
                case Cell::DayHeading: return QString(kWeekdayNames[cell.weekday]);
                case Cell::Noon: return QString(kNoonNames[editor_.noonOf(cell.period)]);
                case Cell::PeriodLabel: {
                    QString text = q(editor_.periodName(cell.period));
                    if (!editor_.periodTime(cell.period).empty()) text += "\n" + q(editor_.periodTime(cell.period));
                    return text;
                }
                case Cell::PublicLabel: {
                    QString text = q(editor_.publicName(cell.gap));
                    if (!editor_.publicTime(cell.gap).empty()) text += "  " + q(editor_.publicTime(cell.gap));
                    return text;
                }
                case Cell::Slot: return q(editor_.cellText(cell.weekday, cell.period));
                case Cell::None: return {};
            }
            return {};
        case Qt::TextAlignmentRole: return int(Qt::AlignCenter);
        case Qt::BackgroundRole:
            switch (cell.kind) {
                case Cell::Corner:
                case Cell::DayHeading:
                case Cell::Noon:
                case Cell::PeriodLabel: return QBrush(QColor("#e6edf7"));
                case Cell::PublicLabel: return QBrush(QColor("#fff4cf"));
                case Cell::Slot: {
                    const std::string text = editor_.cellText(cell.weekday, cell.period);
                    if (text == WeekEditor::kDiffers) return QBrush(QColor("#ffd9d9"));
                    if (!text.empty()) return QBrush(QColor("#ffe6c7"));
                    return {};
                }
                case Cell::None: return QBrush(QColor("#f3f5f8"));
            }
            return {};
        case Qt::ForegroundRole:
            if (cell.kind == Cell::Slot && editor_.cellText(cell.weekday, cell.period) == WeekEditor::kDiffers)
                return QBrush(QColor("#b3261e"));
            return {};
        case Qt::FontRole:
            if (cell.kind == Cell::Corner || cell.kind == Cell::DayHeading || cell.kind == Cell::Noon) {
                QFont f;
                f.setBold(true);
                return f;
            }
            return {};
        case Qt::ToolTipRole:
            if (cell.kind == Cell::Slot) return QString("单击：设为“无课”或恢复上课；右键：更多选择");
            if (cell.kind == Cell::PublicLabel) return QString("右键：修改或删除此公共时段");
            return {};
        default: return {};
    }
}

Qt::ItemFlags WeekGridModel::flags(const QModelIndex& index) const {
    const Cell cell = cellAt(index);
    if (cell.kind == Cell::Slot) return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return Qt::ItemIsEnabled;
}

}  // namespace karvela::model::ui
