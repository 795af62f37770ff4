// Dragging cards in the class and teacher views of the real main window,
// driven offscreen with whole mouse drags (press, moves, release) over the grid
// and "课程暂放区": the marks and the hint while dragging, an exchange stored in
// the working state, refused drops that change nothing, the question of a
// status-2 target, taking a card out and putting its chip back, the undo keys,
// opening the related timetable, the side panel of the card, the floating
// small timetable, "被调动的表", and save and reload from the data file.
//
// The cards used are found in the scheduled sample with the core's own
// evaluation (a probe ManualAdjust on the same state); what the test checks
// is what the window shows and what the drop does to the state and the file.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTest>
#include <filesystem>

#include "sample/sample_school.h"
#include "session/session.h"
#include "support/cli_runner.h"
#include "support/ui/app_fixture.h"
#include "support/ui/modal.h"
#include "timetable/timetable_state.h"
#include "timetable/ui/timetable_tab.h"

using namespace karvela;
using karvela::test::AppFixture;
using karvela::timetable::DragPicture;
using karvela::timetable::DragTargets;
using karvela::timetable::kNone;
using karvela::timetable::ManualAdjust;
using karvela::timetable::TimetableState;
using karvela::timetable::ViewKind;
using karvela::timetable::ui::KbGrid;
using karvela::timetable::ui::MiniKb;
using karvela::timetable::ui::TimetableTab;
using karvela::ui_base::TabId;
using Mark = KbGrid::Mark;

