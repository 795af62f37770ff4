// "总课程表" and "总任课表" in the real main window, driven offscreen: a card
// dragged within its class row with the mouse (marks, colours and hint while
// it hovers, the exchange in the working state, saved and loaded again), a
// drop on another class's row refused without a hint, the status-2 question,
// the take-out icon and the click that puts the lesson back from the pop-up
// chips, undo and redo redrawing every row, the class-name lock, the popup's
// highlights and views, and the read-only master assignment table.
#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <filesystem>

#include "sample/sample_school.h"
#include "session/session.h"
#include "store/data_file.h"
#include "store/database.h"
#include "support/cli_runner.h"
#include "support/ui/app_fixture.h"
#include "support/ui/modal.h"
// The evaluations' member `slots` is a Qt keyword macro.
#pragma push_macro("slots")
#undef slots
#include "timetable/manual_adjust.h"
#pragma pop_macro("slots")
#include "timetable/timetable_state.h"
#include "timetable/ui/assignment_window.h"
#include "timetable/ui/master_grid.h"
#include "timetable/ui/master_window.h"
#include "timetable/ui/timetable_tab.h"
#include "ui_base/ini_settings.h"

using namespace karvela;
using karvela::test::AppFixture;
using karvela::timetable::DragTargets;
using karvela::timetable::kNone;
using karvela::timetable::ManualAdjust;
using karvela::timetable::TimetableState;
using karvela::timetable::ui::AssignmentWindow;
using karvela::timetable::ui::MasterGrid;
using karvela::timetable::ui::MasterWindow;
using karvela::timetable::ui::TimetableTab;
using karvela::ui_base::TabId;

namespace {

template <typename T>
T* child(QWidget* w, const char* name) {
    T* c = w->findChild<T*>(name);
    if (!c) qFatal("no control %s", name);
    return c;
}

// The small sample, scheduled as `karvela-cli schedule` stores a run; `prepare`
// changes the file after the run.
std::string scheduledSample(AppFixture& f, const std::string& prepare = {}) {
    const std::string path = f.home.path("s.kvx");
    auto made = sample::createSampleSchool(path, sample::SampleSize::Small, 3);
    if (!made) qFatal("sample: %s", made.message().c_str());
    const auto run = test::runCli({"schedule", path, "--seed", "1", "--stop-time-ms", "-1"});
    if (run.exitCode != 0) qFatal("schedule: %s", run.err.c_str());
    if (!prepare.empty()) {
        // The file rests signed: unsigned while the statements run, signed again after.
        const bool signed_ = store::readHeaderKind(path) == store::HeaderKind::Signed;
        if (signed_ && !store::uncrypMDB(path)) qFatal("cannot unsign %s", path.c_str());
        {
            auto db = store::Database::open(path);
            if (!db) qFatal("open: %s", db.message().c_str());
            (*db)->execScript(prepare);
        }
        if (signed_ && !store::encrypMDB(path)) qFatal("cannot sign %s", path.c_str());
    }
    return path;
}

// The pop-up chips now open, by objectName order (TmAllK1, TmAllK2, ...).
std::vector<QPushButton*> chipsShown(MasterWindow* master) {
    std::vector<QPushButton*> out;
    if (!master->chipArea()) return out;
    for (int n = 1;; ++n) {
        auto* c = master->chipArea()->findChild<QPushButton*>(QString("TmAllK%1").arg(n));
        if (!c) return out;
        out.push_back(c);
    }
}

TimetableTab* enterTab(AppFixture& f) {
    auto& w = f.window();
    w.resize(1400, 900);
    w.show();
    w.enterStep(6);
    auto* tab = qobject_cast<TimetableTab*>(w.tabPage(TabId::Kb));
    if (!tab || w.visibleTab() != TabId::Kb) qFatal("the timetable tab did not open");
    return tab;
}

// Step 6, then "总课程表" in the style of one long row per class.
MasterWindow* openMaster(AppFixture& f) {
    TimetableTab* tab = enterTab(f);
    QTest::mouseClick(child<QPushButton>(tab, "btnBiao3"), Qt::LeftButton);
    auto* master = qobject_cast<MasterWindow*>(f.window().tabPage(TabId::KbAll));
    if (!master || f.window().visibleTab() != TabId::KbAll) qFatal("the master timetable did not open");
    child<QRadioButton>(master, "rbKbAllType1")->click();
    return master;
}

TimetableState& state(AppFixture& f) {
    TimetableState* s = f.session().timetable();
    if (!s) qFatal("no timetable state in the session");
    return *s;
}

QColor rgb(int r, int g, int b) { return QColor(r, g, b); }

// Every row's texts as the grid holds them.
QStringList allTexts(const MasterGrid* g) {
    QStringList out;
    for (const auto& row : g->rows())
        for (const auto& c : row.cells) out << QString::fromStdString(c.text);
    return out;
}

struct Move {
    int b = 0, J = 0, t = 0;
};

// The first card of a class row with a target of `status` in its own row.
Move findMove(const TimetableState& s, int status, int skipClass = 0) {
    ManualAdjust adjust(const_cast<TimetableState&>(s));
    for (int b = 1; b <= s.classes(); ++b) {
        if (b == skipClass) continue;
        for (int J = 1; J <= s.S(); ++J) {
            if (s.first(b, J) < 0 || s.second(b, J) != kNone) continue;
            const DragTargets targets = adjust.ShowMvKe_ALL(b, J);
            for (int t = 1; t <= s.S(); ++t)
                if (t != J && targets.at(t).status == status) return {b, J, t};
        }
    }
    return {};
}

// A press on cell (b, J), moves in steps to `to`; the button stays down.
void dragTo(MasterGrid* g, QPoint from, QPoint to) {
    QTest::mousePress(g, Qt::LeftButton, {}, from);
    const int steps = 4;
    for (int i = 1; i <= steps; ++i) QTest::mouseMove(g, from + (to - from) * i / steps);
}

}  // namespace

