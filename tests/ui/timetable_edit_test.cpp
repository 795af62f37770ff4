// Step 6 in the real main window, the parts that change the timetable or sit
// beside it: "撤消"/"重做" on the undo ring (the view follows the step),
// the lock buttons, Ctrl+S (one transaction, a failure writes nothing), the
// check window "课程检测" against what karvela-cli prints, the side column of
// related timetables, the stored display style and parking-area height, a
// temporary timetable's name and dates, and the session owning the state.
// Edits are made the way the manual adjustment makes them: an undo step, then
// the core's ClearJie or placeLesson on the session's timetable state.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSplitter>
#include <QTest>
#include <filesystem>

#include "sample/sample_school.h"
#include "session/session.h"
#include "store/data_file.h"
#include "store/database.h"
#include "support/cli_runner.h"
#include "support/json_value.h"
#include "support/table_dump.h"
#include "support/ui/app_fixture.h"
#include "support/ui/modal.h"
#include "timetable/timetable_state.h"
#include "timetable/ui/frm_show_kb_info.h"
#include "timetable/ui/timetable_tab.h"
#include "ui_base/ini_settings.h"

using namespace karvela;
using karvela::test::AppFixture;
using karvela::timetable::Picture;
using karvela::timetable::TimetableState;
using karvela::timetable::ViewKind;
using karvela::timetable::ui::FrmShowKbInfo;
using karvela::timetable::ui::MiniKb;
using karvela::timetable::ui::TimetableTab;
using karvela::ui_base::TabId;

namespace {

template <typename T>
T* child(QWidget* w, const char* name) {
    T* c = w->findChild<T*>(name);
    if (!c) qFatal("no control %s", name);
    return c;
}

std::string cliFile(AppFixture& f) { return f.home.path("cli.kvx"); }

// The small sample, scheduled as `karvela-cli schedule` stores a run; a copy
// for karvela-cli, since the window holds the file. `prepare` changes the file
// before both are taken.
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
    std::filesystem::copy_file(path, cliFile(f));
    return path;
}

TimetableTab* enterTab(AppFixture& f) {
    auto& w = f.window();
    w.show();
    w.enterStep(6);
    auto* tab = qobject_cast<TimetableTab*>(w.tabPage(TabId::Kb));
    if (!tab || w.visibleTab() != TabId::Kb) qFatal("the timetable tab did not open");
    return tab;
}

TimetableState& state(AppFixture& f) {
    TimetableState* s = f.session().timetable();
    if (!s) qFatal("no timetable state in the session");
    return *s;
}

// The first slot of class b holding a full lesson, 0 when none.
int fullLessonSlot(const TimetableState& s, int b, int after = 0) {
    for (int J = after + 1; J <= s.S(); ++J)
        if (s.first(b, J) >= 0 && s.second(b, J) == timetable::kNone) return J;
    return 0;
}

// What the grid shows, slot by slot.
QStringList texts(TimetableTab* tab) {
    QStringList out;
    for (int J = 1; J <= tab->grid()->slotCount(); ++J) out << tab->grid()->cellText(J);
    return out;
}
std::vector<Picture> pictures(TimetableTab* tab) {
    std::vector<Picture> out;
    for (int J = 1; J <= tab->grid()->slotCount(); ++J) out.push_back(tab->grid()->cellPicture(J));
    return out;
}

void pressCtrlS(AppFixture& f) {
    auto& w = f.window();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
}

// The lines karvela-cli's class check prints for class b.
QString cliCheck(AppFixture& f, int b, bool progress) {
    const std::string file = cliFile(f), id = std::to_string(b);
    const auto out = progress ? test::runCli({"timetable", file, "--class", id, "--json"})
                              : test::runCli({"timetable", file, "--class", id, "--json", "--no-progress-check"});
    if (out.exitCode != 0) qFatal("timetable --class %d: %s", b, out.err.c_str());
    const auto json = test::parseJson(out.out);
    QStringList lines;
    for (std::size_t i = 0; i < json.at("check").size(); ++i)
        lines << QString::fromStdString(json.at("check").at(i).string());
    return lines.join('\n');
}

