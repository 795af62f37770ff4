/*
 * Builds a tool dialog holding a read-only table and fills it with one week, a column per day and
 * a row per period. The headers come from the model's day and period names. Each cell's text, and
 * optionally its background, comes from the caller's callbacks, keyed by a slot number that starts
 * at 1.
 */
#include "ui_base/frm_tmp_kb.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "model/school_model.h"

namespace karvela::ui_base {

FrmTmpKb::FrmTmpKb(QWidget* parent) : QDialog(parent), grid_(new QTableWidget(this)) {
    setObjectName("FrmTmpKb");
    setWindowFlag(Qt::Tool);
    grid_->setObjectName("sgKb");
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(grid_);
    resize(640, 420);
}

void FrmTmpKb::showWeek(const QString& caption, const model::SchoolModel& m,
                        const std::function<std::string(int J)>& text,
                        const std::function<std::optional<QColor>(int J)>& fill) {
    setWindowTitle(caption);
    const int ppd = m.PeriodsPerDay();
    // clear() drops the items and headers of the previous showWeek, so a second call for another
    // person refills the same window.
    grid_->clear();
    grid_->setColumnCount(m.theDay);
    grid_->setRowCount(ppd);
    for (int d = 1; d <= m.theDay; ++d)
        grid_->setHorizontalHeaderItem(d - 1, new QTableWidgetItem(QString::fromStdString(m.WeekName[m.DayToWeek[d]])));
    for (int p = 1; p <= ppd; ++p)
        grid_->setVerticalHeaderItem(p - 1, new QTableWidgetItem(QString::fromStdString(m.JieName[p])));
    for (int d = 1; d <= m.theDay; ++d)
        for (int p = 1; p <= ppd; ++p) {
            // Slots run day after day: with 6 periods a day, day 2 period 3 gives J = 1*6 + 3 = 9.
            const int J = (d - 1) * ppd + p;
            auto* item = new QTableWidgetItem(QString::fromStdString(text(J)));
            item->setTextAlignment(Qt::AlignCenter);
            // fill may be an empty std::function (the default). A nullopt result keeps the table's
            // own background.
            if (fill)
                if (const std::optional<QColor> c = fill(J)) item->setBackground(*c);
            grid_->setItem(p - 1, d - 1, item);
        }
}

}  // namespace karvela::ui_base
