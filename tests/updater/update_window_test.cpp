// The window "Karvela在线升级" driven offscreen against a release on the local
// server: the version line, the question, the progress text, the refusals
// that keep the window open, cancel, and the good case that starts the
// installer once and closes.
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "release_fixture.h"
#include "updater/update_window.h"

using namespace karvela::updater;
using karvela::testing::ReleaseFixture;
using karvela::testing::Route;
using karvela::testing::installerScript;
using karvela::testing::readFile;

namespace {

// Records what the window asks and shows; answers the question from `okAnswer`.
struct Script {
    // Each entry is stored as "caption|text".
    QStringList questions, errors;
    QList<QUrl> opened;
    bool okAnswer = true;
    // Runs inside askOkCancel before the answer is returned, so it sees the state at the moment
    // the question is asked.
    std::function<void()> onQuestion;
    // The lambdas capture this, so the Script must outlive the window that holds the hooks.
    WindowHooks hooks() {
        WindowHooks h;
        h.askOkCancel = [this](const QString& caption, const QString& text) {
            questions << caption + "|" + text;
            if (onQuestion) onQuestion();
            return okAnswer;
        };
        h.showError = [this](const QString& caption, const QString& text) { errors << caption + "|" + text; };
        h.openUrl = [this](const QUrl& url) { opened << url; };
        return h;
    }
};

// Controls are looked up by objectName, and the result is used without a null check.
QString text(QWidget& w, const char* name) { return w.findChild<QLabel*>(name)->text(); }
QPushButton* button(QWidget& w, const char* name) { return w.findChild<QPushButton*>(name); }

}  // namespace

class UpdateWindowTest : public QObject {
    Q_OBJECT
private slots:
    // Checks the fixed size, texts and layout. A click on lblHttp must go to the openUrl hook with
    // kDefaultOffline.
    void controls() {
        ReleaseFixture f;
        Updater updater(f.key.pub, f.setup());
        Script s;
        UpdateWindow w(updater, s.hooks());
        w.show();
        QCOMPARE(w.windowTitle(), QString("Karvela在线升级"));
        QCOMPARE(w.size(), QSize(295, 186));
        QCOMPARE(text(w, "lbl1"), QString("注意：升级安装前请关闭Karvela。"));
        QCOMPARE(text(w, "Panel1"), QString());
        QCOMPARE(text(w, "Label3"), QString());
        QCOMPARE(button(w, "btn_Update")->text(), QString("在线升级"));
        QCOMPARE(button(w, "Btn_Cancel")->text(), QString("取消"));
        QCOMPARE(text(w, "lblHttp"), QString("若速度太慢，请至官网手动下载离线升级包"));
        QVERIFY(w.findChild<QLabel*>("lblHttp")->font().underline());
        // Every control lies inside the window.
        for (QWidget* child : w.findChildren<QWidget*>())
            QVERIFY2(w.rect().contains(child->geometry()), qPrintable(child->objectName()));
        QTest::mouseClick(w.findChild<QLabel*>("lblHttp"), Qt::LeftButton);
        QCOMPARE(s.opened, QList<QUrl>{QUrl(kDefaultOffline)});
    }

    // With no marker and with no program alike, local is kUnknownVersion and the line names only
    // the new version.
    void versionLine_data() {
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("line");
        QTest::newRow("older installed") << true << "13.9.0.8" << "13.9.1.0" << "从旧版本( 13.9.0.8 )升级到新版本( 13.9.1.0 )";
        QTest::newRow("no marker") << true << QString(kUnknownVersion) << "13.9.1.0" << "从旧版本升级到新版本( 13.9.1.0 )";
        QTest::newRow("no program") << false << QString(kUnknownVersion) << "13.9.1.0" << "从旧版本升级到新版本( 13.9.1.0 )";
        // Equal versions leave Panel1 unchanged, which the "before" text set by the test shows.
        QTest::newRow("equal: left as it was") << true << "13.9.0.8" << "13.9.0.8" << "before";
    }
    void versionLine() {
        QFETCH(bool, found);
        QFETCH(QString, local);
        QFETCH(QString, server);
        QFETCH(QString, line);
        ReleaseFixture f;
        Updater updater(f.key.pub, f.setup());
        Script s;
        UpdateWindow w(updater, s.hooks());
        w.findChild<QLabel*>("Panel1")->setText("before");
        CheckResult r;
        r.localFound = found;
        r.local = local;
        r.server = server;
        // DispPanelVer is called directly with a hand-made CheckResult; no server is involved.
        w.DispPanelVer(r);
        QCOMPARE(text(w, "Panel1"), line);
    }

