// The spreadsheet imports of the basic-data tabs in the real main window: the
// instruction dialog with its caption and note, the file, the question, the
// report, the data marked modified, and the tab's own save writing it.
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include "app/main_window.h"
#include "model/editors/ui/class_tab.h"
#include "session/session.h"
#include "spreadsheet/workbook.h"
#include "spreadsheet/worksheet.h"
#include "store/database.h"
#include "support/school_builder.h"
#include "support/ui/app_fixture.h"
#include "support/ui/controls.h"
#include "support/ui/window_driver.h"
#include "ui_base/desktop.h"

using karvela::Button;
using karvela::ui_base::TabId;
using karvela::test::AppFixture;
using karvela::test::SchoolBuilder;
using karvela::test::WindowDriver;

// Each slot starts its own AppFixture on its own school file in the fixture's home directory, so
// no test sees another test's imports or saves.
class BasicImportWindowsTest : public QObject {
    Q_OBJECT
private:
    // 初一 (初一1班, 初一2班); 语文 5, 数学 4; 王老师 teaches 语文 in 初一1班.
    static QString school(AppFixture& f) {
        // The file is written under the fixture's home, so each test gets a fresh school that the
        // program then opens through f.start.
        SchoolBuilder b(f.home.path("s.kvx"));
        b.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"初一1班", "初一2班"});
        b.subject("语文", 50).subject("数学", 40).teacher("王老师", "王").assign(1, 1, 1, 50);
        return QString::fromStdString(b.finish());
    }
    // Writes one worksheet where each tuple is (row, column, text). On a failed save it returns an
    // empty path, and callers pass that straight to answerFile, so the failure surfaces as an
    // empty file answer rather than stopping the test here.
    static std::string sheet(AppFixture& f, const char* name, const std::vector<std::tuple<int, int, std::string>>& cells) {
        karvela::spreadsheet::Workbook book;
        auto& ws = book.addSheet();
        for (const auto& [r, c, t] : cells) ws.cell(r, c).setText(t);
        const std::string path = f.home.path(name);
        if (!book.saveAs(path)) return {};
        return path;
    }
    // Runs the SQL on the session's own database and turns a missing result into "", so a QCOMPARE
    // then fails on an empty string instead of dereferencing nothing.
    static std::string query(AppFixture& f, const char* sql) { return f.session().db()->queryText(sql).value_or(""); }
    // The next dialog: checks its caption and note, then presses its import button.
    static void pressImportOn(const char* name, const QString& caption, const QString& note) {
        // The handler must be registered before the click that opens the modal dialog, because
        // that click does not return until the dialog closes. It captures by value because it runs
        // after this function has already returned.
        WindowDriver::onNextDialog([=](QDialog* dialog) {
            QCOMPARE(dialog->objectName(), QString(name));
            QCOMPARE(dialog->windowTitle(), caption);
            // An empty note skips the label check; the teacher-assignment import passes {} because
            // its note is not compared.
            if (!note.isEmpty()) QCOMPARE(dialog->findChild<QLabel*>("lblNote")->text(), note);
            QTest::mouseClick(dialog->findChild<QPushButton*>("btnImport"), Qt::LeftButton);
        });
    }

