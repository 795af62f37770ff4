// The master export dialog "导出，打印" and the font dialog "字体", offscreen on
// real data files: the dialog opened with "导出打印" from both master pages takes
// the page's options; nothing picked is refused before any file is asked for;
// the popups pick grades, teacher groups, subject groups and the highlighted
// subjects; an export holds exactly the chosen classes and is shown; cancelling
// writes nothing; the settings are kept on closing. The font dialog's size bar
// and a chosen font reaching the written workbook (both dialogs); in the
// timetable dialog, the click on an item's caption and the colour picture.
#include <QAbstractButton>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "model/editors/ui/subject_colour_dialog.h"
#include "model/school_loader.h"
#include "output/print_settings.h"
#include "output/ui/frm_font.h"
#include "output/ui/frm_pr_kb.h"
#include "output/ui/frm_pr_kb_all.h"
#include "session/session.h"
#include "spreadsheet/sheet_reader.h"
#include "store/database.h"
#include "support/school_builder.h"
#include "support/scripted_prompter.h"
#include "support/spreadsheet_facts.h"
#include "support/temp_home.h"
#include "support/ui/app_fixture.h"
#include "support/ui/modal.h"
#include "timetable/timetable_state.h"
#include "timetable/ui/master_window.h"
#include "timetable/ui/timetable_tab.h"
#include "ui_base/desktop.h"
#include "ui_base/ini_settings.h"
#include "ui_base/workbook_print.h"

using namespace karvela;
using karvela::output::FontChoice;
using karvela::output::FrmFont;
using karvela::output::FrmPrKb;
using karvela::output::FrmPrKbAll;
using karvela::output::MasterKind;
using karvela::output::MasterSource;

namespace {

// Monday and Tuesday, 2 + 1 periods; 初一 1班 2班, 初二 3班; 语文 数学;
// 王 teaches 语文 in 1班 and 2班, 李 数学 in 1班 and 3班, 张 nothing.
// Placed: Monday 1 1班 王语文, Monday 2 2班 王语文, Monday 1 3班 李数学,
// Tuesday 1 1班 李数学. A teacher group "语文组" holds 王 and 张; a subject
// group "理科" holds 数学.
std::string buildSchool(const std::string& path) {
    test::SchoolBuilder b(path);
    b.weekdays({1, 2}).periods(2, 1, 0).grade("初一", {"1班", "2班"}).grade("初二", {"3班"});
    b.subject("语文", 20, "语").subject("数学", 20, "数").teacher("王", "王").teacher("李", "李").teacher("张", "张");
    b.assign(1, 1, 1, 10).assign(1, 2, 1, 10).assign(2, 1, 2, 10).assign(2, 3, 2, 10);
    b.lesson(1, 1, 1, 1, 1).lesson(1, 2, 2, 1, 1).lesson(1, 1, 3, 2, 2).lesson(2, 1, 1, 2, 2);
    b.db().exec("INSERT INTO Z_Tea(ZId, ZMC) VALUES(1, '语文组')");
    b.db().exec("INSERT INTO Z_TeaMD(ZId, TeaId) VALUES(1, 1), (1, 3)");
    b.db().exec("INSERT INTO Z_Kemu(ZId, ZMC) VALUES(1, '理科')");
    b.db().exec("INSERT INTO Z_KemuMD(ZId, KemuId) VALUES(1, 2)");
    return b.finish();
}

struct Opened {
    test::TempHome home;
    test::ScriptedPrompter prompter;
    std::unique_ptr<session::Session> session;
    ui_base::IniSettings ini;
    QStringList shown;

