/*
 * Builds a workbook of the master timetable, with one row, column or small table per class or
 * teacher, from the objects and subjects the user ticks, then saves it to a chosen file or prints
 * it from a temporary folder. setSource must run before the dialog is shown, because every show
 * calls loadData, which reads the source to fill the two lists, reset the ticks, set the captions
 * and load the stored print settings. options() gathers the controls into MasterExportOptions,
 * which outExcel passes to MasterExport. A progress callback keeps the event loop running, so
 * Close or Esc during a build only sets cancel_ and the loop stops at its next step. Closing at
 * any other time stores the settings through saveSetting.
 */
#include "output/ui/frm_pr_kb_all.h"

#include <algorithm>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/prompter.h"
#include "model/editors/group_sheet.h"
#include "output/ui/frm_font.h"
#include "session/session.h"
#include "store/database.h"
#include "timetable/timetable_state.h"
#include "ui_base/ini_settings.h"
#include "ui_base/workbook_print.h"
#include "ui_base/workbook_save.h"

namespace karvela::output {

namespace {

// Converts between std::string and QString as UTF-8, which is how Qt's fromStdString and
// toStdString work.
QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& q) { return q.toStdString(); }

constexpr const char* kTitle = "导出，打印";
constexpr const char* kIdle = "导出为EXCEL";
const char* const kPrintFailedTitle = "无法直接打印";
const char* const kPrintFailed =
    "无法调用Excel或WPS直接打印，建议导出后再打开打印。\r\n（在Excel或WPS里面，按住CTRL键或者Shift键不放，可多选标签）";

// The format last chosen, kept while the program runs as the dialog's own state.
int gLastFormat = 1;

// The caption shown beside a font button is the name, then the size, then a suffix for bold and
// one for italic; a plain 12-point font gives "name 12".
std::string fontLabel(const FontChoice& f) {
    std::string text = f.name + " " + std::to_string(f.size);
    if (f.bold) text += " 粗";
    if (f.italic) text += " 斜";
    return text;
}

// (group id, caption) rows and the members of each, from a group table and its member table.
struct Group {
    int id;
    std::string name;
    std::vector<int> members;
};
// Runs one member query per group row, so each group arrives with all its member ids. A null
// database yields no groups. A failure partway keeps the groups already read and drops the rest.
std::vector<Group> loadGroups(store::Database* db, const char* table, const char* members, const char* column) {
    std::vector<Group> out;
    if (!db) return out;
    try {
        auto st = db->prepare(std::string("SELECT ZId, ZMC FROM ") + table + " ORDER BY ZId");
        while (st.next()) {
            Group g{static_cast<int>(st.integer(0)), st.text(1), {}};
            auto m = db->prepare(std::string("SELECT ") + column + " FROM " + members + " WHERE ZId=?1");
            m.bind(1, g.id);
            while (m.next()) g.members.push_back(static_cast<int>(m.integer(0)));
            out.push_back(std::move(g));
        }
    } catch (const std::exception&) {
        // No groups to offer; the other entries stay.
    }
    return out;
}

}  // namespace

// Only the widgets are built here; the lists and settings depend on the source and are loaded in
// showEvent.
FrmPrKbAll::FrmPrKbAll(session::Session& session, ui_base::IniSettings& ini, Prompter& prompter, QWidget* parent)
    : QDialog(parent), session_(session), ini_(ini), prompter_(prompter) {
    setObjectName("TFrmPrKball");
    setWindowTitle(kTitle);
    buildUi();
}

FrmPrKbAll::~FrmPrKbAll() = default;

// Takes effect at the next show, when loadData reads it; the subject menu also reads its
// highlighted subjects when opened.
void FrmPrKbAll::setSource(MasterSource source) { source_ = std::move(source); }

