/*
 * Builds the main window: a top bar of buttons, one tab page for each entry of kTabs, and a status
 * bar, with the "0.欢迎使用" home page holding the six step buttons, the further entries, the file
 * summary and the data file and user lines. Only one tab is visible at a time: showOnly records it
 * in visible_ and switches the bar between the home buttons ("关闭", "升级") and the editing buttons
 * ("保存", "退回"). Editors and home entries start as placeholders and are plugged in later through
 * setEditorTab and setHomeEntry. Entering a step hides the home page, stops the version timer and
 * sets read-only from session_.canModify(); "退回" asks about unsaved edits and then returns home
 * and reloads it. Closing asks its questions first, writes window geometry and recent files to the
 * ini unless forcedExit, stops background work and closes the data file.
 */
#include "app/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <utility>
#include <vector>

#include "app/home_summary.h"
#include "ui_base/app_paths.h"
#include "ui_base/desktop.h"
#include "ui_base/elided_label.h"
#include "common/prompter.h"
#include "common/version.h"
#include "session/backups.h"
#include "session/school_summary.h"
#include "session/session.h"
#include "store/database.h"

namespace karvela::app {

namespace {

// One tab: the id used as the key of pages_ and logic_, the object name given to its page (kept
// when an editor replaces it), and the caption shown on the tab and on its placeholder.
struct TabInfo {
    ui_base::TabId id;
    const char* objectName;
    const char* caption;
};

// Tabs are added in this order; setEditorTab reinserts a page at the index of the one it replaces,
// so this order holds for the window's whole life.
const TabInfo kTabs[] = {
    {ui_base::TabId::Home, "tabHome", "0.欢迎使用"}, {ui_base::TabId::Ban, "tabBan", "1.班级"},
    {ui_base::TabId::KeJie, "tabKeJie", "2.课节"},   {ui_base::TabId::Kemu, "tabKemu", "3.科目"},
    {ui_base::TabId::Tea, "tabTea", "4.教师"},       {ui_base::TabId::Tea2, "tabTea2", "4.教师2"},
    {ui_base::TabId::Pai, "tabPai", "5.自动排课"},   {ui_base::TabId::Kb, "tabKb", "课程表"},
    {ui_base::TabId::KbAll, "tabKbAll", "总课程表"}, {ui_base::TabId::RkAll, "tabRkAll", "总任课表"},
};

struct StepInfo {
    int step;
    ui_base::TabId tab;
    const char* title;
    const char* detail;
};

// stepBuilt and enterStep index this table as kSteps[step - 1], so the entries must stay in step
// order 1..6; step 4 leads to Tea2, not Tea.
const StepInfo kSteps[] = {
    {1, ui_base::TabId::Ban, "1.班级", "年级与班级"},     {2, ui_base::TabId::KeJie, "2.课节", "上课日与节次"},
    {3, ui_base::TabId::Kemu, "3.科目", "科目与周课时"},  {4, ui_base::TabId::Tea2, "4.教师", "教师与任课"},
    {5, ui_base::TabId::Pai, "5.自动排课", "开始排课"},   {6, ui_base::TabId::Kb, "6.课程表", "查看与调整"},
};

// QString::fromStdString reads the bytes as UTF-8.
QString q(const std::string& s) { return QString::fromStdString(s); }

// Applies only to the home page; the [step], [clear], [entry] and [entryGroup] selectors match the
// dynamic properties set on widgets in buildHomePage, and the # selectors match their object
// names.
const char* kHomeStyle = R"(
QWidget#tabHome { background: #f6f8fb; }
QToolButton[step="true"] {
    background: white; border: 1px solid #c9d3e0; border-radius: 10px;
    padding: 12px 6px; font-size: 14pt; color: #1f3b63; min-width: 96px; min-height: 84px;
}
QToolButton[step="true"]:hover { background: #e8f0fb; border-color: #5b8bd0; }
QToolButton[step="true"]:disabled { color: #a0a8b4; background: #eef1f5; border-color: #dde3ea; }
QPushButton[clear="true"] { border: none; color: #b03a2e; text-decoration: underline; background: transparent; }
QPushButton[entry="true"] {
    background: white; border: 1px solid #d5dde8; border-radius: 4px; padding: 3px 10px; color: #1f3b63;
}
QPushButton[entry="true"]:hover { background: #e8f0fb; border-color: #5b8bd0; }
QLabel[entryGroup="true"] { color: #5a6b82; }
QLabel#lblNotScheduled { color: #d0312d; font-weight: bold; font-size: 12pt; }
QLabel#lblTitle { font-size: 22pt; color: #1f3b63; }
QLabel#lblDataFile, QLabel#lblUser { color: #2a5599; }
)";

}  // namespace

// session, ini and prompter are held by reference and must outlive the window.
MainWindow::MainWindow(session::Session& session, ui_base::IniSettings& ini, Prompter& prompter, QWidget* parent)
    : QMainWindow(parent), session_(session), ini_(ini), prompter_(prompter) {
    setObjectName("Form1");
    setWindowTitle("Karvela");
    buildUi();
    // tmrChkVer belongs to the version check.
    tmrChkVer_.setObjectName("tmrChkVer");
    // Every tab except Home starts hidden.
    showOnly(ui_base::TabId::Home);
}

MainWindow::~MainWindow() = default;

void MainWindow::buildUi() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(6, 6, 6, 0);

    auto* bar = new QHBoxLayout;
    btnSave_ = new QPushButton("保存", central);
    btnSave_->setObjectName("btnSave");
    btnSave_->setToolTip("保存数据(Ctrl+S)");
    btnCancel_ = new QPushButton("退回", central);
    btnCancel_->setObjectName("btnCancel");
    btnHelp_ = new QPushButton("帮助", central);
    btnHelp_->setObjectName("btnHelp");
    btnClose_ = new QPushButton("关闭", central);
    btnClose_->setObjectName("btnClose");
    btnUpdate_ = new QPushButton("升级", central);
    btnUpdate_->setObjectName("btnUpdate");
    btnUpdate_->setToolTip("在线升级");
    // The filter shows a hint in the status bar while the pointer is over "升级".
    btnUpdate_->installEventFilter(this);
    bar->addWidget(btnSave_);
    bar->addWidget(btnCancel_);
    // Why "保存" is off on a tab the user may only view.
    lblReadOnly_ = new QLabel(central);
    lblReadOnly_->setObjectName("lblReadOnly");
    lblReadOnly_->setStyleSheet("color: #b03a2e; padding-left: 8px;");
    lblReadOnly_->hide();
    bar->addWidget(lblReadOnly_);
    bar->addStretch();
    bar->addWidget(btnUpdate_);
    bar->addWidget(btnHelp_);
    bar->addWidget(btnClose_);
    layout->addLayout(bar);

    tabs_ = new QTabWidget(central);
    tabs_->setObjectName("tabMain");
    tabs_->setDocumentMode(true);
    // pages_ maps each tab id to its page; setEditorTab and showOnly find a tab's index by looking
    // up that page in tabs_.
    for (const auto& t : kTabs) {
        QWidget* page;
        if (t.id == ui_base::TabId::Home) {
            page = buildHomePage();
        } else {
            // Until its editor is plugged in, a tab shows its caption.
            page = new QWidget;
            auto* l = new QVBoxLayout(page);
            auto* caption = new QLabel(t.caption, page);
            caption->setAlignment(Qt::AlignCenter);
            caption->setStyleSheet("font-size: 20pt; color: #7a8696;");
            l->addWidget(caption);
        }
        page->setObjectName(t.objectName);
        tabs_->addTab(page, t.caption);
        pages_[t.id] = page;
    }
    layout->addWidget(tabs_, 1);
    setCentralWidget(central);

    lblStatus_ = new QLabel(this);
    lblStatus_->setObjectName("lblStatus");
    statusBar()->addWidget(lblStatus_, 1);

    connect(btnSave_, &QPushButton::clicked, this, &MainWindow::btnSaveClick);
    connect(btnCancel_, &QPushButton::clicked, this, &MainWindow::btnCancelClick);
    connect(btnHelp_, &QPushButton::clicked, this, &MainWindow::showHelp);
    connect(btnClose_, &QPushButton::clicked, this, &MainWindow::close);
    connect(btnUpdate_, &QPushButton::clicked, this, &MainWindow::btnUpdateClick);

    // Ctrl+S works anywhere in the window but does nothing on Home, where "保存" is hidden.
    auto* save = new QAction("保存", this);
    save->setObjectName("actSave");
    save->setShortcut(QKeySequence("Ctrl+S"));
    save->setShortcutContext(Qt::WindowShortcut);
    connect(save, &QAction::triggered, this, [this] {
        if (visible_ != ui_base::TabId::Home) btnSaveClick();
    });
    addAction(save);
    auto* help = new QAction("帮助", this);
    help->setObjectName("actHelp");
    help->setShortcut(QKeySequence(Qt::Key_F1));
    connect(help, &QAction::triggered, this, &MainWindow::showHelp);
    addAction(help);
}

QWidget* MainWindow::buildHomePage() {
    auto* page = new QWidget;
    page->setStyleSheet(kHomeStyle);
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(30, 20, 30, 20);

    auto* title = new QLabel("Karvela 排课", page);
    title->setObjectName("lblTitle");
    outer->addWidget(title);
    auto* subtitle = new QLabel("按照下面的步骤，依次录入学校的基本数据，然后自动排课。", page);
    outer->addWidget(subtitle);
    outer->addSpacing(20);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    int column = 0;
    // Arrows take their own grid columns, so step n sits in column 2(n-1): step 1 in column 0, an
    // arrow in 1, step 2 in 2, and so on up to step 6 in column 10.
    for (const auto& s : kSteps) {
        if (column > 0) {
            auto* arrow = new QLabel("→", page);
            arrow->setStyleSheet("font-size: 16pt; color: #8aa0bd;");
            grid->addWidget(arrow, 0, column++, Qt::AlignCenter);
        }
        auto* b = new QToolButton(page);
        b->setObjectName(QString("btnStep%1").arg(s.step));
        b->setProperty("step", true);
        b->setText(QString("%1\n%2").arg(s.title, s.detail));
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(b, &QToolButton::clicked, this, [this, step = s.step] { enterStep(step); });
        stepButtons_[s.step] = b;
        grid->addWidget(b, 0, column);
        // Step 5 gets no "清除" button, so applyHomeView tests clearButtons_[s] before using it.
        if (s.step != 5) {
            auto* c = new QPushButton("清除", page);
            c->setObjectName(QString("btnClear%1").arg(s.step));
            c->setProperty("clear", true);
            c->setCursor(Qt::PointingHandCursor);
            connect(c, &QPushButton::clicked, this, [this, step = s.step] { clearStep(step); });
            clearButtons_[s.step] = c;
            grid->addWidget(c, 1, column, Qt::AlignCenter);
        }
        // The "未排！" mark sits in row 2 under step 6; applyHomeView shows or hides it.
        if (s.step == 6) {
            lblNotScheduled_ = new QLabel("未排！", page);
            lblNotScheduled_->setObjectName("lblNotScheduled");
            grid->addWidget(lblNotScheduled_, 2, column, Qt::AlignCenter);
        }
        ++column;
    }
    outer->addLayout(grid);

    // The further entries, in rows by what they serve.
    outer->addSpacing(10);
    // Each row is a group label followed by its entry buttons; a button calls openHomeEntry with
    // its HomeEntry value.
    const struct {
        const char* group;
        std::vector<std::pair<HomeEntry, const char*>> entries;
    } entryRows[] = {
        {"基本数据：",
         {{HomeEntry::Rooms, "公共场室"},
          {HomeEntry::Heban, "合班"},
          {HomeEntry::SubjectGroups, "对科目进行分组"},
          {HomeEntry::TeacherGroups, "对教师进行分组"},
          {HomeEntry::Colours, "多彩课表设置"}}},
        {"排课条件：", {{HomeEntry::PrePlacement, "预排"}, {HomeEntry::CustomConditions, "自定义条件"}}},
        {"课表应用：",
         {{HomeEntry::FreeTeachers, "空闲教师"},
          {HomeEntry::TemporaryTimetables, "临时课表"},
          {HomeEntry::Distribution, "分布情况"},
          {HomeEntry::Workload, "工作量统计"},
          {HomeEntry::Statistics, "基本数据统计"},
          {HomeEntry::TimetableImport, "导入课表"},
          {HomeEntry::Invigilation, "监考安排"}}},
    };
    auto* entries = new QGridLayout;
    entries->setHorizontalSpacing(8);
    entries->setVerticalSpacing(6);
    int row = 0;
    for (const auto& r : entryRows) {
        auto* label = new QLabel(r.group, page);
        label->setProperty("entryGroup", true);
        entries->addWidget(label, row, 0);
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        for (const auto& [entry, caption] : r.entries) {
            auto* b = new QPushButton(caption, page);
            // The object name carries the integer value of the HomeEntry, not its caption.
            b->setObjectName(QString("btnEntry%1").arg(static_cast<int>(entry)));
            b->setProperty("entry", true);
            b->setCursor(Qt::PointingHandCursor);
            connect(b, &QPushButton::clicked, this, [this, e = entry] { openHomeEntry(e); });
            entryButtons_[entry] = b;
            line->addWidget(b);
        }
        line->addStretch(1);
        entries->addLayout(line, row++, 1);
    }
    outer->addLayout(entries);
    // What the file holds; it takes room from the stretch, so nothing else moves.
    outer->addSpacing(12);
    summary_ = new HomeSummary(page);
    outer->addWidget(summary_, 0, Qt::AlignLeft);
    outer->addStretch(1);

    auto* info = new QGridLayout;
    info->addWidget(new QLabel("数据文件：", page), 0, 0);
    // A long path is shortened in the middle rather than widening the window.
    lblDataFile_ = new ui_base::ElidedLabel(page);
    lblDataFile_->setObjectName("lblDataFile");
    lblDataFile_->setCursor(Qt::PointingHandCursor);
    lblDataFile_->setTextInteractionFlags(Qt::NoTextInteraction);
    lblDataFile_->installEventFilter(this);
    info->addWidget(lblDataFile_, 0, 1);
    auto* dataButtons = new QHBoxLayout;
    // Each command is a pointer to one of the window's signals, so a click emits that signal
    // directly and the handling lies with whoever is connected to it.
    const struct {
        const char* name;
        const char* caption;
        void (MainWindow::*signal)();
    } dataCommands[] = {{"btnDataManage", "管理", &MainWindow::dataManageRequested},
                        {"btnBackup", "备份", &MainWindow::backupRequested},
                        {"btnOpen", "打开", &MainWindow::openRequested}};
    for (const auto& c : dataCommands) {
        auto* b = new QPushButton(c.caption, page);
        b->setObjectName(c.name);
        connect(b, &QPushButton::clicked, this, c.signal);
        dataButtons->addWidget(b);
    }
    info->addLayout(dataButtons, 0, 2);
    info->addWidget(new QLabel("用户：", page), 1, 0);
    lblUser_ = new QLabel(page);
    lblUser_->setObjectName("lblUser");
    lblUser_->setCursor(Qt::PointingHandCursor);
    lblUser_->installEventFilter(this);
    info->addWidget(lblUser_, 1, 1);
    // Shown while the data are a temporary copy of an automatic history copy.
    lblTempData_ = new QLabel("（临时数据：自动备份镜像）", page);
    lblTempData_->setObjectName("lblTempData");
    lblTempData_->setStyleSheet("color: #b03a2e;");
    lblTempData_->hide();
    info->addWidget(lblTempData_, 2, 1);
    info->setColumnStretch(1, 1);
    outer->addLayout(info);

    return page;
}

// Replaces the page for id with an editor page and its logic. The new page takes the old tab's
// index, caption and object name, and the old page is deleted. Calling showOnly(visible_) again
// hides the newly inserted tab unless it is the one shown. id is expected to be one of the ids
// from kTabs, since only those have a page in pages_.
void MainWindow::setEditorTab(ui_base::TabId id, QWidget* page, ui_base::EditorTab* logic) {
    QWidget* old = pages_[id];
    const int index = tabs_->indexOf(old);
    const QString caption = tabs_->tabText(index);
    page->setObjectName(old->objectName());
    tabs_->removeTab(index);
    tabs_->insertTab(index, page, caption);
    delete old;
    pages_[id] = page;
    logic_[id] = logic;
    showOnly(visible_);
    showStepTips();
}

// A step button carries the kStepNotBuilt tooltip while its tab has no editor, and an entry button
// carries it while it has no opener; built ones get no tooltip.
void MainWindow::showStepTips() {
    for (int s = 1; s <= 6; ++s) stepButtons_[s]->setToolTip(stepBuilt(s) ? QString() : QString(kStepNotBuilt));
    for (auto it = entryButtons_.cbegin(); it != entryButtons_.cend(); ++it)
        it.value()->setToolTip(entryOpeners_.contains(it.key()) ? QString() : QString(kStepNotBuilt));
}

// A later call for the same entry replaces the earlier opener.
void MainWindow::setHomeEntry(HomeEntry entry, std::function<void()> open) {
    entryOpeners_[entry] = std::move(open);
    showStepTips();
}

// Entries open only while a file is open and the home page is showing; an entry without an opener
// shows kStepNotBuilt instead.
void MainWindow::openHomeEntry(HomeEntry entry) {
    if (!session_.isOpen() || visible_ != ui_base::TabId::Home) return;
    const auto opener = entryOpeners_.value(entry);
    if (!opener) {
        prompter_.inform("提示", kStepNotBuilt);
        return;
    }
    opener();
    // A window may have changed what the file holds.
    if (visible_ == ui_base::TabId::Home) refreshHome();
}

// A click on the data file label is consumed even when no file is open. Enter and Leave on "升级"
// are not consumed and still reach the base filter.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // A click on the data file label shows the file selected in the file manager.
    if (watched == lblDataFile_ && event->type() == QEvent::MouseButtonRelease) {
        if (!session_.currentFile().empty()) ui_base::showInFileManager(q(session_.currentFile()));
        return true;
    }
    // The hint stays only while the pointer is over "升级", because Leave clears it.
    if (watched == btnUpdate_ && event->type() == QEvent::Enter)
        statusBar()->showMessage("说明：在线检测是否有新版本，并升级。");
    if (watched == btnUpdate_ && event->type() == QEvent::Leave) statusBar()->clearMessage();
    // A click on the user label only emits userMenuRequested; the menu itself is handled outside.
    if (watched == lblUser_ && event->type() == QEvent::MouseButtonRelease) {
        emit userMenuRequested();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// Example: step 4 reads kSteps[3].tab, which is Tea2, and counts as built only if an editor was
// registered for Tea2. Steps outside 1..6 are never built.
bool MainWindow::stepBuilt(int step) const {
    if (step < 1 || step > 6) return false;
    return logic_.value(kSteps[step - 1].tab, nullptr) != nullptr;
}

QWidget* MainWindow::tabPage(ui_base::TabId id) const { return pages_.value(id, nullptr); }

// Sets the visibility of every tab, so exactly one shows: the one for id.
void MainWindow::showOnly(ui_base::TabId id) {
    visible_ = id;
    for (auto it = pages_.begin(); it != pages_.end(); ++it) {
        const int index = tabs_->indexOf(it.value());
        tabs_->setTabVisible(index, it.key() == id);
    }
    tabs_->setCurrentWidget(pages_[id]);
    const bool home = id == ui_base::TabId::Home;
    btnSave_->setVisible(!home);
    btnCancel_->setVisible(!home);
    btnClose_->setVisible(home);
    btnUpdate_->setVisible(home);
    // Returning home undoes what enterStep may have set: "保存" is enabled again and the read-only
    // note is hidden.
    if (home) {
        btnSave_->setEnabled(true);
        lblReadOnly_->hide();
    }
}

// The window title becomes "Karvela", then the version text, then the full path in parentheses.
void MainWindow::dataFileOpened() {
    const QString file = q(session_.currentFile());
    setWindowTitle(QString("Karvela") + kVersionText + "    (" + file + ")");
    lblDataFile_->setText(file);
    lblDataFile_->setToolTip(file);
    updateUserLabel();
    applyHomeView();
}

void MainWindow::updateUserLabel() {
    const auto& u = session_.user;
    // Any user type other than Viewer is shown as an operator.
    lblUser_->setText(q(u.name) + (u.type == session::UserType::Viewer ? "（浏览者）" : "（操作员）"));
    lblTempData_->setVisible(session_.temporaryData());
}

// A failed LoadMain is reported, but the home view is still applied from whatever the session now
// holds.
void MainWindow::refreshHome() {
    if (!session_.isOpen()) return;
    try {
        session_.LoadMain();
    } catch (const std::exception& e) {
        prompter_.inform("提示", e.what(), Severity::Error);
    }
    applyHomeView();
}

void MainWindow::stopBackgroundWork() {
    for (ui_base::EditorTab* logic : logic_)
        if (logic) logic->stopWork();
}

// homeView supplies the enabled state of steps 1..6, the visibility of the "清除" buttons and the
// "未排！" mark, and the status text. The summary is shown only while a file is open.
void MainWindow::applyHomeView() {
    const auto view = session_.homeView();
    for (int s = 1; s <= 6; ++s) {
        stepButtons_[s]->setEnabled(view.stepEnabled[s]);
        if (clearButtons_[s]) clearButtons_[s]->setVisible(view.clearVisible[s]);
    }
    showStepTips();
    lblNotScheduled_->setVisible(view.notScheduledVisible);
    lblStatus_->setText(q(view.statusText));
    updateUserLabel();
    summary_->setVisible(session_.isOpen());
    if (!session_.isOpen()) return;
    try {
        summary_->showSummary(session::readSchoolSummary(*session_.db()));
    } catch (const std::exception&) {
        // A file the summary cannot read was refused at its open; keep the page as it is.
        summary_->hide();
    }
}

// Refused when the step is out of range, no file is open, the step button is disabled, or the tab
// has no editor.
void MainWindow::enterStep(int step) {
    if (step < 1 || step > 6 || !session_.isOpen()) return;
    if (!stepButtons_[step]->isEnabled()) return;
    const ui_base::TabId tab = kSteps[step - 1].tab;
    ui_base::EditorTab* logic = logic_.value(tab, nullptr);
    if (!logic) {
        // An empty page with "保存" would only mislead.
        prompter_.inform("提示", kStepNotBuilt);
        return;
    }
    // The tab widget stays disabled while the editor loads, so no tab input is handled during
    // enter().
    tabs_->setEnabled(false);
    showOnly(tab);
    // Version checking is stopped while a step is open.
    tmrChkVer_.stop();
    // A viewer, or a file that may not be written: the tab opens for viewing
    // only. The refusal at "保存" stays as the second line of defence.
    const Status mayModify = session_.canModify();
    logic->setReadOnly(!mayModify);
    btnSave_->setEnabled(mayModify.isOk());
    lblReadOnly_->setText(q(mayModify.message()));
    lblReadOnly_->setVisible(!mayModify);
    // The editor loads its data here, after read-only is set.
    logic->enter();
    lblStatus_->setText(logic->statusTip());
    tabs_->setEnabled(true);
    // Whatever enter() changed while loading does not count as an unsaved edit.
    session_.markSaved();
}

// Moves only between editor tabs; it never leaves or enters Home and makes no save check.
void MainWindow::switchTab(ui_base::TabId id) {
    if (visible_ == ui_base::TabId::Home || id == ui_base::TabId::Home || id == visible_) return;
    showOnly(id);
    ui_base::EditorTab* logic = logic_.value(id, nullptr);
    lblStatus_->setText(logic ? logic->statusTip() : QString());
}

void MainWindow::btnSaveClick() {
    if (visible_ == ui_base::TabId::Home) return;
    // A refusal from canModify is shown to the user and nothing is saved.
    if (!showIfRefused(prompter_, session_.canModify())) return;
    ui_base::EditorTab* logic = logic_.value(visible_, nullptr);
    // A tab without an editor has nothing to store.
    if (!logic) {
        // A tab without an editor has nothing to store.
        session_.markSaved();
        return;
    }
    // A failed save keeps the data dirty, so that leaving or closing still asks.
    if (logic->save()) {
        session_.markSaved();
        // The week tab may have changed the timetable layout.
        session_.refreshViewSettings();
    }
}

// When data are dirty, the user chooses: "Save" saves and stays on the tab if the data are still
// dirty (the save failed or was refused), "NoSave" drops the edits, and "Cancel" stays on the tab.
void MainWindow::btnCancelClick() {
    if (visible_ == ui_base::TabId::Home) return;
    if (session_.dataDirty()) {
        switch (ShowMyMsg(prompter_, "save", "是否保存", "已修改过，是否保存？")) {
            case SaveAnswer::Save:
                btnSaveClick();
                if (session_.dataDirty()) return;
                break;
            case SaveAnswer::NoSave: session_.markSaved(); break;
            case SaveAnswer::Cancel: return;
        }
    }
    actFormBackExecute();
}

// The editor's leave() runs before the home page is shown. returnedHome, if set, receives the tab
// that was left; it is not called when the window was already home.
void MainWindow::actFormBackExecute() {
    const ui_base::TabId left = visible_;
    if (ui_base::EditorTab* logic = logic_.value(visible_, nullptr)) logic->leave();
    showOnly(ui_base::TabId::Home);
    refreshHome();
    if (left != ui_base::TabId::Home && returnedHome) returnedHome(left);
}

// showOutcome reports the result of clearing, using kCleared on success; the home view is
// refreshed either way.
void MainWindow::clearStep(int step) {
    (void)showOutcome(prompter_, session_.clearStep(step), session::kCleared);
    applyHomeView();
}

// Maps the visible tab to a help file name; the three timetable tabs share "6", or use "22" while
// temporaryTimetableOpen is set.
QString MainWindow::helpPage() const {
    switch (visible_) {
        case ui_base::TabId::Home: return "index";
        case ui_base::TabId::Ban: return "1";
        case ui_base::TabId::KeJie: return "2";
        case ui_base::TabId::Kemu: return "3";
        case ui_base::TabId::Tea: return "4";
        case ui_base::TabId::Tea2: return "4_n";
        case ui_base::TabId::Pai: return "5";
        case ui_base::TabId::Kb:
        case ui_base::TabId::KbAll:
        case ui_base::TabId::RkAll: return temporaryTimetableOpen ? "22" : "6";
    }
    return "index";
}

// The help file is helpDir()/<page>.html, for example helpDir()/4_n.html on the Tea2 tab.
QUrl MainWindow::helpUrl() const { return QUrl::fromLocalFile(ui_base::AppPaths::helpDir() + "/" + helpPage() + ".html"); }

void MainWindow::showHelp() {
    const QUrl url = helpUrl();
    if (!QFileInfo::exists(url.toLocalFile())) {
        prompter_.inform("提示", kNoHelpPage);
        return;
    }
    ui_base::openUrl(url);
}

// Looks for an executable named "update" in the program's own directory and starts it detached,
// with that directory as its working directory, so it runs on after this process. Nothing happens
// when it is not there.
void MainWindow::btnUpdateClick() {
    const QString dir = QCoreApplication::applicationDirPath();
    const QString program = QDir(dir).filePath("update");
    if (!QFileInfo(program).isExecutable()) return;
    QProcess::startDetached(program, {}, dir);
}

// closeEvent drops any edits without asking while this flag is set.
void MainWindow::closeWithoutQuestions() {
    closingWithoutQuestions_ = true;
    close();
}

// The version timer is stopped while the questions run; refuse restarts it only if it was running,
// clears closingInProgress_ and ignores the close. The cases are checked in order: closing without
// questions, dirty data, forcedExit, temporary data with saveHistoryBack set, and otherwise a
// plain confirmation.
void MainWindow::closeEvent(QCloseEvent* event) {
    const bool chkVerWas = tmrChkVer_.isActive();
    tmrChkVer_.stop();
    closingInProgress_ = true;
    auto refuse = [&] {
        if (chkVerWas) tmrChkVer_.start();
        closingInProgress_ = false;
        event->ignore();
    };
    bool allow = false;
    using session::TemporaryDataChoice;
    if (closingWithoutQuestions_) {
        // The user was asked already (the updater's question): edits are dropped.
        session_.markSaved();
        allow = true;
    } else if (session_.dataDirty()) {
        // btnCancelClick asks about saving and, unless that is cancelled, also returns to the home
        // page before the window closes.
        btnCancelClick();
        if (session_.dataDirty()) return refuse();
        // After the edits are dealt with, temporary data still get the saveHistoryBack question
        // when it is set; only a Cancelled answer stops the close.
        allow = session_.temporaryData() && saveHistoryBack ? saveHistoryBack() != TemporaryDataChoice::Cancelled
                                                            : true;
    } else if (forcedExit) {
        allow = true;
    } else if (session_.temporaryData() && saveHistoryBack) {
        allow = saveHistoryBack() != TemporaryDataChoice::Cancelled;
    } else {
        allow = prompter_.askOkCancel("退出", "确定要退出Karvela吗？");
    }
    if (!allow) return refuse();
    // A forced exit leaves the ini as it was. Otherwise the size and position are stored only when
    // the window is not maximized, so the last normal geometry is kept for the next start.
    if (!forcedExit) {
        ini_.windowMaximized = isMaximized();
        if (!isMaximized()) {
            ini_.width = width();
            ini_.height = height();
            ini_.left = x();
            ini_.top = y();
        }
        ini_.pathsValid = session_.pathsValid();
        ini_.recentFiles.clear();
        // The ini's recent file list is rebuilt from the session's entries.
        for (const auto& f : session_.recentFiles.entries()) ini_.recentFiles << q(f);
        ui_base::SaveIni(ini_);
    }
    closingInProgress_ = false;
    // A scheduling run still under way ends first, storing nothing.
    stopBackgroundWork();
    // FormClose: let the data file go and sign it.
    session_.closeDataFile();
    event->accept();
}

}  // namespace karvela::app
