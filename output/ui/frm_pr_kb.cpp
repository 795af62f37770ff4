/*
 * Builds the dialog that exports or prints timetables. It has three tick lists for classes,
 * teachers and rooms, each backed by a TableList in lists_ that owns the ticks, plus paper,
 * layout, font, margin, border-line and text options. Every show reloads all of this through
 * actLoadData from preselect, the stored PrintSettings and the ini values. Export and direct print
 * both go through outExcelKb, which builds one workbook from the ticked ids with TimetableExport.
 * Its progress callback pumps events so that reject or close can set cancel_. A close or reject
 * while nothing is running writes the settings back through saveSetting.
 */
#include "output/ui/frm_pr_kb.h"

#include <algorithm>

#include <QApplication>
#include <QBuffer>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/prompter.h"
#include "model/editors/group_sheet.h"
#include "model/editors/subject_colours.h"
#include "output/print_settings.h"
#include "output/ui/frm_font.h"
#include "session/session.h"
#include "store/database.h"
#include "timetable/timetable_state.h"
// The view's member `slots` is a Qt keyword macro.
#pragma push_macro("slots")
#undef slots
#include "timetable/timetable_view.h"
#pragma pop_macro("slots")
#include "ui_base/ini_settings.h"
#include "ui_base/workbook_print.h"
#include "ui_base/workbook_save.h"

namespace karvela::output {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& q) { return q.toStdString(); }

// Object names of the three lists: index 0 is classes, 1 is teachers, 2 is rooms. The same w index
// runs through lv_, lists_ and lblHead_.
const char* const kListNames[] = {"lvSelBan", "lvSelTea", "lvSelRoom"};
// A click further right than this from an item's left edge ticks it.
constexpr int kCaptionClick = 18;
const char* const kPrintFailedTitle = "无法直接打印";
const char* const kPrintFailed =
    "无法调用Excel或WPS直接打印，建议导出后再打开打印。\r\n（在Excel或WPS里面，按住CTRL键或者Shift键不放，可多选标签）";

// Example: font "宋体", size 10, bold, not italic gives "宋体 10 粗".
std::string fontLabel(const FontChoice& f) {
    std::string text = f.name + " " + std::to_string(f.size);
    if (f.bold) text += " 粗";
    if (f.italic) text += " 斜";
    return text;
}

}  // namespace

// Only the widgets are built here; the lists and settings are filled in each time the dialog is
// shown.
FrmPrKb::FrmPrKb(session::Session& session, ui_base::IniSettings& ini, Prompter& prompter, QWidget* parent)
    : QDialog(parent), session_(session), ini_(ini), prompter_(prompter) {
    setObjectName("TfrmPrKb");
    setWindowTitle("导出、打印课程表");
    buildUi();
}

FrmPrKb::~FrmPrKb() = default;

// The ids are kept until actLoadData, which ticks exactly these. Call it before the dialog is
// shown for it to take effect.
void FrmPrKb::preselect(std::vector<int> classes, std::vector<int> teachers, std::vector<int> rooms) {
    preClasses_ = std::move(classes);
    preTeachers_ = std::move(teachers);
    preRooms_ = std::move(rooms);
}

