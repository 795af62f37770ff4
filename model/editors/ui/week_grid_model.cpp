/*
 * Presents the WeekEditor's week layout as a Qt table. Logical rows are a headings row followed by
 * one row per line (a period or a public activity); logical columns are a half-day column, a label
 * column and one column per selected day. rows_ and columns_ hold the keys currently shown,
 * swapped when the editor lays days out as rows. The model subscribes to editor changes and keeps
 * the keys in step through a full reset, an incremental reshape or dataChanged signals. cellAt
 * classifies each index into a Cell kind, and data, flags and spans answer from that kind.
 */
#include "model/editors/ui/week_grid_model.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <algorithm>

namespace karvela::model::ui {

namespace {
// Index 0 is empty so that weekday numbers 1 to 7 index the table directly; kNoonNames does the
// same for half-days 1 to 3.
const char* const kWeekdayNames[8] = {"", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期日"};
const char* const kNoonNames[4] = {"", "上午", "下午", "晚上"};
QString q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

WeekGridModel::WeekGridModel(WeekEditor& editor, QObject* parent)
    : QAbstractTableModel(parent),
      editor_(editor),
      subscription_(editor.changes().subscribe([this](const EditorChange& c) { editorChanged(c); })) {
    // When the editor lays days out as rows, the shown rows take the logical columns and the shown
    // columns take the logical rows.
    rows_ = editor_.daysAsRows() ? logicalColumns() : logicalRows();
    columns_ = editor_.daysAsRows() ? logicalRows() : logicalColumns();
}

// Unsubscribing stops the editor from calling editorChanged on a destroyed model.
WeekGridModel::~WeekGridModel() { editor_.changes().unsubscribe(subscription_); }

std::vector<WeekGridModel::Key> WeekGridModel::logicalRows() const {
    std::vector<Key> keys;
    const auto lines = editor_.lines();
    // With no lines, both key lists are empty, so the grid shows nothing, not even its headings.
    if (lines.empty()) return keys;
    keys.push_back({Key::Headings});
    for (const WeekLine& line : lines) keys.push_back({line.kind == WeekLine::Period ? Key::Period : Key::Public, line.index});
    return keys;
}

std::vector<WeekGridModel::Key> WeekGridModel::logicalColumns() const {
    std::vector<Key> keys;
    if (editor_.lines().empty()) return keys;
    keys.push_back({Key::NoonColumn});
    keys.push_back({Key::LabelColumn});
    for (int w : editor_.selectedDays()) keys.push_back({Key::Day, w});
    return keys;
}

// Brings shown to target through single row or column removals and insertions instead of a model
// reset. Removals run from the back so earlier indices stay valid. Example: shown [H, P1, P3] and
// target [H, P1, P2, P3]. Nothing is removed; at i = 2, P3 differs from P2, so P2 is inserted
// there, which gives the target.
void WeekGridModel::reshape(std::vector<Key>& shown, const std::vector<Key>& target, bool rows) {
    auto in = [](const std::vector<Key>& keys, const Key& k) { return std::find(keys.begin(), keys.end(), k) != keys.end(); };
    for (int i = static_cast<int>(shown.size()) - 1; i >= 0; --i) {
        if (in(target, shown[i])) continue;
        rows ? beginRemoveRows({}, i, i) : beginRemoveColumns({}, i, i);
        shown.erase(shown.begin() + i);
        rows ? endRemoveRows() : endRemoveColumns();
    }
    // Both lists keep their common keys in the same order (lines by period, days by
    // weekday), so inserting the new ones in place gives the target.
    for (int i = 0; i < static_cast<int>(target.size()); ++i) {
        if (i < static_cast<int>(shown.size()) && shown[i] == target[i]) continue;
        rows ? beginInsertRows({}, i, i) : beginInsertColumns({}, i, i);
        shown.insert(shown.begin() + i, target[i]);
        rows ? endInsertRows() : endInsertColumns();
    }
    Q_ASSERT(shown == target);
}

void WeekGridModel::editorChanged(const EditorChange& c) {
    using Kind = EditorChange::Kind;
    switch (c.kind) {
        case Kind::Reset:
            // A reset arrives in two phases: the model begins its reset before the editor changes
            // and rebuilds both key lists afterwards.
            if (c.phase == EditorChange::Phase::Before) {
                beginResetModel();
            } else {
                rows_ = editor_.daysAsRows() ? logicalColumns() : logicalRows();
                columns_ = editor_.daysAsRows() ? logicalRows() : logicalColumns();
                endResetModel();
            }
            break;
        case Kind::Layout: {
            // Both axes reshape toward the new layout. Every cell is then refreshed, because rows
            // that stayed may read differently.
            const bool transposed = editor_.daysAsRows();
            reshape(rows_, transposed ? logicalColumns() : logicalRows(), true);
            reshape(columns_, transposed ? logicalRows() : logicalColumns(), false);
            // Captions, times and half-days may read differently on the rows that stayed.
            if (rowCount() > 0 && columnCount() > 0)
                emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
            break;
        }
        case Kind::Values:
            if (c.keys.empty()) {
                // Every slot: the scope changed.
                if (rowCount() > 0 && columnCount() > 0)
                    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
                break;
            }
            for (int key : c.keys) {
                // A slot key packs weekday and period as weekday*32 + period, so key 67 is weekday
                // 2, period 3. Slots not currently shown give an invalid index and are skipped.
                const QModelIndex slot = slotIndex(key / 32, key % 32);
                if (slot.isValid()) emit dataChanged(slot, slot);
            }
            break;
        default: break;
    }
}

int WeekGridModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: a valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int WeekGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

// Classifies a cell from its logical row and column keys. In the headings row, a day column gives
// that day's heading and the other two columns give the corner. In a public row, every column
// except the half-day one shows the activity label, and the half-day cell stays
// default-constructed. In a period row, the cell is the half-day name, the period label, or the
// slot for that day.
WeekGridModel::Cell WeekGridModel::cellOf(const Key& row, const Key& column) const {
    Cell cell;
    if (row.kind == Key::Headings) {
        if (column.kind == Key::Day) {
            cell.kind = Cell::DayHeading;
            cell.weekday = column.index;
        } else {
            cell.kind = Cell::Corner;
        }
        return cell;
    }
    if (row.kind == Key::Public) {
        if (column.kind != Key::NoonColumn) {
            cell.kind = Cell::PublicLabel;
            cell.gap = row.index;
        }
        return cell;
    }
    cell.period = row.index;
    switch (column.kind) {
        case Key::NoonColumn: cell.kind = Cell::Noon; break;
        case Key::LabelColumn: cell.kind = Cell::PeriodLabel; break;
        default:
            cell.kind = Cell::Slot;
            cell.weekday = column.index;
            break;
    }
    return cell;
}

WeekGridModel::Cell WeekGridModel::cellAt(const QModelIndex& index) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    const Key& r = rows_[index.row()];
    const Key& c = columns_[index.column()];
    // Transposed, the shown rows are logical columns.
    const bool logicalRow = r.kind == Key::Headings || r.kind == Key::Period || r.kind == Key::Public;
    return logicalRow ? cellOf(r, c) : cellOf(c, r);
}

QModelIndex WeekGridModel::slotIndex(int weekday, int period) const {
    // Looks for the period among the rows and the day among the columns first, then the transposed
    // way round. The index is invalid when either key is not shown.
    const Key line{Key::Period, period}, day{Key::Day, weekday};
    auto at = [](const std::vector<Key>& keys, const Key& k) {
        auto it = std::find(keys.begin(), keys.end(), k);
        return it == keys.end() ? -1 : static_cast<int>(it - keys.begin());
    };
    int row = at(rows_, line), column = at(columns_, day);
    if (row < 0 || column < 0) {
        row = at(rows_, day);
        column = at(columns_, line);
    }
    if (row < 0 || column < 0) return {};
    return index(row, column);
}

int WeekGridModel::lineNoon(int period) const { return editor_.noonOf(period); }

std::vector<WeekGridModel::Span> WeekGridModel::spans() const {
    std::vector<Span> out;
    if (rows_.empty() || columns_.empty()) return out;
    // The grid is transposed exactly when the first shown row is not the headings row.
    const bool transposed = !(rows_.front().kind == Key::Headings);
    const auto& lines = transposed ? columns_ : rows_;  // logical rows, headings first
    const int across = static_cast<int>(transposed ? rows_.size() : columns_.size());
    std::vector<Span> logical;
    logical.push_back({0, 0, 1, 2});
    // A half-day's name spans from its first period to its last.
    for (int noon = 1; noon <= 3; ++noon) {
        int first = -1, last = -1;
        for (std::size_t i = 1; i < lines.size(); ++i)
            if (lines[i].kind == Key::Period && lineNoon(lines[i].index) == noon) {
                if (first < 0) first = static_cast<int>(i);
                last = static_cast<int>(i);
            }
        // A half-day with a single period gets no span.
        if (first > 0 && last > first) logical.push_back({first, 0, last - first + 1, 1});
    }
    // A public activity is one cell across the period column and the days.
    for (std::size_t i = 1; i < lines.size(); ++i)
        if (lines[i].kind == Key::Public && across > 2) logical.push_back({static_cast<int>(i), 1, 1, across - 1});
    if (!transposed) return logical;
    // Swapping row with column and rows with columns transposes each span.
    for (const Span& s : logical) out.push_back({s.column, s.row, s.columns, s.rows});
    return out;
}

// Colours follow the cell kind. Headings and labels are blue-grey and public activities pale
// yellow. Slots are coloured by their text: kDiffers is shown dark red on pink, any other
// non-empty text on orange, and empty slots are left unpainted. Every cell is centred.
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
    if (!index.isValid()) return Qt::NoItemFlags;
    const Cell cell = cellAt(index);
    // Only slots can be selected, and the model marks no cell as editable.
    if (cell.kind == Cell::Slot) return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return Qt::ItemIsEnabled;
}

}  // namespace karvela::model::ui
