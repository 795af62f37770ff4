// The free-teacher query "查询空闲或有课的老师", the substitution tool "临时代课"
// and the distribution window "教师、课程分布情况" in the real program, driven
// offscreen: refused without a timetable; clicks cycle a slot's mark and colour;
// the list holds exactly the teachers the marks allow in today's timetable (a
// task in force today applied, an old one not); search, preview and export of
// the list; in the tool the filters, the subject change and "确定代课" making one
// undo step with one ad-hoc assignment placed twice, and a combined lesson left
// whole; the distribution table and its export read back.
#include <QCheckBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QTest>

#include "app/main_window.h"
#include "model/school_model.h"
#include "spreadsheet/sheet_reader.h"
#include "support/school_builder.h"
#include "support/ui/app_fixture.h"
#include "support/ui/controls.h"
#include "support/ui/modal.h"
#include "ui_base/frm_tmp_kb.h"
#include "versions/temporary_timetables.h"
#include "versions/ui/frm_free_tea.h"
#include "versions/ui/frm_see_pos.h"
#include "versions/ui/frm_sel_ke.h"

using namespace karvela;
using karvela::test::AppFixture;
using karvela::test::SchoolBuilder;
using karvela::versions::ui::FrmFreeTea;
using karvela::versions::ui::FrmSeePos;

namespace {

// Computed once when the test program starts. Both today's task and the date passed to
// LoadKeChenData use it, so every check is against the day of the run.
const QString kToday = QDate::currentDate().toString("yyyy-MM-dd");

// Monday to Friday, 4 + 3 periods; 初一 1班 2班, 初二 3班; 语文 数学 英语;
// 王 (语文 1班 2班), 李 (数学 1班 2班), 张 (英语 1班 3班), 赵 (数学 3班).
// Monday: 1班 王 李 王 in periods 1-3, 2班 李 王 in periods 1-2; Tuesday 1 3班 张;
// Wednesday 1 1班 李 in the second half only.
void school(SchoolBuilder& b) {
    // Four plus three periods make seven a day, which is why the distribution table has headers
    // 第1节 to 第7节.
    b.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"1班", "2班"}).grade("初二", {"3班"});
    b.subject("语文", 50, "语").subject("数学", 50, "数").subject("英语", 40, "英");
    b.teacher("王老师", "王").teacher("李老师", "李").teacher("张老师", "张").teacher("赵老师", "赵");
    // The arguments run teacher, class, subject, then a number. For example, 王 is teacher 1 with
    // 语文 (subject 1) in classes 1 and 2, and 赵 (teacher 4) has 数学 only in class 3.
    b.assign(1, 1, 1, 50).assign(1, 2, 1, 50).assign(2, 1, 2, 50).assign(2, 2, 2, 50);
    b.assign(3, 1, 3, 40).assign(3, 3, 3, 40).assign(4, 3, 2, 50);
    // The arguments are weekday, period, class, teacher, subject. For example, lesson(1, 2, 1, 2,
    // 2) puts 李's 数学 in 1班 on Monday period 2. Only the Wednesday lesson has a sixth argument.
    b.lesson(1, 1, 1, 1, 1).lesson(1, 2, 1, 2, 2).lesson(1, 3, 1, 1, 1);
    b.lesson(1, 1, 2, 2, 2).lesson(1, 2, 2, 1, 1).lesson(2, 1, 3, 3, 3).lesson(3, 1, 1, 2, 2, 2);
}

// Inserts a task row whose begin and end are midnight of the given days. The change time is fixed,
// parentid is 0, and the name is 调课 followed by the id.
void task(store::Database& db, int id, const QString& from, const QString& to) {
    db.exec("INSERT INTO kechenbd_list(tmpkbid, tmpkbname, begintime, endtime, chntime, parentid)"
            " VALUES(?1, ?2, ?3, ?4, '2026-09-01 08:00:00', 0)",
            id, "调课" + std::to_string(id), from.toStdString() + " 00:00:00", to.toStdString() + " 00:00:00");
}

