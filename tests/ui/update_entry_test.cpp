// The main program's side of updating: the toolbar button "升级" on the home
// page, and the end without questions that SIGTERM (sent by the updater before
// it starts an installer) brings: edits dropped, the data file let go and signed.
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QTcpServer>
#include <QTest>
#include <QToolButton>
#include <csignal>

#include "store/data_file.h"
#include "support/school_builder.h"
#include "support/ui/app_fixture.h"
#include "ui_base/ini_settings.h"

using namespace karvela;
using karvela::test::AppFixture;

class UpdateEntryTest : public QObject {
    Q_OBJECT
private slots:
    void buttonOnTheHomePageOnly() {
        AppFixture f;
        QVERIFY(f.start());
        auto& w = f.window();
        w.show();
        auto* button = w.findChild<QPushButton*>("btnUpdate");
        QVERIFY(button);
        QCOMPARE(button->text(), QString("升级"));
        QCOMPARE(button->toolTip(), QString("在线升级"));
        QVERIFY(button->isVisible());

        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(button, &enter);
        QCOMPARE(w.statusBar()->currentMessage(), QString("说明：在线检测是否有新版本，并升级。"));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(button, &leave);
        QCOMPARE(w.statusBar()->currentMessage(), QString());

        QTest::mouseClick(w.findChild<QToolButton*>("btnStep1"), Qt::LeftButton);
        QVERIFY(!button->isVisible());
        QTest::mouseClick(w.findChild<QPushButton*>("btnCancel"), Qt::LeftButton);
        QVERIFY(button->isVisible());
        // No updater beside the test program: the click shows nothing.
        QVERIFY(!QFile::exists(QCoreApplication::applicationDirPath() + "/update"));
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(f.prompter().records().empty());
    }

    void closeWithoutQuestionsDropsEdits() {
        AppFixture f;
        QVERIFY(f.start());
        auto& w = f.window();
        w.show();
        w.tmrChkVer()->start(60000);
        QTest::mouseClick(w.findChild<QToolButton*>("btnStep1"), Qt::LeftButton);
        f.session().markDirty();
        // The strict prompter fails the test on any question.
        w.closeWithoutQuestions();
        QVERIFY(!w.isVisible());
        QVERIFY(f.prompter().records().empty());
        QVERIFY(!f.session().dataDirty());
        QVERIFY(!f.session().isOpen());
        QCOMPARE(store::readHeaderKind(f.home.path("db.dat")), store::HeaderKind::Signed);
    }

    // The real program, offscreen, ended by SIGTERM with a file open.
    void sigtermLeavesTheFileSigned() {
        test::TempHome home;
        std::string file;
        {
            test::SchoolBuilder b(home.path("school.kvx"));
            b.standardSchool();
            file = b.finish();
        }
        QCOMPARE(store::readHeaderKind(file), store::HeaderKind::Signed);
        // The background check must not look for the real server.
        quint16 closed = 0;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            closed = probe.serverPort();
        }
        test::writeFileBytes(home.path("info.ini"),
                             "[Update]\nServer=http://127.0.0.1:" + std::to_string(closed) + "\n");
        QProcess karvela;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KARVELA_HOME", QString::fromStdString(home.dir()));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        karvela.setProcessEnvironment(env);
        karvela.start(KARVELA_PROGRAM_PATH, {QString::fromStdString(file)});
        QVERIFY(karvela.waitForStarted());
        // The login counts down, then opens the file: its SQLite header comes back.
        QTRY_VERIFY_WITH_TIMEOUT(store::readHeaderKind(file) == store::HeaderKind::Sqlite, 30000);
        QTest::qWait(500);
        QCOMPARE(karvela.state(), QProcess::Running);
        ::kill(static_cast<pid_t>(karvela.processId()), SIGTERM);
        QTRY_VERIFY_WITH_TIMEOUT(karvela.state() == QProcess::NotRunning, 20000);
        QCOMPARE(karvela.exitStatus(), QProcess::NormalExit);
        QCOMPARE(karvela.exitCode(), 0);
        QCOMPARE(store::readHeaderKind(file), store::HeaderKind::Signed);
    }
};

QTEST_MAIN(UpdateEntryTest)
#include "update_entry_test.moc"