    // An equal version on the server shows kUpToDate. No question is asked, nothing is downloaded
    // and the window stays usable.
    void upToDate() {
        ReleaseFixture f;
        f.publish("13.9.0.8\n");
        Updater updater(f.key.pub, f.setup());
        Script s;
        UpdateWindow w(updater, s.hooks());
        w.show();
        QTest::mouseClick(button(w, "btn_Update"), Qt::LeftButton);
        QCOMPARE(text(w, "Panel1"), QString(kUpToDate));
        QCOMPARE(text(w, "Label3"), QString());
        QVERIFY(s.questions.isEmpty() && s.errors.isEmpty());
        QCOMPARE(f.server.hits("/upfile/NewVer10.exe"), 0);
        QVERIFY(w.isVisible());
        QVERIFY(button(w, "btn_Update")->isEnabled());
    }

    // The whole flow runs within the click: by the time mouseClick returns, the question was
    // asked, the installer was started and the window is hidden.
    void goodReleaseStartsOnceAndCloses() {
        ReleaseFixture f;
        f.publish("13.9.1.0");
        QProcess* copy = f.runCopy(this);
        Updater updater(f.key.pub, f.setup());
        Script s;
        UpdateWindow w(updater, s.hooks());
        QStringList progressTexts;
        // Each progress signal records the text Label3 shows at that moment.
        connect(&updater, &Updater::progress, this, [&] { progressTexts << text(w, "Label3"); });
        // The program keeps running while the user decides.
        s.onQuestion = [&] { QCOMPARE(copy->state(), QProcess::Running); };
        w.show();
        QTest::mouseClick(button(w, "btn_Update"), Qt::LeftButton);
        // The question names the server's version.
        QCOMPARE(s.questions, QStringList{"在线升级|检测到新版本13.9.1.0，确定关闭Karvela，并开始在线升级吗？"});
        QVERIFY2(s.errors.isEmpty(), qPrintable(s.errors.join('\n')));
        QCOMPARE(text(w, "Panel1"), QString("从旧版本( 13.9.0.8 )升级到新版本( 13.9.1.0 )"));
        // The installer is smaller than 1 KB: both counts read 0.
        QVERIFY(!progressTexts.isEmpty());
        QCOMPARE(progressTexts.last(), QString("共0KB，已下载0KB"));
        QVERIFY(w.installerStarted());
        QVERIFY(!w.isVisible());
        // The running copy is ended after the user agrees. QTRY_VERIFY polls, because ending the
        // copy and the installer writing its log take time.
        QTRY_VERIFY(copy->state() == QProcess::NotRunning);
        QTRY_VERIFY(QFile::exists(f.startedLog()));
        QTest::qWait(200);
        // After a further wait the log still holds one line, so the installer was started only
        // once.
        QCOMPARE(readFile(f.startedLog()).count('\n'), 1);
    }

    void progressInKilobytes() {
        ReleaseFixture f;
        // Just over 5000 bytes in all, so big.size()/1024 truncates to 4 and the last text reads
        // "共4KB，已下载4KB".
        const QByteArray big = installerScript() + "#" + QByteArray(5000, 'x') + "\n";
        f.publish("13.9.1.0", big);
        Updater updater(f.key.pub, f.setup());
        Script s;
        UpdateWindow w(updater, s.hooks());
        QStringList progressTexts;
        connect(&updater, &Updater::progress, this, [&] { progressTexts << text(w, "Label3"); });
        w.show();
        QTest::mouseClick(button(w, "btn_Update"), Qt::LeftButton);
        QVERIFY(w.installerStarted());
        // Total and received are equal in the last text, so the last progress comes from the
        // finished download.
        QCOMPARE(progressTexts.last(), QString("共%1KB，已下载%1KB").arg(big.size() / 1024));
        QTRY_VERIFY(QFile::exists(f.startedLog()));
    }

    // Answering Cancel to the question downloads nothing and keeps the window usable.
    void declinedQuestionDownloadsNothing() {
        ReleaseFixture f;
        f.publish("13.9.1.0");
        Updater updater(f.key.pub, f.setup());
        Script s;
        s.okAnswer = false;
        UpdateWindow w(updater, s.hooks());
        w.show();
        QTest::mouseClick(button(w, "btn_Update"), Qt::LeftButton);
        QCOMPARE(s.questions.size(), 1);
        QCOMPARE(f.server.hits("/upfile/NewVer10.exe"), 0);
        QVERIFY(w.isVisible());
        QVERIFY(button(w, "btn_Update")->isEnabled());
    }