void FrmPrKbAll::buildUi() {
    auto* root = new QHBoxLayout(this);

    // The two pick lists.
    auto pickList = [this, root](QLabel*& label, const char* labelName, QPushButton*& button, const char* buttonName,
                                 QListWidget*& lv, const char* listName, const char* menuName) {
        auto* box = new QVBoxLayout;
        auto* head = new QHBoxLayout;
        label = new QLabel(this);
        label->setObjectName(labelName);
        button = new QPushButton("选择◢", this);
        button->setObjectName(buttonName);
        auto* menu = new QMenu(button);
        menu->setObjectName(menuName);
        button->setMenu(menu);
        head->addWidget(label);
        head->addStretch(1);
        head->addWidget(button);
        box->addLayout(head);
        lv = new QListWidget(this);
        lv->setObjectName(listName);
        lv->setMaximumWidth(200);
        box->addWidget(lv, 1);
        root->addLayout(box, 1);
        return menu;
    };
    // The subject list's caption never changes, so its label is kept only locally. The object
    // list's caption is set in loadData because it depends on the source.
    QLabel* lblSelKe = nullptr;
    QMenu* pmSel = pickList(lblSel_, "lblSel", btnSel_, "btnSel", lvSel_, "lvSel", "pmSel");
    QMenu* pmSelKe = pickList(lblSelKe, "lblSelKe", btnSelKe_, "btnSelKe", lvSelKe_, "lvSelKe", "pmSelKe");
    lblSelKe->setText("　科目：");
    // The menus are rebuilt each time they open, so the grades, groups and highlighted subjects
    // always match the current model and database.
    connect(pmSel, &QMenu::aboutToShow, this, &FrmPrKbAll::fillObjectMenu);
    connect(pmSelKe, &QMenu::aboutToShow, this, &FrmPrKbAll::fillSubjectMenu);

    auto* side = new QVBoxLayout;
    // Formats and paper.
    auto* formatRow = new QHBoxLayout;
    formats_ = new QButtonGroup(this);
    const char* formatTexts[] = {"横行格式", "纵列格式", "小表格式"};
    const char* formatHints[] = {"(横行格式)：每个对象一行，各节横排", "(纵列格式)：每个对象一列，各节竖排",
                                 "(小表格式)：每班一张小表，四张一排（只用于总课程表）"};
    // The button ids are 1 to 3, matching MasterExportOptions::format. Each click is also
    // remembered in gLastFormat, so the next opening of the dialog starts from it.
    for (int i = 0; i < 3; ++i) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString("btnGdType%1").arg(i + 1));
        b->setText(formatTexts[i]);
        b->setToolTip(formatHints[i]);
        b->setCheckable(true);
        formats_->addButton(b, i + 1);
        formatRow->addWidget(b);
    }
    formats_->button(1)->setChecked(true);
    connect(formats_, &QButtonGroup::idClicked, this, [this](int id) {
        gLastFormat = id;
        formatChanged();
    });
    side->addLayout(formatRow);
    auto* paperRow = new QHBoxLayout;
    papers_ = new QButtonGroup(this);
    const char* paperTexts[] = {"纸张：A3横向", "纸张：A4横向"};
    // Button id 1 is A3 and id 2 is A4; options() and saveSetting map the ids back to paper names
    // the same way.
    for (int i = 0; i < 2; ++i) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString("btnPaper%1").arg(i + 1));
        b->setText(paperTexts[i]);
        b->setCheckable(true);
        papers_->addButton(b, i + 1);
        paperRow->addWidget(b);
    }
    papers_->button(1)->setChecked(true);
    side->addLayout(paperRow);

    // The two texts of a cell: shown or not, full or short names, fonts.
    auto* texts = new QGroupBox(this);
    auto* textRows = new QVBoxLayout(texts);
    // Builds the controls for one of a cell's two texts. Unticking its box disables that text's
    // font button and label, and the connection only reacts to later toggles, so the box starts
    // ticked to match the enabled widgets.
    auto textRow = [this, textRows](int n, QCheckBox*& chk, QRadioButton*& full, QRadioButton*& brief,
                                    QPushButton*& btn, QLabel*& lbl) {
        chk = new QCheckBox(this);
        chk->setObjectName(QString("chkFont%1").arg(n));
        chk->setChecked(true);
        full = new QRadioButton("全称", this);
        full->setObjectName(QString("rbAll%1").arg(n));
        brief = new QRadioButton("简称", this);
        brief->setObjectName(QString("rbJian%1").arg(n));
        auto* g = new QButtonGroup(this);
        g->addButton(full);
        g->addButton(brief);
        full->setChecked(true);
        btn = new QPushButton("字体", this);
        btn->setObjectName(QString("btnFont%1").arg(n));
        lbl = new QLabel(this);
        lbl->setObjectName(QString("lblFont%1").arg(n));
        connect(chk, &QCheckBox::toggled, btn, &QWidget::setEnabled);
        connect(chk, &QCheckBox::toggled, lbl, &QWidget::setEnabled);
        // Text 1 always uses sample mode 1. Text 2 uses mode 2 when the tables are class tables
        // and mode 3 for teacher tables, so the font dialog's sample matches the text that will be
        // printed.
        connect(btn, &QPushButton::clicked, this, [this, n] {
            FontChoice& f = n == 1 ? settings_.fontAll1 : settings_.fontAll2;
            const int mode = n == 1 ? 1 : source_.kind == MasterKind::Classes ? 2 : 3;
            f = FrmFont::choose(f, fontSampleText(session_.model(), mode), this);
            showFonts();
        });
        auto* row = new QHBoxLayout;
        row->addWidget(chk);
        row->addWidget(full);
        row->addWidget(brief);
        row->addStretch(1);
        textRows->addLayout(row);
        auto* fontRow = new QHBoxLayout;
        fontRow->addSpacing(20);
        fontRow->addWidget(btn);
        fontRow->addWidget(lbl, 1);
        textRows->addLayout(fontRow);
    };
    textRow(1, chkFont1_, rbAll1_, rbJian1_, btnFont1_, lblFont1_);
    textRow(2, chkFont2_, rbAll2_, rbJian2_, btnFont2_, lblFont2_);
    chkFont1_->setText("显示科目");
    chkGudin_ = new QCheckBox("无课位置名称", this);
    chkGudin_->setObjectName("chkGudin");
    chkGudin_->setToolTip("空课处写上固定活动的名称");
    textRows->addWidget(chkGudin_);
    side->addWidget(texts);

    auto* form = new QFormLayout;
    cbbBigFont_ = new QComboBox(this);
    cbbBigFont_->setObjectName("cbbBigFont");
    // The list has the overflow choices in order; loadData clamps the stored index to 0 to 2
    // before selecting one.
    for (const char* c : kOverflowChoices) cbbBigFont_->addItem(c);
    form->addRow("文字太多时", cbbBigFont_);
    edtXiaoName_ = new QLineEdit(this);
    edtXiaoName_->setObjectName("edtXiaoName");
    edtXiaoName_->setToolTip("写在标题前面，如“第一中学”（不填即只写标题）");
    form->addRow("学校名称：", edtXiaoName_);
    edtTimeHead_ = new QLineEdit(this);
    edtTimeHead_->setObjectName("edtTimeHead");
    form->addRow("副标题：", edtTimeHead_);
    side->addLayout(form);
    side->addStretch(1);

    // The progress panel stays hidden until setRunning(true).
    pnlLoading_ = new QWidget(this);
    pnlLoading_->setObjectName("pnlLoading");
    auto* loading = new QVBoxLayout(pnlLoading_);
    loading->addWidget(new QLabel(kWorking, pnlLoading_));
    shpLoading_ = new QProgressBar(pnlLoading_);
    shpLoading_->setObjectName("shpLoading");
    loading->addWidget(shpLoading_);
    pnlLoading_->hide();
    side->addWidget(pnlLoading_);

    auto* buttons = new QHBoxLayout;
    btnOutExcel_ = new QPushButton(kIdle, this);
    btnOutExcel_->setObjectName("btnOutExcel");
    btnOutExcel_->setToolTip("导出电子表格");
    btnPr_ = new QPushButton("直接打印", this);
    btnPr_->setObjectName("btnPr");
    btnPr_->setToolTip("导出后立即打印");
    btnCancel_ = new QPushButton("关闭", this);
    btnCancel_->setObjectName("btnCancel");
    btnCancel_->setToolTip("返回");
    connect(btnOutExcel_, &QPushButton::clicked, this, &FrmPrKbAll::exportToFile);
    connect(btnPr_, &QPushButton::clicked, this, &FrmPrKbAll::printDirectly);
    // Cancel goes through reject, so during an export it only asks the build to stop and the
    // dialog stays open.
    connect(btnCancel_, &QPushButton::clicked, this, &FrmPrKbAll::reject);
    buttons->addWidget(btnOutExcel_);
    buttons->addWidget(btnPr_);
    buttons->addWidget(btnCancel_);
    side->addLayout(buttons);
    root->addLayout(side, 2);
}

