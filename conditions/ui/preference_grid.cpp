/*
 * Presents a read-only, selection-free table whose 0-based columns and rows map to 1-based days
 * and periods. It forwards left clicks and builds right-click menus only while no notice is set.
 * setWeek has to run before setCellText, because cells without an item are ignored.
 */
#include "conditions/ui/preference_grid.h"

#include <QHeaderView>
#include <QMenu>

#include "conditions/preferences.h"

namespace karvela::conditions::ui {

PreferenceGrid::PreferenceGrid(QWidget* parent) : QTableWidget(parent) {
    setObjectName("sgKb");
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setWordWrap(true);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // While a notice is shown, clicks are swallowed here, and the table is also disabled.
    connect(this, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (notice_.isEmpty()) emit cellClickedAt(dayOfColumn(column), periodOfRow(row));
    });
    // A right click outside any cell is ignored. Each menu is built fresh and is deleted when it
    // closes.
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex index = indexAt(at);
        if (!index.isValid() || !notice_.isEmpty()) return;
        QMenu* menu = buildMenu(dayOfColumn(index.column()), periodOfRow(index.row()));
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(viewport()->mapToGlobal(at));
    });
}

void PreferenceGrid::setWeek(const model::SchoolModel& m) {
    // Days and periods are clamped to kMaxDays and kMaxPeriodsPerDay. Each column header is the
    // week-day name that DayToWeek gives for taught day d.
    const int days = std::min(m.theDay, model::kMaxDays), periods = std::min(m.PeriodsPerDay(), model::kMaxPeriodsPerDay);
    clear();
    setColumnCount(days);
    setRowCount(periods);
    QStringList dayNames, periodNames;
    for (int d = 1; d <= days; ++d) dayNames << QString::fromStdString(m.WeekName[m.DayToWeek[d]]);
    for (int p = 1; p <= periods; ++p) periodNames << QString::fromStdString(m.JieName[p]);
    setHorizontalHeaderLabels(dayNames);
    setVerticalHeaderLabels(periodNames);
    // An item is created for every cell so that setCellText and cellText find one; clear() has
    // already dropped the old ones.
    for (int r = 0; r < periods; ++r)
        for (int c = 0; c < days; ++c) {
            auto* item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignCenter);
            setItem(r, c, item);
        }
}

// Cell (d, p) is row p-1 and column d-1; out-of-range coordinates find no item and do nothing. The
// words are tested in order, so "不同" wins over any level word, and text without any of them stays
// white.
void PreferenceGrid::setCellText(int d, int p, const QString& text) {
    QTableWidgetItem* it = item(p - 1, d - 1);
    if (!it) return;
    it->setText(text);
    QColor colour = Qt::white;
    if (text.contains("不同"))
        colour = QColor(0xe0, 0xe0, 0xe0);
    else if (text.contains("不排"))
        colour = QColor(0xf4, 0xc7, 0xc3);
    else if (text.contains("一定排"))
        colour = QColor(0xb7, 0xe1, 0xcd);
    else if (text.contains("尽量排"))
        colour = QColor(0xfc, 0xe8, 0xb2);
    it->setBackground(colour);
}

QString PreferenceGrid::cellText(int d, int p) const {
    const QTableWidgetItem* it = item(p - 1, d - 1);
    return it ? it->text() : QString();
}

// A non-empty notice disables the table, becomes its tooltip, fills cell (1,1) and blanks all the
// others. An empty notice only re-enables the table, so the caller must write the cells again, as
// FrmYuPai2::refresh does.
void PreferenceGrid::setNotice(const QString& text) {
    notice_ = text;
    setEnabled(text.isEmpty());
    setToolTip(text);
    if (!text.isEmpty())
        for (int r = 0; r < rowCount(); ++r)
            for (int c = 0; c < columnCount(); ++c) setCellText(c + 1, r + 1, r == 0 && c == 0 ? text : QString());
}

// A set menuBuilder replaces the default entries entirely. The default offers levels 0 to 3, where
// 0 is labelled "自动" and the others use levelText.
QMenu* PreferenceGrid::buildMenu(int d, int p) {
    auto* menu = new QMenu(this);
    menu->setObjectName("pmKb");
    if (menuBuilder) {
        menuBuilder(*menu, d, p);
        return menu;
    }
    for (int level = 0; level <= 3; ++level) {
        QAction* a = menu->addAction(level == 0 ? QString("自动") : QString::fromUtf8(levelText(level)));
        connect(a, &QAction::triggered, this, [this, d, p, level] { emit levelChosen(d, p, level); });
    }
    return menu;
}

}  // namespace karvela::conditions::ui
