// setViewOnly: an item view that shows its model without editing it, for the
// tabs a viewer opens. No editor opens, from the mouse or the keyboard, and
// nothing can be dragged or dropped; the view's own settings come back when
// it is made editable again.
#pragma once

class QAbstractItemView;

namespace karvela::ui_base {

void setViewOnly(QAbstractItemView* view, bool viewOnly);

}  // namespace karvela::ui_base
