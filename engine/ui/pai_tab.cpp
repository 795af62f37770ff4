/*
 * Runs the "5.自动排课" page: choosing classes and run options, then running a SchedulingJob on a
 * worker thread. enter() reloads teachers and page_ from the database, then rebuilds the class
 * list, the grade menu and the option buttons from it. btnStartClick checks rights and
 * confirmation, prepares the job on this thread, shows the precheck findings and starts the
 * worker. The worker's progress and end come back as queued calls tagged with generation_, so a
 * call left over from a cancelled run is ignored. runEnded stores the outcome and shows FrmPaiend,
 * whose "重排一次" calls btnStartClick again; stopWork cancels and waits, storing nothing.
 */
#include "engine/ui/pai_tab.h"

#include <QApplication>
#include <algorithm>
#include <QButtonGroup>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/prompter.h"
#include "conditions/precheck.h"
#include "engine/ui/frm_paiend.h"
#include "model/school_loader.h"
#include "session/session.h"
#include "store/database.h"
#include "ui_base/ini_settings.h"

namespace karvela::engine::ui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// The first caption is shown until a run ends; backToIdle then uses the shorter one.
constexpr const char* kStartCaption = "开始自动排课";
constexpr const char* kStartAgainCaption = "开始排课";
constexpr const char* kCancelCaption = "取消";
constexpr const char* kAlgo2025 = "算法:2025版";
constexpr const char* kAlgo2021 = "算法:2021版";

// One radio group in the options panel: its box title and its buttons in display order.
struct OptionGroup {
    const char* title;
    std::vector<std::pair<const char*, const char*>> buttons;  // objectName, caption
};

// The order of the groups matches JdyzMode, NoonMode, LianMode and LunchMode in enter() and
// chosenOptions(); within a group, button index + 1 is the stored mode value.
const OptionGroup kOptionGroups[4] = {
    {"同级同科进度",
     {{"rbP21", "（推荐）尽量同级同科进度一致。"}, {"rbP22", "（不推荐）即使与其他条件冲突，也要“进度一致”。"}}},
    {"教师上、下午",
     {{"rbP31", "尽量让教师一天内的课在一个午别上完。"},
      {"rbP32", "尽量让教师一天内的课分散到上、下午。"},
      {"rbP33", "无所谓。"}}},
    {"同科连排", {{"rbp41", "（默认）无所谓。"}, {"rbp42", "尽量不连在一起。"}, {"rbp43", "尽量连在一起上完。"}}},
    {"午间", {{"rbp51", "（默认）无所谓。"}, {"rbp52", "尽量不让教师连续任上午末节、下午首节的课。"}}},
};

}  // namespace

PaiTab::PaiTab(session::Session& session, ui_base::IniSettings& ini, QWidget* parent)
    : QWidget(parent), session_(session), ini_(ini) {
    buildUi();
}

PaiTab::~PaiTab() {
    // The job's own destructor cancels and waits; the cursor goes back first.
    stopWork();
}

