/*
 * Shows the rooms of a RoomEditor in an editable three-column table and passes each cell edit to
 * the editor at once, writing to the database only on 保存. fillTable redraws the whole table from
 * the editor after every add, delete, import and save, and sets filling_ so that cellEdited
 * ignores the cellChanged signals the redraw causes. Every command first asks the session whether
 * changes are allowed. A viewer also gets a read-only table with those buttons disabled from the
 * start. A successful save keeps the editor's renumbering in renumbering_ and closes the dialog.
 */
#include "model/editors/ui/room_dialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include "common/prompter.h"
#include "session/session.h"
#include "ui_base/view_only.h"

namespace karvela::model::ui {

namespace {

enum Column { NameColumn, NumberColumn, CapacityColumn };

// Number and capacity take digits only.
class WholeNumberDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* edit = new QLineEdit(parent);
        edit->setObjectName("edtRoomNumber");
        // The editor admits whole numbers from 0 to 9999 only.
        edit->setValidator(new QIntValidator(0, 9999, edit));
        return edit;
    }
};

QPushButton* button(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    // Not auto-default, so pressing Enter while editing does not press whichever button last had
    // focus.
    b->setAutoDefault(false);
    return b;
}

}  // namespace

RoomDialog::RoomDialog(session::Session& session, QWidget* parent) : QDialog(parent), session_(session) {
    setObjectName("FrmRoom");
    setWindowTitle("公共场室");
    resize(520, 440);
    auto* layout = new QVBoxLayout(this);
    lvRoom_ = new QTableWidget(0, 3, this);
    lvRoom_->setObjectName("lvRoom");
    lvRoom_->setHorizontalHeaderLabels({"场室名称", "个数", "容量（班）"});
    lvRoom_->horizontalHeader()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    lvRoom_->setColumnWidth(NumberColumn, 80);
    lvRoom_->setColumnWidth(CapacityColumn, 90);
    lvRoom_->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvRoom_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Number and capacity get the whole-number editor; names use the table's default editor.
    lvRoom_->setItemDelegateForColumn(NumberColumn, new WholeNumberDelegate(lvRoom_));
    lvRoom_->setItemDelegateForColumn(CapacityColumn, new WholeNumberDelegate(lvRoom_));
    layout->addWidget(lvRoom_, 1);
    auto* hint = new QLabel("个数：学校有几个这样的场室；容量：一个场室同时可容纳几个班上课。", this);
    hint->setWordWrap(true);
    hint->setStyleSheet("color: #5a6b80;");
    layout->addWidget(hint);

    auto* bar = new QHBoxLayout;
    auto* btnAdd = button(this, "btnAddRoom", "添加场室(&A)");
    auto* btnDel = button(this, "btnDelRoom", "删除场室(&D)");
    auto* btnImport = button(this, "btnExcelToRoom", "从电子表格导入(&E)");
    auto* btnSave = button(this, "btnSaveRoom", "保存(&S)");
    auto* btnClose = button(this, "btnCloseRoom", "关闭");
    for (QPushButton* b : {btnAdd, btnDel, btnImport}) bar->addWidget(b);
    bar->addStretch();
    bar->addWidget(btnSave);
    bar->addWidget(btnClose);
    layout->addLayout(bar);
    connect(btnAdd, &QPushButton::clicked, this, &RoomDialog::addRoom);
    connect(btnDel, &QPushButton::clicked, this, &RoomDialog::deleteRoom);
    connect(btnImport, &QPushButton::clicked, this, &RoomDialog::importRooms);
    connect(btnSave, &QPushButton::clicked, this, &RoomDialog::saveRooms);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(lvRoom_, &QTableWidget::cellChanged, this, &RoomDialog::cellEdited);

    try {
        // A load failure is shown, and the dialog still opens with whatever rows the editor holds.
        editor_.load(*session_.db());
    } catch (const std::exception& e) {
        session_.prompter().inform("提示", e.what(), Severity::Error);
    }
    fillTable();
    // A viewer sees the list, without an editor opening on it or a command that
    // changes it, and a line saying why.
    if (const Status may = session_.canModify(); !may) {
        ui_base::setViewOnly(lvRoom_, true);
        for (QPushButton* b : {btnAdd, btnDel, btnImport, btnSave}) b->setEnabled(false);
        auto* why = new QLabel(QString::fromStdString(may.message()), this);
        why->setObjectName("lblReadOnly");
        why->setStyleSheet("color: #b03030;");
        // Inserted just before the button bar, which is the layout's last item.
        layout->insertWidget(layout->count() - 1, why);
    }
}