class MasterWindowTest : public QObject {
    Q_OBJECT
private slots:
    // A card dragged to a slot of its own row: while it hovers, the target and the
    // dragged card take the accepting colours, the row's letters turn white and
    // the hint of that slot shows; a refused slot turns the card red. The drop
    // exchanges the two slots in the working state (one undo step); "保存"
    // stores it and the next entry finds it.
    void dragWithinTheRowExchangesAndIsSaved() {
        AppFixture f;
        QVERIFY(f.start(QString::fromStdString(scheduledSample(f))));
        MasterWindow* master = openMaster(f);
        MasterGrid* g = master->grid();
        TimetableState& s = state(f);
        const Move mv = findMove(s, 1);
        QVERIFY2(mv.b > 0, "no exchange without warnings in the sample");
        const int32_t a = s.first(mv.b, mv.J), x = s.first(mv.b, mv.t);
        const DragTargets targets = ManualAdjust(s).ShowMvKe_ALL(mv.b, mv.J);
        const QString textJ = QString::fromStdString(g->row(mv.b)->cells[mv.J - 1].text);
        QVERIFY(!textJ.isEmpty());

        dragTo(g, g->cellRect(mv.b, mv.J).center(), g->cellRect(mv.b, mv.t).center());
        QVERIFY(g->dragging());
        QCOMPARE(g->cellBackground(mv.b, mv.t), rgb(162, 202, 0));
        QCOMPARE(g->cellBackground(mv.b, mv.J), rgb(57, 108, 0));
        QCOMPARE(g->cellFont(mv.b, mv.t), QColor(Qt::white));
        QCOMPARE(g->hint(), QString::fromStdString(targets.at(mv.t).hint));
        QVERIFY(!g->takeOutIconRect().isEmpty());
        // Every other slot of the row shows its mark.
        for (int t = 1; t <= s.S(); ++t) {
            if (t == mv.J || t == mv.t) continue;
            const auto c = targets.at(t).colour;
            QCOMPARE(g->cellBackground(mv.b, t), rgb(c.r, c.g, c.b));
        }
        // Over a refused slot the card turns red and the target grey.
        for (int t = 1; t <= s.S(); ++t) {
            if (t == mv.J || targets.at(t).status < 3) continue;
            QTest::mouseMove(g, g->cellRect(mv.b, t).center());
            QCOMPARE(g->cellBackground(mv.b, mv.J), rgb(251, 0, 0));
            QCOMPARE(g->cellBackground(mv.b, t), rgb(182, 184, 184));
            QCOMPARE(g->hint(), QString::fromStdString(targets.at(t).hint));
            break;
        }
        QTest::mouseMove(g, g->cellRect(mv.b, mv.t).center());
        QTest::mouseRelease(g, Qt::LeftButton, {}, g->cellRect(mv.b, mv.t).center());
        QVERIFY(!g->dragging());
        QCOMPARE(s.first(mv.b, mv.t), a);
        QCOMPARE(s.first(mv.b, mv.J), x);
        QCOMPARE(s.checkInvariants(), std::string());
        QVERIFY(s.canUndo());
        QVERIFY(f.session().dataDirty());
        QCOMPARE(QString::fromStdString(g->row(mv.b)->cells[mv.t - 1].text), textJ);
        QVERIFY(child<QPushButton>(master, "mniKbAllUndo")->isEnabled());

        // "保存" on the master page saves the timetable; leaving and entering again reads it back.
        f.window().btnSaveClick();
        QVERIFY(f.prompter().saw("保存完成。"));
        QVERIFY(!f.session().dataDirty());
        f.window().actFormBackExecute();
        QVERIFY(f.session().timetable() == nullptr);
        QVERIFY(g->rows().empty());
        openMaster(f);
        TimetableState& again = state(f);
        QCOMPARE(again.first(mv.b, mv.t), a);
        QCOMPARE(again.first(mv.b, mv.J), x);
        QCOMPARE(QString::fromStdString(master->grid()->row(mv.b)->cells[mv.t - 1].text), textJ);
    }