void FrmPrKbAll::showEvent(QShowEvent* event) {
    // The data is loaded before the base show event, so the dialog opens already filled. Every
    // show resets all ticks and reloads the stored settings.
    loadData();
    QDialog::showEvent(event);
}

void FrmPrKbAll::loadData() {
    const model::SchoolModel& m = session_.model();
    const bool classes = source_.kind == MasterKind::Classes;
    setWindowTitle(QString(kTitle) + (classes ? "（总课程表）" : "（总任课表）"));
    lblSel_->setText(classes ? "　班级：" : "　教师：");
    chkFont2_->setText(classes ? "显示教师" : "显示班级");
    std::vector<std::pair<int, std::string>> objects, subjects;
    if (classes) {
        // Classes are listed grade by grade, starting with grade 0, and by class id within each
        // grade. For example, BanInJi {1:2, 2:1, 3:0} gives the order 3, 2, 1. A class whose grade
        // lies outside 0..MaxJiID is not listed.
        for (int g = 0; g <= m.MaxJiID; ++g)
            for (int b = 1; b <= m.MaxBanID; ++b)
                if (m.BanInJi[b] == g) objects.emplace_back(b, m.BanName[b]);
    } else {
        for (int t = 1; t <= m.TeaOldNum; ++t) objects.emplace_back(t, m.TeaName[t]);
    }
    for (int k = 1; k <= m.KemuOldNum; ++k) subjects.emplace_back(k, m.KemuName[k]);
    fillList(lvSel_, objects);
    fillList(lvSelKe_, subjects);

    // The defaults depend on the current year and month, and stored settings replace them when the
    // database has any. The font fallback is applied after loading, so it covers stored fonts too.
    const QDate today = QDate::currentDate();
    settings_ = PrintSettings::defaults(today.year(), today.month());
    storedSchoolName_.clear();
    if (store::Database* db = session_.db()) {
        if (auto loaded = PrintSettings::load(*db, today.year(), today.month())) settings_ = *loaded;
        storedSchoolName_ = loadSchoolName(*db);
    }
    settings_.applyFontFallback(session_.view().KaiTiName, s(QApplication::font().family()));
    papers_->button(settings_.PaperAll == "A4" ? 2 : 1)->setChecked(true);
    edtTimeHead_->setText(q(settings_.TimeHead));
    edtXiaoName_->setText(q(storedSchoolName_));
    // The overflow choice lives in the ini file rather than the database, and the clamp keeps a
    // bad stored value inside the three entries.
    cbbBigFont_->setCurrentIndex(std::clamp(ini_.bigFont, 0, 2));

    // The defaults follow the master page.
    const bool full = classes ? source_.fullNames : true;
    (full ? rbAll1_ : rbJian1_)->setChecked(true);
    (full ? rbAll2_ : rbJian2_)->setChecked(true);
    rbAll2_->setEnabled(classes);  // a class has one name
    rbJian2_->setEnabled(classes);
    chkFont1_->setChecked(source_.showSubject);
    chkFont2_->setChecked(source_.showOther);
    formats_->button(3)->setEnabled(classes);
    // A source with per-class tables forces the small-table format. Otherwise a remembered
    // small-table format falls back to the row format, because format 3 is offered only for class
    // tables.
    int format = gLastFormat;
    if (classes && source_.perClassTables) format = 3;
    else if (format == 3) format = 1;
    formats_->button(format)->setChecked(true);
    formatChanged();
    showFonts();
}

