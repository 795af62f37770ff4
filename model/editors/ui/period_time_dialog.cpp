/*
 * Shows the editor's period table in a two-column QTableWidget and hands the edited names and
 * times back in one call on 确定. rows_ is a copy of periodTable taken at construction. The table
 * has exactly its rows in the same order, so takeTable can copy rows_ and replace only name and
 * time, and each row keeps its line (period or public activity). Enter moves down a row both while
 * a cell editor is open (NextRowDelegate) and while it is not (the dialog's eventFilter on the
 * table).
 */
#include "model/editors/ui/period_time_dialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>

namespace karvela::model::ui {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }

// Enter in a cell editor commits it and asks for the next row.
class NextRowDelegate : public QStyledItemDelegate {
public:
    // next is run later on the event loop, not inside the key handling.
    NextRowDelegate(std::function<void()> next, QObject* parent)
        : QStyledItemDelegate(parent), next_(std::move(next)) {}

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                auto* editor = qobject_cast<QWidget*>(object);
                emit commitData(editor);
                emit closeEditor(editor, NoHint);
                // The move is queued with a zero timer on the delegate's parent, so it runs once
                // the editor has closed and its text is in the cell. If that parent is destroyed
                // first, the queued call is dropped.
                QTimer::singleShot(0, parent(), next_);
                // Returning true means the key goes no further than this filter.
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    std::function<void()> next_;
};
}  // namespace

PeriodTimeDialog::PeriodTimeDialog(WeekEditor& editor, QWidget* parent) : QDialog(parent), editor_(editor) {
    setObjectName("FrmJieTime");
    setWindowTitle("节次时间");
    resize(380, 520);
    auto* layout = new QVBoxLayout(this);
    rows_ = editor_.periodTable();
    table_ = new QTableWidget(static_cast<int>(rows_.size()), 2, this);
    table_->setObjectName("sgJieTime");
    table_->setHorizontalHeaderLabels({"节名称", "起止时间"});
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The delegate is parented to the dialog, and its callback calls back into the dialog.
    table_->setItemDelegate(new NextRowDelegate([this] { moveToNextRow(); }, this));
    QStringList rowLabels;
    for (int r = 0; r < static_cast<int>(rows_.size()); ++r) {
        const auto& row = rows_[r];
        table_->setItem(r, 0, new QTableWidgetItem(q(row.name)));
        table_->setItem(r, 1, new QTableWidgetItem(q(row.time)));
        const bool isPublic = row.line.kind == WeekLine::Public;
        // Public activity rows are labelled 公共 in the vertical header and tinted in both columns;
        // period rows show their period index.
        rowLabels << (isPublic ? QString("公共") : QString::number(row.line.index));
        if (isPublic)
            for (int c = 0; c < 2; ++c) table_->item(r, c)->setBackground(QColor("#fff4cf"));
    }
    table_->setVerticalHeaderLabels(rowLabels);
    // The table's own key presses come to eventFilter below.
    table_->installEventFilter(this);
    layout->addWidget(table_);
    auto* hint = new QLabel("时间如 8:00-8:45，保存时自动写成 8:00～8:45。", this);
    hint->setStyleSheet("color: #5a6b80;");
    layout->addWidget(hint);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton("确定(&O)", QDialogButtonBox::AcceptRole)->setObjectName("btnOk");
    buttons->addButton("取消(&C)", QDialogButtonBox::RejectRole)->setObjectName("btnCancel");
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &PeriodTimeDialog::takeTable);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

bool PeriodTimeDialog::eventFilter(QObject* watched, QEvent* event) {
    // While a cell is being edited its editor gets the keys, not the table.
    if (watched == table_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            moveToNextRow();
            return true;
        }
        if (key == Qt::Key_Delete) {
            // Only the current cell's text is emptied; the row stays, and the empty text is handed
            // to the editor on 确定.
            if (QTableWidgetItem* item = table_->currentItem()) item->setText({});
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void PeriodTimeDialog::moveToNextRow() {
    // The column is kept when moving down. With no current cell, currentRow is -1 and
    // currentColumn -1 is raised to 0, so the move goes to (0,0). From (2,1) it goes to (3,1);
    // from the last row nothing happens.
    const int row = table_->currentRow() + 1, column = std::max(table_->currentColumn(), 0);
    if (row >= table_->rowCount()) return;
    table_->setCurrentCell(row, column);
}

void PeriodTimeDialog::takeTable() {
    // Leaving the current cell commits an editor that is still open.
    table_->setCurrentItem(nullptr);
    // Starting from rows_ keeps each row's line, and table rows match by index because no row is
    // added or removed here.
    std::vector<PeriodTableRow> rows = rows_;
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        // Both texts are trimmed; every cell has an item because the constructor filled them all.
        rows[r].name = table_->item(r, 0)->text().trimmed().toStdString();
        rows[r].time = table_->item(r, 1)->text().trimmed().toStdString();
    }
    // A refused table leaves the dialog open with the typed values; it closes only when the editor
    // accepts.
    if (editor_.applyPeriodTable(rows)) accept();
}

}  // namespace karvela::model::ui