// Adds one replaced lesson to a task, with ishalf always 0. For example, change(db, 1, 1, 1, 1, 1,
// 4, 2) gives 1班's Monday period 1 to teacher 4 (赵) with subject 2 (数学) under task 1.
void change(store::Database& db, int task, int kechenid, int weekday, int period, int ban, int tea, int ke) {
    db.exec("INSERT INTO kechenbd_tmp(kechenid, theday, thejie, theban, thetea, theke, ishalf, tmpkbid)"
            " VALUES(?1, ?2, ?3, ?4, ?5, ?6, 0, ?7)",
            kechenid, weekday, period, ban, tea, ke, task);
}

// The school with two tasks: in force today 赵 takes 1班's Monday 1 (数学);
// one of last year would give 2班's Monday 1 to 张.
QString schoolWithTasks(AppFixture& f) {
    // The builder writes the school under the fixture's home, and the string finish() returns is
    // what f.start() is given.
    SchoolBuilder b(f.home.path("school.kvx"));
    school(b);
    task(b.db(), 1, kToday, kToday);
    change(b.db(), 1, 1, 1, 1, 1, 4, 2);
    // Task 2 spans one week a year back, so it never covers today. The checks below expect 2班's
    // Monday 1 still with 李, not 张 (teacher 3).
    const QDate old = QDate::currentDate().addYears(-1);
    task(b.db(), 2, old.toString("yyyy-MM-dd"), old.addDays(6).toString("yyyy-MM-dd"));
    change(b.db(), 2, 1, 1, 1, 2, 3, 3);
    return QString::fromStdString(b.finish());
}

// 王 teaches 语文 to 1班 and 2班 as one combined lesson on Monday 1; 李 数学 in
// 1班 on Monday 2; 1班's Monday 3 is the fixed "班会".
QString combinedSchool(AppFixture& f) {
    SchoolBuilder b(f.home.path("combined.kvx"));
    b.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"1班", "2班"});
    b.subject("语文", 50, "语").subject("数学", 50, "数").teacher("王老师", "王").teacher("李老师", "李");
    b.teacher("张老师", "张");
    // Both of 王's assignments take an extra argument 1 that 李's lacks. The combined test expects
    // Monday 1 of 1班 and 2班 to be refused as a combined lesson.
    b.assign(1, 1, 1, 50, 1).assign(1, 2, 1, 50, 1).assign(2, 1, 2, 50);
    b.lesson(1, 1, 1, 1, 1).lesson(1, 1, 2, 1, 1).lesson(1, 2, 1, 2, 2);
    b.fixedFree(1, 1, 3, "班会");
    return QString::fromStdString(b.finish());
}