    Opened() {
        const std::string file = buildSchool(home.path("s.kvx"));
        session = std::make_unique<session::Session>(prompter, home.path(""));
        if (session->openDataFile(file) != session::OpenResult::Opened) qFatal("cannot open %s", file.c_str());
        model::actLoadTeaDataExecute(*session->db(), session->model());
        if (!session->openTimetable().LoadKeChenData(*session->db())) qFatal("no timetable");
        ui_base::desktop().showInFileManager = [this](const QString& p) { shown << p; };
    }
};

template <typename T>
T* child(QWidget* w, const char* name) {
    T* c = w->findChild<T*>(name);
    if (!c) qFatal("no control %s", name);
    return c;
}

// Runs the popup of `button` as its menu is about to show and triggers `action`.
void choose(QWidget* dialog, const char* button, const char* action) {
    QMenu* menu = child<QPushButton>(dialog, button)->menu();
    QMetaObject::invokeMethod(menu, "aboutToShow");
    QAction* a = menu->findChild<QAction*>(action);
    if (!a) qFatal("no menu entry %s", action);
    a->trigger();
}

QStringList ticked(QListWidget* lv) {
    QStringList out;
    for (int i = 0; i < lv->count(); ++i)
        if (lv->item(i)->checkState() == Qt::Checked) out << lv->item(i)->text();
    return out;
}

// Column A of the sheet from row 6 down: the objects of a format-1 master.
QStringList objectColumn(const spreadsheet::SheetData& sheet) {
    QStringList out;
    for (int r = 6; r <= 30; ++r)
        if (!sheet.text(r, 1).empty()) out << QString::fromStdString(sheet.text(r, 1));
    return out;
}

}  // namespace

class MasterPrintTest : public QObject {
    Q_OBJECT
private slots:
    // "导出打印" of "总课程表" and of "总任课表" in the real main window: the
    // dialog takes the page's names, shown texts and style.
    void openedFromBothMasterPages() {
        test::AppFixture f;
        QVERIFY(f.start(QString::fromStdString(buildSchool(f.home.path("m.kvx")))));
        auto& w = f.window();
        w.resize(1000, 700);
        w.show();
        w.enterStep(6);
        auto* tab = qobject_cast<timetable::ui::TimetableTab*>(w.tabPage(ui_base::TabId::Kb));
        QVERIFY(tab);
        QTest::mouseClick(child<QPushButton>(tab, "btnBiao3"), Qt::LeftButton);
        auto* master = qobject_cast<timetable::ui::MasterWindow*>(w.tabPage(ui_base::TabId::KbAll));
        QVERIFY(master);
        child<QRadioButton>(master, "rbKbAll2")->click();
        child<QCheckBox>(master, "chkKbAllShow2")->setChecked(false);
        child<QRadioButton>(master, "rbKbAllType2")->click();

        struct Seen {
            QString title, objects, other;
            bool brief = false, showSubject = false, showOther = true, small = false, smallEnabled = false;
            int count = 0, tickedCount = 0;
        } seen;
        auto look = [&seen](QDialog* d) {
            seen.title = d->windowTitle();
            seen.objects = child<QLabel>(d, "lblSel")->text();
            seen.other = child<QCheckBox>(d, "chkFont2")->text();
            seen.brief = child<QRadioButton>(d, "rbJian1")->isChecked();
            seen.showSubject = child<QCheckBox>(d, "chkFont1")->isChecked();
            seen.showOther = child<QCheckBox>(d, "chkFont2")->isChecked();
            seen.small = child<QAbstractButton>(d, "btnGdType3")->isChecked();
            seen.smallEnabled = child<QAbstractButton>(d, "btnGdType3")->isEnabled();
            seen.count = child<QListWidget>(d, "lvSel")->count();
            seen.tickedCount = static_cast<int>(ticked(child<QListWidget>(d, "lvSel")).size());
            child<QPushButton>(d, "btnCancel")->click();
        };
        test::whenModal(look);
        QTest::mouseClick(child<QPushButton>(master, "btnKbAllPrint"), Qt::LeftButton);
        QVERIFY2(seen.title.startsWith("导出，打印"), qPrintable(seen.title));
        QCOMPARE(seen.objects, QString("　班级："));
        QCOMPARE(seen.other, QString("显示教师"));
        QVERIFY2(seen.brief, "简称 on the page: short names in the dialog");
        QVERIFY(seen.showSubject);
        QVERIFY2(!seen.showOther, "显示教师 off on the page");
        QVERIFY2(seen.small, "逐班小表 on the page: 小表格式");
        QCOMPARE(seen.count, 3);
        QCOMPARE(seen.tickedCount, 3);

        // "总任课表": teachers, "显示班级", no small tables, full names.
        QTest::mouseClick(child<QPushButton>(master, "btnKbAllToRk"), Qt::LeftButton);
        QWidget* assignments = w.tabPage(ui_base::TabId::RkAll);
        QVERIFY(assignments);
        child<QCheckBox>(assignments, "chkKbRkShow1")->setChecked(false);
        seen = {};
        test::whenModal(look);
        QTest::mouseClick(child<QPushButton>(assignments, "btnKbRkPrint"), Qt::LeftButton);
        QCOMPARE(seen.objects, QString("　教师："));
        QCOMPARE(seen.other, QString("显示班级"));
        QVERIFY(!seen.brief);
        QVERIFY2(!seen.showSubject, "显示科目 off on the page");
        QVERIFY(seen.showOther);
        QVERIFY(!seen.small);
        QVERIFY2(!seen.smallEnabled, "small tables are for classes only");
        QCOMPARE(seen.count, 3);
    }