void FrmPrKb::buildUi() {
    auto* root = new QHBoxLayout(this);
    auto* lists = new QHBoxLayout;
    const char* headNames[] = {"lblSelBan", "lblSelTea", "lblSelRoom"};
    const char* findNames[] = {"edtFindBan", "edtFindTea", "edtFindRoom"};
    const char* findButtons[] = {"btnFindBan", "btnFindTea", "btnFindRoom"};
    for (int w = 0; w < 3; ++w) {
        auto* box = new QVBoxLayout;
        lblHead_[w] = new QLabel(this);
        lblHead_[w]->setObjectName(headNames[w]);
        box->addWidget(lblHead_[w]);
        if (w < 2) {
            auto* pick = new QPushButton(w == 0 ? "年级◢" : "分组◢", this);
            pick->setObjectName(w == 0 ? "btnSelBan" : "btnSelTea");
            auto* menu = new QMenu(pick);
            menu->setObjectName(w == 0 ? "pmSelBan" : "pmSelTea");
            // The menu is rebuilt each time it opens, so it reflects the current grades and the
            // teacher groups now in the database. clear() drops the previous actions first.
            connect(menu, &QMenu::aboutToShow, this, [this, menu, w] {
                menu->clear();
                const model::SchoolModel& m = session_.model();
                if (w == 0) {
                    // Each grade 1..MaxJiID gets an action holding, by value, the ids of its
                    // classes. Classes whose BanInJi is 0 belong to no grade entry.
                    for (int g = 1; g <= m.MaxJiID; ++g) {
                        std::vector<int> ids;
                        for (int b = 1; b <= m.MaxBanID; ++b)
                            if (m.BanInJi[b] == g) ids.push_back(b);
                        QAction* a = menu->addAction(q(m.JiName[g]));
                        // The id is zero-padded to three digits, e.g. grade 7 gives MnSelBanZ007.
                        a->setObjectName(QString("MnSelBanZ%1").arg(g, 3, 10, QChar('0')));
                        connect(a, &QAction::triggered, this, [this, ids] { chooseGroup(0, ids); });
                    }
                } else if (store::Database* db = session_.db()) {
                    // Each teacher group from Z_Tea runs a second query on Z_TeaMD for its member
                    // ids. A database exception stops adding groups, but groups already added stay
                    // in the menu.
                    try {
                        auto st = db->prepare("SELECT ZId, ZMC FROM Z_Tea ORDER BY ZId");
                        while (st.next()) {
                            const int zid = static_cast<int>(st.integer(0));
                            std::vector<int> ids;
                            auto members = db->prepare("SELECT TeaId FROM Z_TeaMD WHERE ZId=?1");
                            members.bind(1, zid);
                            while (members.next()) ids.push_back(static_cast<int>(members.integer(0)));
                            QAction* a = menu->addAction(q(st.text(1)));
                            a->setObjectName(QString("MnSelTeaZ%1").arg(zid, 3, 10, QChar('0')));
                            connect(a, &QAction::triggered, this, [this, ids] { chooseGroup(1, ids); });
                        }
                    } catch (const std::exception&) {
                        // No groups to offer; 全选 and 不选 stay.
                    }
                }
                menu->addSeparator();
                connect(menu->addAction("全选"), &QAction::triggered, this, [this, w] {
                    // 全选 and 不选 set only row 0's tick in the TableList. fillList then shows
                    // whatever the list now holds for every row.
                    lists_[static_cast<std::size_t>(w)].setTicked(0, true);
                    fillList(w);
                });
                connect(menu->addAction("不选"), &QAction::triggered, this, [this, w] {
                    lists_[static_cast<std::size_t>(w)].setTicked(0, false);
                    fillList(w);
                });
            });
            pick->setMenu(menu);
            box->addWidget(pick);
        }
        lv_[w] = new QListWidget(this);
        lv_[w]->setObjectName(kListNames[w]);
        lv_[w]->setMaximumWidth(190);  // three lists and the options fit a 1024x768 screen
        // itemChanged also fires when fillList or listClicked set check states themselves;
        // filling_ keeps those calls from coming back into listClicked.
        connect(lv_[w], &QListWidget::itemChanged, this, [this, w](QListWidgetItem* item) {
            if (!filling_) listClicked(w, lv_[w]->row(item));
        });
        // The filter on the viewport handles the clicks on captions that eventFilter toggles.
        lv_[w]->viewport()->installEventFilter(this);
        box->addWidget(lv_[w], 1);
        auto* findRow = new QHBoxLayout;
        edtFind_[w] = new QLineEdit(this);
        edtFind_[w]->setObjectName(findNames[w]);
        auto* findButton = new QPushButton("查找", this);
        findButton->setObjectName(findButtons[w]);
        connect(findButton, &QPushButton::clicked, this, [this, w] { find(w); });
        connect(edtFind_[w], &QLineEdit::returnPressed, this, [this, w] { find(w); });
        findRow->addWidget(edtFind_[w]);
        findRow->addWidget(findButton);
        box->addLayout(findRow);
        lists->addLayout(box);
    }
    root->addLayout(lists, 3);

    auto* side = new QVBoxLayout;
    auto* paperRow = new QHBoxLayout;
    papers_ = new QButtonGroup(this);
    const auto& arrangements = paperArrangements();
    // Button ids 0–5 are indexes into paperArrangements. Button 0 stays checked unless the loaded
    // settings pick another.
    for (int i = 0; i < 6; ++i) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString("btnPaper%1").arg(i + 1));
        b->setText(q(arrangements[static_cast<std::size_t>(i)].code));
        b->setToolTip(q(arrangements[static_cast<std::size_t>(i)].hint));
        b->setCheckable(true);
        papers_->addButton(b, i);
        paperRow->addWidget(b);
    }
    papers_->button(0)->setChecked(true);
    side->addLayout(paperRow);
    auto* layoutRow = new QHBoxLayout;
    layouts_ = new QButtonGroup(this);
    const char* layoutHints[] = {"课程表格式：每日一行", "课程表格式：每节一行"};
    for (int i = 0; i < 2; ++i) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString("btnGdType%1").arg(i + 1));
        b->setText(i == 0 ? "每日一行" : "每节一行");
        b->setToolTip(layoutHints[i]);
        b->setCheckable(true);
        // Layout ids are 1 and 2, not 0 and 1, matching the value options() puts in o.layout.
        layouts_->addButton(b, i + 1);
        layoutRow->addWidget(b);
    }
    side->addLayout(layoutRow);

    auto* form = new QFormLayout;
    // n is 1 or 2. It selects font1 or font2 and the sample mode (1 = a subject name, 2 = a
    // teacher name). The checkbox enables or disables the font button and label together.
    auto fontRow = [&](QCheckBox*& chk, QPushButton*& btn, QLabel*& lbl, int n, const char* caption) {
        chk = new QCheckBox(caption, this);
        chk->setObjectName(QString("chkFont%1").arg(n));
        chk->setChecked(true);
        btn = new QPushButton("字体", this);
        btn->setObjectName(QString("btnFont%1").arg(n));
        lbl = new QLabel(this);
        lbl->setObjectName(QString("lblFont%1").arg(n));
        connect(chk, &QCheckBox::toggled, btn, &QWidget::setEnabled);
        connect(chk, &QCheckBox::toggled, lbl, &QWidget::setEnabled);
        connect(btn, &QPushButton::clicked, this, [this, n] {
            FontChoice& f = n == 1 ? settings_.font1 : settings_.font2;
            // choose gives back the values it was given when the user cancels, so assigning its
            // result to f unconditionally is harmless.
            f = FrmFont::choose(f, fontSampleText(session_.model(), n), this);
            showFonts();
        });
        auto* row = new QHBoxLayout;
        row->addWidget(chk);
        row->addWidget(btn);
        row->addWidget(lbl, 1);
        form->addRow(row);
    };
    fontRow(chkFont1_, btnFont1_, lblFont1_, 1, "显示科目");
    fontRow(chkFont2_, btnFont2_, lblFont2_, 2, "显示教师（班级）");

    auto* btnSide = new QPushButton("页边距", this);
    btnSide->setObjectName("btnSide");
    connect(btnSide, &QPushButton::clicked, this, [this] {
        const int paper = papers_->checkedId();
        // Paper ids 0, 2 and 4 are passed as landscape, which makes FrmSetSide check the margins
        // against the long side as width.
        FrmSetSide dialog(margins_, paper == 0 || paper == 2 || paper == 4, this);
        if (dialog.exec() == QDialog::Accepted) margins_ = dialog.margins();
    });
    lblLine_ = new QLabel(this);
    lblLine_->setObjectName("lblLine");
    pmLine_ = new QMenu(this);
    pmLine_->setObjectName("pmLine");
    const char* lineNames[] = {"巨粗", "粗线", "双线", "细线"};
    for (int i = 0; i < 4; ++i) {
        QAction* a = pmLine_->addAction(lineNames[i]);
        a->setCheckable(true);
        // The action index i is the style stored in outLine_ and in the ini file as outLine.
        connect(a, &QAction::triggered, this, [this, i] { setOuterLine(i); });
    }
    auto* lineButton = new QToolButton(this);
    lineButton->setObjectName("btnLine");
    lineButton->setText("▼");
    // Opens the line menu just below the ▼ button.
    connect(lineButton, &QToolButton::clicked, this, [this, lineButton] { pmLine_->popup(lineButton->mapToGlobal(QPoint(0, lineButton->height()))); });
    auto* sideRow = new QHBoxLayout;
    sideRow->addWidget(btnSide);
    sideRow->addWidget(lblLine_);
    sideRow->addWidget(lineButton);
    form->addRow(sideRow);

    cbbBigFont_ = new QComboBox(this);
    cbbBigFont_->setObjectName("cbbBigFont");
    // The combo index is saved as ini bigFont and clamped to 0..2 when loaded.
    for (const char* c : kOverflowChoices) cbbBigFont_->addItem(c);
    form->addRow("文字太多时：", cbbBigFont_);
    edtWuke_ = new QLineEdit(this);
    edtWuke_->setObjectName("edtWuke");
    edtWuke_->setToolTip("填写于空课处（只针对班级表）。如：“自习”（不填即留空）");
    form->addRow("班级空课填：", edtWuke_);
    chkPrTime_ = new QCheckBox("起止时间", this);
    chkPrTime_->setObjectName("chkPrTime");
    chkTeaJie_ = new QCheckBox("教师节数", this);
    chkTeaJie_->setObjectName("chkTeaJie");
    chkTeaJie_->setToolTip("打印教师表的教师节数");
    auto* checks = new QHBoxLayout;
    checks->addWidget(chkPrTime_);
    checks->addWidget(chkTeaJie_);
    form->addRow(checks);
    edtTimeHead_ = new QLineEdit(this);
    edtTimeHead_->setObjectName("edtTimeHead");
    form->addRow("副标题：", edtTimeHead_);
    edtBottomText_ = new QLineEdit(this);
    edtBottomText_->setObjectName("edtBottomText");
    form->addRow("底　注：", edtBottomText_);
    edtXiaoName_ = new QLineEdit(this);
    edtXiaoName_->setObjectName("edtXiaoName");
    edtXiaoName_->setToolTip("印在每张表的左上角（不填即不印）");
    form->addRow("学校名称：", edtXiaoName_);
    imgColor_ = new QToolButton(this);
    imgColor_->setObjectName("imgColor");
    imgColor_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    imgColor_->setIconSize(QSize(40, 12));
    imgColor_->setToolTip("多彩课表设置");
    // openColours is optional. After it returns, colours are reloaded from the database and the
    // swatches redrawn. actLoadData disables this button when openColours is unset.
    connect(imgColor_, &QToolButton::clicked, this, [this] {
        if (!openColours) return;
        openColours(this);
        loadColours();
        showColourState();
    });
    form->addRow(imgColor_);
    side->addLayout(form);
    side->addStretch(1);

    // This panel stays hidden except while setRunning(true) is in effect.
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
    btnOutExcel_ = new QPushButton("导出为电子表格", this);
    btnOutExcel_->setObjectName("btnOutExcel");
    btnOutExcel_->setToolTip("导出为Excel或Wps表格");
    btnPr_ = new QPushButton("直接打印", this);
    btnPr_->setObjectName("btnPr");
    btnPr_->setToolTip("导出后立即打印");
    btnCancel_ = new QPushButton("关闭", this);
    btnCancel_->setObjectName("btnCancel");
    btnCancel_->setToolTip("返回");
    connect(btnOutExcel_, &QPushButton::clicked, this, &FrmPrKb::exportToFile);
    connect(btnPr_, &QPushButton::clicked, this, &FrmPrKb::printDirectly);
    // 关闭 goes to the reject override, which only sets cancel_ while an export is running.
    connect(btnCancel_, &QPushButton::clicked, this, &FrmPrKb::reject);
    buttons->addWidget(btnOutExcel_);
    buttons->addWidget(btnPr_);
    buttons->addWidget(btnCancel_);
    side->addLayout(buttons);
    root->addLayout(side, 2);
}

