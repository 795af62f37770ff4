// The custom conditions in the real program, offscreen: the home-page entry and
// its refusal, "添加", "编辑" and "删除" of a condition of each kind through the
// dialogs "自定义排课条件", "选择对象" and the pair choosers, the buttons' enabling,
// the object chooser's "全校", search and group menus, and a viewer's refusal.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include "app/main_window.h"
#include "conditions/condition_editor.h"
#include "conditions/custom_conditions.h"
#include "conditions/ui/condition_list.h"
#include "conditions/ui/conditions_panel.h"
#include "conditions/ui/frm_pai_opt.h"
#include "conditions/ui/frm_sel_obj.h"
#include "model/editors/editor_save.h"
#include "session/session.h"
#include "store/database.h"
#include "support/school_builder.h"
#include "support/ui/app_fixture.h"
#include "support/ui/modal.h"

using namespace karvela;
using karvela::conditions::ConditionEditor;
using karvela::conditions::ConditionKind;
using karvela::test::AppFixture;
using karvela::test::SchoolBuilder;

namespace {

// Two grades of three classes "1班".."3班", Monday to Friday, 4 + 3 periods,
// 语文 数学 英语, teachers 王 李 张; a teacher group "语文组" (王, 张) and a subject group "主科" (语文, 数学).
QString school(AppFixture& f, bool withTeachers = true) {
    // The group rows go in by raw SQL on the builder's database before finish(), so they are in
    // the file the program opens.
    SchoolBuilder b(f.home.path("school.kvx"));
    if (withTeachers) {
        b.standardSchool();
        b.db().exec("INSERT INTO Z_Tea(ZId, ZMC) VALUES(1, '语文组')");
        b.db().exec("INSERT INTO Z_TeaMD(ZId, TeaId) VALUES(1, 1)");
        b.db().exec("INSERT INTO Z_TeaMD(ZId, TeaId) VALUES(1, 3)");
        b.db().exec("INSERT INTO Z_Kemu(ZId, ZMC) VALUES(1, '主科')");
        b.db().exec("INSERT INTO Z_KemuMD(ZId, KemuId) VALUES(1, 1)");
        b.db().exec("INSERT INTO Z_KemuMD(ZId, KemuId) VALUES(1, 2)");
    } else {
        // This school has no teachers, which the home entry refuses.
        b.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"1班"}).subject("语文", 50);
    }
    return QString::fromStdString(b.finish());
}

// Returns null with a warning naming the control, so a renamed control shows up in the log.
template <typename T>
T* child(QWidget* w, const char* name) {
    T* c = w->findChild<T*>(name);
    if (!c) qWarning("no control %s", name);
    return c;
}

// The dialogs' labels act as buttons, so a mouse click on one opens its chooser.
void clickLabel(QWidget* dialog, const char* name) { QTest::mouseClick(child<QLabel>(dialog, name), Qt::LeftButton); }

// Sets the state of each item with that text; if no item matches, the list stays as it was.
void setChecked(QListWidget* list, const QString& text, bool on) {
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == text) list->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

QStringList checkedTexts(QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked) out << list->item(i)->text();
    return out;
}

// Picks `name` in the one-item chooser that a click on `label` opens.
void pickOne(QWidget* dialog, const char* label, const QString& name) {
    test::whenModal([name](QDialog* pick) {
        auto* list = child<QListWidget>(pick, "lvPick");
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text() == name) list->setCurrentRow(i);
        child<QPushButton>(pick, "btnOK")->click();
    });
    clickLabel(dialog, label);
}

// Picks objects in "选择对象", opened by a click on `label`: subjects in the
// whole school, or teachers.
void pickObjects(QWidget* dialog, const char* label, bool teachers, const QStringList& names) {
    // Tab 0 lists subjects and tab 1 teachers; the class list is left alone, so every class stays
    // checked, as the chooser's test shows.
    test::whenModal([teachers, names](QDialog* sel) {
        child<QTabWidget>(sel, "pcSelObj")->setCurrentIndex(teachers ? 1 : 0);
        auto* list = child<QListWidget>(sel, teachers ? "lvSelTea" : "lvSelKe");
        for (const QString& n : names) setChecked(list, n, true);
        child<QPushButton>(sel, "btnOK")->click();
    });
    clickLabel(dialog, label);
}

// Starts the program on the school with its model loaded, as the scheduling tab has it.
bool startWithModel(AppFixture& f, const QString& file) {
    // Loads the model into the session after starting, so the panel has names for ids.
    if (!f.start(file)) return false;
    return model::reloadModel(*f.session().db(), f.session().model()).isOk();
}