    // Nothing picked: the message, and no file is asked for (the scripted
    // prompter would fail a question it has no answer for).
    void nothingPickedIsRefused() {
        Opened o;
        FrmPrKbAll d(*o.session, o.ini, o.prompter);
        d.show();
        choose(&d, "btnSel", "MnSelNone");
        QVERIFY(ticked(child<QListWidget>(&d, "lvSel")).isEmpty());
        d.exportToFile();
        QCOMPARE(QString::fromStdString(o.prompter.last()), QString("请选择要导出的对象。"));
        choose(&d, "btnSel", "MnSelAll");
        choose(&d, "btnSelKe", "MnSelKeNone");
        d.exportToFile();
        QCOMPARE(QString::fromStdString(o.prompter.last()), QString("请选择要导出的科目。"));
        QVERIFY(o.shown.isEmpty());
    }

    // A grade from the popup, an export read back: the chosen classes only, the
    // school name before the title, the file shown; closing keeps the settings,
    // and the next opening starts from them.
    void exportsTheChosenClassesAndKeepsSettings() {
        Opened o;
        {
            FrmPrKbAll d(*o.session, o.ini, o.prompter);
            d.setSource({MasterKind::Classes, true, true, true, false, {}});
            d.show();
            choose(&d, "btnSel", "MnSelJi002");
            QCOMPARE(ticked(child<QListWidget>(&d, "lvSel")), QStringList{"3班"});
            child<QLineEdit>(&d, "edtXiaoName")->setText("一中");
            child<QLineEdit>(&d, "edtTimeHead")->setText("测试学期");
            child<QAbstractButton>(&d, "btnPaper2")->click();
            const QString out = QString::fromStdString(o.home.path("总表.xlsx"));
            o.prompter.answerFile(out.toStdString());
            QTest::mouseClick(child<QPushButton>(&d, "btnOutExcel"), Qt::LeftButton);
            QCOMPARE(o.shown, QStringList{out});
            auto sheet = spreadsheet::readFirstSheet(out.toStdString());
            QVERIFY2(sheet, sheet.message().c_str());
            QCOMPARE(QString::fromStdString(sheet->text(1, 1)), QString("一中总课程表"));
            QCOMPARE(QString::fromStdString(sheet->text(2, 1)), QString("测试学期"));
            QCOMPARE(objectColumn(*sheet), QStringList{"3班"});
            QCOMPARE(QString::fromStdString(sheet->text(6, 2)), QString("数学"));
            QCOMPARE(QString::fromStdString(sheet->text(7, 2)), QString("李"));
            QCOMPARE(child<QPushButton>(&d, "btnOutExcel")->text(), QString("导出为EXCEL"));
            child<QPushButton>(&d, "btnCancel")->click();
        }
        auto stored = output::PrintSettings::load(*o.session->db(), 2026, 1);
        QVERIFY(stored);
        QCOMPARE(QString::fromStdString(stored->PaperAll), QString("A4"));
        QCOMPARE(QString::fromStdString(stored->TimeHead), QString("测试学期"));
        QCOMPARE(QString::fromStdString(output::loadSchoolName(*o.session->db())), QString("一中"));

        FrmPrKbAll again(*o.session, o.ini, o.prompter);
        again.show();
        QVERIFY2(child<QAbstractButton>(&again, "btnPaper2")->isChecked(), "stored A4 presses the A4 button");
        QCOMPARE(child<QLineEdit>(&again, "edtXiaoName")->text(), QString("一中"));
        QCOMPARE(child<QLineEdit>(&again, "edtTimeHead")->text(), QString("测试学期"));
        QCOMPARE(ticked(child<QListWidget>(&again, "lvSel")).size(), 3);
    }

