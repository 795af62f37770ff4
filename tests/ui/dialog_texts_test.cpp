// The texts of the program's dialogs: after the program's set-up Qt's standard
// buttons and file dialog speak Chinese, the text question answers with what was
// typed, and message boxes and the program's own dialogs are wide enough for a
// window manager to show their whole title.
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include "app/message_box_prompter.h"
#include "app/start.h"
#include "model/editors/ui/fill_class_names_dialog.h"
#include "model/editors/ui/public_time_dialog.h"
#include "model/editors/week_editor.h"
#include "support/scripted_prompter.h"
#include "support/ui/modal.h"

using namespace karvela;

namespace {

bool catalogueInstalled() {
    return QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_zh_CN.qm");
}

QString standardText(QDialogButtonBox::StandardButton which) {
    QDialogButtonBox box(which);
    return box.button(which)->text();
}

// The width of `title` as a title bar shows it, in bold, with the program's name after it.
int titleTextWidth(const QString& title) {
    QFont bold = QGuiApplication::font();
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(title + QStringLiteral(" \u2014 Karvela"));
}

int lineHeight() { return QFontMetrics(QGuiApplication::font()).height(); }

// What a window `width` px wide lacks to show `title` whole: "" when nothing.
QString titleRoomShortfall(const QString& title, int width) {
    const int screenWidth = QGuiApplication::primaryScreen()->availableGeometry().width();
    if (width > screenWidth) return QString("%1 px on a screen of %2").arg(width).arg(screenWidth);
    // The title bar also holds the window's icon and three buttons, each about a
    // line high, and some padding.
    const int needed = std::min(titleTextWidth(title) + 5 * lineHeight(), screenWidth / 2);
    if (width < needed) return QString("%1 px, the title needs %2").arg(width).arg(needed);
    return {};
}

}  // namespace

class DialogTextsTest : public QObject {
    Q_OBJECT
private slots:
    // Runs first: the set-up is what makes the difference.
    void qtOwnTextsAreChineseAfterTheSetUp() {
        if (!catalogueInstalled())
            QSKIP("qtbase_zh_CN.qm is not in Qt's translations folder (Debian: qt6-translations-l10n)");
        QVERIFY(standardText(QDialogButtonBox::Ok) != "确定");
        QVERIFY(app::prepareApplication());
        QCOMPARE(QGuiApplication::applicationDisplayName(), QString("Karvela"));
        QCOMPARE(standardText(QDialogButtonBox::Ok), QString("确定"));
        QCOMPARE(standardText(QDialogButtonBox::Cancel), QString("取消"));
        QFileDialog files;
        files.setOption(QFileDialog::DontUseNativeDialog);
        QVERIFY2(files.labelText(QFileDialog::LookIn).startsWith("查找范围"),
                 qPrintable(files.labelText(QFileDialog::LookIn)));
        QVERIFY2(files.labelText(QFileDialog::FileName).startsWith("文件名"),
                 qPrintable(files.labelText(QFileDialog::FileName)));
        // A second set-up changes nothing.
        QVERIFY(app::prepareApplication());
        QCOMPARE(standardText(QDialogButtonBox::Cancel), QString("取消"));
    }

    void theTextQuestionAnswersWithWhatWasTyped_data() {
        QTest::addColumn<bool>("accept");
        QTest::newRow("确定") << true;
        QTest::newRow("取消") << false;
    }

    void theTextQuestionAnswersWithWhatWasTyped() {
        QFETCH(bool, accept);
        app::prepareApplication();
        app::MessageBoxPrompter prompter;
        QStringList captions;
        QString shownInitial;
        test::whenModal([&](QDialog* d) {
            auto* buttons = d->findChild<QDialogButtonBox*>();
            QVERIFY(buttons);
            for (QAbstractButton* b : buttons->buttons()) captions << b->text();
            auto* edit = d->findChild<QLineEdit*>();
            QVERIFY(edit);
            shownInitial = edit->text();
            edit->setText("3");
            if (accept)
                buttons->button(QDialogButtonBox::Ok)->click();
            else
                buttons->button(QDialogButtonBox::Cancel)->click();
        });
        const auto answer = prompter.askText("增加年级", "增加级数：", "1");
        QCOMPARE(captions, QStringList({"确定", "取消"}));
        QCOMPARE(shownInitial, QString("1"));
        if (accept) {
            QVERIFY(answer.has_value());
            QCOMPARE(*answer, std::string("3"));
        } else {
            QVERIFY(!answer.has_value());
        }
    }

    void aBoxLeavesRoomForItsWholeTitle_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        const QString longer = "增加班级至→初中一年级实验班";
        QTest::newRow("inform, a short title") << "inform" << "提示";
        QTest::newRow("inform") << "inform" << longer;
        QTest::newRow("ask") << "ask" << longer;
        QTest::newRow("askText") << "askText" << longer;
        QTest::newRow("inform, a title longer than the screen")
            << "inform" << QString("很长的标题").repeated(40);
    }

    void aBoxLeavesRoomForItsWholeTitle() {
        QFETCH(QString, kind);
        QFETCH(QString, title);
        app::prepareApplication();
        app::MessageBoxPrompter prompter;
        int width = 0;
        test::whenModal([&](QDialog* d) {
            QCOMPARE(d->windowTitle(), title);
            width = d->width();
            d->done(0);
        });
        const std::string t = title.toStdString();
        if (kind == "inform") prompter.inform(t, "好。", Severity::Information);
        if (kind == "ask") prompter.ask(t, "继续？", {Button::Yes, Button::No}, Button::No);
        if (kind == "askText") prompter.askText(t, "班数：", "1");
        QVERIFY(width > 0);
        const QString shortfall = titleRoomShortfall(title, width);
        QVERIFY2(shortfall.isEmpty(), qPrintable(shortfall));
    }

    void theProgramsOwnDialogsLeaveRoomForTheirTitle() {
        app::prepareApplication();
        test::ScriptedPrompter prompter;
        model::WeekEditor week(prompter);
        std::vector<std::unique_ptr<QDialog>> dialogs;
        dialogs.emplace_back(new model::ui::PublicTimeDialog(week, 0));
        dialogs.emplace_back(new model::ui::FillClassNamesDialog("初一"));
        // A dialog of a few words (as a future one may be) is held to its title too.
        auto* small = new QDialog;
        small->setWindowTitle("设置打印机");
        (new QVBoxLayout(small))->addWidget(new QLabel("好。", small));
        dialogs.emplace_back(small);
        for (auto& d : dialogs) {
            d->show();
            QVERIFY(QTest::qWaitForWindowExposed(d.get()));
            const QString shortfall = titleRoomShortfall(d->windowTitle(), d->width());
            QVERIFY2(shortfall.isEmpty(), qPrintable(d->windowTitle() + ": " + shortfall));
        }
    }
};

QTEST_MAIN(DialogTextsTest)
#include "dialog_texts_test.moc"
