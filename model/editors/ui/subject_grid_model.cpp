/*
 * A Qt table model over SubjectEditor, with one row per subject and columns built from the
 * selected grade. It subscribes to the editor's change stream and turns each Before/After pair
 * into the matching begin/end reset, insert, remove or move calls. Value changes become
 * dataChanged only for the columns the changed fields show. Cell edits go to editor setters by
 * column kind and are pushed to the undo stack; a dragged row is moved through editor_.moveRow.
 * With jiid_ at 0 it shows every grade plus the subject options; otherwise it shows one column per
 * class of that grade.
 */
#include "model/editors/ui/subject_grid_model.h"

#include <QBrush>
#include <QColor>
#include <QMimeData>
#include <QUndoStack>
#include <algorithm>

#include "model/editors/ui/editor_command.h"

namespace karvela::model::ui {

namespace {
// The drag payload is a single row number in this private format, so only drags from this model
// are accepted.
constexpr const char* kMimeType = "application/x-karvela-subject-row";
QString q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

SubjectGridModel::SubjectGridModel(SubjectEditor& editor, QObject* parent)
    : QAbstractTableModel(parent),
      editor_(editor),
      subscription_(editor.changes().subscribe([this](const EditorChange& c) { editorChanged(c); })) {
    buildColumns();
}

// Unsubscribing stops the editor from calling into a destroyed model.
SubjectGridModel::~SubjectGridModel() { editor_.changes().unsubscribe(subscription_); }

bool SubjectGridModel::columnShows(const Column& col, const EditorChange& c) const {
    // A change naming no fields refreshes every column it reaches.
    if (c.fields == 0) return true;
    // A period column shows the change when PeriodsField is set and either no classes are listed
    // or one of its classes is.
    auto periodsOf = [&](const std::vector<int>& classes) {
        if (!(c.fields & SubjectEditor::PeriodsField)) return false;
        if (c.keys.empty()) return true;
        return std::any_of(classes.begin(), classes.end(),
                           [&](int b) { return std::find(c.keys.begin(), c.keys.end(), b) != c.keys.end(); });
    };
    switch (col.kind) {
        // The row number never depends on values; structural changes renumber it in editorChanged.
        case ColumnKind::Number: return false;
        case ColumnKind::Name: return c.fields & SubjectEditor::NameField;
        case ColumnKind::ShortName: return c.fields & SubjectEditor::ShortNameField;
        case ColumnKind::Grade: return periodsOf(editor_.classesOf(col.id));
        case ColumnKind::Class: return periodsOf({col.id});
        case ColumnKind::RoomLimit: return c.fields & SubjectEditor::RoomLimitField;
        case ColumnKind::Lianpai: return c.fields & SubjectEditor::LianpaiField;
        case ColumnKind::Jdyz: return c.fields & SubjectEditor::JdyzField;
        case ColumnKind::Preferences: return c.fields & SubjectEditor::PreferencesField;
    }
    return false;
}

void SubjectGridModel::editorChanged(const EditorChange& c) {
    using Kind = EditorChange::Kind;
    const bool before = c.phase == EditorChange::Phase::Before;
    // "序号" counts the rows: it changes from the first row a structural change touches.
    auto renumberFrom = [this](int row) {
        // The guard skips the emit when the changed range starts past the last row, as after
        // removing the final rows.
        if (row < rowCount()) emit dataChanged(index(row, 0), index(rowCount() - 1, 0));
    };
    switch (c.kind) {
        case Kind::Reset:
            if (before) {
                beginResetModel();
            } else {
                buildColumns();
                endResetModel();
            }
            break;
        case Kind::Insert:
            if (before) {
                beginInsertRows({}, c.first, c.last);
            } else {
                endInsertRows();
                // Numbers change only below the inserted block: inserting rows 2 to 3 of 10
                // renumbers rows 4 to 9.
                renumberFrom(c.last + 1);
            }
            break;
        case Kind::Remove:
            if (before) {
                beginRemoveRows({}, c.first, c.last);
            } else {
                endRemoveRows();
                // After a removal every row from the first removed position onward has moved up
                // one.
                renumberFrom(c.first);
            }
            break;
        case Kind::Move:
            if (before) {
                // Qt counts the destination before the rows leave, so a move downward targets to +
                // 1: moving row 1 to 3 passes 4.
                beginMoveRows({}, c.first, c.last, {}, c.to > c.first ? c.to + 1 : c.to);
            } else {
                endMoveRows();
                // Only the rows between the two positions change their number.
                const int low = std::min(c.first, c.to), high = std::max(c.first, c.to);
                emit dataChanged(index(low, 0), index(high, 0));
            }
            break;
        case Kind::Values: {
            // A reversed or empty range carries no rows to refresh.
            if (c.last < c.first) break;
            for (int col = 0; col < columnCount(); ++col) {
                if (!columnShows(columns_[col], c)) continue;
                emit dataChanged(index(c.first, col), index(c.last, col));
                // The room column's caption names the mode.
                if (columns_[col].kind == ColumnKind::RoomLimit) emit headerDataChanged(Qt::Horizontal, col, col);
            }
            break;
        }
        case Kind::Layout: break;
    }
}

void SubjectGridModel::buildColumns() {
    columns_.clear();
    columns_.push_back({ColumnKind::Number});
    columns_.push_back({ColumnKind::Name});
    // jiid_ 0 is the overview of all grades.
    if (jiid_ == 0) {
        columns_.push_back({ColumnKind::ShortName});
        for (int g : editor_.gradeIds()) columns_.push_back({ColumnKind::Grade, g});
        columns_.push_back({ColumnKind::RoomLimit});
        columns_.push_back({ColumnKind::Lianpai});
        columns_.push_back({ColumnKind::Jdyz});
        columns_.push_back({ColumnKind::Preferences});
    } else {
        for (int b : editor_.classesOf(jiid_)) columns_.push_back({ColumnKind::Class, b});
    }
}

// The column set changes, so views must reset rather than receive column inserts.
void SubjectGridModel::showGrade(int jiid) {
    beginResetModel();
    jiid_ = jiid;
    buildColumns();
    endResetModel();
}

// The first column of the kind, or -1 when the current layout has none, such as RoomLimit in a
// single grade.
int SubjectGridModel::columnOf(ColumnKind kind) const {
    for (int c = 0; c < static_cast<int>(columns_.size()); ++c)
        if (columns_[c].kind == kind) return c;
    return -1;
}

int SubjectGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : editor_.rowCount(); }

int SubjectGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant SubjectGridModel::data(const QModelIndex& index, int role) const {
    // An index beyond the editor's rows, possible while a change is under way, yields nothing.
    if (!index.isValid() || index.row() >= editor_.rowCount()) return {};
    const int r = index.row();
    const Column& col = columns_[index.column()];
    const SubjectRow& row = editor_.row(r);
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        switch (col.kind) {
            // The number is 1-based and derived from position, so it is never stored.
            case ColumnKind::Number: return r + 1;
            case ColumnKind::Name: return q(row.name);
            case ColumnKind::ShortName: return q(row.shortName);
            case ColumnKind::Grade: return q(editor_.gradeCellText(r, col.id));
            case ColumnKind::Class: return q(editor_.classCellText(r, col.id));
            case ColumnKind::RoomLimit: return q(editor_.roomLimitText(r));
            case ColumnKind::Lianpai: return q(editor_.lianpaiText(r));
            case ColumnKind::Jdyz: return row.jdyz ? QString(SubjectEditor::kJdyzMark) : QString();
            case ColumnKind::Preferences: return q(editor_.TeshuStr_Ke(r));
        }
    }
    if (role == Qt::TextAlignmentRole)
        return int(col.kind == ColumnKind::Name || col.kind == ColumnKind::Preferences
                       ? Qt::AlignLeft | Qt::AlignVCenter
                       : Qt::AlignCenter);
    if (role == Qt::BackgroundRole) {
        if (col.kind == ColumnKind::Number) return QBrush(QColor("#eef2f7"));
        if (col.kind == ColumnKind::Grade || col.kind == ColumnKind::Class) return QBrush(QColor("#f7fbff"));
    }
    if (role == Qt::ToolTipRole) {
        switch (col.kind) {
            case ColumnKind::Grade: return QString("每周节数；各班不同时按班序用“,”隔开，如 5,6,5；半节课录入 .5");
            case ColumnKind::Jdyz: return QString("单击设置或取消");
            case ColumnKind::Preferences: return QString("单击设置“尽量排、一定排、不排”");
            default: return {};
        }
    }
    return {};
}