    // A card held in the band inside the view's right edge scrolls the view on,
    // so that the row's later slots can be reached; released back on its own
    // slot it changes nothing.
    void holdingNearTheEdgeScrollsOn() {
        AppFixture f;
        QVERIFY(f.start(QString::fromStdString(scheduledSample(f))));
        MasterWindow* master = openMaster(f);
        MasterGrid* g = master->grid();
        TimetableState& s = state(f);
        auto* area = child<QScrollArea>(master, "scrlbxKbAll");
        QScrollBar* h = area->horizontalScrollBar();
        QCOMPARE(h->value(), 0);
        QVERIFY(h->maximum() > 0);
        const Move mv = findMove(s, 1);
        QVERIFY(mv.b > 0);
        const QPoint from = g->cellRect(mv.b, mv.J).center();
        QVERIFY(area->viewport()->rect().contains(from));
        const QPoint edge(area->viewport()->width() - 8, from.y());
        dragTo(g, from, edge);
        QTRY_VERIFY(h->value() > 0);
        QVERIFY(g->dragging());
        const int scrolled = h->value();
        // Out of the band, the view stays.
        QTest::mouseMove(g, QPoint(scrolled + area->viewport()->width() / 2, from.y()));
        QTest::qWait(200);
        QCOMPARE(h->value(), scrolled);
        QTest::mouseRelease(g, Qt::LeftButton, {}, from);
        QVERIFY(!g->dragging());
        QVERIFY(!s.canUndo());
    }

    // A card carried onto another class's row: no mark and no hint there, and the
    // drop changes nothing.
    void dropOnAnotherRowIsRefusedWithoutHint() {
        AppFixture f;
        QVERIFY(f.start(QString::fromStdString(scheduledSample(f))));
        MasterWindow* master = openMaster(f);
        MasterGrid* g = master->grid();
        TimetableState& s = state(f);
        const Move mv = findMove(s, 1);
        QVERIFY(mv.b > 0);
        const int other = mv.b == 1 ? 2 : mv.b - 1;
        const QColor before = g->cellBackground(other, mv.t);
        const QStringList texts = allTexts(g);
        dragTo(g, g->cellRect(mv.b, mv.J).center(), g->cellRect(other, mv.t).center());
        QVERIFY(g->dragging());
        QCOMPARE(g->hint(), QString());
        QCOMPARE(g->cellBackground(other, mv.t), before);
        QTest::mouseRelease(g, Qt::LeftButton, {}, g->cellRect(other, mv.t).center());
        QVERIFY(!s.canUndo());
        QVERIFY(!f.session().dataDirty());
        QCOMPARE(allTexts(g), texts);
        QCOMPARE(f.prompter().records().size(), std::size_t(0));
    }

    // A target with warnings asks hint + "\n" + "真的要调课？" titled "手动调课":
    // "否" keeps everything, "是" exchanges.
    void statusTwoAsksFirst() {
        AppFixture f;
        QVERIFY(f.start(QString::fromStdString(scheduledSample(f))));
        MasterWindow* master = openMaster(f);
        MasterGrid* g = master->grid();
        TimetableState& s = state(f);
        const Move mv = findMove(s, 2);
        QVERIFY2(mv.b > 0, "no target with warnings in the sample");
        const std::string hint = ManualAdjust(s).ShowMvKe_ALL(mv.b, mv.J).at(mv.t).hint;
        QVERIFY(!hint.empty());
        const int32_t a = s.first(mv.b, mv.J);
        for (Button answer : {Button::No, Button::Yes}) {
            f.prompter().answer(answer);
            dragTo(g, g->cellRect(mv.b, mv.J).center(), g->cellRect(mv.b, mv.t).center());
            QCOMPARE(g->cellBackground(mv.b, mv.t), rgb(162, 202, 0));
            QTest::mouseRelease(g, Qt::LeftButton, {}, g->cellRect(mv.b, mv.t).center());
            const auto& asked = f.prompter().records().back();
            QCOMPARE(asked.title, std::string("手动调课"));
            QCOMPARE(asked.text, hint + "\n" + "真的要调课？");
            QCOMPARE(s.first(mv.b, mv.t) == a, answer == Button::Yes);
            QCOMPARE(s.canUndo(), answer == Button::Yes);
        }
    }