// Column 0 of each top-level item, in list order.
QStringList captions(QTreeWidget* list) {
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i) out << list->topLevelItem(i)->text(0);
    return out;
}

}  // namespace

class ConditionsPanelTest : public QObject {
    Q_OBJECT
private slots:
    void theHomeEntryNeedsClassesSubjectsAndTeachers() {
        AppFixture f;
        QVERIFY(f.start(school(f, false)));
        f.window().show();
        // The main window is shown first so its home entry button is live.
        QPushButton* entry = f.window().homeEntryButton(app::HomeEntry::CustomConditions);
        QVERIFY(entry);
        entry->click();
        QCOMPARE(QString::fromStdString(f.prompter().last()), QString(conditions::ui::kNeedBasicData));
    }

    void theHomeEntryOpensThePanelWithTheStoredList() {
        AppFixture f;
        QVERIFY(startWithModel(f, school(f)));
        // The condition is stored through the editor before the click; subjects 1 and 3 are 语文 and
        // 英语, as the caption shows.
        ConditionEditor editor(f.session());
        conditions::ConditionForm pair;
        pair.kind = ConditionKind::SameDay;
        pair.sameDay1 = 1;
        pair.sameDay2 = 3;
        QVERIFY(editor.save(pair).isOk());
        f.window().show();
        QStringList seen;
        bool embedded = false;
        // The dialog is rejected inside the handler so the click returns.
        test::whenModal([&](QDialog* window) {
            embedded = window->findChild<conditions::ui::ConditionsPanel*>("conditionsPanel") != nullptr;
            seen = captions(child<QTreeWidget>(window, "lvPaiItm"));
            window->reject();
        });
        f.window().homeEntryButton(app::HomeEntry::CustomConditions)->click();
        QVERIFY(embedded);
        QCOMPARE(seen, QStringList{"禁止两科排在同一天: \"语文\"与\"英语\"不排在同一天"});
    }

    void aPresetPanelSitsAboveTheList() {
        AppFixture f;
        QVERIFY(startWithModel(f, school(f)));
        conditions::ui::ConditionsPanel panel(f.session());
        auto* first = new QLabel("预设");
        panel.setPresetPanel(first);
        QCOMPARE(panel.presetPanel(), first);
        // setPresetPanel takes the widget and parents it to the panel.
        QCOMPARE(first->parentWidget(), &panel);
        auto* second = new QLabel("预设2");
        QPointer<QLabel> gone(first);
        panel.setPresetPanel(second);
        // Replacing the preset deletes the old one, which the guarded pointer shows.
        QVERIFY(gone.isNull());
        panel.resize(600, 500);
        panel.show();
        // Geometry is compared only after the window is exposed, when layouts are in place.
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QVERIFY(second->geometry().bottom() <= panel.conditionList()->geometry().top());
    }