    // The teacher master's popups: a group's members ("“语文组”成员"), a subject
    // group, the highlighted subjects and the others; a subject left out is not
    // written.
    void popupsPickGroupsAndHighlightedSubjects() {
        Opened o;
        FrmPrKbAll d(*o.session, o.ini, o.prompter);
        d.setSource({MasterKind::Teachers, true, true, true, false, {1}});
        d.show();
        auto* lvSel = child<QListWidget>(&d, "lvSel");
        auto* lvSelKe = child<QListWidget>(&d, "lvSelKe");
        QMenu* menu = child<QPushButton>(&d, "btnSel")->menu();
        QMetaObject::invokeMethod(menu, "aboutToShow");
        QAction* group = menu->findChild<QAction*>("MnSelTeaZ001");
        QVERIFY(group);
        QCOMPARE(group->text(), QString("“语文组”成员"));
        group->trigger();
        QCOMPARE(ticked(lvSel), (QStringList{"王", "张"}));

        struct Case {
            const char* action;
            QStringList subjects;
        };
        const Case cases[] = {{"MnSelKeZ001", {"数学"}},
                              {"MnSelKeHot", {"语文"}},
                              {"MnSelKeNotHot", {"数学"}},
                              {"MnSelKeAll", {"语文", "数学"}},
                              {"MnSelKeNone", {}}};
        for (const Case& c : cases) {
            choose(&d, "btnSelKe", c.action);
            QCOMPARE(ticked(lvSelKe), c.subjects);
        }

        // 数学 only, teachers 王 and 张: 王 teaches no 数学, so no lesson text is written.
        choose(&d, "btnSelKe", "MnSelKeZ001");
        const QString out = QString::fromStdString(o.home.path("任课.xlsx"));
        o.prompter.answerFile(out.toStdString());
        d.exportToFile();
        auto sheet = spreadsheet::readFirstSheet(out.toStdString());
        QVERIFY2(sheet, sheet.message().c_str());
        QCOMPARE(objectColumn(*sheet), (QStringList{"王", "张", "合计"}));
        for (int c = 2; c <= 7; ++c) {
            QCOMPARE(QString::fromStdString(sheet->text(6, c)), QString());
            QCOMPARE(QString::fromStdString(sheet->text(7, c)), QString());
        }
        QCOMPARE(QString::fromStdString(sheet->text(6, 8)), QString("0"));
        // With 语文 also ticked, 王's Monday 1 shows.
        choose(&d, "btnSelKe", "MnSelKeAll");
        o.prompter.answerFile(out.toStdString());
        d.exportToFile();
        sheet = spreadsheet::readFirstSheet(out.toStdString());
        QVERIFY2(sheet, sheet.message().c_str());
        QCOMPARE(QString::fromStdString(sheet->text(6, 2)), QString("语文"));
        QCOMPARE(QString::fromStdString(sheet->text(7, 2)), QString("1班"));
        QCOMPARE(QString::fromStdString(sheet->text(6, 8)), QString("2"));  // 王's two lessons
    }

