/*
 * Shows, for one class and subject, the split lines TeacherEditor returns, and on confirm hands
 * the typed periods back to applySplit. The teacher names are fixed and only the periods column
 * edits. The vector passed back follows the table's row order, so the i-th value belongs to the
 * i-th line the editor returned. A refused apply is shown through the prompter and leaves the
 * window open for correction; only a successful one accepts.
 */
#include "model/editors/ui/split_periods_dialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include "common/prompter.h"
#include "common/text.h"
#include "model/editors/editor_save.h"
#include "model/editors/teacher_editor.h"
#include "ui_base/dialog_parts.h"

namespace karvela::model::ui {

SplitPeriodsDialog::SplitPeriodsDialog(TeacherEditor& editor, Prompter& prompter, int banid, int kemuid,
                                       QWidget* parent)
    : QDialog(parent), editor_(editor), prompter_(prompter), banid_(banid), kemuid_(kemuid) {
    setObjectName("frmSplitJieshu");
    setWindowTitle("修改任课节数");
    auto* layout = new QVBoxLayout(this);
    // The caption's weekly total comes from the editor, formatted in tenths, so a half period
    // shows as ".5".
    auto* caption = new QLabel(QString::fromStdString(editor.className(banid) + " “" + editor.subjectName(kemuid) +
                                                      "” 每周" + formatTenths(editor.weeklyPeriods(banid, kemuid)) +
                                                      "节，分给以下教师："),
                               this);
    layout->addWidget(caption);
    sgJieshu_ = new QTableWidget(this);
    sgJieshu_->setObjectName("sgJieshu");
    sgJieshu_->setColumnCount(2);
    sgJieshu_->setHorizontalHeaderLabels({"教师", "节数"});
    sgJieshu_->verticalHeader()->hide();
    sgJieshu_->horizontalHeader()->setStretchLastSection(true);
    sgJieshu_->setColumnWidth(0, 140);
    const auto lines = editor.splitLines(banid, kemuid);
    // With no split lines the table stays at zero rows, and confirming hands an empty list to
    // applySplit.
    if (lines) {
        sgJieshu_->setRowCount(static_cast<int>(lines->size()));
        for (int r = 0; r < static_cast<int>(lines->size()); ++r) {
            auto* teacher = new QTableWidgetItem(QString::fromStdString((*lines)[r].teacher));
            // Only ItemIsEnabled is set, so the teacher cell can be neither edited nor selected.
            teacher->setFlags(Qt::ItemIsEnabled);
            sgJieshu_->setItem(r, 0, teacher);
            sgJieshu_->setItem(r, 1, new QTableWidgetItem(QString::fromStdString((*lines)[r].periods)));
        }
    }
    layout->addWidget(sgJieshu_);
    auto* hint = new QLabel("半节课录入 .5；录入 0 即取消该教师的任课。", this);
    hint->setStyleSheet("color: #5a6b80;");
    layout->addWidget(hint);
    auto* buttons = ui_base::okCancelButtons(this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &SplitPeriodsDialog::tryAccept);
    // The height grows by 30 per teacher row, so three teachers give 320 by 210.
    resize(320, 120 + 30 * sgJieshu_->rowCount());
}

void SplitPeriodsDialog::tryAccept() {
    // An open cell editor holds the last value typed.
    sgJieshu_->setCurrentItem(nullptr);
    std::vector<std::string> periods;
    for (int r = 0; r < sgJieshu_->rowCount(); ++r) {
        const QTableWidgetItem* item = sgJieshu_->item(r, 1);
        // A row without an item still contributes an empty string, which keeps the values aligned
        // with the editor's lines.
        periods.push_back(item ? item->text().toStdString() : std::string());
    }
    const Status st = editor_.applySplit(banid_, kemuid_, periods);
    if (!st) {
        showIfRefused(prompter_, st, kMessageTitle);
        return;
    }
    accept();
}

}  // namespace karvela::model::ui