private slots:
    void classesFromTheClassTab() {
        AppFixture f;
        QVERIFY(f.start(school(f)));
        WindowDriver ui(f.window());
        auto& prompter = f.prompter();
        ui.click("btnStep1");
        // The sheet follows the dialog's note: column 1 holds grade 初二 in row 1 and its two
        // classes in rows 2 and 3. The file answer is queued before the click because the import
        // asks for it modally.
        prompter.answerFile(sheet(f, "班.xlsx", {{1, 1, "初二"}, {2, 1, "初二1班"}, {3, 1, "初二2班"}}));
        pressImportOn("FrmExcelToBan", "从EXCEL或WPS表格导入年级、班级名称",
                      "注意:每级一列，第1行填年级名称，第2行起填各班名称。");
        ui.click("btnXlsToBan");
        QCOMPARE(prompter.last(), std::string("成功从Excel导入班级名称"));
        QVERIFY(f.session().dataDirty());
        // The model has two top-level grades, 初一 from the school and the imported 初二, and the
        // second grade holds both new classes.
        auto* tree = ui.find<QTreeView>("lvBanji")->model();
        QCOMPARE(tree->rowCount(), 2);
        QCOMPARE(tree->rowCount(tree->index(1, 0)), 2);
        // Nothing is written until the tab saves.
        QCOMPARE(query(f, "SELECT count(*) FROM banbd"), std::string("2"));
        ui.click("btnSave");
        QCOMPARE(f.prompter().last(), std::string("保存完成"));
        // The imported classes come after the existing ones, in the sheet's order.
        QCOMPARE(query(f, "SELECT group_concat(banname) FROM banbd"), std::string("初一1班,初一2班,初二1班,初二2班"));
    }

    void subjectsWithTheTemplateFromTheSubjectTab() {
        AppFixture f;
        QVERIFY(f.start(school(f)));
        WindowDriver ui(f.window());
        auto& prompter = f.prompter();
        QString shown;
        // The desktop hook is swapped for a recorder so that revealing the template in a file
        // manager is captured instead of performed; it is put back below.
        auto saved = karvela::ui_base::desktop().showInFileManager;
        karvela::ui_base::desktop().showInFileManager = [&](const QString& p) { shown = p; };
        ui.click("btnStep3");
        // First the template, then the filled sheet.
        const std::string templatePath = f.home.path("表模.xlsx");
        // Two file answers, in the order the dialog asks for them: first where to save the
        // template, then the filled sheet to import.
        prompter.answerFile(templatePath);
        // Grade names run along row 1 from column 2 and subjects down column 1; the number where
        // they meet is the periods, so 物理 gets 2 in 初一.
        prompter.answerFile(sheet(f, "科.xlsx", {{1, 2, "初一"}, {2, 1, "物理"}, {2, 2, "2"}}));
        WindowDriver::onNextDialog([](QDialog* dialog) {
            QCOMPARE(dialog->objectName(), QString("FrmExcelToKe"));
            QCOMPARE(dialog->windowTitle(), QString("从EXCEL或WPS导入科目节数"));
            QTest::mouseClick(dialog->findChild<QPushButton*>("btnTemplate"), Qt::LeftButton);
            // After the template is saved the import button's caption moves on to the third step.
            QCOMPARE(dialog->findChild<QPushButton*>("btnImport")->text(), QString("第三步：导入..."));
            QTest::mouseClick(dialog->findChild<QPushButton*>("btnImport"), Qt::LeftButton);
        });
        ui.click("btnExceToKe");
        // Restored before any assertion, since a failing QCOMPARE returns from the slot and would
        // leave a lambda holding the local `shown` installed.
        karvela::ui_base::desktop().showInFileManager = saved;
        QCOMPARE(shown, QString::fromStdString(templatePath));
        bool askedWhereToSave = false;
        // Every record is scanned, not only the last, because the closing "导入完成" message is
        // recorded after the save-file question.
        for (const auto& r : prompter.records())
            askedWhereToSave |= r.kind == karvela::test::PromptRecord::ChooseFile && r.title == "保存表模";
        QVERIFY(askedWhereToSave);
        QCOMPARE(prompter.last(), std::string("导入完成"));
        QVERIFY(f.session().dataDirty());
        ui.click("btnSave");
        QCOMPARE(prompter.last(), std::string("保存完成"));
        QCOMPARE(query(f, "SELECT group_concat(kemuname) FROM kemubd"), std::string("语文,数学,物理"));
        // 物理 is subject 3 after 语文 and 数学; one row per class of 初一, and the sheet's 2 is stored as
        // 20, the same tenfold scale as the builder's 50 for 语文's 5.
        QCOMPARE(query(f, "SELECT group_concat(jieshu) FROM kemujieshu WHERE kemuid=3"), std::string("20,20"));
    }

    void assignmentsAndTeacherNamesFromTheTeacherTabs() {
        AppFixture f;
        QVERIFY(f.start(school(f)));
        WindowDriver ui(f.window());
        auto& prompter = f.prompter();
        ui.click("btnStep4");
        // Step 4 lands on the assignment tab Tea2, not on the teacher list.
        QCOMPARE(f.window().visibleTab(), TabId::Tea2);

        // Assignments, from the grid's popup: the question's default is Cancel.
        prompter.answerFile(sheet(f, "任课.xlsx", {{1, 2, "初一1班"}, {1, 3, "初一2班"}, {2, 1, "语文"},
                                                   {2, 2, "张三,3,李四,2"}, {2, 3, "李四"}}));
        // Answers the overwrite question; the test later finds that question second to last in the
        // records, just before the closing message.
        prompter.answer(Button::Ok);
        pressImportOn("frmExcelToTea", "从EXCEL或WPS导入教师任课数据", {});
        QVERIFY(WindowDriver::triggerMenuEntry(ui.find<QMenu>("pmExcelToTea"), "导入教师任课信息"));
        const auto& asked = prompter.records()[prompter.records().size() - 2];
        QCOMPARE(asked.text, std::string("确定导入任课数据吗？\r\n（会覆盖现有任课信息）"));
        QCOMPARE(asked.title, std::string("导入任课信息"));
        // With Cancel as the default, a bare Enter on the question would not overwrite the
        // existing assignments.
        QVERIFY(asked.defaultButton == Button::Cancel);
        QCOMPARE(prompter.last(), std::string("导入完成"));
        QVERIFY(f.session().dataDirty());

        // Teacher names, from the list's popup: asked because teachers exist.
        ui.click("btnToTeaList");
        QCOMPARE(f.window().visibleTab(), TabId::Tea);
        prompter.answerFile(sheet(f, "师.xlsx", {{2, 1, "赵老师"}, {2, 2, "赵"}}));
        prompter.answer(Button::Ok);
        pressImportOn("FrmExcelToTeaName", "从EXCEL或WPS导入教师姓名", "说明:\n此处只导入教师姓\n名和简称，不包含\n任课。");
        // Several menus share the name pmExcelToTea, one per popup, so only those whose parent
        // widget is visible are kept, at most two.
        QMenu* menus[2] = {};
        int found = 0;
        for (QMenu* m : f.window().findChildren<QMenu*>("pmExcelToTea"))
            if (m->parentWidget() && m->parentWidget()->isVisible() && found < 2) menus[found++] = m;
        QVERIFY(found >= 1);
        QVERIFY(WindowDriver::triggerMenuEntry(menus[0], "只导入教师姓名 (添加)"));
        QCOMPARE(prompter.records()[prompter.records().size() - 2].text,
                 std::string("确定导入教师吗？\n（只添加不覆盖，如果教师已录入，切记不要重复导入）"));
        QCOMPARE(prompter.last(), std::string("导入教师名单完成"));

        ui.click("btnSave");
        QCOMPARE(prompter.last(), std::string("保存完成"));
        // 张三 and 李四 were created by the assignment import, 赵老师 was appended by the name import,
        // and 王老师 stays from the school.
        QCOMPARE(query(f, "SELECT group_concat(teaname) FROM teabd"), std::string("王老师,张三,李四,赵老师"));
        // From the sheet: "张三,3,李四,2" gives 张三30 and 李四20 in 初一1班, and the bare "李四" in 初一2班 takes
        // 语文's 5 periods, stored as 50. 王老师's old assignment is gone, as the overwrite question
        // warned.
        QCOMPARE(query(f, "SELECT group_concat(teaname || jieshu) FROM renkebd r JOIN teabd t ON t.teaid=r.teaid"),
                 std::string("张三30,李四20,李四50"));
    }

    void viewersAreRefused() {
        AppFixture f;
        const QString file = karvela::test::schoolWithUsers(f.home, "v.kvx", {{"教务", "jw", 1}, {"看客", "kk", 2}});
        QVERIFY(f.start(file, karvela::test::logInAs(1, "kk")));
        WindowDriver ui(f.window());
        ui.click("btnStep1");
        auto* button = ui.find<QToolButton>("btnXlsToBan");
        // The button is off for a viewer; the command itself refuses too.
        QVERIFY(!button->isEnabled());
        // The disabled button cannot be clicked, so the tab's command is called directly to prove
        // it carries its own viewer check.
        qobject_cast<karvela::model::ui::ClassTab*>(f.window().tabPage(TabId::Ban))->importFromExcel();
        QCOMPARE(f.prompter().last(), std::string("以“浏览者”身份登陆时不能修改数据。"));
    }
};

QTEST_MAIN(BasicImportWindowsTest)
#include "basic_import_windows_test.moc"