// Every entry starts ticked and keeps its model id in Qt::UserRole, the id that options() and the
// menu actions match against.
void FrmPrKbAll::fillList(QListWidget* lv, const std::vector<std::pair<int, std::string>>& items) {
    lv->clear();
    for (const auto& [id, name] : items) {
        auto* item = new QListWidgetItem(q(name), lv);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
        item->setData(Qt::UserRole, id);
    }
}

// Sets every item's tick from the predicate and scrolls to the first ticked item. If nothing ends
// up ticked, the list does not scroll.
void FrmPrKbAll::tickWhere(QListWidget* lv, const std::function<bool(int id)>& on) {
    QListWidgetItem* first = nullptr;
    for (int i = 0; i < lv->count(); ++i) {
        QListWidgetItem* item = lv->item(i);
        const bool tick = on(item->data(Qt::UserRole).toInt());
        item->setCheckState(tick ? Qt::Checked : Qt::Unchecked);
        if (tick && !first) first = item;
    }
    if (first) lv->scrollToItem(first);
}

// Ids that have no entry in the list are ignored, and every other entry is unticked.
void FrmPrKbAll::tickOnly(QListWidget* lv, const std::vector<int>& ids) {
    tickWhere(lv, [&ids](int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); });
}

void FrmPrKbAll::fillObjectMenu() {
    QMenu* menu = btnSel_->menu();
    menu->clear();
    const model::SchoolModel& m = session_.model();
    if (source_.kind == MasterKind::Classes) {
        // Grade entries start at 1, so classes in grade 0 appear in the list but cannot be picked
        // by grade. The action names are zero-padded to three digits, so grade 7 gives
        // "MnSelJi007".
        for (int g = 1; g <= m.MaxJiID; ++g) {
            std::vector<int> ids;
            for (int b = 1; b <= m.MaxBanID; ++b)
                if (m.BanInJi[b] == g) ids.push_back(b);
            QAction* a = menu->addAction(q(m.JiName[g]));
            a->setObjectName(QString("MnSelJi%1").arg(g, 3, 10, QChar('0')));
            // The grade's class ids are copied into the action, so it ticks the classes the grade
            // had when the menu was built.
            connect(a, &QAction::triggered, this, [this, ids] { tickOnly(lvSel_, ids); });
        }
    } else {
        for (const Group& g : loadGroups(session_.db(), "Z_Tea", "Z_TeaMD", "TeaId")) {
            QAction* a = menu->addAction(q("“" + g.name + "”成员"));
            a->setObjectName(QString("MnSelTeaZ%1").arg(g.id, 3, 10, QChar('0')));
            connect(a, &QAction::triggered, this, [this, ids = g.members] { tickOnly(lvSel_, ids); });
        }
    }
    menu->addSeparator();
    QAction* all = menu->addAction("全选");
    all->setObjectName("MnSelAll");
    connect(all, &QAction::triggered, this, [this] { tickWhere(lvSel_, [](int) { return true; }); });
    QAction* none = menu->addAction("不选");
    none->setObjectName("MnSelNone");
    connect(none, &QAction::triggered, this, [this] { tickWhere(lvSel_, [](int) { return false; }); });
}

