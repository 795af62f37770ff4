// Every window fits a 1024×768 screen: the main window with its home page and
// each tab, the login and data-management window, the history copies, the user
// dialogs and the editors' dialogs. The room left for them is the screen less a
// taskbar and the window frame. Grids wider than that scroll inside the window;
// the window itself never asks for more.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QDir>
#include <QLabel>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <functional>

#include "app/auto_back_dialog.h"
#include "app/change_password_dialog.h"
#include "app/data_context.h"
#include "app/history_window.h"
#include "app/login_window.h"
#include "app/new_user_dialog.h"
#include "conditions/ui/frm_pai_opt.h"
#include "conditions/ui/frm_sel_obj.h"
#include "conditions/ui/frm_sel_ke_teshu.h"
#include "conditions/ui/frm_yupai2.h"
#include "engine/ui/frm_paiend.h"
#include "model/editors/ui/excel_import_dialog.h"
#include "model/editors/ui/fill_class_names_dialog.h"
#include "model/editors/ui/heban_dialog.h"
#include "model/editors/ui/groups_dialog.h"
#include "output/ui/frm_font.h"
#include "output/ui/frm_pr_kb_all.h"
#include "support/school_builder.h"
#include "versions/ui/frm_new_tmp_kb.h"
#include "support/ui/app_fixture.h"
#include "support/ui/modal.h"

using namespace karvela;
using karvela::test::AppFixture;
using karvela::ui_base::TabId;

namespace {

// A 1024×768 screen less a taskbar (about 40 px) and the window's frame.
const QSize kRoom(1000, 700);

// Both sides must be within the room: 1000×701 fails on height alone.
bool fits(QSize s) { return s.width() <= kRoom.width() && s.height() <= kRoom.height(); }

// Builds the failure text, for example "the page needs 1040×650, more than 1000×700".
QString describe(const char* what, QSize s) {
    return QString("%1 needs %2×%3, more than %4×%5")
        .arg(what)
        .arg(s.width())
        .arg(s.height())
        .arg(kRoom.width())
        .arg(kRoom.height());
}

// Walks the parents of w up to, but not including, top; a tab bar counts like a scroll area
// because it scrolls its tabs with buttons of its own.
bool insideScrollArea(const QWidget* w, const QWidget* top) {
    for (const QWidget* p = w->parentWidget(); p && p != top; p = p->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(p) || qobject_cast<const QTabBar*>(p)) return true;
    return false;
}

// The visible buttons of `window` that are not wholly inside it (buttons in a
// scrolling view are left out: the view shows them by scrolling).
QStringList buttonsCut(QWidget& window) {
    // Hidden buttons are skipped, and so are buttons a scroll area can bring into view.
    QStringList cut;
    for (QAbstractButton* b : window.findChildren<QAbstractButton*>()) {
        if (!b->isVisible() || insideScrollArea(b, &window)) continue;
        // The top-left corner is mapped into the window's coordinates and the whole rectangle must
        // lie inside it, so a button just 1 px over the edge is reported.
        const QRect at(b->mapTo(&window, QPoint(0, 0)), b->size());
        // The object name identifies the button, and its text stands in when the name is empty.
        if (!window.rect().contains(at)) cut << (b->objectName().isEmpty() ? b->text() : b->objectName());
    }
    return cut;
}

// A school whose six steps are all open, kept deep in folders as schools do: a
// path wider than the screen.
std::string openSchool(AppFixture& f) {
    // mkpath creates every level of this deep folder at once; with the long file name below, any
    // window that sized itself to the path would be too wide.
    const QString folder = QString::fromStdString(f.home.path("教务处资料/排课与调课/2024-2025学年度/第二学期/初中部各年级课程表/定稿（教务处审核后）"));
    QDir().mkpath(folder);
    test::SchoolBuilder b((folder + "/2024学年第二学期初中部总课程表（定稿）_备用数据文件.kvx").toStdString());
    b.standardSchool();
    return b.finish();
}

}  // namespace

class WindowSizeTest : public QObject {
    Q_OBJECT
private slots:
    // Each row pairs a step with the tab it must show; step 0 enters no step and checks the home
    // page.
    void theMainWindowFitsWithEachPage_data() {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("tab");
        QTest::newRow("home") << 0 << int(TabId::Home);
        QTest::newRow("1.班级") << 1 << int(TabId::Ban);
        QTest::newRow("2.课节") << 2 << int(TabId::KeJie);
        QTest::newRow("3.科目") << 3 << int(TabId::Kemu);
        QTest::newRow("4.教师") << 4 << int(TabId::Tea2);
        QTest::newRow("5.自动排课") << 5 << int(TabId::Pai);
        QTest::newRow("6.课程表") << 6 << int(TabId::Kb);
    }