QVariant SubjectGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(columns_.size())) return {};
    if (role != Qt::DisplayRole) return {};
    const Column& col = columns_[section];
    switch (col.kind) {
        case ColumnKind::Number: return QString("序号");
        case ColumnKind::Name: return QString("科目全称");
        case ColumnKind::ShortName: return QString("简称..");
        case ColumnKind::Grade: return q(editor_.gradeName(col.id));
        case ColumnKind::Class: return q(editor_.className(col.id));
        // The caption follows the mode, which is why value changes to the room column also refresh
        // the header.
        case ColumnKind::RoomLimit: return editor_.useRooms() ? QString("公共场室　") : QString("同科上限　");
        case ColumnKind::Lianpai: return QString("两节课\n连堂次数");
        case ColumnKind::Jdyz: return QString("需要同级\n进度一致");
        case ColumnKind::Preferences: return QString("尽量、不排、一定排");
    }
    return {};
}

Qt::ItemFlags SubjectGridModel::flags(const QModelIndex& index) const {
    // The root accepts drops, which lets a row land between rows or below the last one.
    if (!index.isValid()) return Qt::ItemIsDropEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    switch (columns_[index.column()].kind) {
        case ColumnKind::Name:
        case ColumnKind::ShortName:
        case ColumnKind::Grade:
        case ColumnKind::Class:
        case ColumnKind::RoomLimit:
        // Only these kinds edit in place; the others are still draggable and selectable.
        case ColumnKind::Lianpai: f |= Qt::ItemIsEditable; break;
        default: break;
    }
    return f;
}