    // The take-out icon: the lesson leaves the slot; a click on the empty cell
    // opens the class's chips, a second click closes them, and a click on the
    // lesson's enabled chip puts it back. Undo and redo redraw every row.
    void takeOutThenClickToPlaceThenUndo() {
        AppFixture f;
        QVERIFY(f.start(QString::fromStdString(scheduledSample(f))));
        MasterWindow* master = openMaster(f);
        MasterGrid* g = master->grid();
        TimetableState& s = state(f);
        const auto& m = f.session().model();
        const Move mv = findMove(s, 1);
        QVERIFY(mv.b > 0);
        const int32_t r = s.first(mv.b, mv.J);
        const int placed = s.placed(r);
        const QStringList start = allTexts(g);

        dragTo(g, g->cellRect(mv.b, mv.J).center(), g->cellRect(mv.b, mv.t).center());
        const QPoint icon = g->takeOutIconRect().center();
        QTest::mouseMove(g, icon);
        QCOMPARE(g->hint(), QString());
        QTest::mouseRelease(g, Qt::LeftButton, {}, icon);
        QCOMPARE(s.first(mv.b, mv.J), kNone);
        QCOMPARE(s.placed(r), placed - 10);
        QCOMPARE(s.teacherFirst(m.RenkeTea[r], mv.J), kNone);
        QVERIFY(g->row(mv.b)->cells[mv.J - 1].text.empty());
        const QStringList takenOut = allTexts(g);

        const QPoint cell = g->cellRect(mv.b, mv.J).center();
        QTest::mouseClick(g, Qt::LeftButton, {}, cell);
        QFrame* area = master->chipArea();
        QVERIFY(area);
        QCOMPARE(master->chipAreaClass(), mv.b);
        QCOMPARE(master->chipAreaSlot(), mv.J);
        QTest::mouseClick(g, Qt::LeftButton, {}, cell);
        QVERIFY(!master->chipArea());
        QTest::mouseClick(g, Qt::LeftButton, {}, cell);
        QVERIFY(master->chipArea());
        // The lesson's own chip fits where it came from.
        const QString subject = QString::fromStdString(m.KemuName[m.RenkeKe[r]]);
        const QString teacher = QString::fromStdString(m.TeaName[m.RenkeTea[r]]);
        QPushButton* own = nullptr;
        for (QPushButton* chip : master->chipArea()->findChildren<QPushButton*>())
            if (chip->objectName().startsWith("TmAllK") && chip->text() == subject + "\n" + teacher) own = chip;
        QVERIFY(own);
        QVERIFY(own->isEnabled());
        QVERIFY(own->toolTip().isEmpty());
        QTest::mouseClick(own, Qt::LeftButton);
        QVERIFY(!master->chipArea());
        QCOMPARE(s.first(mv.b, mv.J), r);
        QCOMPARE(s.placed(r), placed);
        QCOMPARE(s.checkInvariants(), std::string());
        QCOMPARE(allTexts(g), start);

        // An edit of another class made in the class view, then the master's undo:
        // every row is drawn again at each step.
        const int b2 = mv.b == 1 ? 2 : 1;
        int J2 = 0;
        for (int J = 1; J <= s.S() && !J2; ++J)
            if (s.first(b2, J) >= 0 && s.second(b2, J) == kNone) J2 = J;
        QVERIFY(J2 > 0);
        s.undoStep(timetable::kClassCode + b2);
        s.ClearJie(1, b2, J2, 0);
        const QStringList last = allTexts(g);
        auto* undo = child<QPushButton>(master, "mniKbAllUndo");
        auto* redo = child<QPushButton>(master, "mniKbAllRedo2");
        const QStringList backwards[] = {start, takenOut, start};
        for (const QStringList& expected : backwards) {
            QTest::mouseClick(undo, Qt::LeftButton);
            QCOMPARE(allTexts(g), expected);
        }
        QVERIFY(!undo->isEnabled());
        const QStringList forwards[] = {takenOut, start, last};
        for (const QStringList& expected : forwards) {
            QVERIFY(redo->isEnabled());
            QTest::mouseClick(redo, Qt::LeftButton);
            QCOMPARE(allTexts(g), expected);
        }
        QVERIFY(!redo->isEnabled());
    }