// Item texts in list order, so comparing against this checks order as well as membership.
QStringList names(QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

// Selects by exact text. If no item matches, the QVERIFY fails the test.
void selectName(QListWidget* list, const QString& name) {
    const auto found = list->findItems(name, Qt::MatchExactly);
    QVERIFY(!found.isEmpty());
    list->setCurrentItem(found.front());
}

// Opens a home-page entry and runs `body` on its window, then closes it.
template <typename Window>
bool withHomeWindow(AppFixture& f, app::HomeEntry entry, const std::function<void(Window*)>& body) {
    // ran turns true only if body ran on a dialog of type Window.
    bool ran = false;
    test::whenModal([&](QDialog* d) {
        // The handler sees every modal dialog opened while the click runs, but body only gets the
        // one that casts to Window.
        if (auto* w = qobject_cast<Window*>(d)) {
            body(w);
            ran = true;
        }
        // Any dialog still shown afterwards is rejected, so the click that opened it can return.
        if (d->isVisible()) d->reject();
    });
    // click(): a mouse click here would wrap the window's own clicks.
    f.window().homeEntryButton(entry)->click();
    // False tells the caller the window never opened, so none of body's checks ran.
    return ran;
}

void clickSlot(FrmFreeTea* w, int J, int times = 1) {
    for (int i = 0; i < times; ++i) QTest::mouseClick(w->slotLabel(J), Qt::LeftButton);
    // The Leave event removes the hover tint a click leaves behind. Without it, shownColour()
    // would read 14 higher on each channel, as the hover checks in queryMarksListAndPreview show.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(w->slotLabel(J), &leave);
}

// The window fits a 1024×768 screen less a taskbar and the frame.
bool fitsSmallScreen(QWidget* w) {
    // Both the current size and minimumSizeHint() must fit within 1000 × 700.
    const QSize room(1000, 700);
    return w->width() <= room.width() && w->height() <= room.height() &&
           w->minimumSizeHint().width() <= room.width() && w->minimumSizeHint().height() <= room.height();
}

// A task opened as "开始调代课" does: the permanent timetable as base and working state.
void openNewTask(session::Session& session, timetable::TimetableState& state) {
    // Loads the model for tasks with an empty list and installs the parent loader on state. It
    // then loads id 1 with today's date; a failed load records a test failure.
    versions::loadModelForTasks(*session.db(), session.model(), {});
    versions::installParentLoader(state);
    QVERIFY(state.LoadKeChenData(*session.db(), 1, {}, kToday.toStdString()));
}

// The text of class b's slot J in the class view of the timetable tab.
#pragma push_macro("slots")
#undef slots
// Qt defines slots as a macro, which would rewrite the member access .slots below. It is undefined
// around this function and restored afterwards.
std::string classViewText(timetable::TimetableState& state, int b, int J) {
    // J counts from 1 and the slots vector from 0, hence J - 1.
    return timetable::ShowKeBiao_B(state, b, {}).slots[static_cast<std::size_t>(J - 1)].text;
}
#pragma pop_macro("slots")

}  // namespace

class FreeTeachersWindowTest : public QObject {
    Q_OBJECT
private slots:
    void refusedWithoutTimetable_data() {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("refusal");
        // Entries are stored as int because that is the column's type; the test turns each back
        // into app::HomeEntry.
        QTest::newRow("空闲教师") << int(app::HomeEntry::FreeTeachers) << "课程表未排，不能查询。";
        QTest::newRow("分布情况") << int(app::HomeEntry::Distribution) << "课程表未排，不能统计教师、课程分布情况。";
    }

    void refusedWithoutTimetable() {
        QFETCH(int, entry);
        QFETCH(QString, refusal);
        AppFixture f;
        SchoolBuilder b(f.home.path("empty.kvx"));
        b.standardSchool();
        QVERIFY(f.start(QString::fromStdString(b.finish())));
        f.window().show();
        // A window opened instead would block here: nothing answers it.
        QTest::mouseClick(f.window().homeEntryButton(app::HomeEntry(entry)), Qt::LeftButton);
        // The refusal is read back from the fixture's prompter rather than from a dialog.
        QCOMPARE(QString::fromStdString(f.prompter().last()), refusal);
    }

