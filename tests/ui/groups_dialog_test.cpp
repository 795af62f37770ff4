// The window "教师分组"/"科目分组" in the real program: opened from its home-page
// entry; without a group the member commands ask for a group name first; the
// window "组名称" refuses an empty name and saves; members are added, added all,
// removed and cleared; export writes an .xlsx file and shows it; import asks
// before replacing and reports; a viewer is refused every change.
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTest>

#include "app/main_window.h"
#include "model/editors/group_sheet.h"
#include "model/editors/ui/groups_dialog.h"
#include "session/session.h"
#include "store/database.h"
#include "support/school_builder.h"
#include "support/ui/app_fixture.h"
#include "support/ui/modal.h"
#include "ui_base/desktop.h"

using karvela::Button;
using karvela::model::GroupKind;
using karvela::model::ui::GroupNamesDialog;
using karvela::model::ui::GroupsDialog;
using karvela::test::AppFixture;
using karvela::test::SchoolBuilder;

namespace {

QString school(AppFixture& f) {
    SchoolBuilder b(f.home.path("school.kvx"));
    b.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"1班"});
    b.subject("语文", 50).subject("数学", 40);
    b.teacher("王老师").teacher("李老师").teacher("张三");
    return QString::fromStdString(b.finish());
}

template <typename T>
T* child(QWidget* w, const char* name) {
    T* c = w->findChild<T*>(name);
    if (!c) qWarning("no %s", name);
    return c;
}

QStringList texts(QListWidget* list) {
    QStringList out;
    for (int r = 0; r < list->count(); ++r) out << list->item(r)->text();
    return out;
}

void select(QListWidget* list, const QStringList& names) {
    list->clearSelection();
    for (int r = 0; r < list->count(); ++r)
        if (names.contains(list->item(r)->text())) list->item(r)->setSelected(true);
}

}  // namespace

class GroupsDialogTest : public QObject {
    Q_OBJECT
private slots:
    void homeEntriesOpenTheWindowOfTheirKind_data() {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("title");
        QTest::newRow("teachers") << int(karvela::app::HomeEntry::TeacherGroups) << "教师分组";
        QTest::newRow("subjects") << int(karvela::app::HomeEntry::SubjectGroups) << "科目分组";
    }

    void homeEntriesOpenTheWindowOfTheirKind() {
        QFETCH(int, entry);
        QFETCH(QString, title);
        AppFixture f;
        QVERIFY(f.start(school(f)));
        f.window().show();
        QPushButton* b = f.window().homeEntryButton(karvela::app::HomeEntry(entry));
        QVERIFY(b && b->toolTip().isEmpty());
        QString shown, listed;
        karvela::test::whenModal([&](QDialog* d) {
            shown = d->windowTitle();
            // No group yet: the lists are empty and a member command asks for a name.
            listed = texts(child<QListWidget>(d, "lstOutside")).join(",");
            child<QPushButton>(d, "btnAddAll")->click();
            d->reject();
        });
        QTest::mouseClick(b, Qt::LeftButton);
        QTRY_COMPARE(shown, title);
        QCOMPARE(listed, QString());
        QCOMPARE(f.prompter().last(), std::string(karvela::model::kNoGroupYet));
    }