    // The pop-up chips of a clicked cell: a lesson whose teacher is busy there is
    // disabled, greyed, with the finding as its hint; the others are green and
    // placeable. An assignment with exactly half a period left gives a half chip,
    // which fills one half of the slot.
    void chipsOfAClickedCell() {
        AppFixture f;
        // One more half period for the first assignment of class 1 that is not combined.
        QVERIFY(f.start(QString::fromStdString(scheduledSample(
            f, "UPDATE renkebd SET jieshu = jieshu + 5 WHERE rowid = (SELECT min(rowid) FROM renkebd"
               " WHERE banid = 1 AND (heban IS NULL OR heban = 0));"))));
        MasterWindow* master = openMaster(f);
        MasterGrid* g = master->grid();
        TimetableState& s = state(f);
        const auto& m = f.session().model();
        ManualAdjust adjust(s);

        // Two lessons of one class, where the second one's teacher teaches another class at the first one's slot.
        int b = 0, J1 = 0, J2 = 0;
        for (int c = 1; c <= s.classes() && !b; ++c)
            for (int x = 1; x <= s.S() && !b; ++x) {
                const int32_t r1 = s.first(c, x);
                if (r1 < 0 || s.second(c, x) != kNone || adjust.combined(r1)) continue;
                for (int y = 1; y <= s.S() && !b; ++y) {
                    const int32_t r2 = s.first(c, y);
                    if (y == x || r2 < 0 || s.second(c, y) != kNone || adjust.combined(r2)) continue;
                    const int32_t busy = s.teacherFirst(m.RenkeTea[r2], x);
                    if (busy >= 0 && m.RenkeBan[busy] != c) b = c, J1 = x, J2 = y;
                }
            }
        QVERIFY2(b > 0, "no busy teacher in the sample");
        const int32_t r1 = s.first(b, J1), r2 = s.first(b, J2);
        for (int J : {J1, J2})
            QCOMPARE(adjust.drop({timetable::DragSource::Kind::MasterCell, b, J}, 0, false).result,
                     timetable::DropOutcome::Result::Applied);
        QVERIFY(g->row(b)->cells[J1 - 1].text.empty());
        QTest::mouseClick(g, Qt::LeftButton, {}, g->cellRect(b, J1).center());
        const QString K1 = QString::fromStdString(m.KemuName[m.RenkeKe[r1]] + "\n" + m.TeaName[m.RenkeTea[r1]]);
        const QString K2 = QString::fromStdString(m.KemuName[m.RenkeKe[r2]] + "\n" + m.TeaName[m.RenkeTea[r2]]);
        QPushButton *own = nullptr, *busy = nullptr;
        for (QPushButton* c : chipsShown(master)) {
            if (c->text() == K1 && c->isEnabled()) own = c;
            if (c->text() == K2 && !c->isEnabled()) busy = c;
        }
        QVERIFY(own && busy);
        const std::string teacher = m.TeaName[m.RenkeTea[r2]];
        QVERIFY(busy->toolTip().startsWith(QString::fromStdString(teacher + "在")));
        QVERIFY(busy->toolTip().endsWith("有课。"));
        QVERIFY(busy->styleSheet().contains("rgb(182,184,182)"));
        QVERIFY(own->styleSheet().contains("rgb(66,159,21)"));
        QVERIFY(own->toolTip().isEmpty());
        const int fullHeight = own->height();
        // A disabled chip places nothing.
        QTest::mouseClick(busy, Qt::LeftButton);
        QCOMPARE(s.first(b, J1), kNone);
        QVERIFY(master->chipArea());

        // Class 1's half period left: a half chip, placed into the first half of an empty slot.
        int r = -1;
        for (int x = 0; x < s.paiedLength() && r < 0; ++x)
            if (m.RenkeBan[x] == 1 && m.RenkeJieshu[x] - s.placed(x) == 5) r = x;
        QVERIFY(r >= 0);
        int J = 0;
        for (int x = 1; x <= s.S() && !J; ++x)
            if (s.first(1, x) == kNone && s.second(1, x) == kNone && m.GudinKe(1, x).empty() &&
                s.teacherFirst(m.RenkeTea[r], x) == kNone && s.teacherSecond(m.RenkeTea[r], x) == kNone)
                J = x;
        QVERIFY(J > 0);
        QTest::mouseClick(g, Qt::LeftButton, {}, g->cellRect(1, J).center());
        QCOMPARE(master->chipAreaClass(), 1);
        QPushButton* half = nullptr;
        for (QPushButton* c : chipsShown(master))
            if (c->text() == QString::fromStdString(m.KemuName[m.RenkeKe[r]] + "\n" + m.TeaName[m.RenkeTea[r]]) &&
                c->height() < fullHeight)
                half = c;
        QVERIFY(half);
        QVERIFY(half->isEnabled());
        QTest::mouseClick(half, Qt::LeftButton);
        QCOMPARE(s.first(1, J), r);
        QCOMPARE(s.second(1, J), timetable::kHalfFree);
        QCOMPARE(s.placed(r), m.RenkeJieshu[r]);
        QCOMPARE(s.checkInvariants(), std::string());
        QCOMPARE(QString::fromStdString(g->row(1)->cells[J - 1].text),
                 QString::fromStdString(m.KemuName[m.RenkeKe[r]] + " " + m.TeaName[m.RenkeTea[r]] + "\n"));
    }

