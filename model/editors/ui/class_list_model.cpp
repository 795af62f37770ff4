/*
 * Shows ClassEditor's grades and classes as a two-level Qt tree and turns each editor change event
 * into the matching model signal. Every index carries an internal id: kGradeRow for grade rows,
 * and the grade's key for class rows. A class index therefore finds its grade through
 * gradeWithKey, not through a stored row number. Renames and drops call the editor's operations,
 * then pushEdit records the step on the stack given to setUndoStack. A drag carries the source
 * position as the text "grade,cls" in a private MIME type.
 */
#include "model/editors/ui/class_list_model.h"

#include <QFont>
#include <QMimeData>
#include <QUndoStack>

#include "model/editors/ui/editor_command.h"

namespace karvela::model::ui {

namespace {
// Grade rows carry internal id 0; class rows carry their grade's key, which
// stays with the grade while grades are inserted, removed or moved around it.
constexpr quintptr kGradeRow = 0;
// Only this model writes this format, and canDropMimeData accepts nothing else, so drops from
// other sources are refused.
constexpr const char* kMimeType = "application/x-karvela-class";

QString q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

ClassListModel::ClassListModel(ClassEditor& editor, QObject* parent)
    : QAbstractItemModel(parent),
      editor_(editor),
      subscription_(editor.changes().subscribe([this](const EditorChange& c) { editorChanged(c); })) {}

ClassListModel::~ClassListModel() { editor_.changes().unsubscribe(subscription_); }

void ClassListModel::editorChanged(const EditorChange& c) {
    using Kind = EditorChange::Kind;
    // Each change arrives twice, first as Before and then as After, so each begin call made here
    // is closed by the end call on the second event.
    const bool before = c.phase == EditorChange::Phase::Before;
    switch (c.kind) {
        case Kind::Reset:
            if (before)
                beginResetModel();
            else
                endResetModel();
            break;
        case Kind::Insert:
            if (before)
                beginInsertRows(parentIndex(c.parent), c.first, c.last);
            else
                endInsertRows();
            break;
        case Kind::Remove:
            if (before)
                beginRemoveRows(parentIndex(c.parent), c.first, c.last);
            else
                endRemoveRows();
            break;
        case Kind::Move:
            if (before) {
                // Qt counts the destination before the row leaves its place.
                const int destination = c.parent == c.toParent && c.to > c.first ? c.to + 1 : c.to;
                beginMoveRows(parentIndex(c.parent), c.first, c.last, parentIndex(c.toParent), destination);
            } else {
                endMoveRows();
            }
            break;
        case Kind::Values: {
            const QModelIndex parent = parentIndex(c.parent);
            // Only column 0 exists, so rows first..last under the given parent are announced as
            // changed in that column.
            emit dataChanged(index(c.first, 0, parent), index(c.last, 0, parent));
            break;
        }
        // Layout events need no signal from this model.
        case Kind::Layout: break;
    }
}

QModelIndex ClassListModel::parentIndex(int grade) const {
    // A grade index is built directly with kGradeRow. It is not looked up through index(), so no
    // range check happens here.
    return grade < 0 ? QModelIndex() : createIndex(grade, 0, kGradeRow);
}

// This is a linear search over the grades; -1 means no grade has the key any more.
int ClassListModel::gradeWithKey(quintptr key) const {
    const auto& grades = editor_.grades();
    for (int g = 0; g < static_cast<int>(grades.size()); ++g)
        if (static_cast<quintptr>(grades[g].key) == key) return g;
    return -1;
}

QModelIndex ClassListModel::gradeIndex(int grade) const { return index(grade, 0); }

QModelIndex ClassListModel::classIndex(ClassPosition at) const {
    if (at.grade < 0) return {};
    if (at.cls < 0) return gradeIndex(at.grade);
    return index(at.cls, 0, gradeIndex(at.grade));
}

ClassPosition ClassListModel::positionOf(const QModelIndex& index) const {
    if (!index.isValid()) return {};
    if (index.internalId() == kGradeRow) return {index.row(), -1};
    // The grade comes from the key, so it is -1 when that grade is gone; data() then returns
    // nothing for the index.
    return {gradeWithKey(index.internalId()), index.row()};
}

QModelIndex ClassListModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0) return {};
    const auto& grades = editor_.grades();
    if (!parent.isValid())
        return row < static_cast<int>(grades.size()) ? createIndex(row, 0, kGradeRow) : QModelIndex();
    // Only grade rows have children. A class index used as a parent, or a grade row past the end,
    // yields no index.
    if (parent.internalId() != kGradeRow || parent.row() >= static_cast<int>(grades.size())) return {};
    if (row >= static_cast<int>(grades[parent.row()].classes.size())) return {};
    return createIndex(row, 0, static_cast<quintptr>(grades[parent.row()].key));
}