int64_t count(AppFixture& f, const char* sql) { return f.session().db()->queryInt(sql); }

}  // namespace

class TimetableEditTest : public QObject {
    Q_OBJECT
private slots:
    // Two edits, one made in a class view and one in a teacher view; "撤消"
    // takes each back and shows the view it was made in, "重做" repeats them;
    // the buttons are enabled exactly while a step is there to take.
    void undoAndRedoShowTheViewOfTheStep() {
        AppFixture f;
        QVERIFY(f.start(QString::fromStdString(scheduledSample(f))));
        TimetableTab* tab = enterTab(f);
        auto* undo = child<QPushButton>(tab, "btnUndo");
        auto* redo = child<QPushButton>(tab, "btnRedo");
        auto* cbbBan = child<QComboBox>(tab, "cbbBan");
        QVERIFY(!undo->isEnabled());
        QVERIFY(!redo->isEnabled());
        QVERIFY(!f.session().dataDirty());

        TimetableState& s = state(f);
        const int b1 = cbbBan->itemData(0).toInt(), b2 = cbbBan->itemData(1).toInt();
        const int J1 = fullLessonSlot(s, b1);
        QVERIFY(J1 > 0);
        const QStringList classBefore = texts(tab);
        QVERIFY(!classBefore[J1 - 1].isEmpty());
        s.undoStep(timetable::kClassCode + b1);
        s.ClearJie(1, b1, J1, 0);
        QCOMPARE(s.checkInvariants(), std::string());
        QVERIFY(undo->isEnabled());
        QVERIFY(!redo->isEnabled());
        QVERIFY(f.session().dataDirty());
        // The view on show follows the edit.
        QVERIFY(tab->grid()->cellText(J1).isEmpty());
        const QStringList classAfter = texts(tab);

        // A teacher's lesson in another class, taken out in that teacher's view.
        const int r2 = s.first(b2, fullLessonSlot(s, b2));
        const int t = f.session().model().RenkeTea[r2];
        tab->showTeacher(t);
        int J2 = 0;
        for (int J = 1; J <= s.S() && !J2; ++J)
            if (s.teacherFirst(t, J) >= 0 && s.teacherSecond(t, J) == timetable::kNone) J2 = J;
        QVERIFY(J2 > 0);
        const QStringList teacherBefore = texts(tab);
        s.undoStep(timetable::kTeacherCode + t);
        s.ClearJie(2, t, J2, 0);
        const QStringList teacherAfter = texts(tab);
        QVERIFY(teacherAfter[J2 - 1].isEmpty());
        cbbBan->setCurrentIndex(1);
        QCOMPARE(tab->view().id, b2);

        struct Step {
            QPushButton* button;
            ViewKind kind;
            int id;
            QStringList shown;
            bool undoAfter, redoAfter;
        };
        const Step steps[] = {
            {undo, ViewKind::Teacher, t, teacherBefore, true, true},
            {undo, ViewKind::Class, b1, classBefore, false, true},
            {redo, ViewKind::Class, b1, classAfter, true, true},
            {redo, ViewKind::Teacher, t, teacherAfter, true, false},
        };
        int i = 0;
        for (const Step& step : steps) {
            QTest::mouseClick(step.button, Qt::LeftButton);
            const QByteArray at = QByteArray("step ") + QByteArray::number(i++);
            QVERIFY2(tab->view().kind == step.kind && tab->view().id == step.id, at);
            QVERIFY2(texts(tab) == step.shown, at);
            QVERIFY2(undo->isEnabled() == step.undoAfter, at);
            QVERIFY2(redo->isEnabled() == step.redoAfter, at);
        }
        // Undo, then a new edit: nothing is left to redo.
        QTest::mouseClick(undo, Qt::LeftButton);
        QVERIFY(redo->isEnabled());
        s.undoStep(timetable::kClassCode + b1);
        s.ClearJie(1, b1, fullLessonSlot(s, b1, J1), 0);
        QVERIFY(!redo->isEnabled());
        QVERIFY(undo->isEnabled());
    }