    // Each row's kind is also the dialog's tab index, as the tab setting in the test relies on.
    void addEditAndDeleteEachKind_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("added");
        QTest::addColumn<QString>("edited");
        QTest::newRow("时段限制") << int(ConditionKind::Period) << "时段分布限制:各班的语文第2节不排"
                               << "时段分布限制:各班的语文整个星期第2节最多上3次";
        QTest::newRow("各天限制") << int(ConditionKind::Day) << "各天节数限制:李老师星期一固定上2节"
                               << "各天节数限制:李老师每天固定上2节";
        QTest::newRow("教师互斥") << int(ConditionKind::TeacherPair)
                               << "教师互斥: \"王老师\"与\"张老师\"不在同一时间上课"
                               << "教师互斥: \"王老师\"与\"李老师\"不在同一时间上课";
        QTest::newRow("科目互斥") << int(ConditionKind::SameDay) << "禁止两科排在同一天: \"语文\"与\"英语\"不排在同一天"
                               << "禁止两科排在同一天: \"语文\"与\"数学\"不排在同一天";
        QTest::newRow("禁止科目相邻") << int(ConditionKind::NotBefore) << "禁止科目相邻: \"数学\"不排于\"语文\"前面"
                                 << "禁止科目相邻: \"数学\"不排于\"英语\"前面";
    }

    void addEditAndDeleteEachKind() {
        QFETCH(int, kind);
        QFETCH(QString, added);
        QFETCH(QString, edited);
        AppFixture f;
        QVERIFY(startWithModel(f, school(f)));
        conditions::ui::ConditionsPanel panel(f.session());
        panel.resize(640, 480);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        auto* list = child<QTreeWidget>(&panel, "lvPaiItm");
        auto* edit = child<QPushButton>(&panel, "btnEditOpt");
        auto* del = child<QPushButton>(&panel, "btnDelOpt");
        // With nothing selected, edit and delete are off.
        QVERIFY(!edit->isEnabled() && !del->isEnabled());

        // 添加
        bool opened = false;
        test::whenModal([&](QDialog* d) {
            opened = true;
            auto* tabs = child<QTabWidget>(d, "pcPaiOpt");
            // A new condition opens on "各天限制" with the defaults.
            QCOMPARE(tabs->currentIndex(), int(ConditionKind::Day));
            QCOMPARE(child<QComboBox>(d, "cbbB1")->currentText(), QString("每天"));
            QCOMPARE(child<QComboBox>(d, "cbbB2")->currentText(), QString("最多排"));
            QCOMPARE(child<QComboBox>(d, "cbbB3")->currentText(), QString("1节"));
            QCOMPARE(child<QComboBox>(d, "cbbA1")->currentText(), QString("上午"));
            QCOMPARE(child<QComboBox>(d, "cbbA2")->currentText(), QString("最多为"));
            tabs->setCurrentIndex(kind);
            switch (ConditionKind(kind)) {
                case ConditionKind::Period:
                    pickObjects(d, "lblA", false, {"语文"});
                    QCOMPARE(child<QLabel>(d, "lblA")->text(), QString("  对象：各班的语文"));
                    child<QComboBox>(d, "cbbA1")->setCurrentIndex(4);  // 第2节
                    child<QComboBox>(d, "cbbA2")->setCurrentIndex(3);  // 不排
                    // Under "不排" the count box is hidden; the edit below shows it again after
                    // "最多为".
                    QVERIFY(child<QComboBox>(d, "cbbA3")->isHidden());
                    QCOMPARE(child<QLabel>(d, "lblKbTip")->text(), QString("红色区域内不排"));
                    break;
                case ConditionKind::Day:
                    pickObjects(d, "lblB", true, {"李老师"});
                    child<QComboBox>(d, "cbbB1")->setCurrentIndex(1);  // 星期一
                    child<QComboBox>(d, "cbbB2")->setCurrentIndex(0);  // 固定排
                    child<QComboBox>(d, "cbbB3")->setCurrentIndex(1);  // 2节
                    QCOMPARE(child<QLabel>(d, "lblKbTip")->text(), QString("红色区域内固定上2节"));
                    break;
                case ConditionKind::TeacherPair:
                    pickOne(d, "lblC1", "王老师");
                    // The same teacher twice is refused at once.
                    pickOne(d, "lblC2", "王老师");
                    QCOMPARE(QString::fromStdString(f.prompter().last()), QString(conditions::kSameTeacher));
                    pickOne(d, "lblC2", "张老师");
                    break;
                case ConditionKind::SameDay:
                    pickOne(d, "lblKe1", "语文");
                    pickOne(d, "lblKe2", "英语");
                    break;
                case ConditionKind::NotBefore:
                    pickOne(d, "lblSelKe1", "数学");
                    // Picking the same subject twice on one label just replaces it; only the
                    // second label refuses a repeat of the first.
                    pickOne(d, "lblSelKe1", "数学");
                    pickOne(d, "lblSelKe2", "数学");
                    QCOMPARE(QString::fromStdString(f.prompter().last()), QString(conditions::kSameSubject));
                    pickOne(d, "lblSelKe2", "语文");
                    break;
            }
            child<QPushButton>(d, "btnOK")->click();
        });
        child<QPushButton>(&panel, "btnAddOpt")->click();
        QVERIFY(opened);
        QCOMPARE(captions(list), QStringList{added});
        // The new entry is selected, which enables edit and delete.
        QVERIFY(edit->isEnabled() && del->isEnabled());  // the new entry is selected
        const std::vector<std::string> keys = panel.conditionList()->keys();
        QCOMPARE(int(keys.size()), 1);

        // 编辑: the dialog opens on the condition's own tab with its values.
        list->clearSelection();
        QVERIFY(!edit->isEnabled());
        list->topLevelItem(0)->setSelected(true);
        // The item is both selected and current, the state the edit button reads.
        list->setCurrentItem(list->topLevelItem(0));
        QVERIFY(edit->isEnabled());
        opened = false;
        test::whenModal([&](QDialog* d) {
            opened = true;
            QCOMPARE(child<QTabWidget>(d, "pcPaiOpt")->currentIndex(), kind);
            switch (ConditionKind(kind)) {
                case ConditionKind::Period:
                    QCOMPARE(child<QComboBox>(d, "cbbA1")->currentIndex(), 4);
                    child<QComboBox>(d, "cbbA2")->setCurrentIndex(1);  // 最多为
                    QVERIFY(!child<QComboBox>(d, "cbbA3")->isHidden());
                    child<QComboBox>(d, "cbbA3")->setCurrentIndex(2);  // 3次
                    break;
                case ConditionKind::Day:
                    QCOMPARE(child<QLabel>(d, "lblB")->text(), QString("  对象：李老师"));
                    child<QComboBox>(d, "cbbB1")->setCurrentIndex(0);  // 每天
                    QCOMPARE(child<QLabel>(d, "lblKbTip")->text(), QString("每个颜色区域内固定上2节"));
                    break;
                case ConditionKind::TeacherPair: pickOne(d, "lblC2", "李老师"); break;
                case ConditionKind::SameDay: pickOne(d, "lblKe2", "数学"); break;
                case ConditionKind::NotBefore: pickOne(d, "lblSelKe2", "英语"); break;
            }
            child<QPushButton>(d, "btnOK")->click();
        });
        edit->click();
        QVERIFY(opened);
        QCOMPARE(captions(list), QStringList{edited});
        // The edit replaced the rows: the stored condition reads back as the list shows it.
        QCOMPARE(QString::fromStdString(ConditionEditor(f.session()).captionOf(panel.conditionList()->keys()[0])),
                 edited);

        // 删除
        list->topLevelItem(0)->setSelected(true);
        del->click();
        QCOMPARE(list->topLevelItemCount(), 0);
        QVERIFY(!edit->isEnabled() && !del->isEnabled());
        store::Database& db = *f.session().db();
        // Every condition table is empty, whichever kind the row created.
        for (const char* table : {"PaiOptJie", "PaiOptDay", "teaman", "teawife", "KemuXorBd", "KemuNearBd"})
            QCOMPARE(db.rowCount(table), 0);
    }

    void aRefusedSaveKeepsTheDialogOpenAndTheFileUnchanged() {
        AppFixture f;
        QVERIFY(startWithModel(f, school(f)));
        conditions::ui::ConditionList list(f.session());
        list.show();
        bool stillOpen = false;
        test::whenModal([&](QDialog* d) {
            // "每天" with "不排" and no object: the day rule's own message comes first.
            child<QComboBox>(d, "cbbB2")->setCurrentIndex(3);
            child<QPushButton>(d, "btnOK")->click();
            QCOMPARE(QString::fromStdString(f.prompter().last()), QString(conditions::kEveryDayNever));
            // Index 2 is a single day, which passes the day rule and leaves only the missing
            // object.
            child<QComboBox>(d, "cbbB1")->setCurrentIndex(2);
            child<QPushButton>(d, "btnOK")->click();
            QCOMPARE(QString::fromStdString(f.prompter().last()), QString(conditions::kNoObject));
            // Both refusals leave the dialog open.
            stillOpen = d->isVisible();
            d->reject();
        });
        child<QPushButton>(&list, "btnAddOpt")->click();
        QVERIFY(stillOpen);
        // Nothing reached the list or the day table.
        QVERIFY(list.keys().empty());
        QCOMPARE(f.session().db()->rowCount("PaiOptDay"), 0);
    }

    // A save that makes the school impossible to schedule stands, and says what can
    // no longer be met; a save that adds nothing new says nothing more.
    void aSaveThatAddsAFindingWarnsAndStands() {
        AppFixture f;
        QVERIFY(startWithModel(f, school(f)));
        conditions::ui::ConditionList list(f.session());
        list.show();
        // Clears the prompter inside the dialog before OK, so only messages from that save remain.
        auto addDayRule = [&](int count) {
            test::whenModal([&](QDialog* d) {
                pickObjects(d, "lblB", true, {"王老师"});
                child<QComboBox>(d, "cbbB1")->setCurrentIndex(0);      // 每天
                child<QComboBox>(d, "cbbB2")->setCurrentIndex(1);      // 最多排
                child<QComboBox>(d, "cbbB3")->setCurrentIndex(count - 1);
                f.prompter().clear();
                child<QPushButton>(d, "btnOK")->click();
            });
            child<QPushButton>(&list, "btnAddOpt")->click();
        };
        // 王老师 teaches 语文 in six classes, 30 periods: at most 6 a day leaves room for them.
        addDayRule(6);
        QCOMPARE(int(list.keys().size()), 1);
        // The first rule adds no finding, so no message at all.
        QVERIFY(f.prompter().records().empty());
        // At most 5 a day holds only 25.
        addDayRule(5);
        QCOMPARE(int(list.keys().size()), 2);
        // The second rule is stored despite the warning: two rows.
        QCOMPARE(f.session().db()->rowCount("PaiOptDay"), 2);
        const QString warning = QString::fromStdString(f.prompter().last());
        // On failure the warning's text is printed.
        QVERIFY2(warning.startsWith("已保存。") && warning.contains("王老师"), qPrintable(warning));
    }

    void severalEntriesAreDeletedTogether() {
        AppFixture f;
        QVERIFY(startWithModel(f, school(f)));
        ConditionEditor editor(f.session());
        // Each triple fills the fields of all three pair kinds; each form's kind decides which
        // pair is read.
        for (auto [k, a, b] : {std::tuple{ConditionKind::TeacherPair, 1, 2}, std::tuple{ConditionKind::SameDay, 1, 2},
                               std::tuple{ConditionKind::NotBefore, 2, 3}}) {
            conditions::ConditionForm form;
            form.kind = k;
            form.tea1 = form.sameDay1 = form.near1 = a;
            form.tea2 = form.sameDay2 = form.near2 = b;
            QVERIFY(editor.save(form).isOk());
        }
        conditions::ui::ConditionList list(f.session());
        list.show();
        auto* tree = child<QTreeWidget>(&list, "lvPaiItm");
        QCOMPARE(tree->topLevelItemCount(), 3);
        tree->topLevelItem(0)->setSelected(true);
        tree->topLevelItem(2)->setSelected(true);
        child<QPushButton>(&list, "btnDelOpt")->click();
        // Rows 0 and 2 are gone together; the middle entry's key remains.
        QCOMPARE(list.keys(), std::vector<std::string>{"Kmd1"});
        const conditions::CustomConditions c = conditions::LoadMyPaiOpt(*f.session().db(), f.session().model());
        // Read back from storage, the teacher pair and the subject-adjacency pair are cleared.
        QCOMPARE(c.TeaPair[1], 0);
        QCOMPARE(c.KemuNearPairs, std::vector<int>{0});
    }

    void aViewerIsRefusedAddingEditingAndDeleting() {
        AppFixture f;
        QVERIFY(startWithModel(f, school(f)));
        conditions::ConditionForm pair;
        pair.kind = ConditionKind::TeacherPair;
        pair.tea1 = 1;
        pair.tea2 = 2;
        QVERIFY(ConditionEditor(f.session()).save(pair).isOk());
        // The viewer type is set after the condition was saved as operator.
        f.session().user.type = session::UserType::Viewer;
        conditions::ui::ConditionList list(f.session());
        list.show();
        child<QPushButton>(&list, "btnAddOpt")->click();
        QCOMPARE(QString::fromStdString(f.prompter().last()), QString(session::kViewerRefusal));
        auto* tree = child<QTreeWidget>(&list, "lvPaiItm");
        tree->topLevelItem(0)->setSelected(true);
        tree->setCurrentItem(tree->topLevelItem(0));
        f.prompter().clear();
        child<QPushButton>(&list, "btnDelOpt")->click();
        QCOMPARE(QString::fromStdString(f.prompter().last()), QString(session::kViewerRefusal));
        // Editing opens the dialog to look at, but "确定" is refused.
        f.prompter().clear();
        test::whenModal([&](QDialog* d) {
            child<QPushButton>(d, "btnOK")->click();
            QCOMPARE(QString::fromStdString(f.prompter().last()), QString(session::kViewerRefusal));
            d->reject();
        });
        child<QPushButton>(&list, "btnEditOpt")->click();
        // The key and the one teaman row are unchanged.
        QCOMPARE(list.keys(), std::vector<std::string>{"Tea1"});
        QCOMPARE(f.session().db()->rowCount("teaman"), 1);
    }

    void theObjectChooserKeepsWholeSchoolInStepAndFindsAndGroups() {
        AppFixture f;
        QVERIFY(startWithModel(f, school(f)));
        // Opened with no objects picked.
        conditions::ui::FrmSelObj sel(f.session(), {});
        sel.show();
        auto* classes = child<QListWidget>(&sel, "lvSelBan");
        QCOMPARE(classes->item(0)->text(), QString("全校"));
        // Seven items: "全校" and the six classes.
        QCOMPARE(classes->count(), 7);
        QCOMPARE(checkedTexts(classes).size(), 7);  // nothing picked yet: every class
        // Unchecking a class unchecks "全校"; checking "全校" checks every class again.
        classes->item(2)->setCheckState(Qt::Unchecked);
        QCOMPARE(classes->item(0)->checkState(), Qt::Unchecked);
        QCOMPARE(checkedTexts(classes).size(), 5);
        classes->item(0)->setCheckState(Qt::Checked);
        QCOMPARE(checkedTexts(classes).size(), 7);
        classes->item(0)->setCheckState(Qt::Unchecked);
        // Unchecking "全校" clears every class.
        QCOMPARE(checkedTexts(classes).size(), 0);

        // Refusals of an incomplete choice; the dialog stays.
        child<QPushButton>(&sel, "btnOK")->click();
        QCOMPARE(QString::fromStdString(f.prompter().last()), QString("请选择班级"));
        // Item 4 is the first class after 初一's three.
        classes->item(4)->setCheckState(Qt::Checked);  // 初二 1班
        child<QPushButton>(&sel, "btnOK")->click();
        QCOMPARE(QString::fromStdString(f.prompter().last()), QString("请选择科目"));
        QVERIFY(sel.isVisible());

        // "多选◢" of the subjects: the group, then "不选" and "全选".
        auto* subjects = child<QListWidget>(&sel, "lvSelKe");
        auto* keMenu = child<QMenu>(&sel, "pmKeGroups");
        QStringList entries;
        for (QAction* a : keMenu->actions())
            if (!a->isSeparator()) entries << a->text();
        QCOMPARE(entries, (QStringList{"选择\"主科\"的科目", "全选", "不选"}));
        // The first action picks the "主科" group.
        keMenu->actions().at(0)->trigger();
        QCOMPARE(checkedTexts(subjects), (QStringList{"语文", "数学"}));
        child<QAction>(keMenu, "mniAll")->trigger();
        QCOMPARE(checkedTexts(subjects).size(), 3);
        child<QAction>(keMenu, "mniNone")->trigger();
        QCOMPARE(checkedTexts(subjects).size(), 0);
        setChecked(subjects, "英语", true);
        child<QPushButton>(&sel, "btnOK")->click();
        QCOMPARE(sel.result(), int(QDialog::Accepted));
        // The chosen class 4 and subject 3, 英语, are in the second and third members, with no
        // teachers.
        QCOMPARE(sel.objects(), (conditions::RuleObjects{false, {4}, {3}, {}}));

        // The teacher tab: search by name or initials, the group menu, and teachers replace subjects.
        conditions::ui::FrmSelObj tea(f.session(), sel.objects());
        tea.show();
        child<QTabWidget>(&tea, "pcSelObj")->setCurrentIndex(1);
        auto* teachers = child<QListWidget>(&tea, "lvSelTea");
        auto* find = child<QLineEdit>(&tea, "edtFind");
        struct Find {
            const char* typed;
            const char* found;
        };
        // Teachers are listed 王, 李, 张. Repeating "老师" moves on from the current item: from 李老师 it
        // finds 张老师, then wraps to 王老师; "LLS" finds 李老师 by initials.
        for (const Find& c : {Find{"张", "张老师"}, Find{"LLS", "李老师"}, Find{"老师", "张老师"}, Find{"老师", "王老师"}}) {
            find->setText(c.typed);
            QTest::keyClick(find, Qt::Key_Return);
            QCOMPARE(teachers->currentItem() ? teachers->currentItem()->text() : QString(), QString(c.found));
        }
        // No teacher checked yet, so OK is refused.
        child<QPushButton>(&tea, "btnOK")->click();
        QCOMPARE(QString::fromStdString(f.prompter().last()), QString("请选择教师"));
        // The group entry checks 王老师 and 张老师, ids 1 and 3.
        child<QAction>(child<QMenu>(&tea, "pmTeaGroups"), "mniGroup1")->trigger();
        QCOMPARE(checkedTexts(teachers), (QStringList{"王老师", "张老师"}));
        child<QPushButton>(&tea, "btnOK")->click();
        // Teachers 1 and 3 are kept and the earlier class and subject are cleared.
        QCOMPARE(tea.objects(), (conditions::RuleObjects{false, {}, {}, {1, 3}}));
    }
};

QTEST_MAIN(ConditionsPanelTest)
#include "conditions_panel_test.moc"