    // Closing while the export runs only asks it to stop: "已取消", no file.
    void cancellingWritesNothing() {
        Opened o;
        FrmPrKbAll d(*o.session, o.ini, o.prompter);
        d.show();
        const QString out = QString::fromStdString(o.home.path("取消.xlsx"));
        o.prompter.answerFile(out.toStdString());
        bool sawRunning = false;
        QTimer::singleShot(0, &d, [&d, &sawRunning] {
            sawRunning = d.running() && child<QPushButton>(&d, "btnCancel")->text() == "取消" &&
                         child<QPushButton>(&d, "btnOutExcel")->text() == "正在导出...";
            d.close();
        });
        d.exportToFile();
        QVERIFY(sawRunning);
        QCOMPARE(QString::fromStdString(o.prompter.last()), QString("已取消"));
        QVERIFY(!QFile::exists(out));
        QVERIFY2(d.isVisible(), "closing during an export only cancels it");
        QVERIFY(o.shown.isEmpty());
        QCOMPARE(child<QPushButton>(&d, "btnOutExcel")->text(), QString("导出为EXCEL"));
    }

    // Direct print through a stand-in office program: the workbook it is given
    // lies in a private folder that is gone afterwards.
    void printsThroughTheOfficeProgram() {
        Opened o;
        QTemporaryDir bin;
        const QString office = bin.filePath("soffice");
        QFile f(office);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QString("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"%1/args\"\n"
                        "for a in \"$@\"; do case \"$a\" in *.xlsx) cp \"$a\" \"%1/printed.xlsx\";; esac; done\nexit 0\n")
                    .arg(bin.path())
                    .toUtf8());
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ui_base::printing().officeProgram = [office] { return office; };
        ui_base::printing().hasPrinter = [] { return true; };
        FrmPrKbAll d(*o.session, o.ini, o.prompter);
        d.show();
        d.printDirectly();
        auto sheet = spreadsheet::readFirstSheet(bin.filePath("printed.xlsx").toStdString());
        QVERIFY2(sheet, sheet.message().c_str());
        QCOMPARE(objectColumn(*sheet), (QStringList{"1班", "2班", "3班"}));
        QFile args(bin.filePath("args"));
        QVERIFY(args.open(QIODevice::ReadOnly));
        const QString printedPath = QString::fromUtf8(args.readAll()).split('\n', Qt::SkipEmptyParts).last();
        QVERIFY2(!QFile::exists(printedPath), "the private temporary file is removed");
        QVERIFY(o.shown.isEmpty());
    }

    // The size bar: a typed size moves it to the first of its sizes not larger
    // than the typed one, yet the typed size is the one given back; moving the
    // bar sets its size; "取消" gives back what was given.
    void fontSizesFollowTheBar_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("size");
        QTest::newRow("on the bar") << "16" << 9 << 16;
        QTest::newRow("between two") << "13" << 12 << 13;
        QTest::newRow("above the largest") << "100" << 0 << 100;
        QTest::newRow("below the smallest") << "3" << 19 << 3;
    }
    void fontSizesFollowTheBar() {
        QFETCH(QString, typed);
        QFETCH(int, position);
        QFETCH(int, size);
        const FontChoice given{"宋体", 10, false, false};
        FrmFont d(given, "语文");
        auto* edit = child<QLineEdit>(&d, "edtSize");
        auto* bar = child<QSlider>(&d, "tbSize");
        QCOMPARE(bar->value(), 14);  // 10
        QCOMPARE(child<QLabel>(&d, "lblSizeName")->text(), QString("五号"));
        edit->clear();
        QTest::keyClicks(edit, typed);
        QCOMPARE(bar->value(), position);
        QCOMPARE(edit->text(), typed);
        child<QCheckBox>(&d, "chkBold")->setChecked(true);
        QCOMPARE(d.chosen(), given);  // nothing given back before "确定"
        child<QPushButton>(&d, "btnOk")->click();
        QCOMPARE(d.chosen().size, size);
        QVERIFY(d.chosen().bold);
    }

    void fontBarAndCancel() {
        const FontChoice given{"宋体", 12, true, false};
        FrmFont d(given, "字");
        QCOMPARE(child<QLabel>(&d, "pnlSample")->text(), QString("字"));
        child<QSlider>(&d, "tbSize")->setValue(0);
        QCOMPARE(child<QLineEdit>(&d, "edtSize")->text(), QString("72"));
        child<QSlider>(&d, "tbSize")->setValue(2);
        QCOMPARE(child<QLabel>(&d, "lblSizeName")->text(), QString("初号"));
        child<QPushButton>(&d, "btnCancel")->click();
        QCOMPARE(d.chosen(), given);
    }

    // A font chosen in "字体" reaches the cell style of the written workbook:
    // the first line of the class tables and the subject text of the master.
    void chosenFontReachesTheWorkbook_data() {
        QTest::addColumn<bool>("master");
        QTest::addColumn<QString>("cell");  // the first lesson's subject cell (1班 Monday 1)
        QTest::newRow("timetables") << false << "S0!B7";
        QTest::newRow("master") << true << "S0!B6";
    }
    void chosenFontReachesTheWorkbook() {
        QFETCH(bool, master);
        QFETCH(QString, cell);
        Opened o;
        std::unique_ptr<QDialog> d;
        if (master) d = std::make_unique<FrmPrKbAll>(*o.session, o.ini, o.prompter);
        else {
            auto* single = new FrmPrKb(*o.session, o.ini, o.prompter);
            single->preselect({1}, {}, {});
            d.reset(single);
        }
        d->show();
        if (!master) child<QAbstractButton>(d.get(), "btnGdType1")->click();  // one row per day
        QString family;
        test::whenModal([&family](QDialog* font) {
            auto* list = child<QListWidget>(font, "lvFont");
            // Some installed font other than the one given.
            for (int i = 0; i < list->count() && family.isEmpty(); ++i)
                if (list->item(i)->text() != list->currentItem()->text()) family = list->item(i)->text();
            list->setCurrentRow(list->row(list->findItems(family, Qt::MatchExactly).first()));
            child<QLineEdit>(font, "edtSize")->setText("21");
            child<QCheckBox>(font, "chkBold")->setChecked(true);
            child<QCheckBox>(font, "chkItalic")->setChecked(true);
            child<QPushButton>(font, "btnOk")->click();
        });
        QTest::mouseClick(child<QPushButton>(d.get(), "btnFont1"), Qt::LeftButton);
        QVERIFY2(!family.isEmpty(), "a second installed font to choose");
        QCOMPARE(child<QLabel>(d.get(), "lblFont1")->text(), family + " 21 粗 斜");
        const QString out = QString::fromStdString(o.home.path("font.xlsx"));
        o.prompter.answerFile(out.toStdString());
        QTest::mouseClick(child<QPushButton>(d.get(), "btnOutExcel"), Qt::LeftButton);
        QVERIFY(QFile::exists(out));
        const auto facts = test::readSpreadsheetFacts(out.toStdString());
        if (!facts.facts) QSKIP(facts.why.c_str());
        QCOMPARE(QString::fromStdString(facts.failure), QString());
        const std::string at = cell.toStdString();
        QVERIFY2(facts.has(at + " value s 语文"), facts.startingWith(at).c_str());
        QVERIFY2(facts.has(at + " font " + family.toStdString()), facts.startingWith(at).c_str());
        QVERIFY2(facts.has(at + " size 21"), facts.startingWith(at).c_str());
        QVERIFY2(facts.has(at + " bold") && facts.has(at + " italic"), facts.startingWith(at).c_str());
    }

    // The timetable dialog's lists: a click on an item's caption, more than 18
    // pixels right of its left edge, ticks and unticks it as its box does (item
    // 0 included, with its rule for the whole list); a click on the box itself
    // toggles it once.
    void aClickOnTheCaptionTicks() {
        Opened o;
        FrmPrKb d(*o.session, o.ini, o.prompter);
        d.resize(900, 600);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        auto* lv = child<QListWidget>(&d, "lvSelBan");
        auto* head = child<QLabel>(&d, "lblSelBan");
        auto clickAt = [lv](int row, int dx) {
            const QRect r = lv->visualItemRect(lv->item(row));
            QTest::mouseClick(lv->viewport(), Qt::LeftButton, {}, QPoint(r.left() + dx, r.center().y()));
        };
        clickAt(2, 19);
        QCOMPARE(lv->item(2)->checkState(), Qt::Checked);
        QCOMPARE(head->text(), QString("班级表(已选择1班)"));
        clickAt(2, 60);
        QCOMPARE(lv->item(2)->checkState(), Qt::Unchecked);
        clickAt(0, 40);  // "全校"
        QCOMPARE(ticked(lv).size(), 4);
        QCOMPARE(head->text(), QString("班级表(已选择3班)"));
        clickAt(1, 40);
        QCOMPARE(lv->item(0)->checkState(), Qt::Unchecked);
        QCOMPARE(head->text(), QString("班级表(已选择2班)"));

        // The box: the list's own toggle, not a second one on top.
        QStyleOptionViewItem option;
        option.initFrom(lv->viewport());
        option.rect = lv->visualItemRect(lv->item(1));
        option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
        option.text = lv->item(1)->text();
        const QRect box = lv->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, lv);
        QVERIFY(!box.isEmpty());
        QTest::mouseClick(lv->viewport(), Qt::LeftButton, {}, box.center());
        QCOMPARE(lv->item(1)->checkState(), Qt::Checked);
        QCOMPARE(lv->item(0)->checkState(), Qt::Checked);
    }

    // imgColor opens "多彩课表设置" (the application's hook); coloured tables with a colour for 语文 show in
    // the picture's caption and fill 语文's cells of the export.
    void theColourPictureOpensTheColours() {
        Opened o;
        FrmPrKb d(*o.session, o.ini, o.prompter);
        d.preselect({1}, {}, {});
        d.openColours = [&o](QWidget* parent) {
            model::ui::SubjectColourDialog colours(*o.session, o.ini, parent);
            colours.exec();
        };
        d.show();
        child<QAbstractButton>(&d, "btnGdType1")->click();  // one row per day: Monday's lines in rows 7 and 8
        auto* picture = child<QAbstractButton>(&d, "imgColor");
        QCOMPARE(picture->text(), QString("多彩课表：关"));
        test::whenModal([](QDialog* dialog) {
            auto* colours = qobject_cast<model::ui::SubjectColourDialog*>(dialog);
            QVERIFY(colours);
            child<QCheckBox>(dialog, "chkColor")->setChecked(true);
            colours->setColour(0, 255);  // 语文: red, as 0x00BBGGRR
            child<QPushButton>(dialog, "btnOk")->click();
        });
        picture->click();
        QCOMPARE(picture->text(), QString("多彩课表：开"));
        const QString out = QString::fromStdString(o.home.path("colour.xlsx"));
        o.prompter.answerFile(out.toStdString());
        d.exportToFile();
        const auto facts = test::readSpreadsheetFacts(out.toStdString());
        if (!facts.facts) QSKIP(facts.why.c_str());
        QCOMPARE(QString::fromStdString(facts.failure), QString());
        QVERIFY2(facts.has("S0!B7 value s 语文"), facts.startingWith("S0!B7").c_str());
        QVERIFY2(facts.has("S0!B7 fill FF0000"), facts.startingWith("S0!B7").c_str());
        QVERIFY2(!facts.has("S0!B9 fill FF0000"), "数学 on Tuesday has no colour");
    }
};

QTEST_MAIN(MasterPrintTest)
#include "master_print_test.moc"
