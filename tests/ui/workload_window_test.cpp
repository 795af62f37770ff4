// The window "工作量统计" in the real program, driven offscreen: refused without
// a timetable; the dates start today, stay in order and recompute; the figures
// and the status line of a dated task; the wrap-around search by name and
// pinyin initials; "科目权重" refreshes the weights; "查看课表" shows the
// teacher's week and closes with the window; the workload sheet is exported.
#include <QDateEdit>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include "../output/workload_fixture.h"
#include "app/main_window.h"
#include "output/ui/frm_out_work_num.h"
#include "output/ui/frm_tmp_kb.h"
#include "spreadsheet/sheet_reader.h"
#include "support/ui/app_fixture.h"
#include "support/ui/modal.h"
#include "ui_base/desktop.h"

using karvela::output::ui::FrmOutWorkNum;
using karvela::test::AppFixture;
using karvela::test::SchoolBuilder;
using namespace karvela::test;

namespace {

QString workloadFile(AppFixture& f, bool withTimetable) {
    SchoolBuilder b(f.home.path("school.kvx"));
    if (withTimetable) {
        writeWorkloadSchool(b);
        // 王's Monday 语文 goes to 张 in the week of 2026-09-07.
        writeTask(b.db(), 1, "2026-09-07", "2026-09-13", {{1, 1, 1, kZhang, kChinese, 0}});
    } else {
        b.weekdays({1, 2, 3, 4, 5}).periods(4, 0, 0).grade("初一", {"1班"}).subject("语文", 20, "语").teacher("王老师", "王");
    }
    return QString::fromStdString(b.finish());
}

QStringList row(QTreeWidget* list, int r) {
    QStringList out;
    for (int c = 0; c < list->columnCount(); ++c) out << list->topLevelItem(r)->text(c);
    return out;
}

// Opens the window from the home page and runs `body` on it, then closes it.
bool withWindow(AppFixture& f, const std::function<void(FrmOutWorkNum*)>& body) {
    bool ran = false;
    karvela::test::whenModal([&](QDialog* d) {
        auto* w = qobject_cast<FrmOutWorkNum*>(d);
        if (w) {
            body(w);
            ran = true;
        }
        d->reject();
    });
    QTest::mouseClick(f.window().homeEntryButton(karvela::app::HomeEntry::Workload), Qt::LeftButton);
    return ran;
}

}  // namespace

class WorkloadWindowTest : public QObject {
    Q_OBJECT
private slots:
    void refusedWithoutTimetable() {
        AppFixture f;
        QVERIFY(f.start(workloadFile(f, false)));
        f.window().show();
        QTest::mouseClick(f.window().homeEntryButton(karvela::app::HomeEntry::Workload), Qt::LeftButton);
        QCOMPARE(f.prompter().last(), std::string("课程表未排，不能计算工作量。"));
    }

