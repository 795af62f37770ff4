/*
 * Presents the TeacherEditor's class-by-subject cells as a table model; every text, colour and
 * tooltip is requested from the editor at the moment a view asks for it. Editor change events
 * drive the notifications: a Reset wraps a model reset, and a Values event for
 * TeacherEditor::kCellParent carries keys that decode to the changed cells. setShowPeriods
 * switches the cell text between its two forms for the whole grid at once.
 */
#include "model/editors/ui/teacher_grid_model.h"

#include <QBrush>
#include <QColor>

#include "common/text.h"

namespace karvela::model::ui {

TeacherGridModel::TeacherGridModel(TeacherEditor& editor, QObject* parent)
    : QAbstractTableModel(parent),
      editor_(editor),
      subscription_(editor.changes().subscribe([this](const EditorChange& c) { editorChanged(c); })) {}

TeacherGridModel::~TeacherGridModel() { editor_.changes().unsubscribe(subscription_); }

QColor TeacherGridModel::colourOf(CellState state) {
    switch (state) {
        case CellState::NoPeriods: return QColor("#e4e7eb");
        case CellState::Complete: return QColor("#d9f2dc");
        case CellState::Incomplete: return QColor("#fff1cc");
    }
    // Reached only with a value outside the three states, and then returns an invalid QColor.
    return {};
}

void TeacherGridModel::editorChanged(const EditorChange& c) {
    using Kind = EditorChange::Kind;
    if (c.kind == Kind::Reset) {
        if (c.phase == EditorChange::Phase::Before)
            beginResetModel();
        else
            endResetModel();
        return;
    }
    if (c.kind != Kind::Values || c.parent != TeacherEditor::kCellParent) return;
    for (int key : c.keys) {
        // A key outside the current grid gives an invalid index, and no signal is sent for it.
        const QModelIndex cell = cellIndex(TeacherEditor::classOfKey(key), TeacherEditor::subjectOfKey(key));
        if (cell.isValid()) emit dataChanged(cell, cell);
    }
}

void TeacherGridModel::setShowPeriods(bool show) {
    if (show == showPeriods_) return;
    showPeriods_ = show;
    // Only DisplayRole is reported. An empty grid has no valid corner indexes, so nothing is sent
    // for it.
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::DisplayRole});
}

int TeacherGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : editor_.classCount(); }

int TeacherGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : editor_.subjectCount();
}

QVariant TeacherGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const int b = classOf(index), k = subjectOf(index);
    switch (role) {
        case Qt::DisplayRole: return QString::fromStdString(editor_.cellText(b, k, showPeriods_));
        case Qt::BackgroundRole: return QBrush(colourOf(editor_.cellState(b, k)));
        case Qt::TextAlignmentRole: return int(Qt::AlignCenter);
        case Qt::ToolTipRole: {
            if (editor_.cellState(b, k) == CellState::NoPeriods) return QString("本班没有此科目");
            const int left = editor_.remaining(b, k);
            // Builds "class subject：每周N节", followed by "，剩余M节" while the remaining count is
            // non-zero, or by "，已分配完" when it is zero.
            return QString::fromStdString(editor_.className(b) + " " + editor_.subjectName(k) + "：每周" +
                                          formatTenths(editor_.weeklyPeriods(b, k)) + "节" +
                                          (left != 0 ? "，剩余" + formatTenths(left) + "节" : "，已分配完"));
        }
        default: return {};
    }
}

QVariant TeacherGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    // Sections are 0-based and ids are 1-based, so section 0 names subject 1 or class 1.
    if (orientation == Qt::Horizontal) return QString::fromStdString(editor_.subjectName(section + 1));
    return QString::fromStdString(editor_.className(section + 1));
}

Qt::ItemFlags TeacherGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // Cells without periods get no flags, so they are shown disabled and cannot be selected.
    if (editor_.cellState(classOf(index), subjectOf(index)) == CellState::NoPeriods) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

}  // namespace karvela::model::ui
