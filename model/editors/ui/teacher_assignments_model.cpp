/*
 * Lists one teacher's assignment entries as table rows and keeps them in step with the
 * TeacherEditor through its change events. entries_ holds entry indexes into
 * editor_.assignments(), in the order entriesOfTeacher returns them, and data() reads everything
 * else from the editor on each call. A Reset from the editor wraps a full model reset and clears
 * the teacher. A Values change on the teacher's row is merged row by row in follow(). Drag and
 * drop carries one entry index in kEntryMime and turns a drop onto another row into
 * combineRequested.
 */
#include "model/editors/ui/teacher_assignments_model.h"

#include <QMimeData>
#include <algorithm>

#include "common/text.h"

namespace karvela::model::ui {

TeacherAssignmentsModel::TeacherAssignmentsModel(TeacherEditor& editor, QObject* parent)
    : QAbstractTableModel(parent),
      editor_(editor),
      subscription_(editor.changes().subscribe([this](const EditorChange& c) { editorChanged(c); })) {}

TeacherAssignmentsModel::~TeacherAssignmentsModel() { editor_.changes().unsubscribe(subscription_); }

void TeacherAssignmentsModel::setTeacher(int teaid) {
    if (resetting_) {
        // Picked while the editor's reset is under way: shown when it ends.
        teaid_ = teaid;
        return;
    }
    beginResetModel();
    teaid_ = teaid;
    entries_ = editor_.entriesOfTeacher(teaid);
    endResetModel();
}

// Linear search; returns -1 when the entry is not shown.
int TeacherAssignmentsModel::rowOfEntry(int entry) const {
    const auto it = std::find(entries_.begin(), entries_.end(), entry);
    return it == entries_.end() ? -1 : static_cast<int>(it - entries_.begin());
}

void TeacherAssignmentsModel::editorChanged(const EditorChange& c) {
    using Kind = EditorChange::Kind;
    // The Before and After phases bracket beginResetModel and endResetModel, so views see a single
    // reset however the editor rebuilds its data.
    if (c.kind == Kind::Reset) {
        if (c.phase == EditorChange::Phase::Before) {
            beginResetModel();
            resetting_ = true;
            // The ids may be renumbered: the tab picks the teacher again.
            teaid_ = 0;
            entries_.clear();
        } else {
            resetting_ = false;
            entries_ = editor_.entriesOfTeacher(teaid_);
            endResetModel();
        }
        return;
    }
    // Only top-level row changes that touch assignments matter, and only when the shown teacher's
    // row lies in first..last; for example, a teacher at row 3 follows a change over rows 2..5.
    if (c.kind == Kind::Values && c.parent == -1 && (c.fields & TeacherEditor::AssignmentsField) && teaid_ != 0) {
        const int r = editor_.rowOfId(teaid_);
        if (r >= c.first && r <= c.last) follow();
    }
}

// Brings the rows in line with the teacher's entries: both lists are in entry
// order, so entries that went are removed and new ones inserted in place.
void TeacherAssignmentsModel::follow() {
    const std::vector<int>& now = editor_.entriesOfTeacher(teaid_);
    // Removal runs from the end so the rows still to be checked keep their indexes, and
    // binary_search needs now to be sorted. Example: with entries_ {2, 5, 7} and now {2, 7, 9}, 5
    // is removed at row 1, leaving {2, 7}; the insert pass then matches 2 and 7 and inserts 9 at
    // row 2.
    for (int row = static_cast<int>(entries_.size()) - 1; row >= 0; --row)
        if (!std::binary_search(now.begin(), now.end(), entries_[row])) {
            beginRemoveRows({}, row, row);
            entries_.erase(entries_.begin() + row);
            endRemoveRows();
        }
    for (std::size_t i = 0; i < now.size(); ++i) {
        if (i < entries_.size() && entries_[i] == now[i]) continue;
        beginInsertRows({}, static_cast<int>(i), static_cast<int>(i));
        entries_.insert(entries_.begin() + static_cast<long>(i), now[i]);
        endInsertRows();
    }
    // Kept rows may now show different periods or 合班 flags, so every cell is refreshed.
    if (!entries_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int TeacherAssignmentsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

int TeacherAssignmentsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 4; }

QVariant TeacherAssignmentsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Assignment& a = editor_.assignments()[entries_[index.row()]];
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
            case 0: return QString::fromStdString(editor_.className(a.ban));
            case 1: return QString::fromStdString(editor_.subjectName(a.ke));
            case 2: return QString::fromStdString(formatTenths(a.jieshu));
            case 3: return a.heban != 0 ? QString("合班") : QString();
        }
    }
    if (role == Qt::TextAlignmentRole && index.column() >= 2) return int(Qt::AlignCenter);
    // Every cell carries the drag hint, whatever its column.
    if (role == Qt::ToolTipRole) return QString(TeacherEditor::kDragToCombine);
    return {};
}

QVariant TeacherAssignmentsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case 0: return QString("班级");
        case 1: return QString("科目");
        case 2: return QString("节数");
        case 3: return QString("合班");
    }
    return {};
}

Qt::ItemFlags TeacherAssignmentsModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

QStringList TeacherAssignmentsModel::mimeTypes() const { return {kEntryMime}; }

QMimeData* TeacherAssignmentsModel::mimeData(const QModelIndexList& indexes) const {
    if (indexes.isEmpty() || !indexes.front().isValid()) return nullptr;
    auto* data = new QMimeData;
    // Only the first selected row travels, as its entry index written in decimal text.
    data->setData(kEntryMime, QByteArray::number(entries_[indexes.front().row()]));
    return data;
}

Qt::DropActions TeacherAssignmentsModel::supportedDropActions() const { return Qt::MoveAction; }

bool TeacherAssignmentsModel::dropMimeData(const QMimeData* data, Qt::DropAction, int, int,
                                           const QModelIndex& parent) {
    // A valid parent means the drop landed on a row rather than between rows; the
    // ItemIsDropEnabled flag from flags() is what allows that.
    if (!data || !data->hasFormat(kEntryMime) || !parent.isValid()) return false;
    const int from = data->data(kEntryMime).toInt();
    const int onto = entries_[parent.row()];
    // Dropping a row onto itself requests nothing.
    if (from != onto) emit combineRequested(from, onto);
    // Returns false in every case, so the view never treats the move as done; any change to the
    // rows arrives through the editor's events.
    return false;
}

}  // namespace karvela::model::ui