void FrmPrKbAll::fillSubjectMenu() {
    QMenu* menu = btnSelKe_->menu();
    menu->clear();
    for (const Group& g : loadGroups(session_.db(), "Z_Kemu", "Z_KemuMD", "KemuId")) {
        QAction* a = menu->addAction(q(g.name));
        a->setObjectName(QString("MnSelKeZ%1").arg(g.id, 3, 10, QChar('0')));
        connect(a, &QAction::triggered, this, [this, ids = g.members] { tickOnly(lvSelKe_, ids); });
    }
    menu->addSeparator();
    // The highlighted subjects are copied when the menu is built. Both actions therefore use the
    // same set, and "未突出显示" ticks exactly the complement of "突出显示".
    const std::vector<int> hot = source_.highlightedSubjects;
    QAction* hotOnes = menu->addAction("突出显示的科目");
    hotOnes->setObjectName("MnSelKeHot");
    connect(hotOnes, &QAction::triggered, this, [this, hot] { tickOnly(lvSelKe_, hot); });
    QAction* others = menu->addAction("未突出显示的科目");
    others->setObjectName("MnSelKeNotHot");
    connect(others, &QAction::triggered, this, [this, hot] {
        tickWhere(lvSelKe_, [&hot](int k) { return std::find(hot.begin(), hot.end(), k) == hot.end(); });
    });
    menu->addSeparator();
    QAction* all = menu->addAction("全选");
    all->setObjectName("MnSelKeAll");
    connect(all, &QAction::triggered, this, [this] { tickWhere(lvSelKe_, [](int) { return true; }); });
    QAction* none = menu->addAction("不选");
    none->setObjectName("MnSelKeNone");
    connect(none, &QAction::triggered, this, [this] { tickWhere(lvSelKe_, [](int) { return false; }); });
}