    void queryMarksListAndPreview() {
        AppFixture f;
        QVERIFY(f.start(schoolWithTasks(f)));
        f.window().show();
        const bool ran = withHomeWindow<FrmFreeTea>(f, app::HomeEntry::FreeTeachers, [&](FrmFreeTea* w) {
            const model::SchoolModel& m = f.session().model();
            QCOMPARE(w->windowTitle(), QString("查询空闲或有课的老师"));
            // The confirm button is hidden in the query. The substitution tool, the same class,
            // uses it to confirm.
            QVERIFY(!test::child<QWidget>(*w, "btnOK")->isVisible());
            QVERIFY(fitsSmallScreen(w));
            QCOMPARE(test::child<QLabel>(*w, "LabD1")->text(), QString("一"));
            QCOMPARE(test::child<QLabel>(*w, "LabJ2")->text(), QString::fromStdString(m.JieName[2]));
            // slotOf takes weekday then period: mon1 is Monday period 1 and wed1 is Wednesday
            // period 1.
            const int mon1 = m.slotOf(1, 1), mon2 = m.slotOf(1, 2), wed1 = m.slotOf(3, 1);
            auto* label = w->slotLabel(mon1);
            auto* list = w->teacherList();

            // One slot through its three states: colour, text and list.
            const struct {
                QString text;
                QColor colour;
                QStringList listed;
            } cycle[] = {
                {"空闲", QColor(92, 168, 0), {"王老师", "张老师"}},  // 赵 covers 王 today
                {"有课", QColor(240, 108, 0), {"李老师", "赵老师"}},
                {"", QColor(221, 221, 221), {}},
            };
            // Each click moves the slot one state on: 空闲, then 有课, then unmarked. With mon1 free,
            // 王 is listed because today's task gives his 1班 lesson to 赵. 赵 and 李 (teaching 2班)
            // make up the 有课 list.
            for (const auto& c : cycle) {
                clickSlot(w, mon1);
                QCOMPARE(label->text(), c.text);
                QCOMPARE(label->shownColour(), c.colour);
                QCOMPARE(names(list), c.listed);
            }
            // Hovering lightens by 921102 (0x0E0E0E), leaving takes it off.
            QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
            // Entering tints by 14 per channel, so the unmarked grey 221 becomes 235.
            QApplication::sendEvent(label, &enter);
            QCOMPARE(label->shownColour(), QColor(235, 235, 235));
            // Clicking while hovered marks the slot free and keeps the tint: 92, 168, 0 plus 14
            // gives 106, 182, 14.
            QTest::mouseClick(label, Qt::LeftButton);
            QCOMPARE(label->shownColour(), QColor(106, 182, 14));
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(label, &leave);
            QCOMPARE(label->shownColour(), QColor(92, 168, 0));

            // Combinations, each after "复位重选".
            const struct {
                std::vector<std::pair<int, int>> clicks;
                QStringList listed;
            } cases[] = {
                {{{mon1, 1}, {mon2, 1}}, {"张老师"}},
                {{{wed1, 1}}, {"王老师", "张老师", "赵老师"}},  // 李's second half: not free
                {{{wed1, 2}}, {"李老师"}},
                {{{mon1, 1}, {mon2, 2}}, {"王老师"}},
            };
            for (const auto& c : cases) {
                // 复位重选 clears the marks, so each case starts from an empty list and a grey slot.
                test::click(*w, "btnClear");
                QVERIFY(list->count() == 0 && label->text().isEmpty());
                QCOMPARE(label->shownColour(), QColor(221, 221, 221));
                // Each pair is a slot and a click count: one click means free, two mean busy. In
                // the last case 王 is free at mon1 and busy at mon2 with 2班. 李 is busy at mon2 but
                // not free at mon1, so only 王 remains.
                for (auto [J, n] : c.clicks) clickSlot(w, J, n);
                QCOMPARE(names(list), c.listed);
            }

            // Search by pinyin initials, wrapping round.
            test::click(*w, "btnClear");
            clickSlot(w, wed1);
            auto* box = test::child<QLineEdit>(*w, "edtFn");
            // zls are the pinyin initials of both 张老师 and 赵老师. Each Return moves to the next
            // match, and the third wraps back to 张. 王 matches by its own character.
            for (const auto& [typed, expected] :
                 {std::pair{"zls", "张老师"}, {"zls", "赵老师"}, {"zls", "张老师"}, {"王", "王老师"}}) {
                box->setText(typed);
                QTest::keyClick(box, Qt::Key_Return);
                QCOMPARE(list->currentItem()->text(), QString(expected));
            }

            // The preview shows today's state: 王 lost Monday 1 to 赵.
            test::click(*w, "btnClear");
            clickSlot(w, mon1);
            selectName(list, "王老师");
            emit list->itemDoubleClicked(list->currentItem());
            ui_base::FrmTmpKb* preview = w->preview();
            QVERIFY(preview && preview->isVisible());
            QVERIFY(preview->windowTitle().startsWith("王老师 课程表"));
            // Grid rows are periods and columns are weekdays. (0, 0) is Monday 1, which 王 lost to
            // 赵 today: it is empty and painted in the free mark's green.
            QCOMPARE(preview->grid()->item(0, 0)->text(), QString());
            QCOMPARE(preview->grid()->item(0, 0)->background().color(), QColor(92, 168, 0));
            QCOMPARE(preview->grid()->item(1, 0)->text(), QString("语文\n2班"));
            QCOMPARE(preview->grid()->item(2, 0)->text(), QString("语文\n1班"));
            QCOMPARE(preview->grid()->item(2, 0)->background().color(), QColor(221, 221, 221));
            selectName(list, "张老师");
            // Changing the current item retargets the open preview. (0, 1) is 张's Tuesday 1 lesson
            // in 3班.
            QVERIFY(preview->windowTitle().startsWith("张老师 课程表"));
            QCOMPARE(preview->grid()->item(0, 1)->text(), QString("英语\n3班"));
        });
        QVERIFY(ran);
    }

