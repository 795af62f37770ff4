/*
 * Chooses a cell editor by the kind of grid column under the index. Period cells get a line edit
 * with a validator plus live normalisation of each keystroke. The room column becomes a combo box
 * of the editor's room choices in room mode, or else shares the whole-number edit used for double
 * periods. A combo writes its text back to the model, except the "open the room editor" entry,
 * which writes nothing and schedules the callback instead.
 */
#include "model/editors/ui/subject_cell_delegate.h"

#include <QComboBox>
#include <QIntValidator>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTimer>

#include "model/editors/subject_editor.h"
#include "model/editors/ui/subject_grid_model.h"

namespace karvela::model::ui {

using Kind = SubjectGridModel::ColumnKind;

SubjectCellDelegate::SubjectCellDelegate(SubjectGridModel& model, std::function<void()> openRoomEditor, QObject* parent)
    : QStyledItemDelegate(parent), model_(model), openRoomEditor_(std::move(openRoomEditor)) {}

QWidget* SubjectCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const {
    const auto& col = model_.column(index.column());
    switch (col.kind) {
        case Kind::Grade:
        case Kind::Class: {
            auto* edit = new QLineEdit(parent);
            edit->setObjectName("edtJieshu");
            // A grade cell may list the classes' values separated by ",".
            const QString allowed = col.kind == Kind::Grade ? "[0-9.,]*" : "[0-9.]*";
            edit->setValidator(new QRegularExpressionValidator(QRegularExpression(allowed), edit));
            // textEdited fires only on typing, never on setText, so rewriting the text here cannot
            // trigger itself again; the text is replaced only when normalisation changed it.
            connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
                const QString kept = QString::fromStdString(normaliseTypedPeriods(text.toStdString()));
                if (kept != text) edit->setText(kept);
            });
            return edit;
        }
        case Kind::RoomLimit:
            // Without room mode the column holds a count, so control falls through to the 0 to 99
            // integer edit.
            if (model_.editor().useRooms()) {
                auto* combo = new QComboBox(parent);
                combo->setObjectName("cbbRoom");
                for (const auto& choice : model_.editor().roomChoices()) combo->addItem(QString::fromStdString(choice));
                // The entry goes last and appears only when a callback was given.
                if (openRoomEditor_) combo->addItem(kOpenRoomEditor);
                return combo;
            }
            [[fallthrough]];
        case Kind::Lianpai: {
            auto* edit = new QLineEdit(parent);
            edit->setObjectName("edtWholeNumber");
            edit->setValidator(new QIntValidator(0, 99, edit));
            return edit;
        }
        default: return QStyledItemDelegate::createEditor(parent, option, index);
    }
}

void SubjectCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        const QString current = index.data(Qt::EditRole).toString();
        const int at = combo->findText(current);
        // An empty value, or one not among the choices, selects the first entry.
        combo->setCurrentIndex(current.isEmpty() || at < 0 ? 0 : at);
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void SubjectCellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // Choosing this entry leaves the cell's value untouched, since the model is never written.
        if (combo->currentText() == kOpenRoomEditor) {
            // The room editor opens once this editor has closed.
            QTimer::singleShot(0, this, [open = openRoomEditor_] {
                if (open) open();
            });
            return;
        }
        model->setData(index, combo->currentText(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

}  // namespace karvela::model::ui