void PaiTab::buildUi() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);

    // The top panel: start button, progress, algorithm and strength.
    pnlTop_ = new QWidget(this);
    pnlTop_->setObjectName("pnlTop");
    auto* top = new QHBoxLayout(pnlTop_);
    top->setContentsMargins(0, 0, 0, 0);
    imgSetPai_ = new QToolButton(pnlTop_);
    imgSetPai_->setObjectName("imgSetPai");
    imgSetPai_->setText("⚙");
    imgSetPai_->setAutoRaise(true);
    lblPaikeAi_ = new QLabel(pnlTop_);
    lblPaikeAi_->setObjectName("lblPaikeAi");
    lblPaikeAi_->setCursor(Qt::PointingHandCursor);
    lblPaikeAi_->setStyleSheet("QLabel { color: #2a5599; text-decoration: underline; }"
                               "QLabel:disabled { color: #a0a8b4; }");
    // A click on the label is handled in eventFilter, which pops up the same algorithm menu as the
    // gear button.
    lblPaikeAi_->installEventFilter(this);
    top->addWidget(imgSetPai_);
    top->addWidget(lblPaikeAi_);
    top->addSpacing(16);
    top->addWidget(new QLabel("自动排课强度", pnlTop_));
    // The track bar with its marks under the four positions.
    auto* strength = new QGridLayout;
    strength->setVerticalSpacing(0);
    strength->setHorizontalSpacing(0);
    trackBar_ = new QSlider(Qt::Horizontal, pnlTop_);
    trackBar_->setObjectName("TrackBar_SetPai");
    // Four positions, 0 to 3, under the marks "1" to "4"; position 1 is the one marked "2(默认)".
    // The value is stored in ini_.AiClass as is.
    trackBar_->setRange(0, 3);
    trackBar_->setPageStep(1);
    trackBar_->setTickPosition(QSlider::TicksBelow);
    trackBar_->setTickInterval(1);
    strength->addWidget(trackBar_, 0, 0, 1, 4);
    const char* marks[4] = {"1", "2(默认)", "3", "4"};
    for (int i = 0; i < 4; ++i) {
        auto* mark = new QLabel(marks[i], pnlTop_);
        mark->setStyleSheet("color: #5a6b82;");
        // The end marks hug the ends of the slider so they sit under its first and last ticks; the
        // middle two are centred in their cells.
        mark->setAlignment(i == 0 ? Qt::AlignLeft : i == 3 ? Qt::AlignRight : Qt::AlignHCenter);
        strength->addWidget(mark, 1, i);
    }
    auto* strengthBox = new QWidget(pnlTop_);
    strengthBox->setLayout(strength);
    strengthBox->setFixedWidth(220);
    strength->setContentsMargins(0, 0, 0, 0);
    top->addWidget(strengthBox);
    top->addStretch(1);
    outer->addWidget(pnlTop_);

    algorithmMenu_ = new QMenu(this);
    algorithmMenu_->setObjectName("pmPaiAlgo");
    auto* newAlgo = algorithmMenu_->addAction("新版本排课算法 (推荐)");
    newAlgo->setCheckable(true);
    auto* oldAlgo = algorithmMenu_->addAction("老版本排课算法 ");
    oldAlgo->setCheckable(true);
    connect(newAlgo, &QAction::triggered, this, [this] { setPaiAlgo(1); });
    connect(oldAlgo, &QAction::triggered, this, [this] { setPaiAlgo(2); });
    // The ticks are set each time the menu opens, so they follow ini_.AiVer even when it was
    // changed elsewhere; any value other than 1 shows the old algorithm.
    connect(algorithmMenu_, &QMenu::aboutToShow, this, [this, newAlgo, oldAlgo] {
        newAlgo->setChecked(ini_.AiVer == 1);
        oldAlgo->setChecked(ini_.AiVer != 1);
    });
    connect(imgSetPai_, &QToolButton::clicked, this,
            [this] { algorithmMenu_->popup(imgSetPai_->mapToGlobal(QPoint(0, imgSetPai_->height()))); });
    // Every change, including the one enter() makes when it loads the value, is written to the ini
    // settings at once.
    connect(trackBar_, &QSlider::valueChanged, this, [this](int v) { ini_.AiClass = v; });

    // The start row: the button and the progress bar beside it.
    auto* startRow = new QHBoxLayout;
    btnStart_ = new QPushButton(kStartCaption, this);
    btnStart_->setObjectName("btnStart");
    btnStart_->setMinimumWidth(120);
    btnStart_->setStyleSheet("font-size: 12pt; padding: 4px 12px;");
    connect(btnStart_, &QPushButton::clicked, this, &PaiTab::btnStartClick);
    startRow->addWidget(btnStart_);
    // The tab's menu: "开始排课" starts a run, or stops the one under way, as btnStart does.
    mniStartPai1_ = new QAction("开始排课", this);
    mniStartPai1_->setObjectName("mniStartPai1");
    connect(mniStartPai1_, &QAction::triggered, this, &PaiTab::btnStartClick);
    addAction(mniStartPai1_);
    // The tab's context menu shows just the actions added to the widget, here mniStartPai1.
    setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* load = new QVBoxLayout;
    pnlPaiLoad_ = new QFrame(this);
    pnlPaiLoad_->setObjectName("pnlPaiLoad");
    pnlPaiLoad_->setFrameShape(QFrame::Box);
    pnlPaiLoad_->setFixedHeight(16);
    pnlPaiLoad_->setStyleSheet("QFrame#pnlPaiLoad { background: #e4e9f0; border: 1px solid #b8c3d1; }");
    // On resize the bar's filled part is recomputed in eventFilter, so it keeps its percentage.
    pnlPaiLoad_->installEventFilter(this);
    shpPaiLoad_ = new QFrame(pnlPaiLoad_);
    shpPaiLoad_->setObjectName("shpPaiLoad");
    shpPaiLoad_->setStyleSheet("background: #3b7dd8;");
    // The fill starts empty; showProgress sets its real size inside the frame's contents rect.
    shpPaiLoad_->setGeometry(1, 1, 0, 14);
    lblLoad_ = new QLabel(this);
    lblLoad_->setObjectName("lblLoad");
    load->addWidget(pnlPaiLoad_);
    load->addWidget(lblLoad_);
    startRow->addLayout(load, 1);
    outer->addLayout(startRow);
    redtPrecheck_ = new QPlainTextEdit(this);
    redtPrecheck_->setObjectName("redtPrecheck");
    redtPrecheck_->setReadOnly(true);
    redtPrecheck_->setMaximumHeight(90);
    redtPrecheck_->setStyleSheet("color: #b03020;");
    redtPrecheck_->hide();
    outer->addWidget(redtPrecheck_);

    auto* body = new QHBoxLayout;
    // The class list.
    pnl16_ = new QWidget(this);
    pnl16_->setObjectName("pnl16");
    auto* left = new QVBoxLayout(pnl16_);
    left->setContentsMargins(0, 0, 0, 0);
    btnSelTea_ = new QToolButton(pnl16_);
    btnSelTea_->setObjectName("btnSelTea");
    btnSelTea_->setText("年级选择◢");
    gradeMenu_ = new QMenu(this);
    gradeMenu_->setObjectName("pmSelGrade");
    connect(btnSelTea_, &QToolButton::clicked, this,
            [this] { gradeMenu_->popup(btnSelTea_->mapToGlobal(QPoint(0, btnSelTea_->height()))); });
    left->addWidget(btnSelTea_);
    lvPaiBan_ = new QListWidget(pnl16_);
    lvPaiBan_->setObjectName("lvPaiBan");
    lvPaiBan_->setFixedWidth(150);
    // Presses arrive at the viewport, not the list itself, so the filter sits there to take over
    // item clicks.
    lvPaiBan_->viewport()->installEventFilter(this);
    lvPaiBan_->installEventFilter(this);
    left->addWidget(lvPaiBan_, 1);
    body->addWidget(pnl16_);

    // The condition list and the preset summary plug in here.
    pnlTiaojianYupai_ = new QWidget(this);
    pnlTiaojianYupai_->setObjectName("pnlTiaojianYupai");
    auto* host = new QVBoxLayout(pnlTiaojianYupai_);
    host->setContentsMargins(0, 0, 0, 0);
    body->addWidget(pnlTiaojianYupai_, 1);

    // The run options.
    scrlbxPkItm_ = new QScrollArea(this);
    scrlbxPkItm_->setObjectName("scrlbxPkItm");
    scrlbxPkItm_->setWidgetResizable(true);
    scrlbxPkItm_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget;
    auto* opts = new QVBoxLayout(inner);
    lblJdyz_ = new QLabel(inner);
    lblJdyz_->setObjectName("lblJdyz");
    lblJdyz_->setWordWrap(true);
    lblJdyz_->setCursor(Qt::PointingHandCursor);
    lblJdyz_->installEventFilter(this);
    for (int g = 0; g < 4; ++g) {
        auto* box = new QGroupBox(kOptionGroups[g].title, inner);
        auto* boxLayout = new QVBoxLayout(box);
        auto* group = new QButtonGroup(box);
        if (g == 0) boxLayout->addWidget(lblJdyz_);
        for (const auto& [name, caption] : kOptionGroups[g].buttons) {
            auto* rb = new QRadioButton(caption, box);
            rb->setObjectName(name);
            group->addButton(rb);
            boxLayout->addWidget(rb);
            options_[g].push_back(rb);
        }
        // The first button of each group is the default until enter() applies the stored modes;
        // the QButtonGroup keeps one button checked per group.
        options_[g].front()->setChecked(true);
        opts->addWidget(box);
    }
    opts->addStretch(1);
    scrlbxPkItm_->setWidget(inner);
    scrlbxPkItm_->setMinimumWidth(300);
    body->addWidget(scrlbxPkItm_, 1);
    outer->addLayout(body, 1);
}