namespace {

template <typename T>
T* child(QWidget* w, const char* name) {
    T* c = w->findChild<T*>(name);
    if (!c) qFatal("no control %s", name);
    return c;
}

std::string scheduledSample(AppFixture& f) {
    const std::string path = f.home.path("s.kvx");
    auto made = sample::createSampleSchool(path, sample::SampleSize::Small, 3);
    if (!made) qFatal("sample: %s", made.message().c_str());
    const auto run = test::runCli({"schedule", path, "--seed", "1", "--stop-time-ms", "-1"});
    if (run.exitCode != 0) qFatal("schedule: %s", run.err.c_str());
    return path;
}

TimetableTab* enterTab(AppFixture& f) {
    auto& w = f.window();
    w.show();
    w.enterStep(6);
    auto* tab = qobject_cast<TimetableTab*>(w.tabPage(TabId::Kb));
    if (!tab || w.visibleTab() != TabId::Kb) qFatal("the timetable tab did not open");
    w.resize(1400, 900);
    QApplication::processEvents();
    return tab;
}

TimetableState& state(AppFixture& f) {
    TimetableState* s = f.session().timetable();
    if (!s) qFatal("no timetable state in the session");
    return *s;
}

// Every class cell of the working state.
std::vector<std::pair<int32_t, int32_t>> cells(const TimetableState& s) {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (int b = 1; b <= s.classes(); ++b)
        for (int J = 1; J <= s.S(); ++J) out.emplace_back(s.first(b, J), s.second(b, J));
    return out;
}

// A card of a class view (a full lesson) with a target of the wanted status.
struct Move {
    int b = 0, J = 0, toJ = 0;
    std::string hint;
};
Move findMove(TimetableState& s, int status, bool wantHint = false) {
    ManualAdjust probe(s);
    for (int b = 1; b <= s.classes(); ++b)
        for (int J = 1; J <= s.S(); ++J) {
            if (s.first(b, J) < 0 || s.second(b, J) != kNone) continue;
            const DragTargets targets = probe.ShowMvKe_B(b, J);
            for (int t = 1; t <= s.S(); ++t)
                if (t != J && targets.at(t).status == status && (!wantHint || !targets.at(t).hint.empty()))
                    return {b, J, t, targets.at(t).hint};
        }
    return {};
}

QPoint centre(TimetableTab* tab, int J) { return tab->grid()->cellRect(J).center(); }

// A mouse move delivered to `w` (with the left button held while dragging).
// QTest::mouseMove positions the shared cursor instead, which sends nothing
// when it already stands there.
void moveMouse(QWidget* w, const QPoint& pos, bool held) {
    const Qt::MouseButtons buttons = held ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent event(QEvent::MouseMove, QPointF(pos), QPointF(w->mapToGlobal(pos)), Qt::NoButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// A press on the card at J and moves over the way to slot toJ, as a hand does.
void pressAndMove(TimetableTab* tab, int J, int toJ) {
    QWidget* grid = tab->grid();
    QTest::mousePress(grid, Qt::LeftButton, {}, centre(tab, J));
    const QPoint from = centre(tab, J), to = centre(tab, toJ);
    moveMouse(grid, from + (to - from) / 2, true);
    moveMouse(grid, to, true);
}

void release(TimetableTab* tab, int J) { QTest::mouseRelease(tab->grid(), Qt::LeftButton, {}, centre(tab, J)); }

// A point of "课程暂放区" in the grid's coordinates: the grid keeps the mouse
// for the whole drag, as it does under a real pointer.
QPoint temporaryArea(TimetableTab* tab) {
    QWidget* area = tab->chipArea();
    const QPoint inArea(area->width() - 10, area->height() / 2);
    return tab->grid()->mapFrom(tab, area->mapTo(tab, inArea));
}

Mark markOf(DragPicture p) {
    switch (p) {
        case DragPicture::none: return Mark::none;
        case DragPicture::imgOkPai: return Mark::imgOkPai;
        case DragPicture::imgLimPai: return Mark::imgLimPai;
        case DragPicture::imgNo: return Mark::imgNo;
        case DragPicture::imgGudinke: return Mark::imgGudinke;
        case DragPicture::imgSamKe: return Mark::imgSamKe;
        case DragPicture::imgLock: return Mark::imgLock;
    }
    return Mark::none;
}

void focusGrid(AppFixture& f, TimetableTab* tab) {
    auto& w = f.window();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // The check window "课程检测" may hold the activation; the keys go to the main window.
    QApplication::setActiveWindow(&w);
    tab->grid()->setFocus();
    QCOMPARE(QApplication::focusWidget(), tab->grid());
}

QString statusMessage(AppFixture& f) { return f.window().statusBar()->currentMessage(); }

}  // namespace

class TimetableDragTest : public QObject {
    Q_OBJECT
private slots:
    // A whole drag of a card onto an allowed slot: while dragging every slot
    // shows its mark, the hovered one imgfromKe, the moving panel carries the
    // card; the release exchanges the two slots in the working state, marks
    // both imgChnTea, lists the class in "被调动的表" and makes one undo step;
    // Ctrl+Z and Ctrl+R take it back and repeat it.
    void aWholeDragExchangesTwoSlots() {
        AppFixture f;
        QVERIFY(f.start(QString::fromStdString(scheduledSample(f))));
        TimetableTab* tab = enterTab(f);
        TimetableState& s = state(f);
        const Move mv = findMove(s, 1);
        QVERIFY(mv.b > 0);
        tab->showClass(mv.b);
        const auto before = cells(s);
        const int32_t a = s.first(mv.b, mv.J), c = s.first(mv.b, mv.toJ), c2 = s.second(mv.b, mv.toJ);
        const QString card = tab->grid()->cellText(mv.J);
        const DragTargets expected = ManualAdjust(s).ShowMvKe_B(mv.b, mv.J);

        pressAndMove(tab, mv.J, mv.toJ);
        QVERIFY(tab->dragging());
        for (int t = 1; t <= s.S(); ++t) {
            const Mark want = t == mv.toJ ? Mark::imgfromKe : markOf(expected.at(t).picture);
            QVERIFY2(tab->grid()->markAt(t) == want, qPrintable(QString("slot %1: %2").arg(t).arg(
                                                         KbGrid::markName(tab->grid()->markAt(t)))));
        }
        QWidget* moving = tab->movingPanel();
        QVERIFY(moving->isVisible());
        QCOMPARE(qobject_cast<QLabel*>(moving)->text(), card);
        QVERIFY(tab->rect().contains(moving->geometry()));
        QVERIFY(moving->geometry().contains(tab->grid()->mapTo(tab, centre(tab, mv.toJ))));
        QCOMPARE(tab->movingHint()->isVisible(), !mv.hint.empty());
        if (!mv.hint.empty()) QCOMPARE(tab->movingHint()->text(), QString::fromStdString(mv.hint));
        // Nothing changes before the release.
        QVERIFY(cells(s) == before);

        release(tab, mv.toJ);
        QVERIFY(!tab->dragging());
        QVERIFY(!moving->isVisible());
        QVERIFY(!tab->movingHint()->isVisible());
        QCOMPARE(s.first(mv.b, mv.toJ), a);
        QCOMPARE(s.first(mv.b, mv.J), c);
        QCOMPARE(s.second(mv.b, mv.J), c2);
        QCOMPARE(s.checkInvariants(), std::string());
        QVERIFY(f.prompter().records().empty());
        QVERIFY(f.session().dataDirty());
        QCOMPARE(tab->grid()->markAt(mv.J), Mark::imgChnTea);
        QCOMPARE(tab->grid()->markAt(mv.toJ), Mark::imgChnTea);
        QCOMPARE(tab->grid()->cellText(mv.toJ), card);
        auto* changed = child<QListWidget>(tab, "lvChnKe");
        QVERIFY(changed->count() >= 1);
        QCOMPARE(changed->item(0)->data(Qt::UserRole).toString(), QString("B%1").arg(mv.b));
        QCOMPARE(changed->item(0)->text(), QString::fromStdString(f.session().model().BanName[mv.b]));
        const auto after = cells(s);

        // The keys follow the ring and show the class the step was made in.
        tab->showTeacher(1);
        focusGrid(f, tab);
        QTest::keyClick(tab->grid(), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(cells(s) == before);
        QCOMPARE(tab->view().kind, ViewKind::Class);
        QCOMPARE(tab->view().id, mv.b);
        QCOMPARE(changed->count(), 0);
        QTest::keyClick(tab->grid(), Qt::Key_R, Qt::ControlModifier);
        QVERIFY(cells(s) == after);
        QCOMPARE(changed->count() >= 1, true);
        // The next redraw drops the exchange marks.
        tab->showClass(mv.b);
        QCOMPARE(tab->grid()->markAt(mv.J), Mark::none);
    }

    // "导出打印" opens the export dialog with the table on show ticked; the change
    // list's print command ticks every class and teacher it lists; its notices
    // command opens "调课通知".
    void theExportDialogsOpenWithTheirTablesTicked() {
        AppFixture f;
        QVERIFY(f.start(QString::fromStdString(scheduledSample(f))));
        TimetableTab* tab = enterTab(f);
        TimetableState& s = state(f);
        const Move mv = findMove(s, 1);
        QVERIFY(mv.b > 0);
        auto tickedIds = [](QDialog* d, const char* list) {
            QList<int> ids;
            auto* lv = d->findChild<QListWidget*>(list);
            for (int i = 1; i < lv->count(); ++i)
                if (lv->item(i)->checkState() == Qt::Checked) ids << lv->item(i)->data(Qt::UserRole).toInt();
            return ids;
        };
        tab->showClass(mv.b);
        bool ran = false;
        test::whenModal([&](QDialog* d) {
            ran = true;
            QCOMPARE(d->windowTitle(), QString("导出、打印课程表"));
            QCOMPARE(tickedIds(d, "lvSelBan"), QList<int>{mv.b});
            QVERIFY(tickedIds(d, "lvSelTea").isEmpty());
            d->reject();
        });
        QTest::mouseClick(child<QPushButton>(tab, "btnPrKb"), Qt::LeftButton);
        QVERIFY(ran);

        pressAndMove(tab, mv.J, mv.toJ);
        release(tab, mv.toJ);
        auto* changed = child<QListWidget>(tab, "lvChnKe");
        QList<int> classes, teachers;
        for (int i = 0; i < changed->count(); ++i) {
            const QString key = changed->item(i)->data(Qt::UserRole).toString();
            (key.startsWith('B') ? classes : teachers) << key.mid(1).toInt();
        }
        QCOMPARE(classes, QList<int>{mv.b});
        QVERIFY(!teachers.isEmpty());
        ran = false;
        test::whenModal([&](QDialog* d) {
            ran = true;
            QCOMPARE(tickedIds(d, "lvSelBan"), classes);
            QCOMPARE(tickedIds(d, "lvSelTea"), teachers);
            d->reject();
        });
        tab->printChangedTables();
        QVERIFY(ran);
        ran = false;
        test::whenModal([&](QDialog* d) {
            ran = true;
            QCOMPARE(d->windowTitle(), QString("调课通知"));
            d->reject();
        });
        QVERIFY(tab->openChangeNotices);
        tab->openChangeNotices();
        QVERIFY(ran);
    }

    // Drops that must not apply: a refused slot (status 3), the same lesson
    // (status 4) and a slot whose lesson belongs to a locked teacher (status 0).
    // The hint is shown while hovering; the release asks nothing and changes
    // nothing, and the reason stays on the status line.
    void refusedDropsChangeNothing_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("lockTarget");
        QTest::newRow("refused") << 3 << false;
        QTest::newRow("same lesson") << 4 << false;
        QTest::newRow("locked teacher") << 1 << true;
    }
    void refusedDropsChangeNothing() {
        QFETCH(int, status);
        QFETCH(bool, lockTarget);
        AppFixture f;
        QVERIFY(f.start(QString::fromStdString(scheduledSample(f))));
        TimetableTab* tab = enterTab(f);
        TimetableState& s = state(f);
        Move mv = findMove(s, status, !lockTarget);
        QVERIFY(mv.b > 0);
        if (lockTarget) {
            // The teacher of the lesson at the target is locked: that slot turns status 0.
            const int t = f.session().model().RenkeTea[s.first(mv.b, mv.toJ)];
            const int other = f.session().model().RenkeTea[s.first(mv.b, mv.J)];
            if (t == other || s.first(mv.b, mv.toJ) < 0) {
                // Look for a target holding another teacher's lesson.
                ManualAdjust probe(s);
                const DragTargets targets = probe.ShowMvKe_B(mv.b, mv.J);
                mv.toJ = 0;
                for (int J = 1; J <= s.S() && !mv.toJ; ++J)
                    if (J != mv.J && targets.at(J).status == 1 && s.first(mv.b, J) >= 0 &&
                        f.session().model().RenkeTea[s.first(mv.b, J)] != other)
                        mv.toJ = J;
                QVERIFY(mv.toJ > 0);
            }
            s.setTeaLocked(f.session().model().RenkeTea[s.first(mv.b, mv.toJ)], true);
            mv.hint.clear();
        }
        tab->showClass(mv.b);
        const auto before = cells(s);
        const bool dirty = f.session().dataDirty();

        pressAndMove(tab, mv.J, mv.toJ);
        QVERIFY(tab->dragging());
        QCOMPARE(tab->dragTargets().at(mv.toJ).status, lockTarget ? 0 : status);
        QVERIFY(tab->grid()->markAt(mv.toJ) != Mark::imgfromKe);
        if (lockTarget) {
            QCOMPARE(tab->grid()->markAt(mv.toJ), Mark::imgLock);
        } else {
            QVERIFY(tab->movingHint()->isVisible());
            QCOMPARE(tab->movingHint()->text(), QString::fromStdString(mv.hint));
            QVERIFY(tab->movingHint()->text().endsWith("。"));
            QVERIFY(tab->rect().contains(tab->movingHint()->geometry()));
        }
        release(tab, mv.toJ);
        QVERIFY(!tab->dragging());
        QVERIFY(cells(s) == before);
        QVERIFY(f.prompter().records().empty());
        QCOMPARE(f.session().dataDirty(), dirty);
        QVERIFY(!child<QPushButton>(tab, "btnUndo")->isEnabled());
        QVERIFY(!statusMessage(f).isEmpty());
        if (!lockTarget) QCOMPARE(statusMessage(f), QString::fromStdString(mv.hint));
        else QVERIFY(statusMessage(f).startsWith("会影响已锁定的"));
    }

    // A status-2 target asks "手动调课" with the hint and "真的要调课？"; No
    // leaves everything as it was, Yes applies the exchange.
    void aStatusTwoDropAsksFirst_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("no") << false;
        QTest::newRow("yes") << true;
    }
    void aStatusTwoDropAsksFirst() {
        QFETCH(bool, yes);
        AppFixture f;
        QVERIFY(f.start(QString::fromStdString(scheduledSample(f))));
        TimetableTab* tab = enterTab(f);
        TimetableState& s = state(f);
        const Move mv = findMove(s, 2);
        QVERIFY2(mv.b > 0, "the sample has no target that asks first");
        tab->showClass(mv.b);
        const auto before = cells(s);
        const int32_t a = s.first(mv.b, mv.J);
        f.prompter().answer(yes ? Button::Yes : Button::No);
        pressAndMove(tab, mv.J, mv.toJ);
        QCOMPARE(tab->grid()->markAt(mv.toJ), Mark::imgfromKe);
        release(tab, mv.toJ);
        QCOMPARE(f.prompter().records().size(), std::size_t(1));
        const auto& question = f.prompter().records().front();
        QCOMPARE(question.title, std::string("手动调课"));
        QCOMPARE(question.text, mv.hint + "\n" + "真的要调课？");
        if (yes) {
            QCOMPARE(s.first(mv.b, mv.toJ), a);
            QVERIFY(cells(s) != before);
            QVERIFY(child<QPushButton>(tab, "btnUndo")->isEnabled());
        } else {
            QVERIFY(cells(s) == before);
            QVERIFY(!child<QPushButton>(tab, "btnUndo")->isEnabled());
        }
        QCOMPARE(s.checkInvariants(), std::string());
    }

    // A card dropped on "课程暂放区" leaves the timetable as a chip; that chip
    // dragged back onto the empty slot restores the class as it was. A chip
    // dropped among the chips changes nothing.
    void takeOutAndPutTheChipBack() {
        AppFixture f;
        QVERIFY(f.start(QString::fromStdString(scheduledSample(f))));
        TimetableTab* tab = enterTab(f);
        TimetableState& s = state(f);
        const auto& m = f.session().model();
        // A full lesson of a class alone (no combined group).
        int b = 0, J = 0;
        for (int c = 1; c <= s.classes() && !b; ++c)
            for (int t = 1; t <= s.S() && !b; ++t)
                if (s.first(c, t) >= 0 && s.second(c, t) == kNone && m.RenkeHeban[s.first(c, t)] == 0) b = c, J = t;
        QVERIFY(b > 0);
        tab->showClass(b);
        const auto before = cells(s);
        const int32_t r = s.first(b, J);
        const int placed = s.placed(r);
        const std::size_t chipsBefore = tab->view().chips.size();

        QTest::mousePress(tab->grid(), Qt::LeftButton, {}, centre(tab, J));
        moveMouse(tab->grid(), temporaryArea(tab), true);
        QVERIFY(!tab->grid()->rect().contains(temporaryArea(tab)));
        QTest::mouseRelease(tab->grid(), Qt::LeftButton, {}, temporaryArea(tab));
        QCOMPARE(s.first(b, J), kNone);
        QCOMPARE(s.placed(r), placed - 10);
        QCOMPARE(tab->view().chips.size(), chipsBefore + 1);
        QVERIFY(tab->grid()->cellText(J).isEmpty());
        int chip = -1;
        for (std::size_t i = 0; i < tab->view().chips.size(); ++i)
            if (tab->view().chips[i].r == r && !tab->view().chips[i].half) chip = static_cast<int>(i);
        QVERIFY(chip >= 0);

        // The chip dropped among the chips only moves.
        auto* area = tab->chipArea();
        const QPoint chipAt = tab->chipArea()->chipRect(chip).center();
        const auto out = cells(s);
        QTest::mousePress(area, Qt::LeftButton, {}, chipAt);
        QVERIFY(tab->dragging());
        moveMouse(area, chipAt + QPoint(3, 3), true);
        QTest::mouseRelease(area, Qt::LeftButton, {}, chipAt + QPoint(3, 3));
        QVERIFY(cells(s) == out);

        // Back onto its slot, dragged over the grid.
        QTest::mousePress(area, Qt::LeftButton, {}, chipAt);
        const QPoint slot = area->mapFrom(tab, tab->grid()->mapTo(tab, centre(tab, J)));
        moveMouse(area, slot, true);
        const int status = tab->dragTargets().at(J).status;
        QVERIFY2(status == 1 || status == 2, qPrintable(QString::number(status)));
        if (status == 2) f.prompter().answer(Button::Yes);
        QTest::mouseRelease(area, Qt::LeftButton, {}, slot);
        QVERIFY(cells(s) == before);
        QCOMPARE(s.placed(r), placed);
        QCOMPARE(tab->view().chips.size(), chipsBefore);
        QCOMPARE(s.checkInvariants(), std::string());
    }

    // Chips stand where they are dropped in "课程暂放区", also after another
    // class was shown, until "排列" lays them out again; "聚合" stacks the
    // chips of one lesson 5 pixels apart and its caption names the other mode.
    void chipsKeepTheirPlacesUntilLaidOutAgain() {
        AppFixture f;
        QVERIFY(f.start(QString::fromStdString(scheduledSample(f))));
        TimetableTab* tab = enterTab(f);
        TimetableState& s = state(f);
        const auto& m = f.session().model();
        // Two full slots of one lesson of a class alone (no combined group).
        int b = 0, J1 = 0, J2 = 0;
        for (int c = 1; c <= s.classes() && !b; ++c)
            for (int t = 1; t <= s.S() && !b; ++t) {
                const int32_t r = s.first(c, t);
                if (r < 0 || s.second(c, t) != kNone || m.RenkeHeban[r] != 0) continue;
                for (int u = t + 1; u <= s.S() && !b; ++u)
                    if (s.first(c, u) == r && s.second(c, u) == kNone) b = c, J1 = t, J2 = u;
            }
        QVERIFY(b > 0);
        tab->showClass(b);
        const int32_t r = s.first(b, J1);
        auto* area = tab->chipArea();
        auto* grid = tab->grid();
        // The chip of r with the highest sequence number (the one just made).
        auto lastChipOf = [&] {
            int best = -1;
            for (std::size_t i = 0; i < tab->view().chips.size(); ++i)
                if (tab->view().chips[i].r == r &&
                    (best < 0 || tab->view().chips[i].seq > tab->view().chips[std::size_t(best)].seq))
                    best = static_cast<int>(i);
            return best;
        };
        auto takeOut = [&](int J, const QPoint& inArea) {
            const QPoint p = grid->mapFrom(tab, area->mapTo(tab, inArea));
            QTest::mousePress(grid, Qt::LeftButton, {}, centre(tab, J));
            moveMouse(grid, p, true);
            QTest::mouseRelease(grid, Qt::LeftButton, {}, p);
            QCOMPARE(s.first(b, J), kNone);
        };
        auto near = [](const QPoint& a, const QPoint& b) { return (a - b).manhattanLength() <= 6; };
        const QPoint p1(area->width() - 70, 40), p2(area->width() / 2, 60);
        takeOut(J1, p1);
        const int c1 = lastChipOf();
        QVERIFY2(near(area->chipRect(c1).center(), p1), qPrintable(QString("%1,%2").arg(area->chipRect(c1).x()).arg(area->chipRect(c1).y())));
        takeOut(J2, p2);
        const int c2 = lastChipOf();
        QVERIFY(c2 != c1);
        QVERIFY(near(area->chipRect(c2).center(), p2));
        QVERIFY(near(area->chipRect(c1).center(), p1));

        // A chip moved within the area keeps its new place.
        const QPoint p3 = p2 + QPoint(-30, 25);
        QTest::mousePress(area, Qt::LeftButton, {}, area->chipRect(c2).center());
        moveMouse(area, p3, true);
        QTest::mouseRelease(area, Qt::LeftButton, {}, p3);
        QVERIFY(near(area->chipRect(c2).center(), p3));

        // Another class and back: the places stay.
        tab->showClass(b == 1 ? 2 : 1);
        tab->showClass(b);
        QVERIFY(near(area->chipRect(lastChipOf()).center(), p3));

        // "排列": every chip flows again, row by row, none on another.
        auto flows = [&] {
            const int n = static_cast<int>(tab->view().chips.size());
            for (int i = 0; i + 1 < n; ++i) {
                const QRect a = area->chipRect(i), c = area->chipRect(i + 1);
                if (a.intersects(c)) return false;
                if (!(c.top() == a.top() && c.left() > a.left()) && !(c.top() > a.top())) return false;
            }
            return true;
        };
        QTest::mouseClick(child<QPushButton>(tab, "btnPLTB"), Qt::LeftButton);
        QVERIFY(flows());

        // "聚合" stacks the two chips of r; "散开" spreads them again.
        auto* toggle = child<QPushButton>(tab, "btnJHLB");
        QCOMPARE(toggle->text(), QString("聚合"));
        QTest::mouseClick(toggle, Qt::LeftButton);
        QCOMPARE(toggle->text(), QString("散开"));
        std::vector<int> ofR;
        for (std::size_t i = 0; i < tab->view().chips.size(); ++i)
            if (tab->view().chips[i].r == r) ofR.push_back(static_cast<int>(i));
        QVERIFY(ofR.size() >= 2);
        for (std::size_t k = 1; k < ofR.size(); ++k)
            QCOMPARE(area->chipRect(ofR[k]).topLeft(), area->chipRect(ofR[0]).topLeft() + QPoint(5, 0));
        // The chip drawn last, on top, is the one a press takes.
        QCOMPARE(area->chipAt(area->chipRect(ofR.back()).center()), ofR.back());
        QTest::mouseClick(toggle, Qt::LeftButton);
        QCOMPARE(toggle->text(), QString("聚合"));
        QVERIFY(flows());
        // The places are the working state's layout only: the lessons are out, nothing else changed.
        QCOMPARE(s.checkInvariants(), std::string());
    }

    // A half chip (a lesson of a split slot taken out) is dragged as a panel
    // half a card high.
    void aHalfChipMovesAsAHalfPanel() {
        AppFixture f;
        QVERIFY(f.start(QString::fromStdString(scheduledSample(f))));
        TimetableTab* tab = enterTab(f);
        TimetableState& s = state(f);
        const auto& m = f.session().model();
        int b = 0, J = 0;
        for (int c = 1; c <= s.classes() && !b; ++c)
            for (int t = 1; t <= s.S() && !b; ++t)
                if (s.first(c, t) >= 0 && s.second(c, t) >= 0 && m.RenkeHeban[s.first(c, t)] == 0 &&
                    m.RenkeHeban[s.second(c, t)] == 0)
                    b = c, J = t;
        QVERIFY2(b > 0, "the sample has a split slot");
        tab->showClass(b);
        QTest::mousePress(tab->grid(), Qt::LeftButton, {}, centre(tab, J));
        QCOMPARE(tab->movingPanel()->height(), tab->grid()->cellRect(J).height());
        moveMouse(tab->grid(), temporaryArea(tab), true);
        QTest::mouseRelease(tab->grid(), Qt::LeftButton, {}, temporaryArea(tab));
        QVERIFY(s.first(b, J) < 0 && s.second(b, J) < 0);
        int half = -1;
        for (std::size_t i = 0; i < tab->view().chips.size(); ++i)
            if (tab->view().chips[i].half) half = static_cast<int>(i);
        QVERIFY(half >= 0);
        auto* area = tab->chipArea();
        // Drawn half as high as a full chip (within the gap between chips).
        for (std::size_t i = 0; i < tab->view().chips.size(); ++i)
            if (!tab->view().chips[i].half) {
                const int full = area->chipRect(static_cast<int>(i)).height();
                QVERIFY(std::abs(area->chipRect(half).height() * 2 - full) <= 6);
                break;
            }
        const QPoint at = area->chipRect(half).center();
        QTest::mousePress(area, Qt::LeftButton, {}, at);
        QVERIFY(tab->dragging());
        QCOMPARE(tab->movingPanel()->height(), tab->grid()->cellRect(1).height() / 2);
        QTest::mouseRelease(area, Qt::LeftButton, {}, at);
        QVERIFY(!tab->dragging());
    }

    // Double click on a card opens the teacher of its lesson; F5 over a card of
    // the teacher view opens its class; the card's menu names the timetable it
    // opens and is hidden on an empty cell.
    void doubleClickF5AndTheMenuOpenTheRelatedTimetable() {
        AppFixture f;
        QVERIFY(f.start(QString::fromStdString(scheduledSample(f))));
        TimetableTab* tab = enterTab(f);
        TimetableState& s = state(f);
        const auto& m = f.session().model();
        const int b = tab->view().id;
        int J = 0, empty = 0;
        for (int t = 1; t <= s.S(); ++t) {
            if (!J && s.first(b, t) >= 0) J = t;
            if (!empty && s.first(b, t) < 0 && s.second(b, t) < 0) empty = t;
        }
        QVERIFY(J > 0);
        const int32_t r = s.first(b, J);
        const int t = m.RenkeTea[r];
        QMenu* menu = tab->cardMenu(J);
        QAction* go = menu->findChild<QAction*>("NGoKb");
        QVERIFY(go && go->isVisible());
        QCOMPARE(go->text(), "打开“" + QString::fromStdString(m.TeaName[t]) + "”(&A)           F5");
        if (empty) {
            tab->cardMenu(empty);
            QVERIFY(!go->isVisible());
        }

        QTest::mouseDClick(tab->grid(), Qt::LeftButton, {}, centre(tab, J));
        QVERIFY(!tab->dragging());
        QCOMPARE(tab->view().kind, ViewKind::Teacher);
        QCOMPARE(tab->view().id, t);
        QVERIFY(cells(s).size() > 0);

        // In the teacher view the same lesson sits at J; F5 over it opens the class.
        focusGrid(f, tab);
        moveMouse(tab->grid(), centre(tab, J), false);
        QCOMPARE(statusMessage(f), QString(TimetableTab::hoverStatusText()));
        QTest::keyClick(tab->grid(), Qt::Key_F5);
        QCOMPARE(tab->view().kind, ViewKind::Class);
        QCOMPARE(tab->view().id, m.RenkeBan[r]);
        // The menu item does the same.
        tab->cardMenu(J)->findChild<QAction*>("NGoKb")->trigger();
        QCOMPARE(tab->view().kind, ViewKind::Teacher);
    }

    // Hovering a card highlights the panel of its teacher with the card's slot
    // marked RGB(36,77,145); during a drag the mark follows the hovered slot; the
    // highlight goes when the mouse leaves or the drag ends. The floating small
    // timetable shows while dragging when asked for, the source slot white.
    void theCardsPanelAndTheFloatingTimetable() {
        AppFixture f;
        QVERIFY(f.start(QString::fromStdString(scheduledSample(f))));
        TimetableTab* tab = enterTab(f);
        TimetableState& s = state(f);
        const auto& m = f.session().model();
        const Move mv = findMove(s, 1);
        QVERIFY(mv.b > 0);
        tab->showClass(mv.b);
        const int t = m.RenkeTea[s.first(mv.b, mv.J)];
        QVERIFY(tab->highlightedPanel() == nullptr);

        moveMouse(tab->grid(), centre(tab, mv.J), false);
        MiniKb* panel = tab->highlightedPanel();
        QVERIFY(panel);
        QCOMPARE(panel->panelId(), t);
        QCOMPARE(panel->markedSlot(), mv.J);
        QCOMPARE(panel->cellColour(mv.J), QColor(36, 77, 145));
        int highlighted = 0;
        for (MiniKb* p : tab->relatedPanels()) highlighted += p->highlighted() ? 1 : 0;
        QCOMPARE(highlighted, 1);
        // Scrolled into view.
        QWidget* viewport = panel->parentWidget()->parentWidget();
        const QRect seen(panel->mapTo(viewport, QPoint(0, 0)), panel->size());
        QVERIFY(viewport->rect().intersects(seen));

        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(tab->grid(), &leave);
        QVERIFY(tab->highlightedPanel() == nullptr);
        QCOMPARE(panel->cellColour(mv.J) == QColor(36, 77, 145), false);

        auto* floating = child<QCheckBox>(tab, "chkShowMovFrm");
        floating->setChecked(true);
        QCOMPARE(f.window().ini().showMov, 1);
        child<QSlider>(tab, "trckbrAlp")->setValue(200);
        QCOMPARE(f.window().ini().MovKbAlp, 200);
        pressAndMove(tab, mv.J, mv.toJ);
        QCOMPARE(tab->highlightedPanel(), panel);
        QCOMPARE(panel->markedSlot(), mv.toJ);
        MiniKb* mov = tab->floatingTimetable();
        QVERIFY(mov->isVisible());
        QCOMPARE(mov->panelId(), t);
        QCOMPARE(mov->cellColour(mv.J), QColor(Qt::white));
        QCOMPARE(mov->markedSlot(), mv.toJ);
        QVERIFY(std::abs(mov->window()->windowOpacity() - 200 / 255.0) < 0.01);
        release(tab, mv.J);  // back on its own slot: nothing happens
        QVERIFY(!mov->isVisible());
        QVERIFY(tab->highlightedPanel() == nullptr);
        QVERIFY(!child<QPushButton>(tab, "btnUndo")->isEnabled());
    }

    // A drag stored with Ctrl+S is in the file: leaving the tab and entering it
    // again loads the exchanged slots; "被调动的表" starts empty again.
    void aSavedDragIsThereAfterReloading() {
        AppFixture f;
        QVERIFY(f.start(QString::fromStdString(scheduledSample(f))));
        TimetableTab* tab = enterTab(f);
        TimetableState& s = state(f);
        const Move mv = findMove(s, 1);
        QVERIFY(mv.b > 0);
        tab->showClass(mv.b);
        child<QCheckBox>(tab, "chkShowChn")->setChecked(true);
        pressAndMove(tab, mv.J, mv.toJ);
        release(tab, mv.toJ);
        const auto after = cells(s);
        QVERIFY(child<QListWidget>(tab, "lvChnKe")->isVisible());
        QVERIFY(child<QListWidget>(tab, "lvChnKe")->count() > 0);

        auto& w = f.window();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
        QTRY_VERIFY(f.prompter().saw("保存完成。"));
        QVERIFY(!f.session().dataDirty());
        w.btnCancelClick();
        QVERIFY(f.session().timetable() == nullptr);

        tab = enterTab(f);
        TimetableState& again = state(f);
        QVERIFY(cells(again) == after);
        QCOMPARE(again.checkInvariants(), std::string());
        QCOMPARE(child<QListWidget>(tab, "lvChnKe")->count(), 0);
        QVERIFY(!child<QPushButton>(tab, "btnUndo")->isEnabled());
    }

    // A drag lives in the working state until saved: "退回" asks
    // "已修改过，是否保存？"; "取消" keeps the tab and the change, "不保存"
    // leaves the file as it was.
    void leavingAfterADragAsksAndCancelKeepsIt() {
        AppFixture f;
        QVERIFY(f.start(QString::fromStdString(scheduledSample(f))));
        TimetableTab* tab = enterTab(f);
        TimetableState& s = state(f);
        const Move mv = findMove(s, 1);
        QVERIFY(mv.b > 0);
        tab->showClass(mv.b);
        const auto before = cells(s);
        pressAndMove(tab, mv.J, mv.toJ);
        release(tab, mv.toJ);
        const auto after = cells(s);
        QVERIFY(after != before);

        f.prompter().answer(Button::Cancel);
        f.window().btnCancelClick();
        QCOMPARE(f.prompter().last(), std::string("已修改过，是否保存？"));
        QCOMPARE(f.window().visibleTab(), TabId::Kb);
        QVERIFY(f.session().timetable() == &s);
        QVERIFY(cells(s) == after);
        QVERIFY(child<QPushButton>(tab, "btnUndo")->isEnabled());

        f.prompter().answer(Button::NoSave);
        f.window().btnCancelClick();
        QVERIFY(f.session().timetable() == nullptr);
        enterTab(f);
        QVERIFY(cells(state(f)) == before);
    }

    // Dragged past the tab's edges the moving panel and the hint stay inside
    // the tab; released outside every accepting place, nothing changes.
    void theMovingPanelStaysInsideAndOutsideDropsNothing_data() {
        QTest::addColumn<QPoint>("outside");  // in the tab's size: -1 before, 2 past the far edge
        QTest::newRow("above left") << QPoint(-1, -1);
        QTest::newRow("below right") << QPoint(2, 2);
        QTest::newRow("far right") << QPoint(2, 0);
    }
    void theMovingPanelStaysInsideAndOutsideDropsNothing() {
        QFETCH(QPoint, outside);
        AppFixture f;
        QVERIFY(f.start(QString::fromStdString(scheduledSample(f))));
        TimetableTab* tab = enterTab(f);
        TimetableState& s = state(f);
        const Move mv = findMove(s, 3, true);
        QVERIFY(mv.b > 0);
        tab->showClass(mv.b);
        const auto before = cells(s);
        // First over the refused slot, so that the hint is up.
        pressAndMove(tab, mv.J, mv.toJ);
        QVERIFY(tab->movingHint()->isVisible());
        auto edge = [&](int v, int size) { return v < 0 ? -size / 2 : v == 0 ? size / 2 : size * v; };
        const QPoint far(edge(outside.x(), tab->width()), edge(outside.y(), tab->height()));
        moveMouse(tab->grid(), tab->grid()->mapFrom(tab, far), true);
        QVERIFY(tab->dragging());
        QVERIFY(tab->rect().contains(tab->movingPanel()->geometry()));
        // Nowhere to drop: no hint, no hovered slot.
        QVERIFY(!tab->movingHint()->isVisible());
        for (int t = 1; t <= s.S(); ++t) QVERIFY(tab->grid()->markAt(t) != Mark::imgfromKe);
        QTest::mouseRelease(tab->grid(), Qt::LeftButton, {}, tab->grid()->mapFrom(tab, far));
        QVERIFY(!tab->dragging());
        QVERIFY(cells(s) == before);
        QVERIFY(f.prompter().records().empty());
        QVERIFY(!f.session().dataDirty());
    }

    // A viewer's press on a card starts no drag.
    void aViewerCannotDrag() {
        AppFixture f;
        QVERIFY(f.start(QString::fromStdString(scheduledSample(f))));
        f.session().user.type = session::UserType::Viewer;
        TimetableTab* tab = enterTab(f);
        TimetableState& s = state(f);
        const Move mv = findMove(s, 1);
        QVERIFY(mv.b > 0);
        tab->showClass(mv.b);
        const auto before = cells(s);
        pressAndMove(tab, mv.J, mv.toJ);
        QVERIFY(!tab->dragging());
        QVERIFY(!tab->movingPanel()->isVisible());
        release(tab, mv.toJ);
        QVERIFY(cells(s) == before);
        QVERIFY(!f.session().dataDirty());
    }
};

QTEST_MAIN(TimetableDragTest)
#include "timetable_drag_test.moc"