void FrmPrKbAll::showFonts() {
    lblFont1_->setText(q(fontLabel(settings_.fontAll1)));
    lblFont2_->setText(q(fontLabel(settings_.fontAll2)));
}

void FrmPrKbAll::formatChanged() {
    // The small tables have no room for two rows per lesson: one cell holds both texts.
    const int format = formats_->checkedId();
    btnFont2_->setToolTip(format == 3 ? "小表格式：科目和教师写在同一格，用科目的字体" : "");
}

MasterExportOptions FrmPrKbAll::options() const {
    MasterExportOptions o;
    o.kind = source_.kind;
    // checkedId() returns -1 when no button is checked, so the format falls back to 1.
    o.format = std::max(formats_->checkedId(), 1);
    o.paper = papers_->checkedId() == 2 ? "A4" : "A3";
    o.showSubject = chkFont1_->isChecked();
    o.showOther = chkFont2_->isChecked();
    o.fullSubject = rbAll1_->isChecked();
    o.fullOther = rbAll2_->isChecked();
    o.fixedTexts = chkGudin_->isChecked();
    o.font1 = settings_.fontAll1;
    o.font2 = settings_.fontAll2;
    o.bigFont = cbbBigFont_->currentIndex();
    o.subtitle = s(edtTimeHead_->text());
    o.schoolName = s(edtXiaoName_->text());
    o.kaiTiName = session_.view().KaiTiName;
    o.pageSetup = ui_base::hasPrinter();
    // The object ids come in list order, which for classes is grade order.
    for (int i = 0; i < lvSel_->count(); ++i)
        if (lvSel_->item(i)->checkState() == Qt::Checked) o.ids.push_back(lvSel_->item(i)->data(Qt::UserRole).toInt());
    // The vector is indexed by subject id, and slot 0 is unused. With KemuOldNum 3 the size is 4,
    // and ids outside 1..3 are skipped.
    o.subjects.assign(static_cast<std::size_t>(std::max(session_.model().KemuOldNum, 0)) + 1, false);
    for (int i = 0; i < lvSelKe_->count(); ++i) {
        const int k = lvSelKe_->item(i)->data(Qt::UserRole).toInt();
        if (k > 0 && k < static_cast<int>(o.subjects.size()))
            o.subjects[static_cast<std::size_t>(k)] = lvSelKe_->item(i)->checkState() == Qt::Checked;
    }
    return o;
}

// Both export buttons are disabled during a run, and Close becomes Cancel, which sets cancel_
// through reject.
void FrmPrKbAll::setRunning(bool on) {
    running_ = on;
    btnOutExcel_->setEnabled(!on);
    btnPr_->setEnabled(!on);
    btnOutExcel_->setText(on ? "正在导出..." : kIdle);
    btnCancel_->setText(on ? "取消" : "关闭");
    pnlLoading_->setVisible(on);
    if (on) shpLoading_->setValue(0);
}

void FrmPrKbAll::exportToFile() { outExcel(false); }
void FrmPrKbAll::printDirectly() { outExcel(true); }

