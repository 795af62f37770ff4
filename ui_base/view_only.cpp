/*
 * Switches an item view between editable and view-only. While the view is view-only, its edit
 * triggers and drag-and-drop mode are kept as dynamic properties on the view itself, and they are
 * restored when it becomes editable.
 */
#include "ui_base/view_only.h"

#include <QAbstractItemView>
#include <QVariant>

namespace karvela::ui_base {

namespace {
// The settings a view had while editable, kept on the view itself.
constexpr const char* kEditTriggers = "editableEditTriggers";
constexpr const char* kDragDropMode = "editableDragDropMode";
}  // namespace

void setViewOnly(QAbstractItemView* view, bool viewOnly) {
    // The saved edit-trigger property is the state flag: it is valid only while view-only. A
    // repeated call with the same value therefore returns early, and cannot overwrite the saved
    // settings with the disabled ones.
    const bool isViewOnly = view->property(kEditTriggers).isValid();
    if (viewOnly == isViewOnly) return;
    if (viewOnly) {
        view->setProperty(kEditTriggers, static_cast<int>(view->editTriggers()));
        view->setProperty(kDragDropMode, static_cast<int>(view->dragDropMode()));
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setDragDropMode(QAbstractItemView::NoDragDrop);
        return;
    }
    view->setEditTriggers(QAbstractItemView::EditTriggers(view->property(kEditTriggers).toInt()));
    view->setDragDropMode(static_cast<QAbstractItemView::DragDropMode>(view->property(kDragDropMode).toInt()));
    // Clearing both properties marks the view as editable again.
    view->setProperty(kEditTriggers, QVariant());
    view->setProperty(kDragDropMode, QVariant());
}

}  // namespace karvela::ui_base