    // The options of the master page redraw every row: "简称" the short subject
    // names, "显示科目"/"显示教师" leave out one line of each cell; the view
    // buttons open the class, teacher and assignment views.
    void theOptionsAndViewButtons() {
        AppFixture f;
        QVERIFY(f.start(QString::fromStdString(scheduledSample(f))));
        MasterWindow* master = openMaster(f);
        MasterGrid* g = master->grid();
        TimetableState& s = state(f);
        const auto& m = f.session().model();
        // A full lesson of a class alone, and the texts it shows under each option.
        int b = 0, J = 0;
        for (int c = 1; c <= s.classes() && !b; ++c)
            for (int t = 1; t <= s.S() && !b; ++t)
                if (s.first(c, t) >= 0 && s.second(c, t) == kNone && m.RenkeHeban[s.first(c, t)] == 0) b = c, J = t;
        QVERIFY(b > 0);
        const int32_t r = s.first(b, J);
        const QString subject = QString::fromStdString(m.KemuName[m.RenkeKe[r]]);
        const QString teacher = QString::fromStdString(m.TeaName[m.RenkeTea[r]]);
        auto text = [&] { return QString::fromStdString(g->row(b)->cells[J - 1].text); };
        QVERIFY(text().contains(subject) && text().contains(teacher));
        child<QCheckBox>(master, "chkKbAllShow2")->click();
        QVERIFY(text().contains(subject) && !text().contains(teacher));
        child<QCheckBox>(master, "chkKbAllShow2")->click();
        child<QCheckBox>(master, "chkKbAllShow1")->click();
        QVERIFY(!text().contains(subject) && text().contains(teacher));
        child<QCheckBox>(master, "chkKbAllShow1")->click();
        // "简称": a subject with a short name different from its full name shows the short one.
        int shortRow = 0, shortJ = 0;
        for (int c = 1; c <= s.classes() && !shortRow; ++c)
            for (int t = 1; t <= s.S() && !shortRow; ++t) {
                const int32_t x = s.first(c, t);
                if (x < 0) continue;
                const int k = m.RenkeKe[x];
                if (!m.KemuName2[k].empty() && m.KemuName2[k] != m.KemuName[k]) shortRow = c, shortJ = t;
            }
        if (shortRow > 0) {
            const int k = m.RenkeKe[s.first(shortRow, shortJ)];
            child<QRadioButton>(master, "rbKbAll2")->click();
            QVERIFY(QString::fromStdString(g->row(shortRow)->cells[shortJ - 1].text)
                        .startsWith(QString::fromStdString(m.KemuName2[k])));
            child<QRadioButton>(master, "rbKbAll1")->click();
            QVERIFY(QString::fromStdString(g->row(shortRow)->cells[shortJ - 1].text)
                        .startsWith(QString::fromStdString(m.KemuName[k])));
        }
        struct ViewButton {
            const char* name;
            TabId tab;
        };
        for (const ViewButton& v : {ViewButton{"btnKbAllToTea", TabId::Kb}, ViewButton{"btnKbAllToRk", TabId::RkAll}}) {
            auto* again = qobject_cast<MasterWindow*>(f.window().tabPage(TabId::KbAll));
            if (f.window().visibleTab() != TabId::KbAll) {
                QTest::mouseClick(child<QPushButton>(f.window().tabPage(TabId::Kb), "btnBiao3"), Qt::LeftButton);
                again = qobject_cast<MasterWindow*>(f.window().tabPage(TabId::KbAll));
            }
            QVERIFY(again);
            QTest::mouseClick(child<QPushButton>(again, v.name), Qt::LeftButton);
            QCOMPARE(f.window().visibleTab(), v.tab);
        }
        auto* tab = qobject_cast<TimetableTab*>(f.window().tabPage(TabId::Kb));
        QCOMPARE(tab->view().kind, timetable::ViewKind::Teacher);

        // "分布" of the three pages opens the distribution window.
        auto distributionFrom = [&](QWidget* page, const char* button) {
            QString shown;
            test::whenModal([&](QDialog* d) {
                shown = d->windowTitle();
                d->reject();
            });
            QTest::mouseClick(child<QPushButton>(page, button), Qt::LeftButton);
            return shown;
        };
        QCOMPARE(distributionFrom(f.window().tabPage(TabId::RkAll), "btnSeePos3"), QString("教师、课程分布情况"));
        QTest::mouseClick(child<QPushButton>(f.window().tabPage(TabId::RkAll), "btnKbRkToBan"), Qt::LeftButton);
        QCOMPARE(f.window().visibleTab(), TabId::Kb);
        QCOMPARE(distributionFrom(tab, "btnSeePos"), QString("教师、课程分布情况"));
        QTest::mouseClick(child<QPushButton>(tab, "btnBiao3"), Qt::LeftButton);
        QCOMPARE(distributionFrom(f.window().tabPage(TabId::KbAll), "btnSeePos2"), QString("教师、课程分布情况"));
    }

    // A viewer sees the master page but cannot drag, take out or lock.
    void aViewerOnlyLooks() {
        AppFixture f;
        QVERIFY(f.start(QString::fromStdString(scheduledSample(f))));
        f.session().user.type = session::UserType::Viewer;
        MasterWindow* master = openMaster(f);
        MasterGrid* g = master->grid();
        TimetableState& s = state(f);
        QCOMPARE(static_cast<int>(g->rows().size()), s.classes());
        const Move mv = findMove(s, 1);
        QVERIFY(mv.b > 0);
        const auto before = std::make_pair(s.first(mv.b, mv.J), s.first(mv.b, mv.t));
        dragTo(g, g->cellRect(mv.b, mv.J).center(), g->cellRect(mv.b, mv.t).center());
        QVERIFY(!g->dragging());
        QTest::mouseRelease(g, Qt::LeftButton, {}, g->cellRect(mv.b, mv.t).center());
        QVERIFY(std::make_pair(s.first(mv.b, mv.J), s.first(mv.b, mv.t)) == before);
        // The class name does not lock; "全校锁定" is refused with the viewer's text.
        QTest::mouseClick(g, Qt::LeftButton, {}, g->nameRect(mv.b).center());
        QVERIFY(!s.BanLocked(mv.b));
        QTest::mouseClick(child<QPushButton>(master, "btnKbAllLock"), Qt::LeftButton);
        QVERIFY(f.prompter().saw("以“浏览者”身份登陆时不能修改数据。"));
        for (int c = 1; c <= s.classes(); ++c) QVERIFY(!s.BanLocked(c));
        QVERIFY(!s.canUndo());
        QVERIFY(!f.session().dataDirty());
    }

