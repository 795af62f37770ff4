// The tab "1.班级" in the real main window: entering the step, editing grades
// and classes, saving, leaving and coming back, and the save question of "退回".
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include "model/editors/ui/class_tab.h"
#include "session/session.h"
#include "support/school_builder.h"
#include "support/temp_home.h"
#include "support/ui/app_harness.h"

using karvela::app::TabId;
using karvela::model::ui::ClassTab;
using karvela::test::AppHarness;
using karvela::test::SchoolBuilder;
using karvela::test::TempHome;

class ClassTabTest : public QObject {
    Q_OBJECT
private:
    static ClassTab* tab(AppHarness& app) { return qobject_cast<ClassTab*>(app.window().tabPage(TabId::Ban)); }
    static QStringList shownTree(AppHarness& app) {
        QStringList out;
        auto* model = app.find<QTreeView>("lvBanji")->model();
        for (int g = 0; g < model->rowCount(); ++g) {
            const QModelIndex grade = model->index(g, 0);
            out << grade.data(Qt::EditRole).toString();
            for (int c = 0; c < model->rowCount(grade); ++c) out << "  " + model->index(c, 0, grade).data().toString();
        }
        return out;
    }

private slots:
    void fromAnEmptyFileToSavedClassesAndBack() {
        TempHome home;
        SchoolBuilder builder(home.path("school.kvx"));
        AppHarness app(builder.finish());
        auto& prompter = app.prompter();

        app.click("btnStep1");
        QCOMPARE(app.window().visibleTab(), TabId::Ban);
        QVERIFY(!app.find<QToolButton>("btnStep2")->isEnabled());
        QVERIFY(shownTree(app).isEmpty());

        // A new grade opens its name for typing.
        app.click("btnAddJi");
        auto* nameEditor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(nameEditor);
        nameEditor->insert("初一");  // typed through an input method: QTest types ASCII only
        QTest::keyClick(nameEditor, Qt::Key_Return);
        QCoreApplication::processEvents();  // the view commits an edit on its next turn
        QVERIFY(app.session().DataDirty);

        // Two more classes, asked through the prompter.
        auto* addClass = app.find<QMenu>("pmAddBan");
        emit addClass->aboutToShow();
        prompter.answerText("2");
        QVERIFY(AppHarness::triggerMenuEntry(addClass, "至：初一"));
        QCOMPARE(prompter.records().back().title, std::string("增加班级至→初一"));
        QCOMPARE(prompter.records().back().text, std::string("班数：1+"));

        // Names from the rule "年级名+(+班序+)班".
        AppHarness::onNextDialog([](QDialog* dialog) {
            dialog->findChild<QLineEdit*>("edtText1")->setText("(");
            dialog->findChild<QLineEdit*>("edtText2")->setText(")班");
            QTest::mouseClick(dialog->findChild<QPushButton*>("btnOk"), Qt::LeftButton);
        });
        app.click("btnFillBan");
        QCOMPARE(shownTree(app), QStringList({"初一", "  初一(1)班", "  初一(2)班", "  初一(3)班"}));
        QCOMPARE(app.find<QLabel>("lblBanTitle")->text(), QString("     班级管理（共3班）"));
        app.screenshot("tab1_classes");

        app.click("btnSave");
        QCOMPARE(prompter.last(), std::string("保存完成"));
        QVERIFY(!app.session().DataDirty);
        app.click("btnCancel");
        QCOMPARE(app.window().visibleTab(), TabId::Home);
        QVERIFY(app.find<QToolButton>("btnStep2")->isEnabled());

        app.click("btnStep1");
        QCOMPARE(shownTree(app), QStringList({"初一", "  初一(1)班", "  初一(2)班", "  初一(3)班"}));
        QCOMPARE(app.session().model().MaxBanID, 3);
        QCOMPARE(prompter.unscripted(), 0);
    }

    void leavingWithUnsavedChangesAsksFirst() {
        TempHome home;
        SchoolBuilder builder(home.path("school.kvx"));
        builder.grade("初一", {"初一1班", "初一2班"});
        AppHarness app(builder.finish());
        auto& prompter = app.prompter();
        auto* tree = app.find<QTreeView>("lvBanji");
        auto deleteFirstClass = [&] {
            tree->setCurrentIndex(tree->model()->index(0, 0, tree->model()->index(0, 0)));
            app.click("btnDelBan");
        };

        app.click("btnStep1");
        deleteFirstClass();
        QVERIFY(app.session().DataDirty);
        // "取消(&C)" stays on the tab with the change.
        prompter.answer(karvela::Button::Cancel);
        app.click("btnCancel");
        QCOMPARE(prompter.last(), std::string("已修改过，是否保存？"));
        QCOMPARE(app.window().visibleTab(), TabId::Ban);
        QCOMPARE(shownTree(app), QStringList({"初一", "  初一2班"}));
        // "不保存(&N)" leaves and the file keeps both classes.
        prompter.answer(karvela::Button::NoSave);
        app.click("btnCancel");
        QCOMPARE(app.window().visibleTab(), TabId::Home);
        app.click("btnStep1");
        QCOMPARE(shownTree(app), QStringList({"初一", "  初一1班", "  初一2班"}));

        // A viewer may edit but not save.
        deleteFirstClass();
        app.session().user.type = karvela::session::UserType::Viewer;
        app.click("btnSave");
        QCOMPARE(prompter.last(), std::string("以“浏览者”身份登陆时不能修改数据。"));
        QVERIFY(app.session().DataDirty);
        app.session().user.type = karvela::session::UserType::Operator;

        // "保存(&S)" saves, then leaves.
        prompter.answer(karvela::Button::Save);
        app.click("btnCancel");
        QVERIFY(prompter.saw("保存完成"));
        QCOMPARE(app.window().visibleTab(), TabId::Home);
        QCOMPARE(app.session().model().MaxBanID, 1);
        QCOMPARE(app.session().model().BanName[1], std::string("初一2班"));
        QCOMPARE(prompter.unscripted(), 0);
    }

    void aRefusedSaveOpensTheEntryToCorrect() {
        TempHome home;
        SchoolBuilder builder(home.path("school.kvx"));
        builder.grade("初一", {"初一1班"});
        AppHarness app(builder.finish());
        app.click("btnStep1");
        app.click("btnAddJi");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);  // leave it unnamed
        app.click("btnSave");
        QCOMPARE(app.prompter().last(), std::string("请填好年级名称"));
        QVERIFY(app.session().DataDirty);
        QCOMPARE(app.window().visibleTab(), TabId::Ban);
        auto* tree = app.find<QTreeView>("lvBanji");
        QCOMPARE(tree->currentIndex(), tree->model()->index(1, 0));
        QVERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
        QCOMPARE(tab(app)->editor().grades().size(), std::size_t(2));
    }
};

QTEST_MAIN(ClassTabTest)
#include "class_tab_test.moc"
