/*
 * Builds a popup menu holding a find box over a list of every editor row, each optionally followed
 * by that teacher's assignment summary. A QWidgetAction embeds this panel in the menu. Each list
 * item stores its editor row in Qt::UserRole, so filtering only hides items, and choosing maps
 * straight back to the row. Typing filters the list, Enter takes the first visible item, and a
 * click or activation takes that item. choose closes the menu before emitting chosen.
 */
#include "model/editors/ui/teacher_picker.h"

#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <algorithm>

#include "common/pinyin.h"
#include "model/editors/teacher_editor.h"

namespace karvela::model::ui {

TeacherPicker::TeacherPicker(const TeacherEditor& editor, bool showAssignments, QWidget* parent)
    : QMenu(parent), editor_(editor) {
    setObjectName("pmSelTea");
    auto* panel = new QWidget(this);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(4, 4, 4, 4);
    edtSelTea_ = new QLineEdit(panel);
    edtSelTea_->setObjectName("edtSelTea");
    edtSelTea_->setPlaceholderText("名称或拼音首个字母");
    edtSelTea_->setClearButtonEnabled(true);
    layout->addWidget(edtSelTea_);
    lstSelTea_ = new QListWidget(panel);
    lstSelTea_->setObjectName("lstSelTea");
    for (int r = 0; r < editor.rowCount(); ++r) {
        QString text = QString::fromStdString(editor.row(r).name);
        if (showAssignments) {
            const std::string summary = editor.summary(r, true);
            if (!summary.empty()) text += "    " + QString::fromStdString(summary);
        }
        auto* item = new QListWidgetItem(text, lstSelTea_);
        item->setData(Qt::UserRole, r);
    }
    lstSelTea_->setMinimumWidth(showAssignments ? 360 : 180);
    // The height fits at least three rows and is capped at 320 pixels. For example, 2 teachers
    // give 24 + 20*3 = 84, while 20 teachers would give 424 and are capped at 320.
    lstSelTea_->setMinimumHeight(std::min(320, 24 + 20 * std::max(editor.rowCount(), 3)));
    layout->addWidget(lstSelTea_);
    auto* action = new QWidgetAction(this);
    action->setDefaultWidget(panel);
    addAction(action);

    connect(edtSelTea_, &QLineEdit::textChanged, this, &TeacherPicker::filter);
    // When filtering has hidden every item, Enter does nothing.
    connect(edtSelTea_, &QLineEdit::returnPressed, this, [this] {
        for (int i = 0; i < lstSelTea_->count(); ++i)
            if (!lstSelTea_->item(i)->isHidden()) return choose(lstSelTea_->item(i)->data(Qt::UserRole).toInt());
    });
    connect(lstSelTea_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { choose(item->data(Qt::UserRole).toInt()); });
    connect(lstSelTea_, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { choose(item->data(Qt::UserRole).toInt()); });
    // Focus moves to the find box each time the menu is about to show, so typing filters at once.
    connect(this, &QMenu::aboutToShow, edtSelTea_, [this] { edtSelTea_->setFocus(); });
}

void TeacherPicker::filter(const QString& typed) {
    const std::string wanted = typed.toStdString();
    for (int i = 0; i < lstSelTea_->count(); ++i) {
        QListWidgetItem* item = lstSelTea_->item(i);
        // The row comes from the item's stored data rather than its position, so hidden items
        // never shift the mapping.
        const int r = item->data(Qt::UserRole).toInt();
        item->setHidden(!matchesFind(editor_.row(r).name, wanted));
    }
}

void TeacherPicker::choose(int row) {
    close();
    emit chosen(row);
}

}  // namespace karvela::model::ui
