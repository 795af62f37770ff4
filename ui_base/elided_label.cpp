/*
 * Draws the label's text shortened in the middle to fit its contents width, and asks a layout for
 * only about eight average characters plus the label's own margins. This lets the window around it
 * shrink far below the length of the text.
 */
#include "ui_base/elided_label.h"

#include <QPainter>
#include <QStyle>
#include <algorithm>

namespace karvela::ui_base {

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setWordWrap(false);
}

QSize ElidedLabel::minimumSizeHint() const {
    const QSize full = QLabel::minimumSizeHint();
    // The margins and indent are what QLabel's own hint adds beyond the text: a hint of 310 for a
    // text 300 wide leaves 10. The result is kept at zero or more.
    const int margins = full.width() - fontMetrics().horizontalAdvance(text());
    // The smaller of the two is taken, so a short text never asks for more than QLabel would.
    return {std::min(full.width(), fontMetrics().averageCharWidth() * 8 + std::max(margins, 0)), full.height()};
}

QString ElidedLabel::shownText() const {
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width());
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), shownText(), foregroundRole());
}

}  // namespace karvela::ui_base
