/*
 * Lets the user set coloured-timetable options and one colour per subject, then store them. The
 * constructor reads the INI values and loads the subject colours, and it builds the table, sample
 * and buttons. A click on a colour cell, or on the title button, opens chooseColour's menu, whose
 * result goes through setColour or setTitleColour. Those keep colours_ and titleColour_ as the
 * single truth, with 0 meaning no colour, and redraw from it. store writes the INI first, then the
 * colours, and accepts only when both went through. Without modify rights the controls are
 * disabled and clicks are ignored.
 */
#include "model/editors/ui/subject_colour_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include "common/prompter.h"
#include "session/session.h"
#include "ui_base/ini_settings.h"

namespace karvela::model::ui {

namespace {

constexpr const char* kNoColour = "无颜色";
constexpr const char* kOtherColour = "其他颜色...";

// Converts a stored 0x00BBGGRR value to a QColor through colourOfBgr.
QColor qColour(int64_t bgr) { return QColor::fromRgb(colourOfBgr(bgr).rgb); }

// The reverse conversion, used for a colour picked freely in the colour dialog.
int64_t bgrOf(const QColor& c) { return bgrOfColour(spreadsheet::Color::fromRgb(c.red(), c.green(), c.blue())); }

// A 16×16 menu or button icon, either filled with the colour or, for 0 and below, white crossed by
// a diagonal to mean no colour.
QIcon swatch(int64_t bgr) {
    QPixmap pixmap(16, 16);
    pixmap.fill(bgr > 0 ? qColour(bgr) : QColor(Qt::white));
    QPainter painter(&pixmap);
    painter.setPen(Qt::gray);
    // The rectangle runs 0 to 15 because a pen of width one drawn at 16 would fall outside the
    // 16-pixel pixmap.
    painter.drawRect(0, 0, 15, 15);
    if (bgr <= 0) painter.drawLine(0, 15, 15, 0);
    return QIcon(pixmap);
}

// The colour cell: the colour fills the cell inside a small margin, also when
// the row is selected (a background alone would disappear under the selection).
class ColourCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QVariant colour = index.data(Qt::BackgroundRole);
        // Cells with no background (no colour chosen) paint as usual and show their text.
        if (!colour.isValid()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The selection as the view draws it, then the colour over it.
        QStyleOptionViewItem plain(option);
        initStyleOption(&plain, index);
        // Clearing the brush makes the primitive draw only the selection and hover state, not the
        // colour.
        plain.backgroundBrush = QBrush();
        const QWidget* view = option.widget;
        (view ? view->style() : QApplication::style())->drawPrimitive(QStyle::PE_PanelItemViewItem, &plain, painter, view);
        // The 4-pixel inset leaves a rim of selection visible around the colour.
        painter->fillRect(option.rect.adjusted(4, 4, -4, -4), colour.value<QBrush>());
    }
};

}  // namespace