void FrmPrKb::showEvent(QShowEvent* event) {
    // actLoadData runs before the base show on every show, so ticks and options are reset from the
    // stored settings each time the dialog appears.
    actLoadData();
    QDialog::showEvent(event);
}

void FrmPrKb::actLoadData() {
    const timetable::TimetableState* state = session_.timetable();
    const model::SchoolModel& m = session_.model();
    std::vector<std::pair<int, std::string>> classes, teachers;
    // Classes are ordered by grade starting from grade 0, then by class id within a grade. Classes
    // with no grade come first.
    for (int g = 0; g <= m.MaxJiID; ++g)
        for (int b = 1; b <= m.MaxBanID; ++b)
            if (m.BanInJi[b] == g) classes.emplace_back(b, m.BanName[b]);
    for (int t = 1; t <= m.TeaOldNum; ++t) teachers.emplace_back(t, m.TeaName[t]);
    lists_.clear();
    lists_.emplace_back(TableKind::Class, classes);
    lists_.emplace_back(TableKind::Teacher, teachers);
    lists_.emplace_back(TableKind::Room, timetable::roomPicker(m));
    lists_[0].tickOnly(preClasses_);
    lists_[1].tickOnly(preTeachers_);
    lists_[2].tickOnly(preRooms_);
    for (int w = 0; w < 3; ++w) fillList(w);

    const QDate today = QDate::currentDate();
    // Defaults for the current year and month are used unless PrintSettings::load succeeds.
    settings_ = PrintSettings::defaults(today.year(), today.month());
    if (store::Database* db = session_.db()) {
        auto loaded = PrintSettings::load(*db, today.year(), today.month());
        if (loaded) settings_ = *loaded;
    }
    settings_.applyFontFallback(session_.view().KaiTiName, s(QApplication::font().family()));
    // If no arrangement's code matches settings_.Paper, whichever button was already checked stays
    // checked.
    for (int i = 0; i < 6; ++i)
        if (settings_.Paper == paperArrangements()[static_cast<std::size_t>(i)].code) papers_->button(i)->setChecked(true);
    // KbDayLayout 1 checks id 2 (每节一行); any other value checks id 1 (每日一行).
    layouts_->button(session_.view().KbDayLayout == 1 ? 2 : 1)->setChecked(true);
    // 起止时间 starts ticked only when the model has any period times.
    chkPrTime_->setChecked(anyPeriodTimes(m));
    edtTimeHead_->setText(q(settings_.TimeHead));
    edtBottomText_->setText(q(settings_.BottomText));
    edtWuke_->setText(ini_.blankKe);
    cbbBigFont_->setCurrentIndex(std::clamp(ini_.bigFont, 0, 2));
    // The ini holds whole numbers in top, bottom, left, right order; saveSetting truncates them
    // back to int.
    margins_ = {static_cast<double>(ini_.paperSideT), static_cast<double>(ini_.paperSideB),
                static_cast<double>(ini_.paperSideL), static_cast<double>(ini_.paperSideR)};
    setOuterLine(std::clamp(ini_.outLine, 0, 3));
    showFonts();
    // The school name as loaded is kept so saveSetting writes it only when it has changed.
    storedSchoolName_.clear();
    if (store::Database* db = session_.db()) storedSchoolName_ = loadSchoolName(*db);
    edtXiaoName_->setText(q(storedSchoolName_));
    loadColours();
    showColourState();
    imgColor_->setEnabled(static_cast<bool>(openColours));
    (void)state;
}

