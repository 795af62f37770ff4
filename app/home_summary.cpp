/*
 * Framed panel of five labels created in the constructor. showSummary fills them from
 * session::schoolSummaryLines, and lines() reads the texts back in order.
 */
#include "app/home_summary.h"

#include <QLabel>
#include <QVBoxLayout>

#include "session/school_summary.h"

namespace karvela::app {

namespace {
// The label count is fixed here; summary lines beyond it are not shown.
constexpr int kLineCount = 5;
}

HomeSummary::HomeSummary(QWidget* parent) : QFrame(parent) {
    setObjectName("pnlSummary");
    setStyleSheet(
        "QFrame#pnlSummary { background: white; border: 1px solid #dde3ea; border-radius: 6px; }"
        "QFrame#pnlSummary QLabel { color: #1f3b63; border: none; background: transparent; }");
    // Maximum keeps the frame no wider than its content needs, and Fixed holds its height.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(2);
    for (int i = 1; i <= kLineCount; ++i) {
        auto* line = new QLabel(this);
        line->setObjectName(QString("lblSummary%1").arg(i));
        layout->addWidget(line);
        lines_ << line;
    }
}

void HomeSummary::showSummary(const session::SchoolSummary& summary) {
    const auto texts = session::schoolSummaryLines(summary);
    for (int i = 0; i < lines_.size(); ++i)
        lines_[i]->setText(i < static_cast<int>(texts.size()) ? QString::fromStdString(texts[i]) : QString());
}

QStringList HomeSummary::lines() const {
    QStringList out;
    for (const QLabel* line : lines_) out << line->text();
    return out;
}

}  // namespace karvela::app