// Asked again on every command, so the answer follows the session's current state, and a refusal
// is shown to the user.
bool RoomDialog::mayChange() { return showIfRefused(session_.prompter(), session_.canModify()); }

void RoomDialog::fillTable() {
    // setRowCount and setItem raise cellChanged; filling_ makes cellEdited drop those, so a redraw
    // never writes back to the editor.
    filling_ = true;
    lvRoom_->setRowCount(editor_.rowCount());
    for (int r = 0; r < editor_.rowCount(); ++r) {
        const RoomRow& room = editor_.row(r);
        lvRoom_->setItem(r, NameColumn, new QTableWidgetItem(QString::fromStdString(room.name)));
        lvRoom_->setItem(r, NumberColumn, new QTableWidgetItem(QString::number(room.number)));
        lvRoom_->setItem(r, CapacityColumn, new QTableWidgetItem(QString::number(room.capacity)));
        for (int c : {NumberColumn, CapacityColumn}) lvRoom_->item(r, c)->setTextAlignment(Qt::AlignCenter);
    }
    filling_ = false;
}

void RoomDialog::cellEdited(int row, int column) {
    // Rows outside the editor's range are ignored.
    if (filling_ || row < 0 || row >= editor_.rowCount()) return;
    const QString text = lvRoom_->item(row, column)->text();
    if (column == NameColumn) {
        // The name is passed as typed, without trimming.
        editor_.setName(row, text.toStdString());
        return;
    }
    bool isNumber = false;
    // For example, " 12 " gives 12, while "abc" or an empty cell gives 0.
    const int value = text.trimmed().toInt(&isNumber);
    // Anything that is not a number counts as 0, which the save refuses.
    if (column == NumberColumn)
        editor_.setNumber(row, isNumber ? value : 0);
    else
        editor_.setCapacity(row, isNumber ? value : 0);
}

void RoomDialog::selectRow(int row) {
    // Rows out of range, such as -1 or a row past the end, are ignored.
    if (row < 0 || row >= lvRoom_->rowCount()) return;
    lvRoom_->setCurrentCell(row, NameColumn);
    lvRoom_->scrollToItem(lvRoom_->item(row, NameColumn));
}

void RoomDialog::addRoom() {
    if (!mayChange()) return;
    // addRoom returns the new row's index; after the redraw that row is selected and its name cell
    // opened for typing.
    const int row = editor_.addRoom();
    fillTable();
    selectRow(row);
    lvRoom_->editItem(lvRoom_->item(row, NameColumn));
}

void RoomDialog::deleteRoom() {
    if (!mayChange()) return;
    const int row = lvRoom_->currentRow();
    if (row < 0) return;
    // deleteRoom returns the row to select next, which is selected after the redraw.
    const int next = editor_.deleteRoom(row);
    fillTable();
    selectRow(next);
}

void RoomDialog::importRooms() {
    if (!mayChange()) return;
    const auto path =
        session_.prompter().chooseFile("从EXCEL或WPS导入公共场室", "excel表格 (*.xls *.xlsx)", false, "");
    if (!path) return;
    // Selecting row `before` picks the first row past the ones already there; if the import added
    // none, that row does not exist and selectRow ignores it.
    const int before = editor_.rowCount();
    const Result<int> imported = editor_.importFile(*path);
    // A failed import shows its reason and returns without redrawing the table.
    if (!showIfRefused(session_.prompter(), imported.status())) return;
    fillTable();
    selectRow(before);
    session_.prompter().inform("提示", RoomEditor::kImported, Severity::Information);
}

bool RoomDialog::saveRooms() {
    if (!mayChange()) return false;
    lvRoom_->setCurrentItem(nullptr);  // commits a cell still being edited
    // save writes through the session's database and model and returns the room renumbering. On
    // refusal the editor's offending row is selected, and the dialog stays open for a correction.
    Result<RoomRenumbering> saved = editor_.save(*session_.db(), session_.model());
    if (!saved) {
        showIfRefused(session_.prompter(), saved.status());
        selectRow(editor_.offendingRow());
        return false;
    }
    // If an earlier save left a renumbering, the new one is chained after it with then; otherwise
    // it is taken as is.
    renumbering_ = renumbering_ ? renumbering_->then(*saved) : *saved;
    // A reload problem is reported as an error, but the save itself succeeded, so the dialog still
    // redraws and accepts.
    if (!editor_.reloadProblem().empty())
        session_.prompter().inform("提示", editor_.reloadProblem(), Severity::Error);
    fillTable();
    accept();
    return true;
}

}  // namespace karvela::model::ui