    void datesFiguresSearchAndTimetable() {
        AppFixture f;
        QVERIFY(f.start(workloadFile(f, true)));
        f.window().show();
        QPointer<karvela::output::ui::FrmTmpKb> timetable;
        const bool ran = withWindow(f, [&](FrmOutWorkNum* w) {
            QCOMPARE(w->windowTitle(), QString("工作量统计"));
            QCOMPARE(w->dtp1()->date(), QDate::currentDate());
            QCOMPARE(w->dtp2()->date(), QDate::currentDate());
            QTreeWidget* lv1 = w->list();
            QCOMPARE(lv1->topLevelItemCount(), 4);
            QCOMPARE(lv1->headerItem()->text(4), QString("调代节数"));

            // Monday and Tuesday of the task's week.
            w->dtp2()->setDate(QDate(2026, 9, 8));  // before dtp1 (today): dtp1 follows
            QCOMPARE(w->dtp1()->date(), QDate(2026, 9, 8));
            w->dtp1()->setDate(QDate(2026, 9, 7));
            QCOMPARE(row(lv1, 0), (QStringList{"1", "王老师", "1.5", "0.5", "-1", "2.2", "0.7", "-1.5"}));
            QCOMPARE(row(lv1, 1), (QStringList{"2", "李老师", "1.5", "1.5", "", "1.5", "1.5", ""}));
            QCOMPARE(row(lv1, 2), (QStringList{"3", "张老师", "0", "1", "1", "0", "1.5", "1.5"}));
            QCOMPARE(w->statusLine()->text(), QString("共4人;应上课节数共3节;实际上课节数共3节。"));
            w->dtp1()->setDate(QDate(2026, 9, 10));  // after dtp2: dtp2 follows
            QCOMPARE(w->dtp2()->date(), QDate(2026, 9, 10));
            QCOMPARE(row(lv1, 0)[2], QString("0"));  // Thursday: 王 teaches nothing

            // Search: name, then pinyin initials, wrapping round after the last row.
            auto* box = w->findChild<QLineEdit*>("edtFnTea");
            const struct {
                const char* typed;
                int expected;
            } finds[] = {{"赵", 3}, {"老师", 0}, {"老师", 1}, {"zls", 2}, {"zls", 3}, {"zls", 2}, {"没有", 2}};
            for (const auto& c : finds) {
                box->setText(QString::fromUtf8(c.typed));
                QTest::keyClick(box, Qt::Key_Return);
                QCOMPARE(lv1->indexOfTopLevelItem(lv1->currentItem()), c.expected);
            }

            // "查看课表" of 王 (a split slot on Tuesday), then of 李 in the same window.
            lv1->setCurrentItem(lv1->topLevelItem(0));
            w->showTimetable();
            timetable = w->timetableWindow();
            QVERIFY(timetable && timetable->isVisible());
            QCOMPARE(timetable->windowTitle(), QString("王老师的课程表"));
            QCOMPARE(timetable->grid()->item(0, 0)->text(), QString("语文\n1班"));
            QCOMPARE(timetable->grid()->item(0, 1)->text(), QString("语文\n1班（半节）"));
            QCOMPARE(timetable->grid()->item(1, 0)->text(), QString());
            lv1->setCurrentItem(lv1->topLevelItem(1));
            emit lv1->itemDoubleClicked(lv1->topLevelItem(1), 1);
            QCOMPARE(w->timetableWindow(), timetable.data());
            QCOMPARE(timetable->windowTitle(), QString("李老师的课程表"));
            QCOMPARE(timetable->grid()->item(1, 0)->text(), QString("数学\n1班"));
        });
        QVERIFY(ran);
        QVERIFY(!timetable || !timetable->isVisible());
    }

    void weightsRefreshTheFigures() {
        AppFixture f;
        QVERIFY(f.start(workloadFile(f, true)));
        f.window().show();
        const bool ran = withWindow(f, [&](FrmOutWorkNum* w) {
            w->dtp2()->setDate(QDate(2026, 9, 7));
            w->dtp1()->setDate(QDate(2026, 9, 7));
            QCOMPARE(row(w->list(), 0)[5], QString("1.5"));
            karvela::test::whenModal([](QDialog* weights) {
                weights->findChild<QTableWidget*>("sgKemuQz")->item(0, 1)->setText("2");
                weights->findChild<QPushButton*>("btnOk")->click();
            });
            w->findChild<QPushButton*>("btnQz")->click();
            QCOMPARE(row(w->list(), 0)[5], QString("2"));  // 王's Monday 语文 at weight 2
        });
        QVERIFY(ran);
    }

    void exportsTheWorkloadSheet() {
        AppFixture f;
        QVERIFY(f.start(workloadFile(f, true)));
        f.window().show();
        QString shown;
        auto saved = karvela::ui_base::desktop().showInFileManager;
        karvela::ui_base::desktop().showInFileManager = [&](const QString& p) { shown = p; };
        const std::string target = f.home.path("工作量");
        f.prompter().answerFile(target);
        const bool ran = withWindow(f, [&](FrmOutWorkNum* w) {
            w->dtp2()->setDate(QDate(2026, 9, 30));
            w->dtp1()->setDate(QDate(2026, 9, 1));
            auto* item = w->findChild<QPushButton*>("btnToExcel")->menu()->findChild<QAction*>("mniTimeWork");
            QVERIFY(item);
            item->trigger();
        });
        karvela::ui_base::desktop().showInFileManager = saved;
        QVERIFY(ran);
        QCOMPARE(shown, QString::fromStdString(target + ".xlsx"));
        auto sheet = karvela::spreadsheet::readFirstSheet(target + ".xlsx");
        QVERIFY(sheet);
        QCOMPARE(QString::fromStdString(sheet->value(1, 1).text()), QString("2026/9/1——2026/9/30教师工作量统计"));
        QCOMPARE(QString::fromStdString(sheet->value(3, 2).text()), QString("王老师"));
        QCOMPARE(sheet->value(3, 5).number(), -1.0);  // the task's one Monday in September
        QCOMPARE(QString::fromStdString(sheet->value(7, 2).text()), QString("合计"));
    }
};

QTEST_MAIN(WorkloadWindowTest)
#include "workload_window_test.moc"
