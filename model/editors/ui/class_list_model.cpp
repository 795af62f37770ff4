#include "model/editors/ui/class_list_model.h"

#include <QFont>
#include <QMimeData>

namespace karvela::model::ui {

namespace {
// Grade rows carry internal id 0; class rows carry their grade's position + 1.
constexpr quintptr kGradeRow = 0;
constexpr const char* kMimeType = "application/x-karvela-class";

QString q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

ClassListModel::ClassListModel(ClassEditor& editor, QObject* parent) : QAbstractItemModel(parent), editor_(editor) {}

void ClassListModel::refresh() {
    beginResetModel();
    endResetModel();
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
    return {static_cast<int>(index.internalId()) - 1, index.row()};
}

QModelIndex ClassListModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0) return {};
    const auto& grades = editor_.grades();
    if (!parent.isValid())
        return row < static_cast<int>(grades.size()) ? createIndex(row, 0, kGradeRow) : QModelIndex();
    if (parent.internalId() != kGradeRow || parent.row() >= static_cast<int>(grades.size())) return {};
    if (row >= static_cast<int>(grades[parent.row()].classes.size())) return {};
    return createIndex(row, 0, static_cast<quintptr>(parent.row() + 1));
}

QModelIndex ClassListModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == kGradeRow) return {};
    return createIndex(static_cast<int>(child.internalId()) - 1, 0, kGradeRow);
}

int ClassListModel::rowCount(const QModelIndex& parent) const {
    const auto& grades = editor_.grades();
    if (!parent.isValid()) return static_cast<int>(grades.size());
    if (parent.internalId() != kGradeRow || parent.row() >= static_cast<int>(grades.size())) return 0;
    return static_cast<int>(grades[parent.row()].classes.size());
}

int ClassListModel::columnCount(const QModelIndex&) const { return 1; }

QVariant ClassListModel::data(const QModelIndex& index, int role) const {
    const ClassPosition at = positionOf(index);
    if (at.grade < 0 || at.grade >= static_cast<int>(editor_.grades().size())) return {};
    const GradeGroup& g = editor_.grades()[at.grade];
    if (at.cls >= static_cast<int>(g.classes.size())) return {};
    switch (role) {
        case Qt::DisplayRole:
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
    const std::string name = value.toString().trimmed().toStdString();
    if (at.cls < 0)
        editor_.renameGrade(at.grade, name);
    else
        editor_.renameClass(at, name);
    emit dataChanged(index, index);
    emit edited();
    return true;
}

Qt::ItemFlags ClassListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDropEnabled;
    if (index.internalId() != kGradeRow) f |= Qt::ItemIsDragEnabled;
    return f;
}

Qt::DropActions ClassListModel::supportedDropActions() const { return Qt::MoveAction; }

QStringList ClassListModel::mimeTypes() const { return {kMimeType}; }

QMimeData* ClassListModel::mimeData(const QModelIndexList& indexes) const {
    for (const auto& index : indexes) {
        const ClassPosition at = positionOf(index);
        if (at.cls < 0) continue;
        auto* data = new QMimeData;
        data->setData(kMimeType, QByteArray::number(at.grade) + "," + QByteArray::number(at.cls));
        return data;
    }
    return nullptr;
}

bool ClassListModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int, const QModelIndex& parent) const {
    return data && data->hasFormat(kMimeType) && parent.isValid();
}

bool ClassListModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                  const QModelIndex& parent) {
    if (!canDropMimeData(data, action, row, column, parent)) return false;
    const QList<QByteArray> parts = data->data(kMimeType).split(',');
    if (parts.size() != 2) return false;
    const ClassPosition from{parts[0].toInt(), parts[1].toInt()};
    // Dropped on a grade: at `row` of it (its end when -1); on a class: in front of it.
    const ClassPosition target = positionOf(parent);
    int toGrade = target.grade, toIndex = 0;
    if (target.cls < 0)
        toIndex = row < 0 ? rowCount(parent) : row;
    else
        toIndex = target.cls;
    beginResetModel();
    const ClassPosition now = editor_.moveClass(from, toGrade, toIndex);
    endResetModel();
    emit edited();
    emit classMoved(now);
    return true;
}

}  // namespace karvela::model::ui