    void theMainWindowFitsWithEachPage() {
        QFETCH(int, step);
        QFETCH(int, tab);
        AppFixture f;
        QVERIFY(f.start(QString::fromStdString(openSchool(f))));
        auto& w = f.window();
        // The window is set to exactly the room, and the test waits until it is exposed so the
        // sizes read afterwards are the real ones.
        w.resize(kRoom);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        if (step > 0) {
            // Every step has its tab; none may pass by opening no page.
            QVERIFY(w.stepBuilt(step));
            w.enterStep(step);
            QCOMPARE(int(w.visibleTab()), tab);
        }
        QWidget* page = w.tabPage(TabId(tab));
        // The page's minimum hint, the window's minimum hint and its set minimum size are checked
        // separately, so a fixed minimum size cannot hide behind a small hint.
        QVERIFY2(fits(page->minimumSizeHint()), qPrintable(describe("the page", page->minimumSizeHint())));
        QVERIFY2(fits(w.minimumSizeHint()), qPrintable(describe("the main window", w.minimumSizeHint())));
        QVERIFY2(fits(w.minimumSize()), qPrintable(describe("the main window", w.minimumSize())));
        // Polls until the window reaches the room, which a larger minimum size would never allow.
        QTRY_COMPARE(w.size(), kRoom);
        const QStringList cut = buttonsCut(w);
        QVERIFY2(cut.isEmpty(), qPrintable("cut off: " + cut.join(", ")));
        // What a user looks for first is on screen.
        for (const char* name : step == 0 ? std::vector<const char*>{"btnStep6", "btnClose", "btnHelp", "btnOpen"}
                                          : std::vector<const char*>{"btnSave", "btnCancel", "btnHelp"}) {
            auto* b = w.findChild<QAbstractButton*>(name);
            // findChild returns null for a name it cannot find, and that fails here just like a
            // hidden button.
            QVERIFY2(b && b->isVisible(), name);
        }
        if (step > 0) w.btnCancelClick();
    }

    // Each factory runs only inside the loop, so a window is built after the one before it has
    // been rejected and deleted.
    void everyOtherWindowFits() {
        AppFixture f;
        const std::string file = openSchool(f);
        QVERIFY(f.start(QString::fromStdString(file)));
        auto& data = *f.app->data;
        auto& session = f.session();
        const QString path = QString::fromStdString(file);
        // Made when its window is: an earlier window lets the file go and connects again.
        std::unique_ptr<model::GroupEditor> groupEditor;
        // Each entry pairs a title, used in the failure text, with a factory that captures by
        // reference and builds nothing until it is called.
        const std::vector<std::pair<const char*, std::function<QDialog*()>>> windows = {
            {"登录", [&] { return new app::FrmLogin(app::FrmLogin::Mode::Start, data); }},
            {"管理数据", [&] { return new app::FrmLogin(app::FrmLogin::Mode::DataManage, data); }},
            {"切换用户", [&] { return new app::FrmLogin(app::FrmLogin::Mode::SwitchUser, data); }},
            {"自动备份镜像列表", [&] { return new app::FrmHistoryBack(data, path); }},
            {"设置自动备份数量", [&] { return new app::FrmAutoBackNum(data); }},
            {"新建用户", [&] { return new app::FrmNewUser(session); }},
            {"修改密码", [&] { return new app::FrmChangePass(session); }},
            {"填充班名称", [&] { return new model::ui::FillClassNamesDialog("初一"); }},
            {"导入年级、班级名称",
             [&] { return new model::ui::ExcelImportDialog(model::ui::ExcelImportKind::Classes, f.prompter(), {}); }},
            {"导入科目节数",
             [&] { return new model::ui::ExcelImportDialog(model::ui::ExcelImportKind::Subjects, f.prompter(), {}); }},
            {"导入教师任课数据",
             [&] { return new model::ui::ExcelImportDialog(model::ui::ExcelImportKind::Assignments, f.prompter(), {}); }},
            {"导入教师姓名",
             [&] { return new model::ui::ExcelImportDialog(model::ui::ExcelImportKind::TeacherNames, f.prompter(), {}); }},
            {"合班课", [&] { return new model::ui::HebanDialog(session); }},
            {"排课结果", [&] { return new engine::ui::FrmPaiend(f.prompter()); }},
            {"预设“尽量排、一定排、不排”", [&] { return new conditions::ui::FrmYuPai2(session); }},
            {"科目预排",
             [&] {
                 // The byte vector holds KemuOldNum + 1 zeros: a KemuOldNum of 8 gives 9.
                 return new conditions::ui::FrmSelKeTeshu(
                     session.model(), std::vector<uint8_t>(static_cast<std::size_t>(session.model().KemuOldNum) + 1, 0));
             }},
            {"教师分组", [&] { return new model::ui::GroupsDialog(session, model::GroupKind::Teacher); }},
            {"自定义排课条件", [&] { return new conditions::ui::FrmPaiOpt(session, conditions::ConditionForm{}); }},
            {"选择对象", [&] { return new conditions::ui::FrmSelObj(session, conditions::RuleObjects{}); }},
            {"导出，打印", [&] { return new output::FrmPrKbAll(session, f.window().ini(), f.prompter()); }},
            {"字体", [&] { return new output::FrmFont(output::FontChoice{"", 16}, "语文"); }},
            {"开始临时调代课", [&] { return new versions::ui::FrmNewTmpKb(session); }},
            {"组名称",
             [&] {
                 groupEditor = std::make_unique<model::GroupEditor>(*session.db(), model::GroupKind::Subject);
                 return new model::ui::GroupNamesDialog(*groupEditor, session.prompter());
             }},
        };
        for (const auto& [name, make] : windows) {
            // The unique_ptr deletes the dialog at the end of each pass, even when a QVERIFY
            // returns early.
            std::unique_ptr<QDialog> dialog(make());
            dialog->show();
            QVERIFY2(QTest::qWaitForWindowExposed(dialog.get()), name);
            // Both the size the dialog opens at and the smallest size its layout accepts must fit
            // the room.
            QVERIFY2(fits(dialog->size()), qPrintable(describe(name, dialog->size())));
            QVERIFY2(fits(dialog->minimumSizeHint()), qPrintable(describe(name, dialog->minimumSizeHint())));
            const QStringList cut = buttonsCut(*dialog);
            QVERIFY2(cut.isEmpty(), qPrintable(QString(name) + " cuts off: " + cut.join(", ")));
            // Rejecting closes the dialog without applying anything before the next window is
            // made.
            dialog->reject();
        }
    }