SubjectColourDialog::SubjectColourDialog(session::Session& session, ui_base::IniSettings& ini, QWidget* parent)
    : QDialog(parent), session_(session), ini_(ini) {
    setObjectName("FrmKemuColor");
    setWindowTitle("多彩课表设置");
    resize(440, 560);
    auto* layout = new QVBoxLayout(this);

    chkColor_ = new QCheckBox("多彩课表（打印、导出课表时按科目颜色填充课节）", this);
    chkColor_->setObjectName("chkColor");
    // Any non-zero INI value counts as switched on.
    chkColor_->setChecked(ini_.color != 0);
    layout->addWidget(chkColor_);
    auto* titleLine = new QHBoxLayout;
    titleLine->addWidget(new QLabel("表头颜色：", this));
    btnTitleColor_ = new QPushButton(this);
    btnTitleColor_->setObjectName("btnTitleColor");
    btnTitleColor_->setAutoDefault(false);
    titleLine->addWidget(btnTitleColor_);
    titleLine->addStretch();
    layout->addLayout(titleLine);
    // A negative or zero INI value is held as 0, no colour.
    titleColour_ = ini_.color_til > 0 ? ini_.color_til : 0;
    showTitleColour();
    connect(btnTitleColor_, &QPushButton::clicked, this, [this] {
        const int64_t chosen =
            chooseColour(titleColour_, btnTitleColor_->mapToGlobal(QPoint(0, btnTitleColor_->height())));
        // -1 means the menu or colour dialog closed with nothing chosen, so the title keeps its
        // colour.
        if (chosen >= 0) setTitleColour(chosen);
    });

    // On a load error the message is shown and colours_ stays empty, so the table is built with no
    // rows.
    try {
        colours_ = SubjectColours::load(*session_.db());
    } catch (const std::exception& e) {
        session_.prompter().inform("提示", e.what(), Severity::Error);
    }
    sgKemuColor_ = new QTableWidget(static_cast<int>(colours_.size()), 2, this);
    sgKemuColor_->setObjectName("sgKemuColor");
    sgKemuColor_->setHorizontalHeaderLabels({"科目", "颜色"});
    sgKemuColor_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    sgKemuColor_->setColumnWidth(1, 140);
    sgKemuColor_->setItemDelegateForColumn(1, new ColourCellDelegate(sgKemuColor_));
    sgKemuColor_->verticalHeader()->hide();
    // Colours change only through the menu a click opens, never by typing in a cell.
    sgKemuColor_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgKemuColor_->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgKemuColor_->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int r = 0; r < static_cast<int>(colours_.size()); ++r) {
        sgKemuColor_->setItem(r, 0, new QTableWidgetItem(QString::fromStdString(colours_[r].name)));
        sgKemuColor_->setItem(r, 1, new QTableWidgetItem);
        showRow(r);
    }
    layout->addWidget(sgKemuColor_, 1);
    // A click on a colour cell offers the palette.
    connect(sgKemuColor_, &QTableWidget::cellClicked, this, [this](int row, int column) {
        // Clicks outside the colour column, and all clicks when read-only, open nothing.
        if (column != 1 || readOnly_) return;
        const QRect cell = sgKemuColor_->visualItemRect(sgKemuColor_->item(row, 1));
        const int64_t chosen =
            chooseColour(colours_[row].colour, sgKemuColor_->viewport()->mapToGlobal(cell.bottomLeft()));
        if (chosen >= 0) setColour(row, chosen);
    });
    connect(sgKemuColor_, &QTableWidget::currentCellChanged, this, [this] { showSample(); });

    auto* sampleLine = new QHBoxLayout;
    sampleLine->addWidget(new QLabel("颜色示例:", this));
    lblSample_ = new QLabel(this);
    lblSample_->setObjectName("lblSample");
    lblSample_->setAlignment(Qt::AlignCenter);
    lblSample_->setFixedSize(120, 48);
    sampleLine->addWidget(lblSample_);
    sampleLine->addStretch();
    layout->addLayout(sampleLine);
    // Selecting the first row gives the sample a subject from the start; with no rows showSample
    // draws an empty frame.
    if (!colours_.empty()) sgKemuColor_->setCurrentCell(0, 0);
    showSample();

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton("确定", QDialogButtonBox::AcceptRole)->setObjectName("btnOk");
    buttons->addButton("取消", QDialogButtonBox::RejectRole)->setObjectName("btnCancel");
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &SubjectColourDialog::store);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A viewer sees the colours and a line saying why nothing can be changed.
    if (const Status may = session_.canModify(); !may) {
        readOnly_ = true;
        chkColor_->setEnabled(false);
        btnTitleColor_->setEnabled(false);
        // Only the OK button is disabled; cancel still closes the window.
        buttons->findChild<QPushButton*>("btnOk")->setEnabled(false);
        auto* why = new QLabel(QString::fromStdString(may.message()), this);
        why->setObjectName("lblReadOnly");
        why->setStyleSheet("color: #b03030;");
        // count() - 1 is the button box's index, so the explanation sits just above the buttons.
        layout->insertWidget(layout->count() - 1, why);
    }
}

