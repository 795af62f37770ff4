/*
 * Keeps a sorted copy of the editor's remaining entries and patches it row by row as the editor
 * reports changes. The constructor subscribes to editor.changes() and the destructor unsubscribes
 * with the same token. A Reset pair rebuilds the whole list. Values changes under kCellParent are
 * decoded into (class, subject) cells, and each cell is updated, inserted or removed at its sorted
 * place with the matching begin/end row calls. Dragged rows travel as a list of cell keys under
 * TeacherListModel::kRemainingMime.
 */
#include "model/editors/ui/remaining_model.h"

#include <QDataStream>
#include <QMimeData>
#include <algorithm>
#include <set>

#include "common/text.h"
#include "model/editors/ui/teacher_list_model.h"

namespace karvela::model::ui {

namespace {
// Compares an entry with a (class, subject) pair for lower_bound; cellChanged depends on entries_
// staying sorted by class, then subject.
bool before(const RemainingEntry& e, std::pair<int, int> cell) {
    return std::make_pair(e.ban, e.ke) < cell;
}
}  // namespace

RemainingModel::RemainingModel(TeacherEditor& editor, QObject* parent)
    : QAbstractTableModel(parent),
      editor_(editor),
      subscription_(editor.changes().subscribe([this](const EditorChange& c) { editorChanged(c); })) {
    entries_ = editor_.remainingEntries();
}

RemainingModel::~RemainingModel() { editor_.changes().unsubscribe(subscription_); }

void RemainingModel::editorChanged(const EditorChange& c) {
    using Kind = EditorChange::Kind;
    if (c.kind == Kind::Reset) {
        // The Before half opens the reset while the old entries are still shown; the After half
        // reads the new entries and closes it.
        if (c.phase == EditorChange::Phase::Before) {
            beginResetModel();
        } else {
            entries_ = editor_.remainingEntries();
            endResetModel();
        }
        return;
    }
    // Other kinds of change, and value changes under any other parent, are ignored here.
    if (c.kind != Kind::Values || c.parent != TeacherEditor::kCellParent) return;
    for (int key : c.keys) cellChanged(TeacherEditor::classOfKey(key), TeacherEditor::subjectOfKey(key));
}

void RemainingModel::cellChanged(int banid, int kemuid) {
    const auto cell = std::make_pair(banid, kemuid);
    // Finds the cell's sorted place: its row when listed, otherwise the row it would take. With
    // entries (1,2),(1,5),(2,1), cell (1,4) gives row 1 and is not listed.
    const auto it = std::lower_bound(entries_.begin(), entries_.end(), cell, before);
    const int row = static_cast<int>(it - entries_.begin());
    const bool listed = it != entries_.end() && it->ban == banid && it->ke == kemuid;
    const int left = editor_.remaining(banid, kemuid);
    // A listed cell with periods left only updates column 2. A listed cell with none left loses
    // its row. An unlisted cell with periods left is inserted at the found row. An unlisted cell
    // with none left changes nothing.
    if (listed && left > 0) {
        it->tenths = left;
        emit dataChanged(index(row, 2), index(row, 2));
    } else if (listed) {
        beginRemoveRows({}, row, row);
        entries_.erase(it);
        endRemoveRows();
    } else if (left > 0) {
        beginInsertRows({}, row, row);
        entries_.insert(it, RemainingEntry{banid, kemuid, left});
        endInsertRows();
    }
}

int RemainingModel::rowOf(int banid, int kemuid) const {
    // Linear search by cell; returns -1 when the cell has no row.
    for (int r = 0; r < rowCount(); ++r)
        if (entries_[r].ban == banid && entries_[r].ke == kemuid) return r;
    return -1;
}

int RemainingModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

int RemainingModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QVariant RemainingModel::data(const QModelIndex& index, int role) const {
    // Rows past the end give an empty value.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const RemainingEntry& e = entries_[index.row()];
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
            case 0: return QString::fromStdString(editor_.className(e.ban));
            case 1: return QString::fromStdString(editor_.subjectName(e.ke));
            case 2: return QString::fromStdString(formatTenths(e.tenths));
        }
    }
    // Only the remaining-count column is centred.
    if (role == Qt::TextAlignmentRole && index.column() == 2) return int(Qt::AlignCenter);
    return {};
}

QVariant RemainingModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case 0: return QString("班级");
        case 1: return QString("科目");
        case 2: return QString("剩余节数");
    }
    return {};
}

Qt::ItemFlags RemainingModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QStringList RemainingModel::mimeTypes() const { return {TeacherListModel::kRemainingMime}; }

QMimeData* RemainingModel::mimeData(const QModelIndexList& indexes) const {
    // A row selected in several columns arrives as several indexes; the set keeps one per row and
    // sends the keys in row order.
    std::set<int> rows;
    for (const QModelIndex& i : indexes)
        if (i.isValid() && i.row() < rowCount()) rows.insert(i.row());
    // Nothing valid selected means no drag data.
    if (rows.empty()) return nullptr;
    QList<int> keys;
    for (int r : rows) keys << TeacherEditor::cellKey(entries_[r].ban, entries_[r].ke);
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The keys are written as one QList<int> through QDataStream, so the drop side must read that
    // same type.
    out << keys;
    auto* data = new QMimeData;
    data->setData(TeacherListModel::kRemainingMime, bytes);
    return data;
}

Qt::DropActions RemainingModel::supportedDragActions() const { return Qt::CopyAction; }

}  // namespace karvela::model::ui
