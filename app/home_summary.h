// HomeSummary: the few lines under the six steps of the home page that say what
// the open data file holds (session::schoolSummaryLines). It only shows them;
// the main window reads the summary after every open, clear and return home.
#pragma once

#include <QFrame>

class QLabel;

namespace karvela::session {
struct SchoolSummary;
}

namespace karvela::app {

class HomeSummary : public QFrame {
    Q_OBJECT
public:
    explicit HomeSummary(QWidget* parent = nullptr);

    void showSummary(const session::SchoolSummary& summary);
    // The lines as shown, top to bottom.
    QStringList lines() const;

private:
    QList<QLabel*> lines_;
};

}  // namespace karvela::app