void FrmPrKb::loadColours() {
    const model::SchoolModel& m = session_.model();
    // The vector is indexed by subject id 0..KemuOldNum and zero-filled before loading. Ids
    // outside that range are skipped, and entries set before an exception are kept.
    subjectColours_.assign(static_cast<std::size_t>(std::max(m.KemuOldNum, 0)) + 1, 0);
    store::Database* db = session_.db();
    if (!db) return;
    try {
        for (const auto& c : model::SubjectColours::load(*db))
            if (c.kemuid >= 0 && c.kemuid <= m.KemuOldNum) subjectColours_[static_cast<std::size_t>(c.kemuid)] = c.colour;
    } catch (const std::exception&) {
        // No colours: the tables stay black and white.
    }
}

void FrmPrKb::showColourState() {
    // Four swatches: the first subjects' colours when colouring is on, greys when off.
    QPixmap picture(40, 12);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    const bool on = ini_.color == 1;
    std::vector<QColor> swatches;
    // Only non-zero colours are used, in subject-id order, up to four.
    if (on)
        for (int64_t c : subjectColours_)
            if (c > 0 && swatches.size() < 4) {
                const spreadsheet::Color rgb = model::colourOfBgr(c);
                swatches.emplace_back(rgb.red(), rgb.green(), rgb.blue());
            }
    const QColor greys[] = {QColor(60, 60, 60), QColor(120, 120, 120), QColor(170, 170, 170), QColor(215, 215, 215)};
    // Box i covers x from 10·i to 10·i+9 in the 40×12 picture. When colouring is on but fewer than
    // four colours exist, the remaining boxes are white.
    for (int i = 0; i < 4; ++i) {
        const QColor fill = i < static_cast<int>(swatches.size()) ? swatches[static_cast<std::size_t>(i)] : on ? QColor(Qt::white) : greys[i];
        painter.fillRect(i * 10, 0, 9, 11, fill);
        painter.setPen(QColor(90, 90, 90));
        painter.drawRect(i * 10, 0, 9, 11);
    }
    painter.end();
    imgColor_->setIcon(QIcon(picture));
    imgColor_->setText(on ? "多彩课表：开" : "多彩课表：关");
}