    // A click on a class name locks the class (its row in the locked colour, no
    // drag); a second click unlocks it. The lock is a change to save.
    void classNameTogglesTheLock() {
        AppFixture f;
        QVERIFY(f.start(QString::fromStdString(scheduledSample(f))));
        MasterWindow* master = openMaster(f);
        MasterGrid* g = master->grid();
        TimetableState& s = state(f);
        const Move mv = findMove(s, 1);
        QVERIFY(mv.b > 0);
        const QColor open = g->cellBackground(mv.b, mv.J);
        QVERIFY(open != rgb(240, 192, 0));
        QTest::mouseClick(g, Qt::LeftButton, {}, g->nameRect(mv.b).center());
        QVERIFY(s.BanLocked(mv.b));
        QVERIFY(g->row(mv.b)->locked);
        QVERIFY(f.session().dataDirty());
        // Lessons, empty slots and fixed periods alike.
        for (int J = 1; J <= s.S(); ++J) QCOMPARE(g->cellBackground(mv.b, J), rgb(240, 192, 0));
        dragTo(g, g->cellRect(mv.b, mv.J).center(), g->cellRect(mv.b, mv.t).center());
        QVERIFY(!g->dragging());
        QTest::mouseRelease(g, Qt::LeftButton, {}, g->cellRect(mv.b, mv.t).center());
        QVERIFY(!s.canUndo());
        QTest::mouseClick(g, Qt::LeftButton, {}, g->nameRect(mv.b).center());
        QVERIFY(!s.BanLocked(mv.b));
        QCOMPARE(g->cellBackground(mv.b, mv.J), open);
    }

    // The popup: "突出显示" a teacher colours every lesson of that teacher with
    // the first colour of the ring, and the subject's colour wins over it;
    // choosing a checked item takes the colour off; "打开“…”" shows that class in
    // the timetable tab.
    void popupHighlightsAndOpens() {
        AppFixture f;
        QVERIFY(f.start(QString::fromStdString(scheduledSample(f))));
        MasterWindow* master = openMaster(f);
        MasterGrid* g = master->grid();
        TimetableState& s = state(f);
        const auto& m = f.session().model();
        const Move mv = findMove(s, 1);
        QVERIFY(mv.b > 0);
        const int32_t r = s.first(mv.b, mv.J);
        const int t = m.RenkeTea[r], k = m.RenkeKe[r];
        auto action = [&](const char* name) {
            QMenu* menu = master->contextMenuFor(mv.b, mv.J);
            QAction* a = menu->findChild<QAction*>(name);
            if (!a) qFatal("no item %s", name);
            return std::pair{menu, a};
        };
        {
            auto [menu, toTea] = action("mniNAllToTea");
            QCOMPARE(toTea->text(), QString::fromStdString("打开“" + m.TeaName[t] + "”"));
            QCOMPARE(menu->findChild<QAction*>("mniNAllToBan")->text(), QString::fromStdString("打开“" + m.BanName[mv.b] + "”"));
            delete menu;
        }
        auto lessonsOf = [&](auto pick) {
            std::vector<std::pair<int, int>> out;
            for (int b = 1; b <= s.classes(); ++b)
                for (int J = 1; J <= s.S(); ++J)
                    if (const int32_t x = s.first(b, J); x >= 0 && pick(x)) out.push_back({b, J});
            return out;
        };
        // The ring's first two colours, written as blue-green-red bytes.
        auto bgr = [](uint32_t v) { return rgb(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF); };
        const QColor first = bgr(16755801), second = bgr(4868863);
        auto [menu1, hotTea] = action("NHotTea");
        QVERIFY(!hotTea->isChecked());
        hotTea->trigger();
        delete menu1;
        for (auto [b, J] : lessonsOf([&](int32_t x) { return m.RenkeTea[x] == t; }))
            QCOMPARE(g->cellBackground(b, J), first);
        auto [menu2, hotKe] = action("NHotKe");
        hotKe->trigger();
        delete menu2;
        for (auto [b, J] : lessonsOf([&](int32_t x) { return m.RenkeKe[x] == k; }))
            QCOMPARE(g->cellBackground(b, J), second);
        auto [menu3, again] = action("NHotTea");
        QVERIFY(again->isChecked());
        again->trigger();
        delete menu3;
        for (auto [b, J] : lessonsOf([&](int32_t x) { return m.RenkeTea[x] == t && m.RenkeKe[x] != k; }))
            QVERIFY(g->cellBackground(b, J) != first);
        QCOMPARE(master->highlights().teacher(t), 0u);

        auto [menu4, toBan] = action("mniNAllToBan");
        toBan->trigger();
        delete menu4;
        QCOMPARE(f.window().visibleTab(), TabId::Kb);
        auto* tab = qobject_cast<TimetableTab*>(f.window().tabPage(TabId::Kb));
        QCOMPARE(tab->view().id, mv.b);
        QCOMPARE(tab->view().kind, timetable::ViewKind::Class);
    }