QModelIndex ClassListModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == kGradeRow) return {};
    const int grade = gradeWithKey(child.internalId());
    return grade < 0 ? QModelIndex() : createIndex(grade, 0, kGradeRow);
}

int ClassListModel::rowCount(const QModelIndex& parent) const {
    const auto& grades = editor_.grades();
    if (!parent.isValid()) return static_cast<int>(grades.size());
    // A class row, or a grade row out of range, has no children.
    if (parent.internalId() != kGradeRow || parent.row() >= static_cast<int>(grades.size())) return 0;
    return static_cast<int>(grades[parent.row()].classes.size());
}

int ClassListModel::columnCount(const QModelIndex&) const { return 1; }

QVariant ClassListModel::data(const QModelIndex& index, int role) const {
    const ClassPosition at = positionOf(index);
    // An unknown grade, or a class position past the grade's end, gives an empty variant for every
    // role.
    if (at.grade < 0 || at.grade >= static_cast<int>(editor_.grades().size())) return {};
    const GradeGroup& g = editor_.grades()[at.grade];
    if (at.cls >= static_cast<int>(g.classes.size())) return {};
    switch (role) {
        case Qt::DisplayRole:
            // A grade shows its class count after its name, for example name + "（3班）". EditRole
            // below gives the bare name, so the editor never starts with the count in it.
            if (at.cls < 0) return q(g.name) + QString("（%1班）").arg(g.classes.size());
            return q(g.classes[at.cls].name);
        case Qt::EditRole: return q(at.cls < 0 ? g.name : g.classes[at.cls].name);
        case Qt::FontRole:
            if (at.cls < 0) {
                QFont f;
                f.setBold(true);
                return f;
            }
            return {};
        case Qt::ToolTipRole:
            return at.cls < 0 ? QString("双击修改年级名称") : QString("双击修改班级名称，拖动可调整位置");
        default: return {};
    }
}

bool ClassListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole) return false;
    const ClassPosition at = positionOf(index);
    // The typed text is trimmed before the editor sees it; whether it accepts the result is up to
    // renameGrade or renameClass.
    const std::string name = value.toString().trimmed().toStdString();
    if (at.cls < 0)
        editor_.renameGrade(at.grade, name);
    else
        editor_.renameClass(at, name);
    // The method returns true whatever the editor did with the name.
    pushEdit(undoStack_, editor_, at.cls < 0 ? QString("修改年级名称") : QString("修改班级名称"));
    return true;
}

Qt::ItemFlags ClassListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDropEnabled;
    // Both kinds of row accept drops, but only class rows can be dragged, so grades cannot be
    // moved this way.
    if (index.internalId() != kGradeRow) f |= Qt::ItemIsDragEnabled;
    return f;
}

Qt::DropActions ClassListModel::supportedDropActions() const { return Qt::MoveAction; }

QStringList ClassListModel::mimeTypes() const { return {kMimeType}; }

QMimeData* ClassListModel::mimeData(const QModelIndexList& indexes) const {
    for (const auto& index : indexes) {
        const ClassPosition at = positionOf(index);
        // Grade rows in the selection are skipped. Only the first class found is encoded, and the
        // result is nullptr when the selection holds no class.
        if (at.cls < 0) continue;
        auto* data = new QMimeData;
        data->setData(kMimeType, QByteArray::number(at.grade) + "," + QByteArray::number(at.cls));
        return data;
    }
    return nullptr;
}

bool ClassListModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int, const QModelIndex& parent) const {
    // An invalid parent means the empty top level, so a class can never be dropped there to become
    // a grade.
    return data && data->hasFormat(kMimeType) && parent.isValid();
}

bool ClassListModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                  const QModelIndex& parent) {
    if (!canDropMimeData(data, action, row, column, parent)) return false;
    const QList<QByteArray> parts = data->data(kMimeType).split(',');
    // A payload without exactly two comma-separated parts is refused.
    if (parts.size() != 2) return false;
    const ClassPosition from{parts[0].toInt(), parts[1].toInt()};
    // Dropped on a grade: at `row` of it (its end when -1); on a class: in front of it.
    const ClassPosition target = positionOf(parent);
    int toGrade = target.grade, toIndex = 0;
    if (target.cls < 0)
        toIndex = row < 0 ? rowCount(parent) : row;
    else
        toIndex = target.cls;
    // moveClass returns where the class ended up. classMoved passes that position on, so listeners
    // get the final place instead of having to work it out from the drop target.
    const ClassPosition now = editor_.moveClass(from, toGrade, toIndex);
    pushEdit(undoStack_, editor_, QString("移动班级"));
    emit classMoved(now);
    return true;
}

}  // namespace karvela::model::ui