QString PaiTab::statusTip() const { return "说明：选择要排课的班级，设置排课选项，然后点击“开始自动排课”。"; }

void PaiTab::enter() {
    // LoadPage5: teachers and assignments again, then the class list, the
    // options and the labels.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A failure to load leaves an empty page: no classes and every option at mode 1 after clamping
    // below.
    try {
        store::Database& db = *session_.db();
        model::actLoadTeaDataExecute(db, session_.model());
        page_ = loadPaiPage(db, session_.model());
    } catch (const std::exception& e) {
        page_ = PaiPage{};
        // The wait cursor is lifted while the message box is up, then set again so the one restore
        // at the end stays balanced.
        QApplication::restoreOverrideCursor();
        session_.prompter().inform("提示", e.what(), Severity::Error);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    fillClassList();
    fillGradeMenu();
    const int modes[4] = {page_.options.JdyzMode, page_.options.NoonMode, page_.options.LianMode,
                          page_.options.LunchMode};
    for (int g = 0; g < 4; ++g) {
        const auto& buttons = options_[g];
        // Out-of-range stored modes are clamped to the group: for example NoonMode 0 picks the
        // first button, and NoonMode 5, with 3 buttons, picks the third.
        const int index = std::clamp(modes[g], 1, static_cast<int>(buttons.size())) - 1;
        buttons[static_cast<std::size_t>(index)]->setChecked(true);
    }
    lblJdyz_->setText(q(jdyzLabel(page_.jdyzSubjects)));
    // Without subjects that need the same progress, the progress options can't be changed.
    for (QRadioButton* rb : options_[0]) rb->setEnabled(page_.jdyzSubjects > 0);
    showAlgorithm();
    // setValue fires valueChanged, which writes the clamped value back to ini_.AiClass.
    trackBar_->setValue(std::clamp(ini_.AiClass, 0, 3));
    showProgress(0, {});
    if (entered) entered();
    QApplication::restoreOverrideCursor();
}

void PaiTab::fillClassList() {
    lvPaiBan_->clear();
    // choice_ is sized by the class count; the list holds one more row, "全校", at row 0, and class
    // i sits at row i + 1.
    choice_ = ClassChoice(static_cast<int>(page_.classes.size()));
    auto* whole = new QListWidgetItem("全校", lvPaiBan_);
    // Row 0 carries 0 as its id; the class rows carry their banid.
    whole->setData(Qt::UserRole, 0);
    for (const auto& c : page_.classes) {
        auto* item = new QListWidgetItem(q(c.name), lvPaiBan_);
        item->setData(Qt::UserRole, c.banid);
    }
    for (int i = 0; i < lvPaiBan_->count(); ++i)
        lvPaiBan_->item(i)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    showChecks();
}

void PaiTab::fillGradeMenu() {
    gradeMenu_->clear();
    for (const auto& g : page_.grades) {
        QAction* a = gradeMenu_->addAction(q(g.name));
        // The action's name is the grade's jiid offset by 1000, for example jiid 3 gives
        // "MnSelZ1003".
        a->setObjectName(QString("MnSelZ%1").arg(1000 + g.jiid));
        connect(a, &QAction::triggered, this, [this, jiid = g.jiid] {
            std::vector<int> items;
            for (int i = 0; i < static_cast<int>(page_.classes.size()); ++i)
                if (page_.classes[static_cast<std::size_t>(i)].jiid == jiid) items.push_back(i + 1);
            choice_.checkOnly(items);
            showChecks();
            // Scrolls to the grade's first class so the new checks can be seen.
            if (!items.empty()) lvPaiBan_->scrollToItem(lvPaiBan_->item(items.front()));
        });
    }
    gradeMenu_->addSeparator();
    connect(gradeMenu_->addAction("全选"), &QAction::triggered, this, [this] {
        choice_.setAll(true);
        showChecks();
    });
    connect(gradeMenu_->addAction("不选"), &QAction::triggered, this, [this] {
        choice_.setAll(false);
        showChecks();
    });
}

void PaiTab::showChecks() {
    // Stops at whichever of the list and choice_ is shorter, so rows past choice_ keep their
    // state.
    for (int i = 0; i < lvPaiBan_->count() && i < choice_.size(); ++i)
        lvPaiBan_->item(i)->setCheckState(choice_.checked(i) ? Qt::Checked : Qt::Unchecked);
}

void PaiTab::clickItem(int row) {
    choice_.toggle(row);
    showChecks();
}

void PaiTab::showAlgorithm() { lblPaikeAi_->setText(ini_.AiVer == 1 ? kAlgo2025 : kAlgo2021); }

void PaiTab::setPaiAlgo(int algo) {
    ini_.AiVer = algo;
    showAlgorithm();
}

RunOptions PaiTab::chosenOptions() const {
    RunOptions o;
    // Returns the 1-based position of the checked button in group g, or 1 when none is checked.
    auto pick = [this](int g) {
        const auto& buttons = options_[g];
        for (std::size_t i = 0; i < buttons.size(); ++i)
            if (buttons[i]->isChecked()) return static_cast<int>(i) + 1;
        return 1;
    };
    o.JdyzMode = pick(0);
    o.NoonMode = pick(1);
    o.LianMode = pick(2);
    o.LunchMode = pick(3);
    o.PaiStrength = std::clamp(ini_.AiClass, 0, 3);
    // Any AiVer other than 1 runs the old algorithm, as showAlgorithm also labels it.
    o.PaiAlgo = ini_.AiVer == 1 ? 1 : 2;
    return o;
}

std::vector<int> PaiTab::chosenClasses() const {
    std::vector<int> ids;
    // A checked item is a list row, and row r holds page_.classes[r - 1]; rows past the class list
    // are dropped.
    for (int item : choice_.checkedItems())
        if (item - 1 < static_cast<int>(page_.classes.size()))
            ids.push_back(page_.classes[static_cast<std::size_t>(item - 1)].banid);
    return ids;
}

bool PaiTab::eventFilter(QObject* watched, QEvent* event) {
    // Filters are installed while the page is built: some controls may not exist yet.
    if (!lvPaiBan_ || !shpPaiLoad_ || !lblLoad_) return QWidget::eventFilter(watched, event);
    if (watched == lvPaiBan_->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::LeftButton) {
            if (QListWidgetItem* item = lvPaiBan_->itemAt(me->position().toPoint())) {
                // A click on the check box or on the caption toggles the item.
                lvPaiBan_->setCurrentItem(item);
                clickItem(lvPaiBan_->row(item));
                // Returning true swallows the press, so the list's own selection handling doesn't
                // run after the toggle.
                return true;
            }
        }
    }
    // Focus on hover lets the wheel and keys reach the list without a click first.
    if (watched == lvPaiBan_ && event->type() == QEvent::Enter) lvPaiBan_->setFocus(Qt::MouseFocusReason);
    if (watched == lblPaikeAi_ && event->type() == QEvent::MouseButtonRelease) {
        algorithmMenu_->popup(lblPaikeAi_->mapToGlobal(QPoint(0, lblPaikeAi_->height())));
        return true;
    }
    if (watched == lblJdyz_ && event->type() == QEvent::MouseButtonRelease) {
        // "设置...": the subjects, where "需要同级进度一致" is ticked; not while a run is under way.
        if (!running() && openJdyzSetting) openJdyzSetting();
        return true;
    }
    // Redrawn with the current percent and label so the fill keeps its share of the new width.
    if (watched == pnlPaiLoad_ && event->type() == QEvent::Resize) showProgress(percent_, lblLoad_->text());
    return QWidget::eventFilter(watched, event);
}