    // Both styles, "总课程表" and "逐班小表": every cell and every class name is
    // found again where it is drawn, the cells do not overlap, the choice is kept
    // as the INI's KbAll type, and a drag in a small table exchanges within the class.
    void bothStylesFindTheirCells() {
        AppFixture f;
        QVERIFY(f.start(QString::fromStdString(scheduledSample(f))));
        MasterWindow* master = openMaster(f);
        MasterGrid* g = master->grid();
        TimetableState& s = state(f);
        struct Style {
            const char* button;
            bool perRow;
            int ini;
        };
        const Style styles[] = {{"rbKbAllType2", true, 2}, {"rbKbAllType1", false, 1}};
        for (const Style& style : styles) {
            child<QRadioButton>(master, style.button)->click();
            QCOMPARE(g->perRowTables(), style.perRow);
            QCOMPARE(f.window().ini().KbAllType, style.ini);
            QRegion covered;
            for (const auto& row : g->rows()) {
                const QRect name = g->nameRect(row.id);
                QVERIFY(!name.isEmpty());
                QCOMPARE(g->hitAt(name.center()).id, row.id);
                QCOMPARE(g->hitAt(name.center()).J, 0);
                for (int J = 1; J <= s.S(); ++J) {
                    const QRect c = g->cellRect(row.id, J);
                    QVERIFY(g->rect().contains(c));
                    const auto hit = g->hitAt(c.center());
                    QVERIFY2(hit.id == row.id && hit.J == J, qPrintable(QString("%1 %2").arg(row.id).arg(J)));
                    QVERIFY(!covered.intersects(c.adjusted(1, 1, -1, -1)));
                    covered += c;
                }
            }
            const Move mv = findMove(s, 1);
            QVERIFY(mv.b > 0);
            const int32_t a = s.first(mv.b, mv.J);
            dragTo(g, g->cellRect(mv.b, mv.J).center(), g->cellRect(mv.b, mv.t).center());
            QVERIFY(g->dragging());
            QTest::mouseRelease(g, Qt::LeftButton, {}, g->cellRect(mv.b, mv.t).center());
            QCOMPARE(s.first(mv.b, mv.t), a);
        }
    }

    // "总任课表": the status text; per cell the subject over the class of the
    // teacher's own assignment, as the two options choose; the half-day shades.
    void assignmentTableTexts() {
        AppFixture f;
        QVERIFY(f.start(QString::fromStdString(scheduledSample(f))));
        TimetableTab* tab = enterTab(f);
        QTest::mouseClick(child<QPushButton>(tab, "btnBiao4"), Qt::LeftButton);
        QCOMPARE(f.window().visibleTab(), TabId::RkAll);
        auto* table = qobject_cast<AssignmentWindow*>(f.window().tabPage(TabId::RkAll));
        QVERIFY(table);
        QCOMPARE(table->statusTip(), QString("说明：该表只供浏览，调课请于班级表、教师表、总课程表中调课。"));
        MasterGrid* g = table->grid();
        TimetableState& s = state(f);
        const auto& m = f.session().model();
        QCOMPARE(static_cast<int>(g->rows().size()), s.teachers());
        auto* show1 = child<QCheckBox>(table, "chkKbRkShow1");
        auto* show2 = child<QCheckBox>(table, "chkKbRkShow2");
        struct Case {
            bool subject, cls;
        };
        const Case cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
        int checked = 0;
        for (const Case& c : cases) {
            show1->setChecked(c.subject);
            show2->setChecked(c.cls);
            for (int t = 1; t <= s.teachers(); ++t)
                for (int J = 1; J <= s.S(); ++J) {
                    const int32_t x = s.teacherFirst(t, J);
                    if (x < 0 || s.teacherSecond(t, J) != kNone) continue;
                    const std::string K = m.KemuName[m.RenkeKe[x]], B = m.BanName[m.RenkeBan[x]];
                    const std::string want = c.subject && c.cls ? K + "\n" + B : c.subject ? K : c.cls ? B : "";
                    QCOMPARE(g->row(t)->cells[J - 1].text, want);
                    const int noon = m.JieToNoon[J];
                    QCOMPARE(g->cellBackground(t, J), noon == 1 ? rgb(246, 246, 246) : noon == 2 ? rgb(234, 234, 234) : rgb(221, 221, 221));
                    QCOMPARE(g->cellFont(t, J), rgb(97, 97, 97));
                    ++checked;
                }
        }
        QVERIFY(checked > 0);
        // Read-only: a press and a move start no drag.
        for (int J = 1; J <= s.S(); ++J)
            if (s.teacherFirst(1, J) >= 0) {
                dragTo(g, g->cellRect(1, J).center(), g->cellRect(1, J == 1 ? 2 : 1).center());
                QVERIFY(!g->dragging());
                QTest::mouseRelease(g, Qt::LeftButton, {}, g->cellRect(1, J == 1 ? 2 : 1).center());
                break;
            }
        QVERIFY(!s.canUndo());
    }
};

QTEST_MAIN(MasterWindowTest)
#include "master_window_test.moc"
