// The window "合班课" opened from the home page's entry "合班": ticking classes
// shows the live check, "合班    >>" lists the new group, "确定" stores it, says
// the placed lessons went back to the parking area, and the file read again
// holds the group; a viewer is refused "确定" and nothing is written.
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "model/editors/heban_editor.h"
#include "model/school_model.h"
#include "session/session.h"
#include "store/data_file.h"
#include "store/database.h"
#include "support/school_builder.h"
#include "support/ui/app_fixture.h"
#include "support/ui/window_driver.h"

using namespace karvela;
using karvela::test::AppFixture;
using karvela::test::WindowDriver;

namespace {

// 甲 teaches 语文 (4 periods) in three classes; classes 1 and 2 have a lesson placed.
std::string school(AppFixture& f, bool withViewer = false) {
    test::SchoolBuilder b(f.home.path("合班.kvx"));
    b.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"1班", "2班", "3班"});
    b.subject("语文", 40, "语").subject("数学", 30, "数").teacher("甲", "甲").teacher("乙", "乙");
    for (int ban = 1; ban <= 3; ++ban) b.assign(1, ban, 1, 40).assign(2, ban, 2, 30);
    b.lesson(1, 1, 1, 1, 1).lesson(1, 2, 2, 1, 1).lesson(1, 3, 3, 2, 2);
    if (withViewer) b.user("教务", "jw", 1).user("看客", "kk", 2);
    return b.finish();
}

QListWidgetItem* itemNamed(QListWidget* list, const QString& text) {
    const auto found = list->findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.front();
}

QStringList texts(QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

// Picks 甲's 语文, ticks classes 1 and 2 and combines them, checking the live
// texts on the way.
void combineFirstTwo(QDialog* d) {
    auto* courses = d->findChild<QListWidget*>("lstCourse");
    auto* classes = d->findChild<QListWidget*>("lstBan");
    auto* check = d->findChild<QLabel*>("lblTest");
    auto* combine = d->findChild<QPushButton*>("btnHeban");
    QCOMPARE(texts(courses), (QStringList{"甲：语文", "乙：数学"}));
    courses->setCurrentRow(0);
    QCOMPARE(texts(classes), (QStringList{"1班（4）", "2班（4）", "3班（4）"}));
    QCOMPARE(check->text(), QString("←勾选合班班级"));
    QVERIFY(!combine->isEnabled());
    itemNamed(classes, "1班（4）")->setCheckState(Qt::Checked);
    QCOMPARE(check->text(), QString("←至少选两个班"));
    QVERIFY(!combine->isEnabled());
    itemNamed(classes, "2班（4）")->setCheckState(Qt::Checked);
    QCOMPARE(check->text(), QString(model::kHebanMayCombine));
    QVERIFY(combine->isEnabled());
    QCOMPARE(combine->text(), QString("合班    >>"));
    QTest::mouseClick(combine, Qt::LeftButton);
    QCOMPARE(texts(d->findChild<QListWidget*>("lstHeban")), QStringList{"甲：1班（4）、2班（4）"});
    QCOMPARE(texts(classes), QStringList{"3班（4）"});
}

}  // namespace

class HebanDialogTest : public QObject {
    Q_OBJECT
private slots:
    void combiningAndStoringFromTheHomeEntry() {
        AppFixture f;
        const std::string file = school(f);
        QVERIFY(f.start(QString::fromStdString(file)));
        auto& w = f.window();
        w.show();
        bool driven = false;
        WindowDriver::onNextDialog([&](QDialog* d) {
            QCOMPARE(d->objectName(), QString("FrmHeban"));
            combineFirstTwo(d);
            QTest::mouseClick(d->findChild<QPushButton*>("btnOk"), Qt::LeftButton);
            driven = true;
        });
        f.prompter().clear();
        QTest::mouseClick(w.homeEntryButton(app::HomeEntry::Heban), Qt::LeftButton);
        QVERIFY(driven);
        QCOMPARE(f.prompter().last(), std::string(model::kHebanLessonsParked));
        // The model is rebuilt from the file.
        const auto& m = f.session().model();
        QCOMPARE(m.RenkeMaxHeban, 1);
        f.stop();

        // Read again from the file itself.
        QVERIFY(store::uncrypMDB(file));
        auto opened = store::Database::open(file, store::Database::Mode::ReadOnly);
        QVERIFY(opened);
        auto& db = **opened;
        QCOMPARE(db.queryText("SELECT group_concat(teaid || '/' || banid || ':' || heban, ' ') FROM"
                              " (SELECT * FROM renkebd ORDER BY teaid, banid)")
                     .value_or(""),
                 std::string("1/1:1 1/2:1 1/3:0 2/1:0 2/2:0 2/3:0"));
        // 甲's lessons in classes 1 and 2 wait in the parking area; 乙's stays.
        QCOMPARE(db.queryText("SELECT group_concat(thetea || '/' || theban, ' ') FROM kechenbd").value_or(""),
                 std::string("2/3"));
    }

    void aViewerIsRefusedAndNothingIsWritten() {
        AppFixture f;
        const std::string file = school(f, true);
        QVERIFY(f.start(QString::fromStdString(file), test::logInAs(1, "kk")));
        QCOMPARE(f.session().user.type, session::UserType::Viewer);
        auto& w = f.window();
        w.show();
        bool stillOpen = false;
        WindowDriver::onNextDialog([&](QDialog* d) {
            combineFirstTwo(d);
            QTest::mouseClick(d->findChild<QPushButton*>("btnOk"), Qt::LeftButton);
            stillOpen = d->isVisible();
            d->reject();
        });
        f.prompter().clear();
        QTest::mouseClick(w.homeEntryButton(app::HomeEntry::Heban), Qt::LeftButton);
        QVERIFY(stillOpen);
        QCOMPARE(f.prompter().last(), std::string(session::kViewerRefusal));
        auto& db = *f.session().db();
        QCOMPARE(db.queryInt("SELECT count(*) FROM renkebd WHERE heban<>0"), int64_t(0));
        QCOMPARE(db.queryInt("SELECT count(*) FROM kechenbd"), int64_t(3));
    }
};

QTEST_MAIN(HebanDialogTest)
#include "heban_dialog_test.moc"