void PaiTab::showProgress(int percent, const QString& label) {
    percent_ = std::clamp(percent, 0, 100);
    const QRect inside = pnlPaiLoad_->contentsRect();
    // The fill's width is the share of the inner width: for example an inner width of 300 px at 45
    // percent gives 135 px.
    shpPaiLoad_->setGeometry(inside.x(), inside.y(), inside.width() * percent_ / 100, inside.height());
    lblLoad_->setText(label);
}

void PaiTab::setPanelsEnabled(bool on) {
    pnlTop_->setEnabled(on);
    pnl16_->setEnabled(on);
    pnlTiaojianYupai_->setEnabled(on);
    scrlbxPkItm_->setEnabled(on);
}

void PaiTab::btnStartClick() {
    Prompter& prompter = session_.prompter();
    // 1. Viewers and read-only files are refused.
    if (!showIfRefused(prompter, session_.canModify())) return;
    // 3. A second click asks the run under way to stop.
    if (job_) {
        job_->cancel();
        return;
    }
    // With no file open the click does nothing and shows nothing.
    if (!session_.isOpen()) return;
    store::Database& db = *session_.db();
    // 4. A stored timetable is only overwritten after confirmation.
    bool stored = false;
    try {
        stored = db.rowCount("kechenbd") > 0;
    } catch (const std::exception& e) {
        prompter.inform("提示", e.what(), Severity::Error);
        return;
    }
    // Cancel is the default button, so pressing Enter keeps the stored timetable.
    if (stored && prompter.ask("是否重新排课", "重新自动排课，将会自动覆盖之前的排好课程表，确定吗？",
                               {Button::Ok, Button::Cancel}, Button::Cancel) != Button::Ok)
        return;

    // 5. The panels go off while the run works.
    setPanelsEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Recorded so backToIdle restores the cursor once, whichever path ends the run.
    cursorShown_ = true;
    showProgress(0, {});
    // Paints the disabled panels and the cursor before the blocking prepare below; clicks and keys
    // are held back meanwhile.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    // 6.-7. Assembly on this thread, with the options the tab shows.
    JobSettings settings;
    settings.options = chosenOptions();
    settings.classes = chosenClasses();
    settings.seed = seed_;
    settings.stopTime = stopTime_;
    // Prepared on this thread with the settings moved in; a failure comes back as a message and
    // nothing is started.
    auto prepared = SchedulingJob::prepare(db, session_.model(), std::move(settings));
    if (!prepared) {
        // The panels and cursor go back before the message is shown.
        backToIdle();
        prompter.inform("提示", prepared.message(), Severity::Error);
        return;
    }
    // What no timetable can meet is shown before the run, which still goes ahead.
    {
        // The findings come from the prepared problem and the model; none of them stops the run.
        const auto findings = conditions::precheckProblem((*prepared)->problem(), session_.model());
        QString log;
        if (!findings.empty()) log = "排课前检查：以下情况无论怎样排都不能满足";
        for (const auto& f : findings) log += "\n" + q(f.text);
        redtPrecheck_->setPlainText(log);
        redtPrecheck_->setVisible(!findings.empty());
    }
    showProgress(1, {});
    showProgress(2, {});
    // While job_ is set, the same button leads to job_->cancel() in btnStartClick.
    btnStart_->setText(kCancelCaption);

    // 8.-11. The runs on a worker thread; what they report comes back queued.
    job_ = std::move(*prepared);
    // Each run gets a new generation, captured by both callbacks, so queued calls from an older
    // run no longer match.
    const int generation = ++generation_;
    // Clears any figures a previous run left behind.
    progress_.take();
    job_->setProgress([this, generation](int percent, const std::string& label) {
        // A queued call is sent only when post returns true; takeProgress then shows whatever
        // figures were posted last, so the worker never blocks on the window.
        if (progress_.post(percent, label))
            QMetaObject::invokeMethod(this, [this, generation] { takeProgress(generation); }, Qt::QueuedConnection);
    });
    // Called from the worker; only the queued call touches the widget, on this thread.
    job_->setEndNotifier([this, generation] {
        QMetaObject::invokeMethod(this, [this, generation] { runEnded(generation); }, Qt::QueuedConnection);
    });
    job_->start();
}

