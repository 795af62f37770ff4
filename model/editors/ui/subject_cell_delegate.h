// SubjectCellDelegate: the cell editors of the subject grids. Weekly periods
// keep at most four characters per value and only ".5" halves as they are
// typed; the room column offers "免限制" and the rooms (room mode) or takes a
// whole number (limit mode); double periods take a whole number.
#pragma once

#include <QStyledItemDelegate>
#include <functional>

namespace karvela::model::ui {

class SubjectGridModel;

class SubjectCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr const char* kOpenRoomEditor = "设置场室...";

    // `openRoomEditor`, when set, is offered as "设置场室..." in the room chooser.
    SubjectCellDelegate(SubjectGridModel& model, std::function<void()> openRoomEditor, QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    SubjectGridModel& model_;
    std::function<void()> openRoomEditor_;
};

}  // namespace karvela::model::ui