// Builds the palette, then "no colour" with value 0, then the free choice, and runs the menu
// modally at the given point.
int64_t SubjectColourDialog::chooseColour(int64_t current, QPoint at) {
    QMenu menu(this);
    menu.setObjectName("pmColor");
    for (int64_t bgr : kSubjectPalette) {
        QAction* a = menu.addAction(swatch(bgr), qColour(bgr).name().toUpper());
        a->setData(QVariant::fromValue<qlonglong>(bgr));
    }
    menu.addSeparator();
    menu.addAction(swatch(0), kNoColour)->setData(QVariant::fromValue<qlonglong>(0));
    QAction* other = menu.addAction(kOtherColour);
    // The entry triggered, however the menu closed (a click, the keyboard, a test).
    QAction* chosen = nullptr;
    // The reference capture holds only because exec blocks until the menu has closed.
    connect(&menu, &QMenu::triggered, this, [&chosen](QAction* a) { chosen = a; });
    menu.exec(at);
    if (!chosen) return -1;
    // A palette entry or "no colour" returns the value stored in its data.
    if (chosen != other) return chosen->data().toLongLong();
    // The colour dialog starts at the current colour, or at white when there is none.
    const QColor picked = QColorDialog::getColor(current > 0 ? qColour(current) : QColor(Qt::white), this, "颜色");
    // Cancelling the colour dialog returns -1, the same as closing the menu.
    if (!picked.isValid()) return -1;
    return bgrOf(picked);
}

void SubjectColourDialog::setColour(int row, int64_t bgr) {
    // A row out of range is ignored rather than indexed.
    if (row < 0 || row >= static_cast<int>(colours_.size())) return;
    // Any value of 0 or below is stored as 0, no colour.
    colours_[row].colour = bgr > 0 ? bgr : 0;
    showRow(row);
    // setCurrentCell signals only when the row actually changes, so the sample is redrawn
    // explicitly afterwards.
    sgKemuColor_->setCurrentCell(row, 0);
    showSample();
}

void SubjectColourDialog::setTitleColour(int64_t bgr) {
    titleColour_ = bgr > 0 ? bgr : 0;
    showTitleColour();
}

void SubjectColourDialog::showRow(int row) {
    QTableWidgetItem* item = sgKemuColor_->item(row, 1);
    const int64_t bgr = colours_[row].colour;
    // An empty brush leaves the cell to the default painting, so "无颜色" shows as text.
    item->setBackground(bgr > 0 ? QBrush(qColour(bgr)) : QBrush());
    item->setText(bgr > 0 ? QString() : QString(kNoColour));
    item->setTextAlignment(Qt::AlignCenter);
}

void SubjectColourDialog::showSample() {
    const int row = sgKemuColor_->currentRow();
    // With no current row, or after the rows have gone, the sample keeps only its border.
    if (row < 0 || row >= static_cast<int>(colours_.size())) {
        lblSample_->clear();
        lblSample_->setStyleSheet("border: 1px solid gray;");
        return;
    }
    const int64_t bgr = colours_[row].colour;
    lblSample_->setText(QString::fromStdString(colours_[row].name));
    lblSample_->setStyleSheet(QString("border: 1px solid gray; font-size: 14pt; background: %1;")
                                  .arg(bgr > 0 ? qColour(bgr).name() : QString("white")));
}

void SubjectColourDialog::showTitleColour() {
    btnTitleColor_->setIcon(swatch(titleColour_));
    btnTitleColor_->setText(titleColour_ > 0 ? qColour(titleColour_).name().toUpper() : QString(kNoColour));
}

bool SubjectColourDialog::store() {
    Prompter& prompter = session_.prompter();
    // The rights are checked again because store can also be called directly, not only from the
    // disabled button.
    if (!showIfRefused(prompter, session_.canModify())) return false;
    const bool coloured = chkColor_->isChecked();
    // The all-black-and-white case only informs and does not stop the store.
    if (SubjectColours::allBlackAndWhite(coloured, colours_))
        prompter.inform("提示", SubjectColours::kAllBlackAndWhite, Severity::Information);
    ini_.color = coloured ? 1 : 0;
    // The INI is written before the colours, so a refused colour store leaves the new options
    // saved and the window open.
    ini_.color_til = static_cast<int>(titleColour_);
    ui_base::SaveIni(ini_);
    if (!showIfRefused(prompter, SubjectColours::store(*session_.db(), colours_))) return false;
    accept();
    return true;
}

}  // namespace karvela::model::ui