void PaiTab::takeProgress(int generation) {
    // The figures are taken even when the call is stale, so they don't linger for the next run.
    const LatestProgress::Figures f = progress_.take();
    if (!job_ || generation != generation_) return;
    showProgress(f.percent, q(f.label));
}

void PaiTab::runEnded(int generation) {
    // An end from a run that stopWork already dropped finds no job, or another generation, and is
    // ignored.
    if (!job_ || generation != generation_) return;
    // The worker must have finished before finish reads its result and writes the database.
    job_->wait();
    if (!session_.isOpen()) {
        // The file went away under the run: nothing to store it in.
        job_.reset();
        backToIdle();
        return;
    }
    // 13.-15. Store the result, or say why nothing was stored; the time taken.
    const JobOutcome outcome = job_->finish(*session_.db());
    job_.reset();
    // A cancelled, failed or unstored run leaves the bar empty; backToIdle then clears the label
    // too.
    if (outcome.end != RunEnd::Completed || !outcome.stored) showProgress(0, lblLoad_->text());
    if (outcome.stored) session_.home.HasTimetable = true;
    lastReport_ = outcome.lines;
    // 16. Back to idle.
    backToIdle();
    // 17. The report; "重排一次" starts again from step 1.
    FrmPaiend report(session_.prompter(), this);
    report.openTimetable = openTimetable;
    report.showReport(outcome.lines);
    report.exec();
    // RePai is set by the report's "重排一次"; the new run starts over with the rights and overwrite
    // checks.
    if (report.RePai) btnStartClick();
}

void PaiTab::backToIdle() {
    // Restores only the override this tab set, so a cursor set by other code stays in place.
    if (cursorShown_) {
        QApplication::restoreOverrideCursor();
        cursorShown_ = false;
    }
    lblLoad_->clear();
    setPanelsEnabled(true);
    btnStart_->setText(kStartAgainCaption);
}

void PaiTab::stopWork() {
    if (!job_) return;
    // Cancel, wait for the worker and drop the job: nothing is stored. A queued
    // end that arrives later finds no job of its generation.
    job_->cancel();
    job_->wait();
    job_.reset();
    ++generation_;
    showProgress(0, {});
    backToIdle();
}

}  // namespace karvela::engine::ui