    // Failures keep the window open, and a second try can succeed.
    void failuresKeepTheWindowOpen_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("error");
        // The expected texts are prefixes; "\r\r" comes before the error detail.
        QTest::newRow("version file missing") << "no-version" << "系统提示|获取升级信息失败，请检查网络连接后重试\r\r";
        QTest::newRow("forged signature") << "forged" << QString("系统提示|") + kSignatureFailed;
        QTest::newRow("installer missing") << "no-installer" << "系统提示|升级过程中出现了错误了,错误信息如下：\r\r";
    }
    void failuresKeepTheWindowOpen() {
        QFETCH(QString, damage);
        QFETCH(QString, error);
        ReleaseFixture f;
        f.publish("13.9.1.0");
        // Each damage name removes or replaces one of the three routes publish set.
        if (damage == "no-version") f.server.removeRoute("/upfile/NewVer10.txt");
        if (damage == "no-installer") f.server.removeRoute("/upfile/NewVer10.exe");
        if (damage == "forged") {
            Route r;
            // 64 bytes are the right length for a signature, but they do not verify under the key.
            r.body = QByteArray(64, '\x01').toBase64();
            f.server.setRoute("/upfile/NewVer10.sig", r);
        }
        QProcess* copy = f.runCopy(this);
        Updater updater(f.key.pub, f.setup());
        Script s;
        UpdateWindow w(updater, s.hooks());
        w.show();
        QTest::mouseClick(button(w, "btn_Update"), Qt::LeftButton);
        QCOMPARE(s.errors.size(), 1);
        QVERIFY2(s.errors.first().startsWith(error), qPrintable(s.errors.first()));
        QVERIFY(w.isVisible() && !w.installerStarted());
        QVERIFY(button(w, "btn_Update")->isEnabled());
        // A failure leaves no downloaded file in the program folder, and the running copy is not
        // ended.
        QCOMPARE(f.leftovers(), QStringList());
        QCOMPARE(copy->state(), QProcess::Running);

        // The release repaired, "在线升级" again.
        f.publish("13.9.1.0");
        QTest::mouseClick(button(w, "btn_Update"), Qt::LeftButton);
        QVERIFY2(w.installerStarted(), qPrintable(s.errors.join('\n')));
        QTRY_VERIFY(copy->state() == QProcess::NotRunning);
        QTRY_VERIFY(QFile::exists(f.startedLog()));
    }

    void cancelDuringTheDownload() {
        ReleaseFixture f;
        // 64 KiB are served in 1024-byte pieces with a 20 ms pause after each, so the download
        // takes over a second and the cancel lands in the middle.
        const QByteArray big = installerScript() + "#" + QByteArray(64 * 1024, 'x') + "\n";
        f.publish("13.9.1.0", big);
        Route slow;
        slow.body = big;
        slow.pieceSize = 1024;
        slow.pauseMs = 20;
        f.server.setRoute("/upfile/NewVer10.exe", slow);
        QProcess* copy = f.runCopy(this);
        Updater updater(f.key.pub, f.setup());
        Script s;
        UpdateWindow w(updater, s.hooks());
        // Cancel is clicked once 4096 bytes have arrived. The isVisible check stops later progress
        // signals from clicking again after the window is hidden.
        connect(&updater, &Updater::progress, this, [&](qint64 received, qint64) {
            if (received >= 4096 && w.isVisible()) QTest::mouseClick(button(w, "Btn_Cancel"), Qt::LeftButton);
        });
        w.show();
        QTest::mouseClick(button(w, "btn_Update"), Qt::LeftButton);
        QVERIFY(w.cancelled());
        QVERIFY(!w.isVisible());
        // A cancel is reported through showError with the interruption as its detail, and the
        // window closes.
        QCOMPARE(s.errors, QStringList{"系统提示|升级过程中出现了错误了,错误信息如下：\r\r已被用户中断"});
        QVERIFY(!w.installerStarted());
        // After a cancel nothing is left in the folder, no installer starts and the running copy
        // keeps running.
        QCOMPARE(f.leftovers(), QStringList());
        QTest::qWait(100);
        QVERIFY(!QFile::exists(f.startedLog()));
        QCOMPARE(copy->state(), QProcess::Running);
        copy->kill();
        copy->waitForFinished();
    }
};

// QTEST_MAIN creates a QApplication, which the widgets need.
QTEST_MAIN(UpdateWindowTest)
#include "update_window_test.moc"