    void namesMembersExportAndImport() {
        AppFixture f;
        QVERIFY(f.start(school(f)));
        GroupsDialog d(f.session(), GroupKind::Teacher);
        d.resize(1024 - 40, 768 - 80);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));

        // "组名称": two rows, the second left empty, is refused; then saved.
        bool namesDone = false;
        karvela::test::whenModal([&](QDialog* names) {
            // A failed check returns early: the window must not stay open then.
            auto closeAtEnd = qScopeGuard([names] {
                if (names->isVisible()) names->reject();
            });
            auto* table = child<QTableWidget>(names, "sgGroupNames");
            // A new row opens for typing; the next command takes what was typed.
            child<QPushButton>(names, "btnAddGroup")->click();
            auto* editor = qobject_cast<QLineEdit*>(table->indexWidget(table->currentIndex()));
            QVERIFY(editor);
            editor->insert("语文组");  // typed through an input method: QTest types ASCII only
            child<QPushButton>(names, "btnAddGroup")->click();
            QCOMPARE(table->item(0, 1)->text(), QString("语文组"));
            child<QPushButton>(names, "btnOk")->click();
            QCOMPARE(f.prompter().last(), std::string("第2组名称未填"));
            QVERIFY(names->isVisible());
            table->item(1, 1)->setText("全体");
            // Moved up: 全体 becomes group 1.
            table->setCurrentCell(1, 1);
            child<QPushButton>(names, "btnUp")->click();
            QCOMPARE(table->item(0, 1)->text(), QString("全体"));
            child<QPushButton>(names, "btnOk")->click();
            namesDone = true;
        });
        child<QPushButton>(&d, "btnNames")->click();
        QVERIFY(namesDone);
        auto* groups = child<QComboBox>(&d, "cbGroup");
        QCOMPARE(groups->count(), 2);
        QCOMPARE(groups->itemText(0), QString("全体"));
        QCOMPARE(d.currentGroupId(), 1);

        auto* outside = child<QListWidget>(&d, "lstOutside");
        auto* inside = child<QListWidget>(&d, "lstInside");
        child<QPushButton>(&d, "btnAddAll")->click();
        QCOMPARE(texts(inside), (QStringList{"王老师", "李老师", "张三"}));
        QVERIFY(texts(outside).isEmpty());
        groups->setCurrentIndex(1);
        QCOMPARE(texts(outside), (QStringList{"王老师", "李老师", "张三"}));
        select(outside, {"张三", "王老师"});
        child<QPushButton>(&d, "btnAdd")->click();
        QCOMPARE(texts(inside), (QStringList{"王老师", "张三"}));
        select(inside, {"王老师"});
        child<QPushButton>(&d, "btnRemove")->click();
        QCOMPARE(texts(inside), (QStringList{"张三"}));
        QCOMPARE(texts(outside), (QStringList{"王老师", "李老师"}));

        // Export: a file named by kind and time in the program's folder, shown.
        QString shownFile;
        auto savedShow = karvela::ui_base::desktop().showInFileManager;
        karvela::ui_base::desktop().showInFileManager = [&](const QString& p) { shownFile = p; };
        child<QPushButton>(&d, "btnExport")->click();
        karvela::ui_base::desktop().showInFileManager = savedShow;
        QVERIFY(QFileInfo(shownFile).isFile());
        QVERIFY2(QFileInfo(shownFile).fileName().startsWith("教师分组数据") && shownFile.endsWith(".xlsx"),
                 qPrintable(shownFile));

        // The groups change, then the export is imported back over them.
        child<QPushButton>(&d, "btnClear")->click();
        QVERIFY(texts(inside).isEmpty());
        f.prompter().answerFile(shownFile.toStdString()).answer(Button::Ok);
        child<QPushButton>(&d, "btnImport")->click();
        QCOMPARE(f.prompter().records().at(f.prompter().records().size() - 2).text,
                 karvela::model::groupReplaceQuestion(GroupKind::Teacher));
        QCOMPARE(f.prompter().last(), std::string("导入完成"));
        QCOMPARE(groups->count(), 2);
        QCOMPARE(groups->currentIndex(), 1);
        QCOMPARE(texts(inside), (QStringList{"张三"}));

        // Cancelling the question changes nothing.
        child<QPushButton>(&d, "btnClear")->click();
        f.prompter().answerFile(shownFile.toStdString()).answer(Button::Cancel);
        child<QPushButton>(&d, "btnImport")->click();
        QVERIFY(texts(inside).isEmpty());
        QCOMPARE(f.session().db()->queryInt("SELECT count(*) FROM Z_TeaMD"), 3);
    }

    void aViewerIsRefusedEveryChange() {
        AppFixture f;
        QVERIFY(f.start(school(f)));
        f.session().db()->exec("INSERT INTO Z_Kemu(ZId, ZMC) VALUES(1, '主科')");
        f.session().db()->exec("INSERT INTO Z_KemuMD(ZId, KemuId) VALUES(1, 2)");
        f.session().user.type = karvela::session::UserType::Viewer;
        GroupsDialog d(f.session(), GroupKind::Subject);
        d.show();
        QCOMPARE(texts(child<QListWidget>(&d, "lstInside")), QStringList{"数学"});
        select(child<QListWidget>(&d, "lstOutside"), {"语文"});
        select(child<QListWidget>(&d, "lstInside"), {"数学"});
        for (const char* name : {"btnAdd", "btnAddAll", "btnRemove", "btnClear", "btnNames", "btnImport"}) {
            f.prompter().clear();
            child<QPushButton>(&d, name)->click();
            QVERIFY2(f.prompter().texts() == std::vector<std::string>{karvela::session::kViewerRefusal}, name);
        }
        QCOMPARE(f.session().db()->queryInt("SELECT count(*) FROM Z_KemuMD"), 1);
        QCOMPARE(f.session().db()->queryInt("SELECT count(*) FROM Z_Kemu"), 1);
        QCOMPARE(texts(child<QListWidget>(&d, "lstInside")), QStringList{"数学"});
    }
};

QTEST_MAIN(GroupsDialogTest)
#include "groups_dialog_test.moc"