bool FrmPrKb::eventFilter(QObject* watched, QEvent* event) {
    // A click on an item more than 18 pixels right of its left edge ticks or
    // unticks it as its box does; the box itself is the list's own.
    if (event->type() != QEvent::MouseButtonRelease) return QDialog::eventFilter(watched, event);
    for (int w = 0; w < 3; ++w) {
        if (!lv_[w] || watched != lv_[w]->viewport()) continue;
        auto* mouse = static_cast<QMouseEvent*>(event);
        // While an export runs, clicks go back to the list unhandled.
        if (mouse->button() != Qt::LeftButton || running_) return false;
        const QPoint at = mouse->position().toPoint();
        QListWidgetItem* item = lv_[w]->itemAt(at);
        // Example: a release 30 px right of the item's left edge toggles it, while one at 10 px is
        // left to the list. Returning true after the toggle keeps the list from handling the
        // release too; the new check state reaches listClicked through itemChanged.
        if (!item || at.x() - lv_[w]->visualItemRect(item).left() <= kCaptionClick) return false;
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// filling_ is held while rebuilding, so setCheckState here does not call listClicked. Each item
// keeps its id in UserRole.
void FrmPrKb::fillList(int which) {
    filling_ = true;
    QListWidget* lv = lv_[which];
    const TableList& list = lists_[static_cast<std::size_t>(which)];
    lv->clear();
    for (int i = 0; i < list.size(); ++i) {
        auto* item = new QListWidgetItem(q(list.caption(i)), lv);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(list.ticked(i) ? Qt::Checked : Qt::Unchecked);
        item->setData(Qt::UserRole, list.id(i));
    }
    filling_ = false;
    refreshHeaders();
}

void FrmPrKb::listClicked(int which, int row) {
    TableList& list = lists_[static_cast<std::size_t>(which)];
    // The clicked row goes to the TableList first. Every row is then redrawn from the list, so any
    // rows the list changed along with it show its state.
    list.setTicked(row, lv_[which]->item(row)->checkState() == Qt::Checked);
    filling_ = true;
    for (int i = 0; i < list.size(); ++i)
        lv_[which]->item(i)->setCheckState(list.ticked(i) ? Qt::Checked : Qt::Unchecked);
    filling_ = false;
    refreshHeaders();
}

void FrmPrKb::refreshHeaders() {
    // The size guard keeps the header labels untouched before actLoadData has created the three
    // TableLists.
    for (int w = 0; w < 3 && w < static_cast<int>(lists_.size()); ++w)
        lblHead_[w]->setText(q(lists_[static_cast<std::size_t>(w)].header()));
}

void FrmPrKb::find(int which) {
    // The search starts from the current row and is done by TableList::find; a negative result
    // means nothing matched and the selection stays put.
    const int found = lists_[static_cast<std::size_t>(which)].find(s(edtFind_[which]->text()), lv_[which]->currentRow());
    if (found < 0) return;
    lv_[which]->setCurrentRow(found);
    lv_[which]->scrollToItem(lv_[which]->item(found));
}

void FrmPrKb::chooseGroup(int which, const std::vector<int>& ids) {
    lists_[static_cast<std::size_t>(which)].tickOnly(ids);
    fillList(which);
    // The loop starts at row 1 and scrolls to each ticked row in turn, so the view ends at the
    // last ticked row.
    for (int i = 1; i < lv_[which]->count(); ++i)
        if (lv_[which]->item(i)->checkState() == Qt::Checked) lv_[which]->scrollToItem(lv_[which]->item(i));
}

void FrmPrKb::showFonts() {
    lblFont1_->setText(q(fontLabel(settings_.font1)));
    lblFont2_->setText(q(fontLabel(settings_.font2)));
}

void FrmPrKb::setOuterLine(int style) {
    outLine_ = style;
    lblLine_->setText(outerLineLabel(style));
    const auto actions = pmLine_->actions();
    // Exactly the action whose index equals style ends up checked.
    for (int i = 0; i < actions.size(); ++i) actions[i]->setChecked(i == style);
}

TimetableExportOptions FrmPrKb::options() const {
    TimetableExportOptions o;
    o.layout = layouts_->checkedId() == 2 ? 2 : 1;
    // checkedId is -1 when no button is checked; max(…, 0) then falls back to arrangement 0.
    o.paper = paperArrangements()[static_cast<std::size_t>(std::max(papers_->checkedId(), 0))].code;
    o.margins = margins_;
    o.font1 = settings_.font1;
    o.font2 = settings_.font2;
    o.showFirst = chkFont1_->isChecked();
    o.showSecond = chkFont2_->isChecked();
    o.blankText = s(edtWuke_->text());
    o.coloured = ini_.color == 1;
    o.subjectColours = subjectColours_;
    o.headerColour = ini_.color_til;
    o.outLine = outLine_;
    o.bigFont = cbbBigFont_->currentIndex();
    o.printTimes = chkPrTime_->isChecked();
    o.teacherCount = chkTeaJie_->isChecked();
    o.subtitle = s(edtTimeHead_->text());
    o.note = s(edtBottomText_->text());
    o.kaiTiName = session_.view().KaiTiName;
    o.pageSetup = ui_base::hasPrinter();
    return o;
}

// Renders the school name as a PNG and returns its bytes; an empty name returns an empty string.
std::string FrmPrKb::schoolPicture() const {
    const QString name = edtXiaoName_->text();
    if (name.isEmpty()) return {};
    QFont font("黑体", 12);
    const QFontMetrics metrics(font);
    // The width is the advance of "一" times the number of characters, plus 2. Example: four
    // characters at 16 px each give 66 px.
    const int width = metrics.horizontalAdvance(QString("一")) * static_cast<int>(name.size()) + 2;
    const int height = metrics.boundingRect(QString("|")).height() + 2;
    QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(image.rect(), Qt::AlignLeft | Qt::AlignVCenter, name);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// While running, both export buttons are disabled and 关闭 reads 取消, because reject then only
// cancels.
void FrmPrKb::setRunning(bool on) {
    running_ = on;
    btnOutExcel_->setEnabled(!on);
    btnPr_->setEnabled(!on);
    btnOutExcel_->setText(on ? "正在导出..." : "导出为电子表格");
    btnCancel_->setText(on ? "取消" : "关闭");
    pnlLoading_->setVisible(on);
    if (on) shpLoading_->setValue(0);
}

void FrmPrKb::exportToFile() { outExcelKb(false); }
void FrmPrKb::printDirectly() { outExcelKb(true); }

void FrmPrKb::outExcelKb(bool print) {
    // Does nothing while a build is running or before actLoadData has made all three lists.
    if (running_ || lists_.size() < 3) return;
    TimetableSelection selection{lists_[0].tickedIds(), lists_[1].tickedIds(), lists_[2].tickedIds()};
    if (selection.count() == 0) {
        prompter_.inform("导出课程表", kNoSelection, Severity::Information);
        return;
    }
    const timetable::TimetableState* state = session_.timetable();
    // Without a loaded timetable it returns with no notice.
    if (!state || !state->loaded()) return;
    QTemporaryDir printFolder;  // direct print: a private folder, removed on every way out
    QString path;
    if (print) {
        if (!printFolder.isValid()) {
            prompter_.inform(kPrintFailedTitle, kPrintFailed, Severity::Information);
            return;
        }
        path = printFolder.filePath("课程表.xlsx");
    } else {
        const QDateTime now = QDateTime::currentDateTime();
        // Month, day, hour and minute are not zero-padded.
        const QString name = QString("课程表%1.%2.%3  %4.%5.xlsx")
                                 .arg(now.date().year())
                                 .arg(now.date().month())
                                 .arg(now.date().day())
                                 .arg(now.time().hour())
                                 .arg(now.time().minute());
        auto chosen = prompter_.chooseFile("导出为电子表格", spreadsheet::kSaveFilter, true, s(name));
        if (!chosen) return;
        path = q(spreadsheet::withXlsxExtension(*chosen));
    }
    TimetableExportOptions o = options();
    o.schoolPicturePng = schoolPicture();
    setRunning(true);
    cancel_ = false;
    spreadsheet::Workbook book;
    shpLoading_->setRange(0, selection.count());
    // The callback moves the progress bar and processes events, so 取消 or closing can set cancel_
    // in the middle of the build. Returning false asks the build to stop.
    auto built = TimetableExport(*state, o).build(book, selection, [this](int done, int) {
        shpLoading_->setValue(done);
        QApplication::processEvents();
        return !cancel_;
    });
    // Running mode is switched off before the result is checked, so the buttons come back after a
    // failure or a cancel too.
    setRunning(false);
    if (!built) {
        prompter_.inform("导出课程表", built.message(), Severity::Information);
        return;
    }
    if (!print) {
        std::string failure = "生成Excel程序出错，请联系微信\n";
        failure += model::kSpreadsheetSupportLine;
        ui_base::saveWorkbookAndShow(book, path, prompter_, "导出课程表", failure);
        return;
    }
    // For direct print, the workbook is saved into the temporary folder and that file is handed to
    // printWorkbook.
    if (Status saved = book.saveAs(s(path)); !saved) {
        prompter_.inform(kPrintFailedTitle, kPrintFailed, Severity::Information);
        return;
    }
    ui_base::printWorkbook(path, prompter_, kPrintFailedTitle, kPrintFailed);
}

void FrmPrKb::saveSetting() {
    settings_.Paper = paperArrangements()[static_cast<std::size_t>(std::max(papers_->checkedId(), 0))].code;
    settings_.TimeHead = s(edtTimeHead_->text());
    settings_.BottomText = s(edtBottomText_->text());
    // PrintSettings and the school name are written only with a database that may be modified. The
    // store result of the settings is ignored.
    if (store::Database* db = session_.db(); db && session_.canModify()) {
        (void)settings_.store(*db);
        const std::string name = s(edtXiaoName_->text());
        // storedSchoolName_ is updated only when the store succeeds, so it keeps following what
        // the database holds.
        if (name != storedSchoolName_ && storeSchoolName(*db, name)) storedSchoolName_ = name;
    }
    ini_.blankKe = edtWuke_->text();
    ini_.bigFont = cbbBigFont_->currentIndex();
    ini_.outLine = outLine_;
    ini_.paperSideT = static_cast<int>(margins_.top);
    ini_.paperSideB = static_cast<int>(margins_.bottom);
    ini_.paperSideL = static_cast<int>(margins_.left);
    ini_.paperSideR = static_cast<int>(margins_.right);
    // The ini values are saved whether or not the database allowed changes. The margins lose any
    // fraction when cast to int.
    ui_base::SaveIni(ini_);
}

void FrmPrKb::closeEvent(QCloseEvent* event) {
    // While running, the close is refused and the build is asked to stop; the window stays open
    // until the build returns.
    if (running_) {
        cancel_ = true;
        event->ignore();
        return;
    }
    saveSetting();
    QDialog::closeEvent(event);
}

void FrmPrKb::reject() {
    // Escape and the 取消/关闭 button both arrive here. While an export runs they only set cancel_.
    if (running_) {
        cancel_ = true;
        return;
    }
    saveSetting();
    QDialog::reject();
}

// ---- margins ------------------------------------------------------------------------

FrmSetSide::FrmSetSide(const Margins& margins, bool landscape, QWidget* parent)
    : QDialog(parent), landscape_(landscape) {
    setObjectName("TfrmSetSide");
    setWindowTitle("纸张页边距");
    auto* form = new QFormLayout(this);
    const char* names[] = {"edtTop", "edtBottom", "edtLeft", "edtRight"};
    const char* captions[] = {"上", "下", "左", "右"};
    const double values[] = {margins.top, margins.bottom, margins.left, margins.right};
    for (int i = 0; i < 4; ++i) {
        edt_[i] = new QSpinBox(this);
        edt_[i]->setObjectName(names[i]);
        // Each margin is in millimetres, limited to 0–297, and every change re-checks whether 确定
        // may be pressed.
        edt_[i]->setRange(0, 297);
        edt_[i]->setValue(static_cast<int>(values[i]));
        connect(edt_[i], &QSpinBox::valueChanged, this, &FrmSetSide::check);
        form->addRow(captions[i], edt_[i]);
    }
    form->addRow(new QLabel("单位：毫米", this));
    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton("确定(&O)", QDialogButtonBox::AcceptRole);
    ok_->setObjectName("btnOk");
    buttons->addButton("取消(&C)", QDialogButtonBox::RejectRole)->setObjectName("btnCancel");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
    // Runs once at the end so 确定 starts in the right state for the margins given.
    check();
}

Margins FrmSetSide::margins() const {
    return {static_cast<double>(edt_[0]->value()), static_cast<double>(edt_[1]->value()),
            static_cast<double>(edt_[2]->value()), static_cast<double>(edt_[3]->value())};
}

void FrmSetSide::check() {
    // Landscape swaps the A4 sides, so width is the long side. 确定 is disabled whenever
    // leavesPrintableArea rejects the margins for that page.
    const double width = landscape_ ? kA4Long : kA4Short, height = landscape_ ? kA4Short : kA4Long;
    ok_->setEnabled(leavesPrintableArea(margins(), width, height));
}

}  // namespace karvela::output