void FrmPrKbAll::outExcel(bool print) {
    // Needed because the progress callback processes events, and a queued click could otherwise
    // start a second export inside the first.
    if (running_) return;
    const MasterExportOptions o = options();
    if (o.ids.empty()) {
        prompter_.inform(kTitle, kNoObjects, Severity::Information);
        return;
    }
    // A build with no subjects ticked is refused before any file is chosen.
    if (std::none_of(o.subjects.begin(), o.subjects.end(), [](bool b) { return b; })) {
        prompter_.inform(kTitle, kNoSubjects, Severity::Information);
        return;
    }
    const timetable::TimetableState* state = session_.timetable();
    // Without a loaded timetable the export returns without a message.
    if (!state || !state->loaded()) return;
    // The temporary folder is created for both paths but used only when printing. It and the
    // workbook inside it are deleted when this function returns, after printWorkbook.
    QTemporaryDir printFolder;  // direct print: a private folder, removed on every way out
    QString path;
    if (print) {
        if (!printFolder.isValid()) {
            prompter_.inform(kPrintFailedTitle, kPrintFailed, Severity::Information);
            return;
        }
        path = printFolder.filePath("总表.xlsx");
    } else {
        const QDateTime now = QDateTime::currentDateTime();
        // The suggested file name is built from the options and the current date and time down to
        // the minute.
        const std::string name = masterFileName(o, now.date().year(), now.date().month(), now.date().day(),
                                                now.time().hour(), now.time().minute());
        auto chosen = prompter_.chooseFile("导出电子表格", spreadsheet::kSaveFilter, true, name);
        if (!chosen) return;
        // The chosen path gets the xlsx extension if it lacks one.
        path = q(spreadsheet::withXlsxExtension(*chosen));
    }
    setRunning(true);
    // cancel_ is cleared on every run, so a cancel left over from an earlier run cannot stop this
    // one.
    cancel_ = false;
    spreadsheet::Workbook book;
    // The range is the number of objects, so the callback's done count fills the bar exactly.
    shpLoading_->setRange(0, static_cast<int>(o.ids.size()));
    auto built = MasterExport(*state, o).build(book, [this](int done, int) {
        shpLoading_->setValue(done);
        QApplication::processEvents();
        // Returning false asks the build to stop; a stopped or failed build reports its message
        // below.
        return !cancel_;
    });
    // The controls are restored before the result is checked, so a failed or cancelled build also
    // leaves the dialog usable.
    setRunning(false);
    if (!built) {
        prompter_.inform(kTitle, built.message(), Severity::Information);
        return;
    }
    if (!print) {
        ui_base::saveWorkbookAndShow(book, path, prompter_, kTitle, kMasterFailed);
        return;
    }
    // A failure to save into the temporary folder is reported with the same message as a failed
    // print.
    if (Status saved = book.saveAs(s(path)); !saved) {
        prompter_.inform(kPrintFailedTitle, kPrintFailed, Severity::Information);
        return;
    }
    ui_base::printWorkbook(path, prompter_, kPrintFailedTitle, kPrintFailed);
}

void FrmPrKbAll::saveSetting() {
    settings_.PaperAll = papers_->checkedId() == 2 ? "A4" : "A3";
    settings_.TimeHead = s(edtTimeHead_->text());
    store::Database* db = session_.db();
    // Database settings are written only when the session may modify the database, and a failed
    // store is ignored. The school name is written only when it differs from the last stored
    // value, and that value is updated only after a successful write.
    if (db && session_.canModify()) {
        (void)settings_.store(*db);
        const std::string name = s(edtXiaoName_->text());
        if (name != storedSchoolName_ && storeSchoolName(*db, name)) storedSchoolName_ = name;
    }
    // The overflow choice goes to the ini file even when the database is read-only.
    ini_.bigFont = cbbBigFont_->currentIndex();
    ui_base::SaveIni(ini_);
}

void FrmPrKbAll::closeEvent(QCloseEvent* event) {
    // During an export the window stays open: the close request only sets cancel_, and the build
    // stops at its next progress call.
    if (running_) {
        cancel_ = true;
        event->ignore();
        return;
    }
    saveSetting();
    QDialog::closeEvent(event);
}

void FrmPrKbAll::reject() {
    // Esc and the Cancel button come here too, so they behave like closing the window during an
    // export: they only ask the build to stop.
    if (running_) {
        cancel_ = true;
        return;
    }
    saveSetting();
    QDialog::reject();
}

}  // namespace karvela::output
