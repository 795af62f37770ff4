// ElidedLabel: a one-line label for a long text such as a file's path. It asks
// for no more width than a few characters and, when narrower than its text,
// shows the text shortened in the middle ("/home/…/school.kvx"), so the window
// around it can still fit a small screen. text() stays the whole text.
#pragma once

#include <QLabel>

namespace karvela::ui_base {

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;

    // The text as it is drawn now (elided to the label's width).
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace karvela::ui_base
