// The invigilation windows in the real program, driven offscreen: the home
// page's entry and its refusal; the plan list's commands, status texts and the
// viewer's refusals; the plan window: arrange, save, reopen with the same cells;
// the closing question; single cells (choice window, clear, mark, restore);
// the presets; the exams and needed-count editors.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QTableWidget>
#include <QUrl>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QTimer>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

#include "app/main_window.h"
#include "invigilation/arrangement.h"
#include "invigilation/plan_store.h"
#include "invigilation/sample_plan.h"
#include "invigilation/ui/choice_window.h"
#include "invigilation/ui/plan_dialogs.h"
#include "invigilation/ui/plan_grid.h"
#include "invigilation/ui/plan_list_window.h"
#include "invigilation/ui/plan_window.h"
#include "model/school_loader.h"
#include "session/session.h"
#include "store/database.h"
#include "support/school_builder.h"
#include "support/ui/app_fixture.h"
#include "support/ui/modal.h"
#include "ui_base/desktop.h"

using namespace karvela;
using namespace karvela::invigilation;
using namespace karvela::invigilation::ui;
using karvela::test::AppFixture;

namespace {

// Drives the invigilation windows of the running program offscreen through an AppFixture. Each
// slot builds a school database with schoolFile, starts the app on it, and opens either the plan
// list from the home page (withList) or one plan's window (withPlan). It then checks texts,
// enabled states and what PlanStore holds afterwards. Modal windows are reached through
// test::whenModal callbacks registered before the call that opens them. The fixture's prompter is
// primed with answers before each question, in the order the questions come. kTeachers is the
// school's teacher count, which several window texts are checked against.
constexpr int kTeachers = 10;

// Grades 初一 (1班, 2班) and 初二 (3班, 4班); 语文, 数学, 英语, 物理; ten teachers,
// 1 张一 (语文 1班), 2 李二 (数学 3班), 3 王三 (物理 1班), 5 钱五 (英语 3班, 4班).
// Plans: 1 "期末考试" (the sample), 2 "单元测验" (初二 语文 on day D in room A
// with two invigilators, room B with one).
QString schoolFile(AppFixture& f, bool withAssignments = true) {
    // The database is written under the fixture's home directory; finish() returns the path that
    // each test hands to f.start.
    test::SchoolBuilder b(f.home.path("school.kvx"));
    b.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0);
    b.grade("初一", {"1班", "2班"}).grade("初二", {"3班", "4班"});
    b.subject("语文", 50, "语").subject("数学", 50, "数").subject("英语", 40, "英").subject("物理", 20, "物");
    const char* names[kTeachers] = {"张一", "李二", "王三", "赵四", "钱五", "孙六", "周七", "吴八", "郑九", "冯十"};
    // Each short name is the first three bytes of the UTF-8 name, which is its first Chinese
    // character, e.g. "张" for "张一".
    for (const char* n : names) b.teacher(n, std::string(n).substr(0, 3));
    // Without assignments no plans are stored either; theEntryNeedsAssignments relies on this
    // school to get the home entry's refusal.
    if (withAssignments) {
        b.assign(1, 1, 1, 50).assign(2, 3, 2, 50).assign(3, 1, 4, 20).assign(5, 3, 3, 40).assign(5, 4, 3, 25);
        model::SchoolModel m;
        // The model is loaded from the builder's own database, so both plans are sized to the
        // grades, subjects and teachers just added.
        model::actLoadTeaDataExecute(b.db(), m);
        PlanStore store(b.db());
        InvigilationPlan sample = buildSamplePlan(m, 20'000);
        // A failed save returns an empty path instead of a school file.
        if (!store.save(sample, "期末考试", 20'000)) return {};
        // The second plan is built by hand, sized from the model's MaxJiID, KemuOldNum and
        // TeaOldNum.
        InvigilationPlan unit(m.MaxJiID, m.KemuOldNum, m.TeaOldNum);
        // Grade 2 is 初二 and subject 1 is 语文, matching the list in the comment above.
        Exam& e = unit.exam(2, 1);
        e.has = true;
        e.date = 20'000;
        // Times are minutes, so 8 * 60 is what the exams editor later shows as "08:00".
        e.from = 8 * 60;
        e.to = 10 * 60;
        // The rooms editor later reads these counts back as "2" for A and "1" for B.
        unit.addRoom("A", 2);
        unit.addRoom("B", 1);
        // setNeed takes grade, room and count: 初二 needs two invigilators in room A (1) and one in
        // room B (2).
        unit.setNeed(2, 1, 2);
        unit.setNeed(2, 2, 1);
        // Stored second, so it is list row 1 and store id 2 in the tests below.
        if (!store.save(unit, "单元测验", 20'001)) return {};
    }
    return QString::fromStdString(b.finish());
}

// Opens the plan list from the home page, runs `body` on it and closes it.
bool withList(AppFixture& f, const std::function<void(FrmJianKaoList*)>& body) {
    // Reports whether the body ran, which is false when the home entry refuses instead of opening
    // the list.
    bool ran = false;
    // Registered before the click, because the click runs the list modally and returns only after
    // the callback closes it.
    test::whenModal([&](QDialog* d) {
        if (auto* w = qobject_cast<FrmJianKaoList*>(d)) {
            body(w);
            ran = true;
        }
        // Any dialog still open, whatever its type, is rejected so the blocking exec returns.
        if (d->isVisible()) d->reject();
    });
    // The home page's entry is clicked as a user would, so the entry's own checks, such as the
    // assignments check, take part.
    f.window().homeEntryButton(app::HomeEntry::Invigilation)->click();
    return ran;
}

// Opens plan `row` of the list and runs `body` on its window; the window is
// closed afterwards (the test has left it unchanged or answers the question).
bool withPlan(AppFixture& f, int row, const std::function<void(FrmJianKaoAdd*)>& body) {
    bool ran = false;
    withList(f, [&](FrmJianKaoList* list) {
        // Registered inside the list's callback and before openPlan, so it catches the plan window
        // that openPlan runs modally.
        test::whenModal([&](QDialog* d) {
            if (auto* w = qobject_cast<FrmJianKaoAdd*>(d)) {
                body(w);
                ran = true;
            }
            // Rejecting a changed window asks the closing question, which is why bodies that
            // change the plan end by priming Button::NoSave.
            if (d->isVisible()) d->reject();
        });
        // openPlan works on the current item, so the row is selected first.
        list->list()->setCurrentItem(list->list()->topLevelItem(row));
        list->openPlan();
    });
    return ran;
}

std::map<CellKey, QString> cellTexts(const PlanGrid* grid) {
    // Only Cell items are kept, keyed by grade, subject and room, so two openings of a plan can be
    // compared map to map.
    std::map<CellKey, QString> out;
    for (const PlanGrid::Item& it : grid->items())
        if (it.kind == PlanGrid::Kind::Cell) out[{it.grade, it.subject, it.room}] = it.text;
    return out;
}

QString cellText(const PlanGrid* grid, int g, int k, int r) {
    const PlanGrid::Item* it = grid->find(PlanGrid::Kind::Cell, g, k, r);
    return it ? it->text : QString("<none>");
}

void clickCell(PlanGrid* grid, int g, int k, int r, Qt::MouseButton button = Qt::LeftButton) {
    // The click lands on the centre of the cell's rectangle in grid coordinates, going through the
    // grid's own mouse handling.
    QTest::mouseClick(grid, button, {}, grid->rectOf(PlanGrid::Kind::Cell, g, k, r).center());
}

int rowOf(QTreeWidget* list, const QString& name, int column = 1) {
    // Searches column 1, the name column, by default. It returns -1 when the name is absent, which
    // is how a teacher who is not offered is detected.
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(column) == name) return i;
    return -1;
}

// Presses a row of the choice window to the right of its tick box.
void pressRow(FrmSelTea3* choice, int row) {
    QTreeWidget* lv = choice->list();
    const QRect r = lv->visualItemRect(lv->topLevelItem(row));
    // Only a press is sent, with no release; the checks below expect a press alone to tick a row
    // and, once enough rows are ticked, to apply the choice.
    QTest::mousePress(lv->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 60, r.center().y()));
}

InvigilationPlan storedPlan(AppFixture& f, int id) {
    // Reads from the session's database rather than from a window, so only what was actually saved
    // shows up.
    PlanStore store(*f.session().db());
    auto p = store.load(f.session().model(), id);
    // A failed load gives a default-constructed plan rather than an empty optional.
    return p ? std::move(*p) : InvigilationPlan();
}

}  // namespace

// Every slot makes its own AppFixture and school file, so no slot sees another slot's changes.
class InvigilationWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void theEntryNeedsAssignments() {
        AppFixture f;
        // The school without assignments makes the home entry show kNeedBasicData instead of the
        // list.
        QVERIFY(f.start(schoolFile(f, false)));
        f.window().show();
        f.window().homeEntryButton(app::HomeEntry::Invigilation)->click();
        QCOMPARE(QString::fromStdString(f.prompter().last()), QString(kNeedBasicData));
    }

    void theListShowsPlansAndTheirCommands() {
        AppFixture f;
        QVERIFY(f.start(schoolFile(f)));
        f.window().show();
        // Taken before cloning, so the clone's date column can be compared with the day it was
        // made.
        const QString today = QString::fromStdString(dateText(invigilation::today()));
        const bool ran = withList(f, [&](FrmJianKaoList* w) {
            QCOMPARE(w->windowTitle(), QString("监考表"));
            QTreeWidget* lv = w->list();
            // The two plans from schoolFile appear in store order; column 0 of the first row is
            // its id "1".
            QCOMPARE(lv->topLevelItemCount(), 2);
            QCOMPARE(lv->topLevelItem(0)->text(1), QString("期末考试"));
            QCOMPARE(lv->topLevelItem(0)->text(0), QString("1"));
            QCOMPARE(lv->topLevelItem(1)->text(1), QString("单元测验"));
            // Column 4 is hidden, yet it still holds text: the clone's row reads "3" there.
            QVERIFY(lv->isColumnHidden(4));
            // Row commands wait for a row.
            auto* open = w->findChild<QPushButton*>("btnOpen");
            QVERIFY(!open->isEnabled());
            QVERIFY(w->findChild<QPushButton*>("btnNew")->isEnabled());
            lv->setCurrentItem(lv->topLevelItem(0));
            for (const char* name : {"btnOpen", "btnRename", "btnClone", "btnDelete"})
                QVERIFY2(w->findChild<QPushButton*>(name)->isEnabled(), name);
            // Status texts.
            QCOMPARE(w->statusLine()->text(), QString(kListStatus));
            // Entering the list's viewport swaps the status line for a hint, and leaving restores
            // it.
            QEvent enter(QEvent::Enter);
            QApplication::sendEvent(lv->viewport(), &enter);
            QCOMPARE(w->statusLine()->text(), QString(kListHint));
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(lv->viewport(), &leave);
            QCOMPARE(w->statusLine()->text(), QString(kListStatus));

            // 改名: an unchanged or empty answer writes nothing.
            f.prompter().answerText(std::string("期末考试")).answerText(std::string("")).answerText(std::string("期末统考"));
            w->renamePlan();
            w->renamePlan();
            QCOMPARE(lv->topLevelItem(0)->text(1), QString("期末考试"));
            w->renamePlan();
            QCOMPARE(lv->topLevelItem(0)->text(1), QString("期末统考"));

            // 克隆: a new row "…副本" created today, selected; stored with a blank.
            w->clonePlan();
            QCOMPARE(lv->topLevelItemCount(), 3);
            QCOMPARE(lv->currentItem(), lv->topLevelItem(2));
            QCOMPARE(lv->topLevelItem(2)->text(1), QString("期末统考副本"));
            QCOMPARE(lv->topLevelItem(2)->text(2), today);
            QCOMPARE(lv->topLevelItem(2)->text(4), QString("3"));

            // 删除: cancelled, then confirmed.
            f.prompter().answer(Button::Cancel).answer(Button::Ok);
            w->deletePlan();
            QCOMPARE(lv->topLevelItemCount(), 3);
            w->deletePlan();
            QCOMPARE(lv->topLevelItemCount(), 2);
            QCOMPARE(f.prompter().records().back().title, std::string(kDeletePlanTitle));
            QCOMPARE(f.prompter().records().back().text, std::string(kDeletePlanQuestion));
        });
        QVERIFY(ran);
        // Checked after the list is closed; the rename and deletions are already in the database,
        // in list order.
        PlanStore store(*f.session().db());
        const auto rows = store.list();
        QCOMPARE(rows.size(), size_t(2));
        QCOMPARE(rows[0].name, std::string("期末统考"));
        QCOMPARE(rows[1].name, std::string("单元测验"));
        // The empty list's hint.
        f.prompter().answer(Button::Ok).answer(Button::Ok);
        withList(f, [&](FrmJianKaoList* w) {
            for (int i = 0; i < 2; ++i) {
                // Row 0 is selected again before each deletion, so both remaining plans are
                // removed.
                w->list()->setCurrentItem(w->list()->topLevelItem(0));
                w->deletePlan();
            }
            // On an empty list, entering the viewport shows kListEmptyHint instead of kListHint.
            QEvent enter(QEvent::Enter);
            QApplication::sendEvent(w->list()->viewport(), &enter);
            QCOMPARE(w->statusLine()->text(), QString(kListEmptyHint));
        });
        QVERIFY(store.list().empty());
    }

    void aViewerOpensButChangesNothing() {
        AppFixture f;
        QVERIFY(f.start(schoolFile(f)));
        f.window().show();
        // The user type is changed after start, on the running session that the windows consult.
        f.session().user.type = session::UserType::Viewer;
        const bool ran = withList(f, [&](FrmJianKaoList* w) {
            w->list()->setCurrentItem(w->list()->topLevelItem(1));
            // Each command is called through a member-function pointer. Clearing the prompter
            // first makes last() that command's own message.
            for (auto command : {&FrmJianKaoList::newPlan, &FrmJianKaoList::renamePlan, &FrmJianKaoList::clonePlan,
                                 &FrmJianKaoList::deletePlan}) {
                f.prompter().clear();
                (w->*command)();
                QCOMPARE(QString::fromStdString(f.prompter().last()), QString(session::kViewerRefusal));
            }
            // No refused command changed the list.
            QCOMPARE(w->list()->topLevelItemCount(), 2);
        });
        QVERIFY(ran);
        // Opening is allowed; saving from the window is refused and nothing is stored.
        const bool opened = withPlan(f, 1, [&](FrmJianKaoAdd* w) {
            QCOMPARE(w->windowTitle(), QString("单元测验"));
            // Marking changes only the window's plan; the save that follows is refused.
            w->markCell(2, 1, 2);
            QVERIFY(!w->save());
            QCOMPARE(QString::fromStdString(f.prompter().last()), QString(session::kViewerRefusal));
            // Answers the closing question that withPlan's reject asks, since the window is now
            // changed.
            f.prompter().answer(Button::NoSave);
        });
        QVERIFY(opened);
        // The store's copy of plan 2 never received the mark.
        QVERIFY(!storedPlan(f, 2).isMarked(2, 1, 2));
    }

    void arrangeSaveAndReopenKeepTheCells() {
        AppFixture f;
        QVERIFY(f.start(schoolFile(f)));
        f.window().show();
        std::map<CellKey, QString> before;
        const bool ran = withPlan(f, 0, [&](FrmJianKaoAdd* w) {
            // The plan window opens maximised and, before any edit, unchanged.
            QVERIFY(w->windowState() & Qt::WindowMaximized);
            QCOMPARE(w->windowTitle(), QString("期末考试"));
            QVERIFY(!w->changed());
            // The grade list's texts and the empty grid of the sample.
            QCOMPARE(w->gradeList()->topLevelItem(0)->text(1), QString("语文,数学,英语,物理"));
            QCOMPARE(w->gradeList()->topLevelItem(1)->text(2), QString("3班,4班"));
            // A cell's text has one line per needed invigilator. An empty cell needing one reads
            // "" and one needing two reads "\n".
            QCOMPARE(cellText(w->grid(), 1, 1, 1), QString(""));
            QCOMPARE(cellText(w->grid(), 2, 1, 3), QString("\n"));
            QVERIFY(w->errorArea()->isHidden());
            // The run asks first; a cancelled question leaves the plan alone.
            f.prompter().answer(Button::Cancel);
            // autoArrange asks first; after Cancel the plan stays unchanged.
            w->autoArrange(7);
            QVERIFY(!w->changed());
            f.prompter().answer(Button::Ok);
            w->autoArrange(7);
            QCOMPARE(QString::fromStdString(f.prompter().last()), QString(kArranged));
            QVERIFY(w->changed());
            // The progress bar is hidden again once the run ends.
            QVERIFY(w->progressBar()->isHidden());
            // Cell texts are taken before saving, to compare with a fresh opening from the store.
            before = cellTexts(w->grid());
            int filled = 0;
            for (const auto& [key, text] : before) filled += text.trimmed().isEmpty() ? 0 : 1;
            // At least eight cells must have received names.
            QVERIFY(filled >= 8);
            QVERIFY(w->summaryLabel()->text().startsWith("共分配"));
            // Saving clears changed(), so withPlan's reject closes without a question.
            QVERIFY(w->save());
            QVERIFY(!w->changed());
        });
        QVERIFY(ran);
        std::map<CellKey, QString> after;
        // A second opening loads the plan from the store again; equal maps mean the same cells
        // with the same texts.
        QVERIFY(withPlan(f, 0, [&](FrmJianKaoAdd* w) { after = cellTexts(w->grid()); }));
        QCOMPARE(after.size(), before.size());
        QVERIFY(after == before);
    }

    void theClosingQuestion_data() {
        // Each row gives the answer to the closing question, whether the window then closes, and
        // whether the mark reaches the store.
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("stored");
        QTest::newRow("保存") << int(Button::Save) << true << true;
        QTest::newRow("不保存") << int(Button::NoSave) << true << false;
        QTest::newRow("取消") << int(Button::Cancel) << false << false;
    }

    void theClosingQuestion() {
        // Button is carried as an int in the data table and cast back below.
        QFETCH(int, answer);
        QFETCH(bool, closed);
        QFETCH(bool, stored);
        AppFixture f;
        QVERIFY(f.start(schoolFile(f)));
        f.window().show();
        const bool ran = withPlan(f, 1, [&](FrmJianKaoAdd* w) {
            // Marking 初二 语文 room A shows "x" at once; theCellMenu shows that a rebuilt grid reads
            // "xx" for this two-invigilator room.
            w->markCell(2, 1, 1);
            QCOMPARE(cellText(w->grid(), 2, 1, 1), QString("x"));
            f.prompter().answer(Button(answer));
            // Closing a changed window asks kCloseQuestion under kCloseTitle, using the primed
            // answer.
            w->reject();
            QCOMPARE(f.prompter().records().back().title, std::string(kCloseTitle));
            QCOMPARE(f.prompter().records().back().text, std::string(kCloseQuestion));
            QCOMPARE(w->isVisible(), !closed);
            if (!closed) {
                // After Cancel the window is still open, so withPlan's own reject asks again and
                // this answer lets it close.
                f.prompter().answer(Button::NoSave);  // the window is closed afterwards
            }
        });
        QVERIFY(ran);
        // Only the 保存 row writes the mark to plan 2.
        QCOMPARE(storedPlan(f, 2).isMarked(2, 1, 1), stored);
    }

    void aNewPlanAsksForItsName() {
        AppFixture f;
        QVERIFY(f.start(schoolFile(f)));
        f.window().show();
        bool ran = false;
        withList(f, [&](FrmJianKaoList* list) {
            // Registered directly on the list, because newPlan opens the window without a selected
            // row and withPlan does not apply.
            test::whenModal([&](QDialog* d) {
                auto* w = qobject_cast<FrmJianKaoAdd*>(d);
                QVERIFY(w);
                QCOMPARE(w->windowTitle(), QString("新建监考表"));
                // A new plan has no exams and no rooms, so its grid has no items at all.
                QCOMPARE(w->grid()->items().size(), size_t(0));
                // The run's refusal without exams or rooms.
                w->autoArrange(1);
                QCOMPARE(QString::fromStdString(f.prompter().last()), QString(kNoExamsNoRooms));
                // Setting a preset (teacher 3 to 0) is enough to mark the new plan changed.
                w->setPreset(3, 0);
                QVERIFY(w->changed());
                // An empty name stores nothing; then a name.
                f.prompter().answerText(std::string(""));
                QVERIFY(!w->save());
                f.prompter().answerText(std::string("补考"));
                QVERIFY(w->save());
                // Once saved, the window takes the given name as its title.
                QCOMPARE(w->windowTitle(), QString("补考"));
                ran = true;
                d->reject();
            });
            list->newPlan();
        });
        QVERIFY(ran);
        PlanStore store(*f.session().db());
        const auto rows = store.list();
        QCOMPARE(rows.size(), size_t(3));
        QCOMPARE(rows.back().name, std::string("补考"));
        // preset is indexed by teacher number, so preset[3] is the value set above.
        QCOMPARE(storedPlan(f, rows.back().id).preset[3], 0);

        // "保存" in the closing question of a new plan whose name is left empty
        // still closes the window, with nothing stored.
        bool closed = false;
        withList(f, [&](FrmJianKaoList* list) {
            test::whenModal([&](QDialog* d) {
                auto* w = qobject_cast<FrmJianKaoAdd*>(d);
                QVERIFY(w);
                w->setPreset(1, 2);
                // Save answers the closing question, then the empty text answers the name prompt
                // that this save asks.
                f.prompter().answer(Button::Save).answerText(std::string(""));
                w->reject();
                closed = !w->isVisible();
                // Closes the window if it stayed open; the test expects it closed already.
                if (w->isVisible()) {
                    f.prompter().answer(Button::NoSave);
                    w->reject();
                }
            });
            list->newPlan();
        });
        QVERIFY(closed);
        // The empty name added no fourth plan.
        QCOMPARE(store.list().size(), size_t(3));
    }

    void theChoiceWindowFillsACell() {
        AppFixture f;
        QVERIFY(f.start(schoolFile(f)));
        f.window().show();
        const bool ran = withPlan(f, 1, [&](FrmJianKaoAdd* w) {
            // Room A needs two: the first press ticks, the second completes and applies.
            clickCell(w->grid(), 2, 1, 1);
            FrmSelTea3* choice = w->choiceWindow();
            QVERIFY(choice && choice->isVisible());
            // The choice window is not modal, so whenModal does not see it; it is reached through
            // choiceWindow().
            QVERIFY(!choice->isModal());
            QCOMPARE(w->selected(), (CellKey{2, 1, 1}));
            // The title counts the teachers who fit; here all ten do.
            QCOMPARE(choice->windowTitle(), QString("选择监考教师（共%1人符合）").arg(kTeachers));
            QCOMPARE(choice->line()->text(), QString("该试室需2名监考教师：(未选择)"));
            const int zhou = rowOf(choice->list(), "周七"), wu = rowOf(choice->list(), "吴八");
            // The first of two presses only ticks, so the window stays open and the line names the
            // ticked teacher.
            pressRow(choice, zhou);
            QVERIFY(choice->isVisible());
            QCOMPARE(choice->line()->text(), QString("该试室需2名监考教师：(已选择: 周七)"));
            // The pressed row's column 2 reads "1".
            QCOMPARE(choice->list()->topLevelItem(zhou)->text(2), QString("1"));
            pressRow(choice, wu);
            // The second press completes the two needed, applies the choice and hides the window.
            QVERIFY(!choice->isVisible());
            const QString applied = cellText(w->grid(), 2, 1, 1);
            // The test does not fix the order of the two names in the cell.
            QVERIFY(applied == "周七\n吴八" || applied == "吴八\n周七");
            // Applying clears the selection to {0, 0, 0}.
            QCOMPARE(w->selected(), (CellKey{0, 0, 0}));
            QVERIFY(w->changed());
            const PlanGrid::Item* cell = w->grid()->find(PlanGrid::Kind::Cell, 2, 1, 1);
            QCOMPARE(w->grid()->background(*cell), colourOf(kSelectedColour));
            // Row 6 is 周七's place in the builder's order; column 3 counts his one assignment.
            QCOMPARE(w->teacherList()->topLevelItem(6)->text(3), QString("1"));
            QCOMPARE(w->summaryLabel()->text(), QString("共分配2节次"));

            // Reopened: both ticked; a third tick unticks the top-most other one; cancel keeps the cell.
            clickCell(w->grid(), 2, 1, 1);
            // The same cell reopens the same window with its current two teachers ticked.
            QVERIFY(choice->isVisible());
            std::vector<int> ticked = choice->tickedTeachers();
            QCOMPARE(ticked.size(), size_t(2));
            const int zheng = rowOf(choice->list(), "郑九");
            int topTicked = -1;
            for (int i = 0; i < choice->list()->topLevelItemCount() && topTicked < 0; ++i)
                if (choice->isTicked(i)) topTicked = i;
            // Ticked through setTicked rather than a press, so nothing is applied. The count stays
            // at two because the top-most other ticked row is unticked.
            choice->setTicked(zheng, true);
            QVERIFY(choice->isTicked(zheng));
            QVERIFY(!choice->isTicked(topTicked));
            QCOMPARE(choice->tickedTeachers().size(), size_t(2));
            // Rejecting the window leaves the applied cell as it was.
            choice->reject();
            QCOMPARE(cellText(w->grid(), 2, 1, 1), applied);

            // Room B needs one: ticking one unticks the other, and a press applies at once.
            clickCell(w->grid(), 2, 1, 2);
            QCOMPARE(choice->line()->text(), QString("该试室需1名监考教师：(未选择)"));
            // The teachers of room A overlap in time: not offered.
            QCOMPARE(rowOf(choice->list(), "周七"), -1);
            // With one needed, ticking row 1 unticks row 0.
            choice->setTicked(0, true);
            choice->setTicked(1, true);
            QVERIFY(!choice->isTicked(0));
            // Search by name and by pinyin initials, wrapping round.
            choice->findBox()->setText("fs");
            QTest::keyClick(choice->findBox(), Qt::Key_Return);
            QCOMPARE(choice->list()->currentItem()->text(1), QString("冯十"));
            choice->findBox()->setText("张");
            QTest::keyClick(choice->findBox(), Qt::Key_Return);
            QCOMPARE(choice->list()->currentItem()->text(1), QString("张一"));
            const int zhang = rowOf(choice->list(), "张一");
            pressRow(choice, zhang);  // unticks 1, ticks 张一: one ticked, applied
            QVERIFY(!choice->isVisible());
            QCOMPARE(cellText(w->grid(), 2, 1, 2), QString("张一"));
            QVERIFY(w->save());
        });
        QVERIFY(ran);
        const InvigilationPlan stored = storedPlan(f, 2);
        // positions hold teacher numbers: room B's only slot is 1 (张一), and counts[7] and
        // counts[8] are room A's 周七 and 吴八.
        QCOMPARE(stored.positions(2, 1, 2)[0], 1);
        QCOMPARE(stored.counts()[7] + stored.counts()[8], 2);
    }

    void noTeacherForACell() {
        AppFixture f;
        QVERIFY(f.start(schoolFile(f)));
        f.window().show();
        const bool ran = withPlan(f, 1, [&](FrmJianKaoAdd* w) {
            // A preset of 0 for every teacher leaves nobody for any cell; the summary counts all
            // ten as not invigilating.
            for (int t = 1; t <= kTeachers; ++t) w->setPreset(t, 0);
            QCOMPARE(w->summaryLabel()->text(), QString("共分配0节次；%1人设为不监考").arg(kTeachers));
            clickCell(w->grid(), 2, 1, 1);
            // Clicking a cell then only shows kNobodyForCell and does not show the choice window.
            QCOMPARE(QString::fromStdString(f.prompter().last()), QString(kNobodyForCell));
            QVERIFY(!w->choiceWindow() || !w->choiceWindow()->isVisible());
            f.prompter().answer(Button::NoSave);
        });
        QVERIFY(ran);
    }

    void theCellMenu() {
        AppFixture f;
        QVERIFY(f.start(schoolFile(f)));
        f.window().show();
        const bool ran = withPlan(f, 1, [&](FrmJianKaoAdd* w) {
            PlanGrid* grid = w->grid();
            // The choice is written straight into the plan (teachers 4 and 6); createGrid redraws
            // the grid from it.
            applyChoice(w->plan(), 2, 1, 1, {4, 6});
            w->createGrid();
            QCOMPARE(cellText(grid, 2, 1, 1), QString("赵四\n孙六"));
            QCOMPARE(w->summaryLabel()->text(), QString("共分配2节次"));
            // The menu of an ordinary cell, then of a marked one.
            QStringList seen;
            // The context menu runs its own event loop inside sendEvent. The zero timer fires
            // inside that loop, reads the active popup's actions and closes it, so sendEvent
            // returns.
            auto readMenu = [&] {
                QTimer::singleShot(0, [&] {
                    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                    seen.clear();
                    if (!menu) return;
                    for (QAction* a : menu->actions()) seen << a->text();
                    menu->close();
                });
            };
            readMenu();
            const QPoint at = grid->rectOf(PlanGrid::Kind::Cell, 2, 1, 1).center();
            // The event carries both the cell's centre and that point mapped to global
            // coordinates.
            QContextMenuEvent open(QContextMenuEvent::Mouse, at, grid->mapToGlobal(at));
            QApplication::sendEvent(grid, &open);
            QCOMPARE(seen, (QStringList{"清空此处", "不排此处"}));
            // Opening the menu also selects the cell.
            QCOMPARE(w->selected(), (CellKey{2, 1, 1}));

            w->markCell(2, 1, 1);
            QCOMPARE(cellText(grid, 2, 1, 1), QString("x"));
            // Marking drops the cell's two assignments, bringing the summary to 0, and clears the
            // selection.
            QCOMPARE(w->summaryLabel()->text(), QString("共分配0节次"));
            QCOMPARE(w->selected(), (CellKey{0, 0, 0}));
            readMenu();
            QApplication::sendEvent(grid, &open);
            // A marked cell's menu offers only 恢复此处.
            QCOMPARE(seen, (QStringList{"恢复此处"}));
            // A marked cell needs nobody: no choice for it, and a rebuilt grid reads "xx".
            w->createGrid();
            QCOMPARE(cellText(grid, 2, 1, 1), QString("xx"));
            // Restoring empties the cell and removes the mark.
            w->restoreCell(2, 1, 1);
            QCOMPARE(cellText(grid, 2, 1, 1), QString(""));
            QVERIFY(!w->plan().isMarked(2, 1, 1));
            // One teacher put into room B and then cleared leaves the first slot holding 0.
            applyChoice(w->plan(), 2, 1, 2, {4});
            w->clearCell(2, 1, 2);
            QCOMPARE(w->plan().positions(2, 1, 2)[0], 0);
            QCOMPARE(w->summaryLabel()->text(), QString("共分配0节次"));
            f.prompter().answer(Button::NoSave);
        });
        QVERIFY(ran);
    }

    void roomDoubleBookingsShowInTheErrorArea() {
        AppFixture f;
        QVERIFY(f.start(schoolFile(f)));
        f.window().show();
        const bool ran = withPlan(f, 1, [&](FrmJianKaoAdd* w) {
            // 初一 语文 at the same time in room A as 初二.
            Exam& e = w->plan().exam(1, 1);
            e = w->plan().exam(2, 1);
            w->plan().setNeed(1, 1, 1);
            w->createGrid();
            QVERIFY(!w->errorArea()->isHidden());
            // The error text names the double-booked room.
            QVERIFY(w->errorText()->text().startsWith("试室分配冲突：A同一时间段内安排了多个年级。"));
            const PlanGrid::Item* cell = w->grid()->find(PlanGrid::Kind::Cell, 1, 1, 1);
            // The clashing cell is flagged and drawn in the conflict colour.
            QVERIFY(cell && cell->conflict);
            QCOMPARE(w->grid()->background(*cell), colourOf(kConflictColour));
            // Marking one of the two ends the double-booking.
            w->markCell(1, 1, 1);
            QVERIFY(w->errorArea()->isHidden());
            f.prompter().answer(Button::NoSave);
        });
        QVERIFY(ran);
    }

    void presetsAreTypedIntoTheList() {
        AppFixture f;
        QVERIFY(f.start(schoolFile(f)));
        f.window().show();
        const bool ran = withPlan(f, 1, [&](FrmJianKaoAdd* w) {
            QTreeWidget* lv = w->teacherList();
            QCOMPARE(lv->topLevelItemCount(), kTeachers);
            // Row 4 is 钱五; column 4 lists his two assignments with class, subject and amount.
            QCOMPARE(lv->topLevelItem(4)->text(4), QString("  [3班\"英语\"4节]    [4班\"英语\"2.5节]"));
            auto clickPreset = [&](int row) {
                const QRect r = lv->visualItemRect(lv->topLevelItem(row));
                // The click lands 5 pixels into column 2, the preset column, which opens the
                // preset editor on that row.
                const int x = lv->header()->sectionViewportPosition(2) + 5;
                QTest::mouseClick(lv->viewport(), Qt::LeftButton, {}, QPoint(x, r.center().y()));
            };
            clickPreset(0);
            QLineEdit* box = w->presetEditor();
            QVERIFY(box->isVisible());
            // Typing takes effect at once, without Enter: plan, row text and summary all update.
            QTest::keyClicks(box, "3");
            QCOMPARE(w->plan().preset[1], 3);
            QCOMPARE(lv->topLevelItem(0)->text(2), QString("3"));
            QCOMPARE(w->summaryLabel()->text(), QString("共分配0节次；预设3节次"));
            QVERIFY(w->changed());
            // A "0" in front of the digits is refused; behind them it is taken.
            box->setCursorPosition(0);
            QTest::keyClick(box, Qt::Key_0);
            QCOMPARE(box->text(), QString("3"));
            box->setCursorPosition(1);
            QTest::keyClick(box, Qt::Key_0);
            QCOMPARE(w->plan().preset[1], 30);
            // Down moves to the next teacher; "0" there means never.
            QTest::keyClick(box, Qt::Key_Down);
            QCOMPARE(lv->currentItem(), lv->topLevelItem(1));
            QTest::keyClicks(box, "0");
            QCOMPARE(w->plan().preset[2], 0);
            QCOMPARE(w->summaryLabel()->text(), QString("共分配0节次；预设30节次；1人设为不监考"));
            // Emptying the box sets the preset back to -1, the value clearPresets gives every
            // teacher below.
            QTest::keyClick(box, Qt::Key_Backspace);
            QCOMPARE(w->plan().preset[2], -1);
            // Escape hides the editor.
            QTest::keyClick(box, Qt::Key_Escape);
            QVERIFY(!box->isVisible());
            // 清空预设 asks; OK makes every teacher automatic.
            f.prompter().answer(Button::Cancel).answer(Button::Ok);
            w->clearPresets();
            QCOMPARE(w->plan().preset[1], 30);
            w->clearPresets();
            QCOMPARE(w->plan().preset[1], -1);
            QCOMPARE(lv->topLevelItem(0)->text(2), QString(""));
            QCOMPARE(f.prompter().records().back().title, std::string(kClearPresetsTitle));
            // The search: name or pinyin initials from the row after the selected one.
            auto* find = w->findChild<QLineEdit*>("edtFind");
            // The search starts after the current row. From 张一, "zs" finds 赵四, and
            // highlightedTeacher gives his number 4.
            lv->setCurrentItem(lv->topLevelItem(0));
            find->setText("zs");
            QTest::keyClick(find, Qt::Key_Return);
            QCOMPARE(lv->currentItem()->text(1), QString("赵四"));
            QCOMPARE(w->highlightedTeacher(), 4);
            // From 赵四, the search for "张" wraps round to 张一.
            find->setText("张");
            QTest::keyClick(find, Qt::Key_Return);
            QCOMPARE(lv->currentItem()->text(1), QString("张一"));
            f.prompter().answer(Button::NoSave);
        });
        QVERIFY(ran);
    }

    void theExamsAndCountEditors() {
        AppFixture f;
        QVERIFY(f.start(schoolFile(f)));
        f.window().show();
        const bool ran = withPlan(f, 1, [&](FrmJianKaoAdd* w) {
            PlanGrid* grid = w->grid();
            // An exam label opens the exams editor for its grade; 英语 ticked without a date is refused.
            bool refused = false;
            // Opened by the exam label click below. The editor shows the clicked grade 2 as box
            // index 1 and the exam's start as "08:00".
            test::whenModal([&](QDialog* d) {
                auto* exams = qobject_cast<ExamsDialog*>(d);
                QVERIFY(exams);
                QCOMPARE(exams->gradeBox()->currentIndex(), 1);
                QCOMPARE(exams->list()->topLevelItem(0)->text(2), QString("08:00"));
                exams->list()->topLevelItem(2)->setCheckState(0, Qt::Checked);
                QCOMPARE(exams->list()->topLevelItem(2)->text(1), QString("-　-"));
                exams->accept();
                // The refused accept leaves the dialog visible, with kNeedDate as the last
                // message.
                refused = d->isVisible() && f.prompter().last() == kNeedDate;
                // Unticking 英语 and 语文 leaves 初二 with no exam, which the editor accepts.
                exams->list()->topLevelItem(2)->setCheckState(0, Qt::Unchecked);
                exams->list()->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
                exams->accept();
            });
            QTest::mouseClick(grid, Qt::LeftButton, {}, grid->rectOf(PlanGrid::Kind::ExamLabel, 2, 1).center());
            QVERIFY(refused);
            QVERIFY(w->changed());
            // With 初二's only exam gone, the grid has no items and the grade list's subject text is
            // empty.
            QCOMPARE(grid->items().size(), size_t(0));
            QCOMPARE(w->gradeList()->topLevelItem(1)->text(1), QString(""));
            f.prompter().answer(Button::NoSave);
        });
        QVERIFY(ran);

        // A room header opens the count box; 0 takes the room from the grade and marks the plan changed.
        const bool counted = withPlan(f, 1, [&](FrmJianKaoAdd* w) {
            PlanGrid* grid = w->grid();
            bool editing = false;
            // Opened by the room header click below. Grade 2, room 2 (B) starts at count 1.
            test::whenModal([&](QDialog* d) {
                auto* box = qobject_cast<NeedDialog*>(d);
                QVERIFY(box);
                QCOMPARE(box->box()->value(), 1);
                // While the count box is open, the clicked header is drawn in the selected colour.
                editing = grid->background(*grid->find(PlanGrid::Kind::RoomHeader, 2, 0, 2)) == colourOf(kSelectedColour);
                QVERIFY(!box->hint()->isVisibleTo(box));
                // The hint shows only once the value is 0.
                box->box()->setValue(0);
                QVERIFY(box->hint()->isVisibleTo(box));
                box->accept();
            });
            QTest::mouseClick(grid, Qt::LeftButton, {}, grid->rectOf(PlanGrid::Kind::RoomHeader, 2, 0, 2).center());
            QVERIFY(editing);
            // Count 0 removes room B from 初二, so its header is gone and the grade list reads only
            // "A".
            QCOMPARE(grid->find(PlanGrid::Kind::RoomHeader, 2, 0, 2), nullptr);
            QCOMPARE(w->gradeList()->topLevelItem(1)->text(2), QString("A"));
            QVERIFY(w->changed());
            f.prompter().answer(Button::NoSave);
        });
        QVERIFY(counted);
    }
    void theRoomsEditorFromTheHoverPanel() {
        AppFixture f;
        QVERIFY(f.start(schoolFile(f)));
        f.window().show();
        const bool ran = withPlan(f, 1, [&](FrmJianKaoAdd* w) {
            w->plan().setNeed(1, 1, 1);  // 初一 uses room A too
            w->createGrid();
            QTreeWidget* lv1 = w->gradeList();
            // Resting over 初二's room column shows the panel with its text.
            const QRect row = lv1->visualItemRect(lv1->topLevelItem(1));
            // The pointer rests 20 pixels into column 2, the rooms column, of 初二's row.
            const QPoint over(lv1->header()->sectionViewportPosition(2) + 20, row.center().y());
            QMouseEvent move(QEvent::MouseMove, over, lv1->viewport()->mapToGlobal(over), Qt::NoButton, Qt::NoButton,
                             Qt::NoModifier);
            // A move event without buttons shows the hover panel with that row's rooms text.
            QApplication::sendEvent(lv1->viewport(), &move);
            QVERIFY(w->hoverPanel()->isVisible());
            QCOMPARE(w->hoverPanel()->findChild<QLabel*>()->text(), QString("A,B"));
            bool checked = false;
            test::whenModal([&](QDialog* d) {
                auto* rooms = qobject_cast<RoomsDialog*>(d);
                QVERIFY(rooms);
                QTableWidget* t = rooms->table();
                QCOMPARE(t->rowCount(), 2);
                QCOMPARE(t->item(0, 1)->text(), QString("2"));
                QCOMPARE(t->item(1, 1)->text(), QString("1"));
                // A new room needs a name; its count is capped at 3 and shows at once in the grade list.
                rooms->addRoom();
                QCOMPARE(t->rowCount(), 3);
                QCOMPARE(t->item(2, 1)->text(), QString("1"));
                rooms->accept();
                QVERIFY(d->isVisible());
                QCOMPARE(QString::fromStdString(f.prompter().last()), QString(kRoomNeedsName));
                QCOMPARE(t->currentRow(), 2);
                t->item(2, 0)->setText("C");
                // A count over 3 is cut to 3 as soon as it is typed, and the grade list shows the
                // new room at once.
                t->item(2, 1)->setText("5");
                QCOMPARE(t->item(2, 1)->text(), QString("3"));
                QCOMPARE(lv1->topLevelItem(1)->text(2), QString("A,B,C"));
                // B is 初二's alone: deleted without a question. A is shared: asked, cancelled, then confirmed.
                t->setCurrentCell(1, 0);
                rooms->deleteRoom();
                QCOMPARE(t->rowCount(), 2);
                // Cancel and Ok answer the two attempts to delete A, which 初一 also uses; the
                // question defaults to Cancel.
                f.prompter().answer(Button::Cancel).answer(Button::Ok);
                t->setCurrentCell(0, 0);
                rooms->deleteRoom();
                QCOMPARE(t->rowCount(), 2);
                QCOMPARE(f.prompter().records().back().text, std::string(kDeleteSharedRoom));
                QCOMPARE(f.prompter().records().back().defaultButton, Button::Cancel);
                rooms->deleteRoom();
                QCOMPARE(t->rowCount(), 1);
                QCOMPARE(t->item(0, 0)->text(), QString("C"));
                checked = true;
                rooms->accept();
            });
            // A press on the hover panel opens the rooms editor for that row.
            QMouseEvent press(QEvent::MouseButtonPress, QPoint(5, 5), w->hoverPanel()->mapToGlobal(QPoint(5, 5)),
                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(w->hoverPanel(), &press);
            QVERIFY(checked);
            QVERIFY(w->changed());
            // After OK only C remains, as room 1. 初二 needs 3 there, and 初一, which only had A, is
            // left with no room.
            QCOMPARE(w->plan().roomCount(), 1);
            QCOMPARE(w->plan().need(2, 1), 3);
            QCOMPARE(w->plan().need(1, 1), 0);
            QCOMPARE(lv1->topLevelItem(0)->text(2), QString(""));
            QVERIFY(w->grid()->find(PlanGrid::Kind::RoomHeader, 2, 0, 1) != nullptr);
            QCOMPARE(w->grid()->find(PlanGrid::Kind::RoomHeader, 2, 0, 1)->text, QString("C"));
            // A cancelled editor leaves the grade list's text as it was.
            w->plan().setNeed(1, 1, 1);
            w->createGrid();
            test::whenModal([&](QDialog* d) {
                auto* rooms = qobject_cast<RoomsDialog*>(d);
                rooms->addRoom();
                // While the editor is open, the unnamed new room shows in the grade list as a
                // trailing comma.
                QCOMPARE(lv1->topLevelItem(0)->text(2), QString("C,"));
                rooms->reject();
            });
            w->editRooms(1);
            // Rejecting the editor puts the text back to "C" and keeps one room.
            QCOMPARE(lv1->topLevelItem(0)->text(2), QString("C"));
            QCOMPARE(w->plan().roomCount(), 1);
            f.prompter().answer(Button::NoSave);
        });
        QVERIFY(ran);
    }

    void theRulesAndTheAvoidanceList() {
        AppFixture f;
        QVERIFY(f.start(schoolFile(f)));
        f.window().show();
        const bool ran = withPlan(f, 1, [&](FrmJianKaoAdd* w) {
            test::whenModal([&](QDialog* d) {
                auto* rules = qobject_cast<RulesDialog*>(d);
                QVERIFY(rules);
                // The rules editor starts with avoidance value 3 and rule 1 ticked.
                QCOMPARE(rules->avoidance()->checkedId(), 3);
                QVERIFY(rules->rule(1)->isChecked());
                // Value 1 unticks rules 6 and 8; 2 unticks 2 and 8.
                for (int r : {2, 6, 8}) rules->rule(r)->setChecked(true);
                rules->avoidance()->button(1)->click();
                QVERIFY(!rules->rule(6)->isChecked() && !rules->rule(8)->isChecked() && rules->rule(2)->isChecked());
                rules->avoidance()->button(2)->click();
                QVERIFY(!rules->rule(2)->isChecked());
                rules->rule(7)->setChecked(true);
                // restoreDefaults brings back value 3, ticks rule 1 and unticks rule 7.
                rules->restoreDefaults();
                QCOMPARE(rules->avoidance()->checkedId(), 3);
                QVERIFY(rules->rule(1)->isChecked() && !rules->rule(7)->isChecked());
                // "选择...": value 4 and the list, stored at its own OK even when the rules are cancelled.
                test::whenModal([&](QDialog* d2) {
                    auto* list = qobject_cast<AvoidanceDialog*>(d2);
                    QVERIFY(list);
                    QCOMPARE(list->list()->topLevelItemCount(), 4);
                    list->findChild<QLineEdit*>("edtFind")->setText("数");
                    list->find();
                    QCOMPARE(list->list()->currentItem()->text(1), QString("数学"));
                    list->list()->currentItem()->setCheckState(0, Qt::Checked);
                    list->accept();
                });
                rules->chooseSubjects();
                // Accepting the subject list switches the avoidance value to 4.
                QCOMPARE(rules->avoidance()->checkedId(), 4);
                rules->reject();
            });
            w->editRules();
            // avoid is indexed by subject number, so avoid[2] is 数学. It is kept even though the
            // rules were cancelled, while rules stay at kDefaultRules.
            QVERIFY(w->plan().avoid[2]);
            QVERIFY(!w->plan().avoid[1]);
            QCOMPARE(w->plan().rules, kDefaultRules);
            QVERIFY(w->changed());
            test::whenModal([&](QDialog* d) {
                auto* rules = qobject_cast<RulesDialog*>(d);
                rules->avoidance()->button(5)->click();
                rules->rule(4)->setChecked(true);
                rules->accept();
            });
            w->editRules();
            // Index 0 holds the avoidance value (5) and index r holds rule r: rule 1 by default
            // and rule 4 as just ticked.
            QCOMPARE(w->plan().rules, (std::array<int, 9>{5, 1, 0, 0, 1, 0, 0, 0, 0}));
            QVERIFY(w->save());
        });
        QVERIFY(ran);
        const InvigilationPlan stored = storedPlan(f, 2);
        QCOMPARE(stored.rules[0], 5);
        QVERIFY(stored.avoid[2]);
    }

    void theChoiceWindowClosesWhenItLosesTheFocus() {
        AppFixture f;
        QVERIFY(f.start(schoolFile(f)));
        f.window().show();
        const bool ran = withPlan(f, 1, [&](FrmJianKaoAdd* w) {
            clickCell(w->grid(), 2, 1, 1);
            FrmSelTea3* choice = w->choiceWindow();
            QVERIFY(choice);
            // The focus check needs the choice window to be active first.
            QVERIFY(QTest::qWaitForWindowActive(choice));
            // One tick of the two needed applies nothing.
            choice->setTicked(0, true);  // not complete: nothing applied yet
            w->activateWindow();
            // Activating the plan window makes the choice window lose focus and hide.
            QVERIFY(QTest::qWaitFor([&] { return !choice->isVisible(); }));
            // The cell keeps its empty two-line text, and the plan stays unchanged.
            QCOMPARE(cellText(w->grid(), 2, 1, 1), QString("\n"));
            QVERIFY(!w->changed());
        });
        QVERIFY(ran);
    }

    void helpPagesAndTheSpreadsheetHooks() {
        AppFixture f;
        QVERIFY(f.start(schoolFile(f)));
        f.window().show();
        QList<QUrl> opened;
        const auto saved = ui_base::desktop();
        ui_base::desktop().openUrl = [&](const QUrl& u) { opened << u; };
        // The list's help button opens the first page.
        withList(f, [&](FrmJianKaoList* list) { list->findChild<QPushButton*>("btnHelp")->click(); });
        const bool ran = withPlan(f, 1, [&](FrmJianKaoAdd* w) {
            // Opened from the home page, the plan window has the spreadsheet
            // dialogs as its hooks.
            auto* importAction = w->findChild<QAction*>("actImport");
            auto* exportAction = w->findChild<QAction*>("actExport");
            QVERIFY(importAction->isEnabled() && exportAction->isEnabled());
            QString shown;
            // Each action opens a modal dialog; only its title is recorded before it is rejected.
            test::whenModal([&](QDialog* d) {
                shown = d->windowTitle();
                d->reject();
            });
            importAction->trigger();
            QCOMPARE(shown, QString("从Excel导入数据"));
            test::whenModal([&](QDialog* d) {
                shown = d->windowTitle();
                d->reject();
            });
            exportAction->trigger();
            QCOMPARE(shown, QString("导出监考数据"));
            // The plan window's help action opens the second page.
            w->findChild<QAction*>("actHelp")->trigger();
        });
        ui_base::desktop() = saved;
        QVERIFY(ran);
        QCOMPARE(opened.size(), 2);
        QCOMPARE(QFileInfo(opened[0].toLocalFile()).fileName(), QString("invigilation.html"));
        QCOMPARE(QFileInfo(opened[1].toLocalFile()).fileName(), QString("invigilation-plan.html"));
        // Each recorded URL must point to an existing local file.
        for (const QUrl& u : opened) QVERIFY2(QFileInfo::exists(u.toLocalFile()), qPrintable(u.toLocalFile()));

        // With hooks set they call them with the window.
        auto plan = PlanStore(*f.session().db()).load(f.session().model(), 2);
        QVERIFY(plan);
        // Built directly instead of from the home page, so its hooks can be set before it is
        // shown.
        FrmJianKaoAdd w(f.session(), std::move(*plan), "单元测验", &f.window());
        int imports = 0, exports = 0;
        // A hook counts only a call that receives this very window.
        w.importData = [&](FrmJianKaoAdd& x) { imports += &x == &w; };
        w.exportData = [&](FrmJianKaoAdd& x) { exports += &x == &w; };
        w.show();
        auto* importAction = w.findChild<QAction*>("actImport");
        QVERIFY(importAction->isEnabled());
        importAction->trigger();
        w.findChild<QAction*>("actExport")->trigger();
        QCOMPARE(imports, 1);
        QCOMPARE(exports, 1);
        w.hide();
    }
    void theTeacherListSortsByItsHeaders() {
        AppFixture f;
        QVERIFY(f.start(schoolFile(f)));
        f.window().show();
        const bool ran = withPlan(f, 1, [&](FrmJianKaoAdd* w) {
            QTreeWidget* lv = w->teacherList();
            auto column = [&](int c) {
                QStringList out;
                for (int i = 0; i < lv->topLevelItemCount(); ++i) out << lv->topLevelItem(i)->text(c);
                return out;
            };
            // "序号" by number (10 after 9 one way, before it the other); each click reverses.
            QStringList ascending, descending;
            for (int n = 1; n <= kTeachers; ++n) ascending << QString::number(n);
            for (int n = kTeachers; n >= 1; --n) descending << QString::number(n);
            // The signal is emitted directly, as a header click would emit it.
            emit lv->header()->sectionClicked(0);
            const QStringList first = column(0);
            // Either direction is accepted for the first click; each later click must reverse it.
            QVERIFY2(first == ascending || first == descending, qPrintable(first.join(",")));
            emit lv->header()->sectionClicked(0);
            QCOMPARE(column(0), first == ascending ? descending : ascending);
            // The hidden id follows its row: the counts and presets stay with their teachers.
            w->setPreset(10, 4);
            QCOMPARE(lv->topLevelItem(column(5).indexOf("10"))->text(2), QString("4"));
            QCOMPARE(lv->topLevelItem(column(5).indexOf("10"))->text(1), QString("冯十"));
            f.prompter().answer(Button::NoSave);
        });
        QVERIFY(ran);
    }
};

// QTEST_MAIN creates the application and runs every private slot. The moc include is needed
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(InvigilationWindowsTest)
#include "invigilation_windows_test.moc"