    // The editors' own dialogs, opened with their buttons as a user does.
    void theEditorsDialogsFit_data() {
        // Each row names the step to enter and the object name of the button that opens the dialog
        // there.
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("button");
        QTest::newRow("公共时段") << 2 << "btnPublicTime";
        QTest::newRow("节次时间") << 2 << "btnJieTime";
        QTest::newRow("科目权重") << 3 << "btnQz";
        QTest::newRow("课节预设") << 3 << "btnTeshuset";
    }

    void theEditorsDialogsFit() {
        QFETCH(int, step);
        QFETCH(QString, button);
        AppFixture f;
        QVERIFY(f.start(QString::fromStdString(openSchool(f))));
        auto& w = f.window();
        w.resize(kRoom);
        w.show();
        w.enterStep(step);
        QSize shown, minimum;
        QStringList cut;
        // Armed before the click; while the dialog is up the handler records its size, its minimum
        // hint and any cut buttons, then rejects it so the click can return.
        test::whenModal([&](QDialog* d) {
            shown = d->size();
            minimum = d->minimumSizeHint();
            cut = buttonsCut(*d);
            d->reject();
        });
        auto* b = w.findChild<QAbstractButton*>(button);
        QVERIFY(b);
        b->click();
        // A default QSize is invalid, so a valid size shows that the handler ran; qWaitFor polls
        // until it does or times out.
        QVERIFY(QTest::qWaitFor([&] { return shown.isValid(); }));
        QVERIFY2(fits(shown), qPrintable(describe("the dialog", shown)));
        QVERIFY2(fits(minimum), qPrintable(describe("the dialog", minimum)));
        QVERIFY2(cut.isEmpty(), qPrintable("cut off: " + cut.join(", ")));
        // Leaves the step once the dialog has been measured.
        w.btnCancelClick();
    }

    // The windows of the home page's further entries, opened with their buttons.
    void theHomeEntryWindowsFit_data() {
        QTest::addColumn<int>("entry");
        // Entries are stored as ints and cast back to app::HomeEntry when the test runs.
        QTest::newRow("公共场室") << int(app::HomeEntry::Rooms);
        QTest::newRow("多彩课表设置") << int(app::HomeEntry::Colours);
        QTest::newRow("自定义条件") << int(app::HomeEntry::CustomConditions);
        QTest::newRow("课程预排") << int(app::HomeEntry::PrePlacement);
        QTest::newRow("监考安排") << int(app::HomeEntry::Invigilation);
        QTest::newRow("导入课表") << int(app::HomeEntry::TimetableImport);
    }

    void theHomeEntryWindowsFit() {
        QFETCH(int, entry);
        AppFixture f;
        QVERIFY(f.start(QString::fromStdString(openSchool(f))));
        auto& w = f.window();
        w.resize(kRoom);
        w.show();
        QSize shown, minimum;
        QStringList cut;
        test::whenModal([&](QDialog* d) {
            shown = d->size();
            minimum = d->minimumSizeHint();
            cut = buttonsCut(*d);
            d->reject();
        });
        // Uses the same handler pattern as the editors' dialogs, opening each window from its
        // home-page button.
        w.homeEntryButton(app::HomeEntry(entry))->click();
        QVERIFY(QTest::qWaitFor([&] { return shown.isValid(); }));
        QVERIFY2(fits(shown), qPrintable(describe("the window", shown)));
        QVERIFY2(fits(minimum), qPrintable(describe("the window", minimum)));
        QVERIFY2(cut.isEmpty(), qPrintable("cut off: " + cut.join(", ")));
    }
};

QTEST_MAIN(WindowSizeTest)
#include "window_size_test.moc"