    // 锁定/解锁 follow the view on show (class or teacher); 全部锁定 locks every
    // class, 全部解锁 clears classes and teachers; Ctrl+S stores the locks.
    void locksThroughTheButtons() {
        AppFixture f;
        QVERIFY(f.start(QString::fromStdString(scheduledSample(f))));
        TimetableTab* tab = enterTab(f);
        TimetableState& s = state(f);
        auto* lock = child<QPushButton>(tab, "btnLock");
        auto* unlock = child<QPushButton>(tab, "btnUnLock");
        const int b = tab->view().id;
        const auto open = pictures(tab);
        QVERIFY(std::find(open.begin(), open.end(), Picture::imgLock) == open.end());
        QVERIFY(lock->isVisible());
        QVERIFY(!unlock->isVisible());

        QTest::mouseClick(lock, Qt::LeftButton);
        QVERIFY(s.BanLocked(b));
        QVERIFY(f.session().dataDirty());
        for (Picture p : pictures(tab)) QCOMPARE(p, Picture::imgLock);
        for (const auto& chip : tab->view().chips) QVERIFY(chip.locked);
        QVERIFY(!lock->isVisible());
        QVERIFY(unlock->isVisible());
        QTest::mouseClick(unlock, Qt::LeftButton);
        QVERIFY(!s.BanLocked(b));
        QVERIFY(pictures(tab) == open);

        // A teacher of the class, locked in the teacher view.
        const int J = fullLessonSlot(s, b);
        const int t = f.session().model().RenkeTea[s.first(b, J)];
        tab->showTeacher(t);
        QVERIFY(lock->isVisible());
        QTest::mouseClick(lock, Qt::LeftButton);
        QVERIFY(s.TeaLocked(t));
        QCOMPARE(tab->grid()->cellPicture(J), Picture::imgLock);
        QVERIFY(unlock->isVisible());

        QTest::mouseClick(child<QPushButton>(tab, "btnAllLock"), Qt::LeftButton);
        for (int c = 1; c <= s.classes(); ++c) QVERIFY(s.BanLocked(c));
        QVERIFY(s.TeaLocked(t));
        pressCtrlS(f);
        QTRY_VERIFY(f.prompter().saw("保存完成。"));
        QVERIFY(!f.session().dataDirty());
        QCOMPARE(count(f, "SELECT count(*) FROM banbd WHERE islock=1"), int64_t(s.classes()));
        QCOMPARE(count(f, "SELECT count(*) FROM teabd WHERE islock=1"), int64_t(1));

        QTest::mouseClick(child<QPushButton>(tab, "btnAllUnlock"), Qt::LeftButton);
        for (int c = 1; c <= s.classes(); ++c) QVERIFY(!s.BanLocked(c));
        QVERIFY(!s.TeaLocked(t));
        QVERIFY(lock->isVisible());
        f.prompter().clear();
        pressCtrlS(f);
        QTRY_VERIFY(f.prompter().saw("保存完成。"));
        QCOMPARE(count(f, "SELECT count(*) FROM banbd WHERE islock=1"), int64_t(0));
        QCOMPARE(count(f, "SELECT count(*) FROM teabd WHERE islock=1"), int64_t(0));
    }