bool SubjectGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid()) return false;
    const int r = index.row();
    const Column& col = columns_[index.column()];
    // Surrounding whitespace is dropped before any editor setter sees the text.
    const std::string text = value.toString().trimmed().toStdString();
    switch (col.kind) {
        case ColumnKind::Name: editor_.setName(r, text); break;
        case ColumnKind::ShortName: editor_.setShortName(r, text); break;
        case ColumnKind::Grade: editor_.InputJie(text, col.id, r); break;
        case ColumnKind::Class: editor_.setClassPeriods(r, col.id, text); break;
        case ColumnKind::RoomLimit:
            if (editor_.useRooms())
                editor_.setRoom(r, text);
            else
                editor_.setMaxJie(r, text);
            break;
        case ColumnKind::Lianpai: editor_.setLianpai(r, text); break;
        // A non-editable column returns before anything reaches the undo stack.
        default: return false;
    }
    // Each accepted edit is recorded as one undoable step.
    pushEdit(undoStack_, editor_, QString("修改科目"));
    return true;
}

Qt::DropActions SubjectGridModel::supportedDropActions() const { return Qt::MoveAction; }

QStringList SubjectGridModel::mimeTypes() const { return {kMimeType}; }

QMimeData* SubjectGridModel::mimeData(const QModelIndexList& indexes) const {
    if (indexes.isEmpty()) return nullptr;
    auto* data = new QMimeData;
    // Only the first index's row is encoded, so a drag always moves one subject.
    data->setData(kMimeType, QByteArray::number(indexes.front().row()));
    return data;
}

bool SubjectGridModel::dropMimeData(const QMimeData* data, Qt::DropAction, int row, int, const QModelIndex& parent) {
    if (!data || !data->hasFormat(kMimeType)) return false;
    const int from = data->data(kMimeType).toInt();
    // Dropped on a row: it takes that row's place; between rows: it goes there;
    // below the last row: to the end.
    int to = 0;
    // Dragging row 1 down and dropping between rows 3 and 4 (row 4) gives 3, because removing row
    // 1 shifts the rest up; dragging upward keeps row.
    if (parent.isValid())
        to = parent.row();
    else if (row < 0)
        to = rowCount() - 1;
    else
        to = row > from ? row - 1 : row;
    // The clamp keeps the target within the rows, and at 0 when the table is empty.
    to = std::clamp(to, 0, std::max(rowCount() - 1, 0));
    const bool moved = editor_.moveRow(from, to);
    // The undo push runs whether or not the editor moved the row.
    pushEdit(undoStack_, editor_, QString("移动科目"));
    // rowMoved carries the row's new position.
    if (moved) emit rowMoved(to);
    return moved;
}

}  // namespace karvela::model::ui
