/*
 * Presents a TeacherEditor's top-level rows as a flat Qt table whose columns depend on the chosen
 * layout, and keeps attached views in step by turning the editor's Before/After change events into
 * Qt's begin/end row signals and narrow dataChanged signals. Every column index is mapped through
 * columns_ to a ColumnKind, so data, headerData, flags and setData all branch on the kind and not
 * on the position. Name and tick edits go straight back to the editor, and name edits are also
 * pushed onto the undo stack. Dropped "剩余任课" entries are decoded into cell keys and only announced
 * through remainingDropped.
 */
#include "model/editors/ui/teacher_list_model.h"

#include <QBrush>
#include <QColor>
#include <QDataStream>
#include <QMimeData>
#include <QUndoStack>
#include <algorithm>

#include "model/editors/ui/editor_command.h"

namespace karvela::model::ui {

namespace {
// Shorthand for turning the editor's std::string fields into QString for the view.
QString q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

// The subscription made here sends every later editor change to editorChanged, and the destructor
// removes it with the same token, so the editor must outlive this model.
TeacherListModel::TeacherListModel(TeacherEditor& editor, Layout layout, QObject* parent)
    : QAbstractTableModel(parent),
      editor_(editor),
      subscription_(editor.changes().subscribe([this](const EditorChange& c) { editorChanged(c); })),
      layout_(layout) {
    using K = ColumnKind;
    // List has five columns and Window three, so the same kind can sit at different indices, and
    // ShortName and Preferences are absent from Window.
    if (layout == Layout::List)
        columns_ = {K::Number, K::Name, K::ShortName, K::Summary, K::Preferences};
    else
        columns_ = {K::Number, K::Name, K::Summary};
}

TeacherListModel::~TeacherListModel() { editor_.changes().unsubscribe(subscription_); }

// Linear search over columns_, returning -1 when the layout lacks the kind, e.g. Preferences in
// Window.
int TeacherListModel::columnOf(ColumnKind kind) const {
    for (int c = 0; c < static_cast<int>(columns_.size()); ++c)
        if (columns_[c] == kind) return c;
    return -1;
}

void TeacherListModel::editorChanged(const EditorChange& c) {
    using Kind = EditorChange::Kind;
    // Each change arrives twice, before and after the editor alters its rows; the Before call
    // opens Qt's begin bracket and the After call closes it, so the two must pair.
    const bool before = c.phase == EditorChange::Phase::Before;
    // The Number column shows r + 1, so rows that merely shifted need their number repainted; only
    // DisplayRole on column 0 is announced, and nothing when the start is past the end.
    auto renumberFrom = [this](int row) {
        if (row < rowCount()) emit dataChanged(index(row, 0), index(rowCount() - 1, 0), {Qt::DisplayRole});
    };
    // Only top-level changes (parent -1) correspond to rows of this table; the rest are ignored.
    if (c.parent != -1) return;
    switch (c.kind) {
        case Kind::Reset:
            if (before)
                beginResetModel();
            else
                endResetModel();
            break;
        case Kind::Insert:
            if (before) {
                beginInsertRows({}, c.first, c.last);
            } else {
                endInsertRows();
                // Rows after the inserted block moved down; e.g. inserting rows 2..3 into 6 rows
                // renumbers rows 4..7 of the new 8.
                renumberFrom(c.last + 1);
            }
            break;
        case Kind::Remove:
            if (before) {
                beginRemoveRows({}, c.first, c.last);
            } else {
                endRemoveRows();
                // Rows from the first removed position on now hold teachers that moved up;
                // removing the last rows leaves nothing to renumber.
                renumberFrom(c.first);
            }
            break;
        case Kind::Move:
            if (before) {
                // Qt's move destination is the row before which the block lands, counted before
                // the move, so a downward move needs to + 1: moving row 1 to 3 passes 4, moving
                // row 3 to 1 passes 1.
                beginMoveRows({}, c.first, c.last, {}, c.to > c.first ? c.to + 1 : c.to);
            } else {
                endMoveRows();
                // Every row between the old and new position changed its number, e.g. rows 1..3
                // after moving 1 to 3.
                const int low = std::min(c.first, c.to), high = std::max(c.first, c.to);
                emit dataChanged(index(low, 0), index(high, 0), {Qt::DisplayRole});
            }
            break;
        case Kind::Values: {
            // An empty range announces nothing.
            if (c.last < c.first) break;
            // A column is repainted only when the changed field bits include the field it shows;
            // Number follows TickField because it carries the tick box.
            for (int col = 0; col < columnCount(); ++col) {
                bool shows = false;
                switch (columns_[col]) {
                    case ColumnKind::Number: shows = c.fields & TeacherEditor::TickField; break;
                    case ColumnKind::Name: shows = c.fields & TeacherEditor::NameField; break;
                    case ColumnKind::ShortName: shows = c.fields & TeacherEditor::ShortNameField; break;
                    case ColumnKind::Summary: shows = c.fields & TeacherEditor::AssignmentsField; break;
                    case ColumnKind::Preferences: shows = c.fields & TeacherEditor::PreferencesField; break;
                }
                if (shows) emit dataChanged(index(c.first, col), index(c.last, col));
            }
            break;
        }
        case Kind::Layout: break;
    }
}

int TeacherListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : editor_.rowCount(); }

int TeacherListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant TeacherListModel::data(const QModelIndex& index, int role) const {
    // A view can still hold an index past the end after rows were removed; such indexes return
    // nothing.
    if (!index.isValid() || index.row() >= editor_.rowCount()) return {};
    const int r = index.row();
    const ColumnKind kind = columns_[index.column()];
    const TeacherRow& row = editor_.row(r);
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        switch (kind) {
            // The number is the position, not stored data, which is why inserts, removes and moves
            // re-announce it.
            case ColumnKind::Number: return r + 1;
            case ColumnKind::Name: return q(row.name);
            case ColumnKind::ShortName: return q(row.shortName);
            // The List layout passes true to summary, Window passes false; the tooltip below
            // always passes false.
            case ColumnKind::Summary: return q(editor_.summary(r, layout_ == Layout::List));
            case ColumnKind::Preferences: return q(editor_.TeshuStr_Tea(r));
        }
    }
    if (role == Qt::CheckStateRole && kind == ColumnKind::Number) return row.ticked ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::BackgroundRole && kind == ColumnKind::Number) return QBrush(QColor("#eef2f7"));
    if (role == Qt::ToolTipRole && kind == ColumnKind::Summary) return q(editor_.summary(r, false));
    return {};
}