    // Ctrl+S writes the changed slots in one transaction: a statement that
    // fails half-way leaves every row as it was and the change flag set; once
    // the cause is gone the same save stores the edit, and nothing else moves.
    void ctrlSSavesInOneTransaction() {
        AppFixture f;
        QVERIFY(f.start(QString::fromStdString(scheduledSample(f))));
        TimetableTab* tab = enterTab(f);
        TimetableState& s = state(f);
        auto& db = *f.session().db();
        const auto& m = f.session().model();
        const int b = tab->view().id;
        const int J = fullLessonSlot(s, b);
        const int r = s.first(b, J);
        auto rows = [&] {
            QStringList out;
            auto st = db.prepare(
                "SELECT difid || ':' || theday || ',' || thejie || ',' || theban || ',' || thetea || ',' || theke"
                " FROM kechenbd ORDER BY difid");
            while (st.next()) out << QString::fromStdString(st.text(0));
            return out;
        };
        const QStringList before = rows();
        // The lesson moves: out of J, into the first slot where class and teacher are free.
        s.undoStep(timetable::kClassCode + b);
        s.ClearJie(1, b, J, 0);
        int to = 0;
        for (int K = 1; K <= s.S() && !to; ++K)
            if (K != J && s.first(b, K) == timetable::kNone && s.second(b, K) == timetable::kNone &&
                s.placeLesson(r, K, 0))
                to = K;
        QVERIFY2(to > 0, "no free slot for the lesson");
        db.execScript("CREATE TRIGGER refuse_lessons BEFORE INSERT ON kechenbd"
                      " BEGIN SELECT RAISE(ABORT, 'no room for lessons'); END;");
        pressCtrlS(f);
        QTRY_VERIFY(!f.prompter().records().empty());
        QCOMPARE(f.prompter().records().back().severity, Severity::Error);
        QVERIFY(QString::fromStdString(f.prompter().last()).contains("no room for lessons"));
        QCOMPARE(rows(), before);
        QVERIFY(f.session().dataDirty());
        QVERIFY(s.modified());

        db.execScript("DROP TRIGGER refuse_lessons;");
        f.prompter().clear();
        pressCtrlS(f);
        QTRY_VERIFY(f.prompter().saw("保存完成。"));
        QVERIFY(!f.session().dataDirty());
        const QStringList after = rows();
        QCOMPARE(after.size(), before.size());
        const auto place = [&](int slot) {
            return QString(",%1,%2,%3,%4,%5")
                .arg(m.DayToWeek[m.JieToDay[slot]])
                .arg(m.JieToPeriod[slot])
                .arg(b)
                .arg(m.RenkeTea[r])
                .arg(m.RenkeKe[r]);
        };
        // Every row but the moved one keeps its difid; the moved one is new, at `to`.
        int kept = 0, moved = 0;
        for (const QString& row : after) {
            if (before.contains(row)) ++kept;
            else if (row.section(':', 1).prepend(",") == place(to)) ++moved;
        }
        QCOMPARE(kept, before.size() - 1);
        QCOMPARE(moved, 1);
        for (const QString& row : after) QVERIFY2(row.section(':', 1).prepend(",") != place(J), qPrintable(row));
    }

    // The check window lists what the class check finds, as karvela-cli prints
    // it, with and without the pace check; it sits at the lower right, follows
    // the class view, and closing it unchecks "检测窗口".
    void theCheckWindowListsTheClassCheck() {
        AppFixture f;
        // Every subject wants three double periods a week: the check has something to say.
        QVERIFY(f.start(QString::fromStdString(scheduledSample(f, "UPDATE kemubd SET lianpai=3;"))));
        TimetableTab* tab = enterTab(f);
        auto* showInfo = child<QCheckBox>(tab, "chkShowInfo");
        QVERIFY(showInfo->isChecked());
        FrmShowKbInfo* info = tab->checkWindow();
        QVERIFY(info);
        QTRY_VERIFY(info->isVisible());
        QCOMPARE(info->windowTitle(), QString("课程检测"));
        auto* yizi = child<QCheckBox>(info, "chkYizi");
        QVERIFY(yizi->isChecked());
        const QRect screen = info->screen()->availableGeometry();
        const QRect frame = info->frameGeometry();
        QCOMPARE(screen.right() - frame.right(), 20);
        QCOMPARE(screen.bottom() - frame.bottom(), 60);

        auto* cbbBan = child<QComboBox>(tab, "cbbBan");
        for (int i = cbbBan->count() - 1; i >= 0; --i) {
            cbbBan->setCurrentIndex(i);
            const int b = cbbBan->itemData(i).toInt();
            QCOMPARE(info->text(), cliCheck(f, b, true));
        }
        QVERIFY(info->text().contains("设置为连堂3次"));
        // "是否检测进度一致" off: the check runs again without the pace.
        // On its box: the check box is as wide as the window.
        QTest::mouseClick(yizi, Qt::LeftButton, {}, QPoint(8, yizi->height() / 2));
        QCOMPARE(f.window().ini().ShowInfo_YiZi, 0);
        QCOMPARE(info->text(), cliCheck(f, tab->view().id, false));

        // The popup: 复制 only with a selection.
        QMenu* menu = info->popupMenu();
        QStringList items;
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) items << a->text();
        QCOMPARE(items, (QStringList{"全选", "复制", "关闭"}));
        QAction* copy = menu->findChild<QAction*>("mniCopy");
        QVERIFY(copy && !copy->isEnabled());
        menu->findChild<QAction*>("mniSelAll")->trigger();
        QVERIFY(info->popupMenu()->findChild<QAction*>("mniCopy")->isEnabled());
        QApplication::clipboard()->clear();
        copy->trigger();
        QCOMPARE(QApplication::clipboard()->text().replace(QChar(0x2029), '\n'), info->text());