    void exportTheList() {
        AppFixture f;
        QVERIFY(f.start(schoolWithTasks(f)));
        f.window().show();
        test::FileManagerSpy files;
        const std::string out = f.home.path("名单.xlsx");
        const bool ran = withHomeWindow<FrmFreeTea>(f, app::HomeEntry::FreeTeachers, [&](FrmFreeTea* w) {
            // Exporting before any slot is marked gives the empty-list message and hands no file
            // to the file manager.
            test::click(*w, "btnToExcel");
            QCOMPARE(f.prompter().last(), std::string("没有可以导出的名单。"));
            clickSlot(w, f.session().model().slotOf(1, 1));
            // The answer has no extension, yet the file checked below is 名单.xlsx.
            f.prompter().answerFile(f.home.path("名单"));
            test::click(*w, "btnToExcel");
        });
        QVERIFY(ran);
        QCOMPARE(files.shown, QStringList{QString::fromStdString(out)});
        auto sheet = spreadsheet::readFirstSheet(out);
        QVERIFY2(sheet, sheet.message().c_str());
        // Rows follow the list for mon1 free: 王, then 张. The header's fourth column is blank, and
        // each assignment takes its own column.
        const std::vector<std::vector<std::string>> expected = {
            {"姓名", "节数", "任课", ""},
            {"王老师", "10", "1班【语文】5节", "2班【语文】5节"},
            {"张老师", "8", "1班【英语】4节", "3班【英语】4节"},
        };
        // A lastRow() of 3 means nothing follows the two teachers.
        QCOMPARE(sheet->lastRow(), 3);
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 4; ++c)
                QCOMPARE(sheet->text(r, c), expected[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)]);
    }

    void substitutionOverTwoPeriodsInAnotherSubject() {
        AppFixture f;
        QVERIFY(f.start(schoolWithTasks(f)));
        session::Session& session = f.session();
        const model::SchoolModel& m = session.model();
        // openSubstitution below works on this state, so its placements and undo steps can be read
        // back here.
        timetable::TimetableState state(session.model());
        openNewTask(session, state);
        const int mon1 = m.slotOf(1, 1), mon2 = m.slotOf(1, 2);
        // wang is the assignment 1班's Monday 1 holds before the substitution and must hold again
        // after undo. before is the AtdoNum() count to compare against.
        const int wang = m.BTKtoRenkeid(1, 1, 1), before = state.AtdoNum();
        // The tool must label mon1 with the same text the class view shows, both before and after
        // marking.
        const std::string viewText = classViewText(state, 1, mon1);
        QVERIFY(!viewText.empty());

        test::whenModal([&](QDialog* d) {
            auto* w = qobject_cast<FrmFreeTea*>(d);
            QVERIFY(w);
            QCOMPARE(w->windowTitle(), QString("临时代课"));
            QVERIFY(fitsSmallScreen(w));
            QCOMPARE(w->slotLabel(mon1)->text(), QString::fromStdString(viewText));
            test::click(*w, "btnOK");
            QCOMPARE(f.prompter().last(), std::string("请选择好代课节次。"));
            // The tool has no busy state, so a second click unmarks and leaves the unmarked grey.
            clickSlot(w, mon1, 2);  // the tool only toggles
            QCOMPARE(w->slotLabel(mon1)->shownColour(), QColor(221, 221, 221));
            clickSlot(w, mon1);
            clickSlot(w, mon2);
            // A marked slot in the tool shows the orange the query uses for 有课.
            QCOMPARE(w->slotLabel(mon2)->shownColour(), QColor(240, 108, 0));
            QCOMPARE(w->slotLabel(mon1)->text(), QString::fromStdString(viewText));
            auto* list = w->teacherList();
            // Only 张 and 赵 are free in both periods, because 王 and 李 teach 1班 in them.
            QCOMPARE(names(list), (QStringList{"张老师", "赵老师"}));

            // The filters, "只显示同级" and "只显示同班" excluding each other.
            auto* ke = test::child<QCheckBox>(*w, "chkOnlyKe");
            auto* ji = test::child<QCheckBox>(*w, "chkOnlyJi");
            auto* ban = test::child<QCheckBox>(*w, "chkOnlyBan");
            const struct {
                bool ke, ji, ban;
                QStringList listed;
            } filters[] = {
                {false, true, false, {"张老师"}},   // 张 teaches 1班 of 初一, 赵 only 初二
                {false, false, true, {"张老师"}},   // checking 同班 unchecks 同级
                {true, false, false, {}},           // nobody free teaches 语文 and 数学
                {false, false, false, {"张老师", "赵老师"}},
            };
            // 同级 and 同班 are only ever set to true here, so the second row never unchecks 同级
            // itself. Reading it as false shows that checking 同班 cleared it.
            for (const auto& c : filters) {
                ke->setChecked(c.ke);
                if (c.ji) ji->setChecked(true);
                if (c.ban) ban->setChecked(true);
                if (!c.ji && !c.ban) {
                    ji->setChecked(false);
                    ban->setChecked(false);
                }
                QCOMPARE(ji->isChecked(), c.ji);
                QCOMPARE(ban->isChecked(), c.ban);
                QCOMPARE(names(list), c.listed);
            }

            test::click(*w, "btnOK");
            QCOMPARE(f.prompter().last(), std::string("请选择代课老师。"));

            // "改变科目": picked, cancelled, closed without a choice, picked again.
            auto pickEnglish = [&](bool withPreset) {
                test::whenModal([withPreset](QDialog* picker) {
                    auto* lvKe = test::child<QListWidget>(*picker, "lvKe");
                    QCOMPARE(lvKe->currentItem() && lvKe->currentItem()->isSelected(), withPreset);
                    lvKe->setCurrentItem(lvKe->findItems("英语", Qt::MatchExactly).front());
                    test::click(*picker, "btnOK");
                });
                test::click(*w, "btnSelKe");
            };
            pickEnglish(false);
            QCOMPARE(w->subjectLabel()->text(), QString("改为:英语"));
            // SelKe() is 3, 英语's number as the third subject; 0 means no change.
            QCOMPARE(w->SelKe(), 3);
            test::click(*w, "btnCancelKe");
            QCOMPARE(w->subjectLabel()->text(), QString("不改变科目"));
            QCOMPARE(w->SelKe(), 0);
            pickEnglish(false);
            // Opening the picker and cancelling it resets the label to 不改变科目, even though 英语 was
            // chosen just before.
            test::whenModal([](QDialog* picker) { test::click(*picker, "btnCancel"); });
            test::click(*w, "btnSelKe");
            QCOMPARE(w->subjectLabel()->text(), QString("不改变科目"));
            // Passing false again checks that the picker opens with no subject selected, so no
            // earlier choice is carried over.
            pickEnglish(false);

            // Double click = "确定代课".
            selectName(list, "赵老师");
            emit list->itemDoubleClicked(list->currentItem());
        });
        // Runs the tool modally. The handler above drives it, and its closing double click
        // confirms the substitution.
        const auto done = versions::ui::openSubstitution(state, session, &f.window(), {false, 1, {}});
        QVERIFY(done.has_value());
        QCOMPARE(done->placed, (std::vector<int>{mon1, mon2}));
        QVERIFY(done->skipped.empty());
        QCOMPARE(state.AtdoNum(), before + 1);
        QCOMPARE(state.checkInvariants(), std::string());
        // The ad-hoc assignment's id is at or above RenKeNum, past the model's own assignments,
        // and the same id fills both periods.
        const int r = state.first(1, mon1);
        QVERIFY(r >= m.RenKeNum);
        QCOMPARE(state.first(1, mon2), r);
        // It carries teacher 4 (赵) and, from the subject change, subject 3 (英语).
        QCOMPARE(m.RenkeTea[r], 4);
        QCOMPARE(m.RenkeKe[r], 3);
        QCOMPARE(state.placed(r), 20);
        QCOMPARE(state.teacherFirst(4, mon2), r);
        // One undo step takes both periods back.
        QCOMPARE(state.undo(), timetable::kClassCode + 1);
        // Both periods come back in that one step: Monday 1 holds wang again, and 赵 has nothing at
        // Monday 1.
        QCOMPARE(state.first(1, mon1), wang);
        QCOMPARE(state.teacherFirst(4, mon1), timetable::kNone);
    }

    void substitutionLeavesACombinedLessonWhole() {
        AppFixture f;
        QVERIFY(f.start(combinedSchool(f)));
        session::Session& session = f.session();
        const model::SchoolModel& m = session.model();
        timetable::TimetableState state(session.model());
        openNewTask(session, state);
        const int mon1 = m.slotOf(1, 1), mon2 = m.slotOf(1, 2), mon3 = m.slotOf(1, 3);
        // Records both classes' Monday 1 assignments, so the test can show the combined lesson is
        // left untouched.
        const int group1 = state.first(1, mon1), group2 = state.first(2, mon1);
        test::whenModal([&](QDialog* d) {
            auto* w = qobject_cast<FrmFreeTea*>(d);
            QVERIFY(w);
            // Monday 1 is the combined lesson and Monday 3 the fixed 班会, so only Monday 2 can be
            // covered.
            for (int J : {mon1, mon2, mon3}) clickSlot(w, J);
            selectName(w->teacherList(), "张老师");
            test::click(*w, "btnOK");
        });
        const auto done = versions::ui::openSubstitution(state, session, &f.window(), {false, 1, {}});
        QVERIFY(done.has_value());
        QCOMPARE(done->placed, std::vector<int>{mon2});
        // Both refusals arrive in one message, one line each, in slot order.
        QCOMPARE(f.prompter().last(), std::string("星期一第1节是合班课，不能代课。\n星期一第3节在1班中被设为班会，不能代课。"));
        QCOMPARE(state.first(1, mon1), group1);
        QCOMPARE(state.first(2, mon1), group2);
        // Monday 2 of 1班 now has teacher 3, 张, in place of 李.
        QCOMPARE(m.RenkeTea[state.first(1, mon2)], 3);
        QCOMPARE(state.checkInvariants(), std::string());
    }

    void distributionTableAndExport() {
        AppFixture f;
        QVERIFY(f.start(schoolWithTasks(f)));
        f.window().show();
        test::FileManagerSpy files;
        const std::string out = f.home.path("分布.xlsx");
        const bool ran = withHomeWindow<FrmSeePos>(f, app::HomeEntry::Distribution, [&](FrmSeePos* w) {
            QCOMPARE(w->windowTitle(), QString("教师、课程分布情况"));
            QVERIFY(fitsSmallScreen(w));
            QTableWidget* t = w->table();
            QStringList headers;
            for (int c = 0; c < t->columnCount(); ++c) headers << t->horizontalHeaderItem(c)->text();
            // A blank corner and the total, then one column for each of the seven periods, then
            // the five weekdays.
            const QStringList expectedHeaders = {"", "合计", "第1节", "第2节", "第3节", "第4节", "第5节", "第6节",
                                                 "第7节", "星期一", "星期二", "星期三", "星期四", "星期五"};
            QCOMPARE(headers, expectedHeaders);
            // Column 5 is 第4节: 0 is the corner, 1 the total and 2 第1节.
            QCOMPARE(t->columnWidth(5), 70);
            // Teachers, then subjects; today's task does not count (赵 stays empty);
            // 李's second half on Wednesday counts.
            const QList<QStringList> rows = {
                {"王老师", "3", "1", "1", "1", "", "", "", "", "3", "", "", "", ""},
                {"李老师", "3", "2", "1", "", "", "", "", "", "2", "", "1", "", ""},
                {"张老师", "1", "1", "", "", "", "", "", "", "", "1", "", "", ""},
                {"赵老师", "", "", "", "", "", "", "", "", "", "", "", "", ""},
                {"语文", "3", "1", "1", "1", "", "", "", "", "3", "", "", "", ""},
                {"数学", "3", "2", "1", "", "", "", "", "", "2", "", "1", "", ""},
                {"英语", "1", "1", "", "", "", "", "", "", "", "1", "", "", ""},
            };
            // Four teachers, then three subjects. Cells with nothing to count are blank, not 0.
            QCOMPARE(t->rowCount(), rows.size());
            for (int r = 0; r < rows.size(); ++r) {
                QStringList shown;
                for (int c = 0; c < t->columnCount(); ++c) shown << t->item(r, c)->text();
                QCOMPARE(shown, rows[r]);
            }
            // This time the answer already ends in .xlsx, and that path is the file shown.
            f.prompter().answerFile(out);
            test::click(*w, "btnOut");
        });
        QVERIFY(ran);
        QCOMPARE(files.shown, QStringList{QString::fromStdString(out)});
        auto sheet = spreadsheet::readFirstSheet(out);
        QVERIFY2(sheet, sheet.message().c_str());
        // The sheet has one header row plus the table's seven rows. Sheet row = table row + 2 and
        // sheet column = table column + 1, so 李 (table row 1) is sheet row 3.
        QCOMPARE(sheet->lastRow(), 8);
        QCOMPARE(sheet->text(1, 2), std::string("合计"));
        QCOMPARE(sheet->text(1, 10), std::string("星期一"));
        QCOMPARE(sheet->text(3, 1), std::string("李老师"));
        QCOMPARE(sheet->text(3, 3), std::string("2"));
        // Sheet column 12 is table column 11, 星期三: 李's Wednesday lesson.
        QCOMPARE(sheet->text(3, 12), std::string("1"));
        // 赵's total is exported blank, as it is in the table.
        QCOMPARE(sheet->text(5, 2), std::string(""));
        QCOMPARE(sheet->text(8, 1), std::string("英语"));
        // Sheet column 11 is 星期二, where 英语 has its one lesson: 张's Tuesday 1 in 3班.
        QCOMPARE(sheet->text(8, 11), std::string("1"));
    }
};

QTEST_MAIN(FreeTeachersWindowTest)
#include "free_teachers_window_test.moc"