QVariant TeacherListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only horizontal sections inside the current column count have headers.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    const ColumnKind kind = columns_[section];
    if (role == Qt::ToolTipRole) {
        if (kind == ColumnKind::Name && layout_ == Layout::Window) return QString("点击编辑教师名称");
        if (kind == ColumnKind::ShortName) return QString("单击列标题可批量填充简称");
        return {};
    }
    if (role != Qt::DisplayRole) return {};
    switch (kind) {
        case ColumnKind::Number: return layout_ == Layout::Window ? QString("序号<双击>") : QString("序号");
        case ColumnKind::Name: return QString("教师全称");
        case ColumnKind::ShortName: return QString("教师简称");
        case ColumnKind::Summary: return layout_ == Layout::Window ? QString("  已任课  >>>") : QString("任课情况");
        case ColumnKind::Preferences: return QString("尽量、一定、不排");
    }
    return {};
}

Qt::ItemFlags TeacherListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // Every valid cell accepts drops, so a drop on any column of a row reaches dropMimeData with
    // that row as parent.
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
    switch (columns_[index.column()]) {
        // Ticking stays possible in read-only mode, matching setData, which handles CheckStateRole
        // before checking readOnly_.
        case ColumnKind::Number: f |= Qt::ItemIsUserCheckable; break;
        case ColumnKind::Name:
        case ColumnKind::ShortName:
            if (!readOnly_) f |= Qt::ItemIsEditable;
            break;
        default: break;
    }
    return f;
}

bool TeacherListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid()) return false;
    const int r = index.row();
    const ColumnKind kind = columns_[index.column()];
    // The tick goes to the editor directly, with no undo step.
    if (role == Qt::CheckStateRole && kind == ColumnKind::Number) {
        editor_.setTicked(r, value.toInt() == Qt::Checked);
        return true;
    }
    if (role != Qt::EditRole || readOnly_) return false;
    // Surrounding whitespace is trimmed, so " Li " is stored as "Li".
    const std::string text = value.toString().trimmed().toStdString();
    if (kind == ColumnKind::Name)
        editor_.setName(r, text);
    else if (kind == ColumnKind::ShortName)
        editor_.setShortName(r, text);
    else
        return false;
    // Reached only after a name or short-name change; undoStack_ is null unless setUndoStack was
    // called.
    pushEdit(undoStack_, editor_, QString("修改教师"));
    return true;
}

Qt::DropActions TeacherListModel::supportedDropActions() const { return Qt::CopyAction | Qt::MoveAction; }

QStringList TeacherListModel::mimeTypes() const { return {kRemainingMime}; }

bool TeacherListModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int row, int,
                                       const QModelIndex& parent) const {
    // A drop needs a target, either onto a row (valid parent) or between rows (row >= 0); space
    // below the rows gives neither.
    return !readOnly_ && data && data->hasFormat(kRemainingMime) && (parent.isValid() || row >= 0);
}

bool TeacherListModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                    const QModelIndex& parent) {
    if (!canDropMimeData(data, action, row, column, parent)) return false;
    // A drop between rows targets the row after the gap, which equals rowCount after the last row
    // and is refused by the next check.
    const int target = parent.isValid() ? parent.row() : row;
    if (target < 0 || target >= rowCount()) return false;
    QList<int> keys;
    // The payload is a QDataStream-serialised QList<int> of cell keys; an empty list is refused.
    QDataStream in(data->data(kRemainingMime));
    in >> keys;
    if (keys.isEmpty()) return false;
    emit remainingDropped(target, keys);
    // The entries stay in "剩余任课" until the editor takes them: nothing to remove at the source.
    return false;
}

}  // namespace karvela::model::ui