        // The teacher view hides it and the option; the class view brings both back.
        QTest::mouseClick(child<QPushButton>(tab, "btnTeaKb"), Qt::LeftButton);
        QVERIFY(!info->isVisible());
        QVERIFY(!showInfo->isVisible());
        QTest::mouseClick(child<QPushButton>(tab, "btnBanKb"), Qt::LeftButton);
        QVERIFY(info->isVisible());
        QVERIFY(showInfo->isVisible());

        // 关闭 unchecks 检测窗口 and keeps it closed across class switches.
        info->popupMenu()->findChild<QAction*>("mniClose")->trigger();
        QVERIFY(!info->isVisible());
        QVERIFY(!showInfo->isChecked());
        QCOMPARE(f.window().ini().ShowInfo, 0);
        cbbBan->setCurrentIndex(0);
        QVERIFY(!info->isVisible());
        showInfo->setChecked(true);
        QVERIFY(info->isVisible());
        QCOMPARE(info->text(), cliCheck(f, cbbBan->itemData(0).toInt(), false));
        // Leaving the tab hides it.
        f.window().btnCancelClick();
        QVERIFY(!info->isVisible());
    }

    // The side column holds one small timetable per related teacher (class
    // view) or class (teacher view); a click opens that timetable.
    void theSideColumnOpensTheRelatedTimetables() {
        AppFixture f;
        QVERIFY(f.start(QString::fromStdString(scheduledSample(f))));
        TimetableTab* tab = enterTab(f);
        TimetableState& s = state(f);
        const auto& m = f.session().model();
        const int b = tab->view().id;
        auto panels = tab->relatedPanels();
        QCOMPARE(panels.size(), tab->view().related.size());
        QVERIFY(!panels.empty());
        for (std::size_t i = 0; i < panels.size(); ++i) {
            const int t = tab->view().related[i];
            QCOMPARE(panels[i]->objectName(), QString("PnlKb%1").arg(int(i), 3, 10, QChar('0')));
            QCOMPARE(panels[i]->caption(), QString::fromStdString(m.TeaName[t]));
            QVERIFY(panels[i]->isVisible());
            // Dark exactly where the teacher teaches this class.
            for (int J = 1; J <= s.S(); ++J) {
                const int r = s.teacherFirst(t, J) >= 0 ? s.teacherFirst(t, J) : s.teacherSecond(t, J);
                const int shade = r < 0 ? 0 : m.RenkeBan[r] == b ? 2 : 1;
                QCOMPARE(panels[i]->cellShade(J), shade);
            }
        }
        const int t = tab->view().related.back();
        QTest::mouseClick(panels.back(), Qt::LeftButton);
        QCOMPARE(tab->view().kind, ViewKind::Teacher);
        QCOMPARE(tab->view().id, t);
        panels = tab->relatedPanels();
        QCOMPARE(panels.size(), tab->view().related.size());
        const auto classes = tab->view().related;
        QVERIFY(std::find(classes.begin(), classes.end(), b) != classes.end());
        for (MiniKb* p : panels) QVERIFY(!p->caption().isEmpty());
        QTest::mouseClick(panels.front(), Qt::LeftButton);
        QCOMPARE(tab->view().kind, ViewKind::Class);
        QCOMPARE(tab->view().id, classes.front());
        // The room view has no side column.
        QTest::mouseClick(child<QPushButton>(tab, "btnRoomKb"), Qt::LeftButton);
        QVERIFY(!child<QWidget>(tab, "pnlRightKb")->isVisible());
    }

    // 每天一行/每天一列 is stored in the file ("课表显示") and comes back on the
    // next entry; dragging the parking area's edge keeps its share ("KTmpHi",
    // at most 60) for info.ini.
    void theDisplayStyleAndTheParkingAreaAreKept() {
        AppFixture f;
        QVERIFY(f.start(QString::fromStdString(scheduledSample(f))));
        TimetableTab* tab = enterTab(f);
        auto setting = [&] {
            return f.session().db()->queryText("SELECT setVar FROM setting WHERE setName=?1", "课表显示").value_or("");
        };
        struct Case {
            const char* button;
            std::string stored;
            int layout;
        };
        for (const Case& c : {Case{"rbDayRow", "日行", 2}, Case{"rbDayCol", "日列", 1}, Case{"rbDayRow", "日行", 2}}) {
            child<QRadioButton>(tab, c.button)->setChecked(true);
            QCOMPARE(setting(), c.stored);
            QCOMPARE(f.session().view().KbDayLayout, c.layout);
            QCOMPARE(count(f, "SELECT count(*) FROM setting WHERE setName='课表显示'"), int64_t(1));
        }
        QVERIFY(!f.session().dataDirty());
        f.window().btnCancelClick();
        f.session().refreshViewSettings();
        tab = enterTab(f);
        QVERIFY(child<QRadioButton>(tab, "rbDayRow")->isChecked());

        // Drag the edge between the grid and "课程暂放区" up, then far up.
        auto& w = f.window();
        w.resize(1200, 900);
        QTRY_COMPARE(w.height(), 900);
        auto* split = child<QSplitter>(tab, "splKbTmp");
        auto* area = child<QWidget>(tab, "gbTmpKe");
        int last = area->height();
        for (int dy : {-120, -2000}) {
            QWidget* handle = split->handle(1);
            const QPoint at = handle->rect().center();
            QTest::mousePress(handle, Qt::LeftButton, {}, at);
            QTest::mouseMove(handle, at + QPoint(0, dy / 2));
            QTest::mouseMove(handle, at + QPoint(0, dy));
            QTest::mouseRelease(handle, Qt::LeftButton, {}, at + QPoint(0, dy));
            const int share = int(std::lround(100.0 * area->height() / w.height()));
            QVERIFY2(area->height() > last, qPrintable(QString::number(area->height())));
            last = area->height();
            QCOMPARE(w.ini().KTmpHi, std::min(share, 60));
        }
        QVERIFY(w.ini().KTmpHi > 25);
        const QString ini = QString::fromStdString(f.home.path("kept.ini"));
        ui_base::SaveIni(w.ini(), ini);
        QCOMPARE(ui_base::LoadIni(ini).KTmpHi, w.ini().KTmpHi);
    }

    // A temporary timetable shows its name and dates; a save stores them under
    // the first free id, and the session remembers that id.
    void aTemporaryTimetableKeepsItsNameAndDates() {
        AppFixture f;
        QVERIFY(f.start(QString::fromStdString(
            scheduledSample(f, "INSERT INTO kechenbd_list(tmpkbid, tmpkbname) VALUES(1, '甲'), (3, '丙');"))));
        f.session().view().KbOpenMode = 1;
        f.session().view().TmpKbId = 0;
        TimetableTab* tab = enterTab(f);
        QVERIFY(child<QWidget>(tab, "pnlTmpKbTime")->isVisible());
        auto* name = child<QLineEdit>(tab, "edtChnName");
        QCOMPARE(name->text(), QString("未命名调代任务"));
        auto* timed = child<QCheckBox>(tab, "chkChnTime");
        QVERIFY(timed->isChecked());
        QCOMPARE(child<QDateEdit>(tab, "dtpTmpKbFrom")->date(), QDate::currentDate());
        QTest::keyClicks(name, " B3");
        QVERIFY(f.session().dataDirty());
        child<QDateEdit>(tab, "dtpTmpKbTo")->setDate(QDate(2030, 5, 6));
        pressCtrlS(f);
        QTRY_VERIFY(f.prompter().saw("保存完成。"));
        QCOMPARE(f.session().view().TmpKbId, 2);
        auto& db = *f.session().db();
        QCOMPARE(db.queryText("SELECT tmpkbname FROM kechenbd_list WHERE tmpkbid=2").value_or(""),
                 std::string("未命名调代任务 B3"));
        QCOMPARE(db.queryText("SELECT substr(endtime, 1, 10) FROM kechenbd_list WHERE tmpkbid=2").value_or(""),
                 std::string("2030-05-06"));
        // "退回" from a task goes back to the task window ("开始临时调代课"); closing
        // it returns home. The permanent timetable has no such strip.
        QString returnedTo;
        test::whenModal([&](QDialog* d) {
            returnedTo = d->windowTitle();
            d->reject();
        });
        f.window().btnCancelClick();
        QCOMPARE(returnedTo, QString("开始临时调代课"));
        f.session().view().KbOpenMode = 0;
        tab = enterTab(f);
        QVERIFY(!child<QWidget>(tab, "pnlTmpKbTime")->isVisible());
    }

    // A viewer sees the timetable but is refused every lock, and choosing a
    // display style changes only the screen: the file stays as it was.
    void aViewerIsRefusedLocksAndWritesNothing() {
        AppFixture f;
        QVERIFY(f.start(QString::fromStdString(scheduledSample(f))));
        const std::string before = test::dumpTables(*f.session().db());
        f.session().user.type = session::UserType::Viewer;
        TimetableTab* tab = enterTab(f);
        TimetableState& s = state(f);
        for (const char* button : {"btnLock", "btnAllLock", "btnAllUnlock"}) {
            f.prompter().clear();
            QTest::mouseClick(child<QPushButton>(tab, button), Qt::LeftButton);
            QVERIFY2(f.prompter().last() == session::kViewerRefusal, button);
            for (int b = 1; b <= s.classes(); ++b) QVERIFY2(!s.BanLocked(b), button);
        }
        const QRect asColumn = tab->grid()->cellRect(2);
        child<QRadioButton>(tab, "rbDayRow")->setChecked(true);
        QVERIFY(tab->grid()->cellRect(2) != asColumn);
        QVERIFY(!f.session().dataDirty());
        QCOMPARE(test::dumpTables(*f.session().db()), before);
    }

    // The session owns the state while the tab is shown, and drops it when the
    // tab is left or the file let go.
    void theSessionOwnsTheStateWhileTheTabIsShown() {
        AppFixture f;
        QVERIFY(f.start(QString::fromStdString(scheduledSample(f))));
        QVERIFY(f.session().timetable() == nullptr);
        TimetableTab* tab = enterTab(f);
        QVERIFY(f.session().timetable() != nullptr);
        QVERIFY(tab->state() == f.session().timetable());
        QVERIFY(f.session().timetable()->loaded());
        f.window().btnCancelClick();
        QVERIFY(f.session().timetable() == nullptr);
        QVERIFY(tab->state() == nullptr);
        tab = enterTab(f);
        QVERIFY(f.session().timetable() && f.session().timetable()->loaded());
        f.session().closeDataFile();
        QVERIFY(f.session().timetable() == nullptr);
    }
};

QTEST_MAIN(TimetableEditTest)
#include "timetable_edit_test.moc"
