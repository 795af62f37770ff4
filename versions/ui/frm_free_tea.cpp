/*
 * Serves two uses of one dialog: a query of which teachers are free or busy in chosen slots of the
 * timetable in force today (openFreeTeacherQuery), and a substitution tool opened over an already
 * loaded timetable state (openSubstitution). The dialog keeps a grid of SlotLabels, one for each
 * slot J, over the query's JieVar array. A press on a label toggles its entry, repaints it and
 * reruns ReShowTea to refill the teacher list. Preview, export and confirm all read that list.
 * Confirm hands the query and the chosen teacher to ChnTea and keeps the result as the dialog's
 * outcome. Each constructor sets up query_ (and the shown view's texts) before build runs, because
 * build reads them.
 */
#include "versions/ui/frm_free_tea.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <ctime>

#include "common/pinyin.h"
#include "model/school_loader.h"
#include "model/school_model.h"
#include "output/workload_sheets.h"
#include "session/session.h"
#include "spreadsheet/cell_style.h"
#include "spreadsheet/workbook.h"
#include "store/database.h"
#include "ui_base/app_paths.h"
#include "ui_base/frm_tmp_kb.h"
#include "ui_base/workbook_save.h"
#include "versions/temporary_timetables.h"
#include "versions/ui/frm_sel_ke.h"
#include "versions/week_preview.h"

namespace karvela::versions::ui {

namespace {

// TColor values of the grid: unselected, "空闲", "有课"; hovering adds kHover.
constexpr unsigned kGrey = 14540253, kGreen = 43100, kOrange = 27888, kHover = 921102;
const QColor kHeaderFill(86, 84, 84);

// Grid values are packed as BGR integers. Converting them through spreadsheet::Color gives the
// grid labels and the preview cells the same colour for the same value.
QColor fromColourValue(unsigned value) {
    const spreadsheet::Color c = spreadsheet::Color::fromBgr(value);
    return QColor(c.red(), c.green(), c.blue());
}

// Without setAutoFillBackground a QLabel does not paint its Window role, so the fill would not
// show.
void paintLabel(QLabel* label, const QColor& fill, const QColor& text) {
    QPalette p = label->palette();
    p.setColor(QPalette::Window, fill);
    p.setColor(QPalette::WindowText, text);
    label->setPalette(p);
    label->setAutoFillBackground(true);
}

QLabel* headerLabel(const QString& name, const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setAlignment(Qt::AlignCenter);
    paintLabel(l, kHeaderFill, Qt::white);
    return l;
}

// The button never becomes the dialog's default through focus. This way Enter in the find box
// reaches returnPressed and no button is pressed.
QPushButton* button(const char* name, const char* text, QWidget* parent) {
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

// The member `slots` of a view meets a Qt keyword macro.
#pragma push_macro("slots")
#undef slots
// The view's member is named slots, which Qt's keyword macro would erase. The macro is lifted only
// around this accessor.
const std::vector<timetable::SlotView>& viewSlots(const timetable::TimetableView& v) { return v.slots; }
#pragma pop_macro("slots")

// The screen the window is (or will be) on is low: the preview is a window to close with Esc.
bool lowScreen(const QWidget* w) {
    // Uses the widget's own screen when it has one, otherwise the primary screen. A low screen has
    // an available height of 700 pixels or less.
    const QScreen* screen = w->screen() ? w->screen() : QApplication::primaryScreen();
    return screen && screen->availableGeometry().height() <= 700;
}

}  // namespace

// ---- SlotLabel --------------------------------------------------------------------------------

SlotLabel::SlotLabel(int J, QWidget* parent) : QLabel(parent), J_(J) {
    setObjectName(QString("LabK%1").arg(J));
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setMinimumSize(36, 18);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// Keeps only the base value. The hover offset is added at paint time, so leaving the label
// restores the colour exactly.
void SlotLabel::setColourValue(unsigned value) {
    value_ = value;
    repaintColour();
}

// The hover offset is added to the packed integer itself; for example, kGrey 14540253 shows as
// 15461355 while hovered.
QColor SlotLabel::shownColour() const { return fromColourValue(value_ + (hovered_ ? kHover : 0)); }

void SlotLabel::repaintColour() { paintLabel(this, shownColour(), Qt::black); }

// Only the left button selects a slot. Other buttons still reach QLabel's handler.
void SlotLabel::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) emit pressed(J_);
    QLabel::mousePressEvent(e);
}

void SlotLabel::enterEvent(QEnterEvent* e) {
    hovered_ = true;
    repaintColour();
    QLabel::enterEvent(e);
}

void SlotLabel::leaveEvent(QEvent* e) {
    hovered_ = false;
    repaintColour();
    QLabel::leaveEvent(e);
}

// ---- FrmFreeTea -------------------------------------------------------------------------------

FrmFreeTea::FrmFreeTea(session::Session& session, timetable::TimetableState& state, QWidget* parent)
    : QDialog(parent), session_(session), state_(state), query_(FreeQuery::forSlots(state.S())) {
    // Query mode: no shown timetable, and viewTexts_ stays empty. That is harmless because
    // showSlot reads viewTexts_ only in substitution mode.
    build();
}

// Substitution mode: the query is made with the extra true argument, and every method branches on
// query_.substitution. The shown timetable decides the texts that the grid cells repeat.
FrmFreeTea::FrmFreeTea(session::Session& session, timetable::TimetableState& state, const ShownTimetable& shown,
                       QWidget* parent)
    : QDialog(parent), session_(session), state_(state), query_(FreeQuery::forSlots(state.S(), true)), shown_(shown) {
    query_.teacherView = shown.teacherView;
    query_.shownId = shown.id;
    // The grid shows the cells of the main timetable view.
    viewTexts_.assign(static_cast<std::size_t>(state.S()) + 2, QString());
    if (state.loaded()) {
        // A view is built only for a teacher or class id inside the state's range. Any other id
        // leaves the grid texts blank.
        const bool teacher = shown.teacherView && shown.id >= 1 && shown.id <= state.teachers();
        const bool cls = !shown.teacherView && shown.id >= 1 && shown.id <= state.classes();
        if (teacher || cls) {
            const timetable::TimetableView view = teacher ? timetable::ShowKeBiao_T(state, shown.id, shown.options)
                                                          : timetable::ShowKeBiao_B(state, shown.id, shown.options);
            // Slot views outside 1..S() are skipped so that they cannot index past viewTexts_.
            for (const timetable::SlotView& v : viewSlots(view))
                if (v.J >= 1 && v.J <= state.S()) viewTexts_[static_cast<std::size_t>(v.J)] = QString::fromStdString(v.text);
        }
    }
    build();
}

FrmFreeTea::~FrmFreeTea() = default;

// The substitution tool reads the working state at its current undo position (AtdoNum). The query
// reads position 0, where loadInForce puts the rows of the tasks in force.
int FrmFreeTea::readPosition() const { return query_.substitution ? state_.AtdoNum() : 0; }

// An unselected slot is always grey. In substitution mode every selected slot is orange. In the
// query a slot is green when kFree and orange otherwise.
unsigned FrmFreeTea::colourValue(int v, bool substitution) {
    if (v == kUnselected) return kGrey;
    if (substitution) return kOrange;
    return v == kFree ? kGreen : kOrange;
}

void FrmFreeTea::build() {
    // This one flag chooses the title, the captions, whether the tool panel shows, the size and
    // the placement.
    const bool tool = query_.substitution;
    setObjectName("frmFreeTea");
    setWindowTitle(tool ? "临时代课" : "查询空闲或有课的老师");

    auto* gridHost = new QWidget(this);
    buildGrid(gridHost);
    auto* gridCaption = new QLabel(tool ? "　1.选择代课节次(可多选)" : "　点击要查询的节次：", this);
    gridCaption->setObjectName("lblKbCaption");
    auto* listCaption = new QLabel(tool ? "　2.选择代课老师(单选)：" : "　查询结果(双击打开课表)：", this);
    listCaption->setObjectName("lblTeaCaption");

    lvTea_ = new QListWidget(this);
    lvTea_->setObjectName("lvTea");
    // With ActionsContextMenu, a right-click on the list offers the N1 action that opens the
    // preview.
    lvTea_->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* n1 = new QAction("打开课表", lvTea_);
    n1->setObjectName("N1");
    lvTea_->addAction(n1);
    connect(n1, &QAction::triggered, this, &FrmFreeTea::openPreview);
    // A double-click confirms the substitution in the tool and opens the teacher's timetable in
    // the query.
    connect(lvTea_, &QListWidget::itemDoubleClicked, this, [this] {
        if (query_.substitution) confirm();
        else openPreview();
    });
    // The preview follows the current teacher only while it is visible. A hidden preview is
    // refreshed when openPreview runs.
    connect(lvTea_, &QListWidget::currentItemChanged, this, [this] {
        if (preview_ && preview_->isVisible()) refreshPreview();
    });

    auto* rb1 = new QRadioButton("列表", this);
    rb1->setObjectName("rb1");
    auto* rb2 = new QRadioButton("图标", this);
    rb2->setObjectName("rb2");
    rb1->setChecked(true);
    auto* views = new QButtonGroup(this);
    views->addButton(rb1);
    views->addButton(rb2);
    // Only rb1 is connected. Because the group is exclusive, checking rb2 unchecks rb1 and
    // switches the list to icon mode, re-laid out on resize.
    connect(rb1, &QRadioButton::toggled, this, [this](bool list) {
        lvTea_->setViewMode(list ? QListView::ListMode : QListView::IconMode);
        if (!list) lvTea_->setResizeMode(QListView::Adjust);
    });

    edtFn_ = new QLineEdit(this);
    edtFn_->setObjectName("edtFn");
    edtFn_->setPlaceholderText("名称/拼音简码");
    connect(edtFn_, &QLineEdit::returnPressed, this, &FrmFreeTea::findTeacher);
    auto* btnFn = button("btnFn", "查找教师(Enter)", this);
    connect(btnFn, &QPushButton::clicked, this, &FrmFreeTea::findTeacher);
    auto* btnClear = button("btnClear", "复位重选", this);
    connect(btnClear, &QPushButton::clicked, this, &FrmFreeTea::clearSelection);
    auto* btnToExcel = button("btnToExcel", "导出名单", this);
    connect(btnToExcel, &QPushButton::clicked, this, &FrmFreeTea::exportList);

    // The tool's own controls, hidden in the query.
    auto* toolBox = new QWidget(this);
    toolBox->setObjectName("pnlChn");
    chkOnlyKe_ = new QCheckBox("只显示同科", toolBox);
    chkOnlyKe_->setObjectName("chkOnlyKe");
    chkOnlyJi_ = new QCheckBox("只显示同级", toolBox);
    chkOnlyJi_->setObjectName("chkOnlyJi");
    chkOnlyBan_ = new QCheckBox("只显示同班", toolBox);
    chkOnlyBan_->setObjectName("chkOnlyBan");
    connect(chkOnlyKe_, &QCheckBox::toggled, this, [this](bool on) {
        query_.onlyKe = on;
        reShowTea();
    });
    // "只显示同级" and "只显示同班" exclude each other; the core keeps the rule,
    // the boxes show it.
    auto syncFilters = [this] {
        // Blocks the boxes' signals while they are set from query_, so that setChecked does not
        // re-enter these handlers. setOnlyJi or setOnlyBan may have cleared the other flag, and
        // the boxes now show that.
        const QSignalBlocker a(chkOnlyJi_), b(chkOnlyBan_);
        chkOnlyJi_->setChecked(query_.onlyJi);
        chkOnlyBan_->setChecked(query_.onlyBan);
        reShowTea();
    };
    connect(chkOnlyJi_, &QCheckBox::toggled, this, [this, syncFilters](bool on) {
        query_.setOnlyJi(on);
        syncFilters();
    });
    connect(chkOnlyBan_, &QCheckBox::toggled, this, [this, syncFilters](bool on) {
        query_.setOnlyBan(on);
        syncFilters();
    });
    auto* btnSelKe = button("btnSelKe", "改变科目", toolBox);
    connect(btnSelKe, &QPushButton::clicked, this, &FrmFreeTea::chooseSubject);
    auto* btnCancelKe = button("btnCancelKe", "取消改变科目", toolBox);
    connect(btnCancelKe, &QPushButton::clicked, this, &FrmFreeTea::cancelSubject);
    lblKe_ = new QLabel("不改变科目", toolBox);
    lblKe_->setObjectName("lblKe");
    auto* btnOK = button("btnOK", "确定代课", toolBox);
    connect(btnOK, &QPushButton::clicked, this, &FrmFreeTea::confirm);
    auto* btnCancel = button("btnCancel", "取消", toolBox);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* filters = new QHBoxLayout;
    filters->addWidget(chkOnlyKe_);
    filters->addWidget(chkOnlyJi_);
    filters->addWidget(chkOnlyBan_);
    filters->addStretch();
    auto* subject = new QHBoxLayout;
    subject->addWidget(btnSelKe);
    subject->addWidget(lblKe_, 1);
    subject->addWidget(btnCancelKe);
    auto* confirmRow = new QHBoxLayout;
    confirmRow->addStretch();
    confirmRow->addWidget(btnOK);
    confirmRow->addWidget(btnCancel);
    auto* toolLayout = new QVBoxLayout(toolBox);
    toolLayout->setContentsMargins(0, 0, 0, 0);
    toolLayout->addLayout(filters);
    toolLayout->addLayout(subject);
    toolLayout->addLayout(confirmRow);
    // Hides the substitution controls in the query, where only the grid, the list, find and export
    // remain.
    toolBox->setVisible(tool);

    auto* left = new QVBoxLayout;
    left->addWidget(gridCaption);
    left->addWidget(gridHost, 1);
    auto* gridButtons = new QHBoxLayout;
    gridButtons->addWidget(btnClear);
    gridButtons->addStretch();
    left->addLayout(gridButtons);

    auto* find = new QHBoxLayout;
    find->addWidget(edtFn_, 1);
    find->addWidget(btnFn);
    auto* listButtons = new QHBoxLayout;
    listButtons->addWidget(rb1);
    listButtons->addWidget(rb2);
    listButtons->addStretch();
    listButtons->addWidget(btnToExcel);
    auto* right = new QVBoxLayout;
    right->addWidget(listCaption);
    right->addWidget(lvTea_, 1);
    right->addLayout(listButtons);
    right->addLayout(find);

    auto* top = new QHBoxLayout;
    top->addLayout(left, 3);
    top->addLayout(right, 2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(top, 1);
    layout->addWidget(toolBox);

    resize(tool ? QSize(780, 400) : QSize(600, 326));
    // Centred across; on a high screen the query sits near the top, leaving
    // room below for the teacher preview.
    if (const QScreen* screen = QApplication::primaryScreen()) {
        const QRect room = screen->availableGeometry();
        const int x = room.x() + (room.width() - width()) / 2;
        // On a primary screen taller than 700 pixels, the query sits 20 pixels below the top.
        // Every other case is centred vertically.
        const int y = !tool && room.height() > 700 ? room.y() + 20 : room.y() + (room.height() - height()) / 2;
        move(x, y);
    }
    // Runs after buildGrid has created labels_, so that each slot gets its colour and text from
    // the query's initial JieVar.
    for (int J = 1; J <= state_.S(); ++J) showSlot(J);
}

void FrmFreeTea::buildGrid(QWidget* host) {
    const model::SchoolModel& m = state_.model();
    auto* grid = new QGridLayout(host);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(1);
    grid->addWidget(headerLabel("LabRol", "", host), 0, 0);
    // Row 0 holds the day headers and column 0 the period headers. The slots fill rows
    // 1..PeriodsPerDay and columns 1..theDay.
    const int ppd = m.PeriodsPerDay();
    for (int day = 1; day <= m.theDay; ++day) {
        const QString name = QString::fromStdString(m.WeekName[m.DayToWeek[day]]);
        // Each day header shows only the last character of its week-day name.
        grid->addWidget(headerLabel(QString("LabD%1").arg(day), name.right(1), host), 0, day);
    }
    for (int p = 1; p <= ppd; ++p)
        grid->addWidget(headerLabel(QString("LabJ%1").arg(p), QString::fromStdString(m.JieName[p]), host), p, 0);
    // Sized S()+2 with nullptr at unused indexes, so that slotLabel can reject any J without a
    // label.
    labels_.assign(static_cast<std::size_t>(state_.S()) + 2, nullptr);
    for (int J = 1; J <= state_.S(); ++J) {
        auto* label = new SlotLabel(J, host);
        connect(label, &SlotLabel::pressed, this, &FrmFreeTea::toggleSlot);
        labels_[static_cast<std::size_t>(J)] = label;
        // A slot's cell comes from the model's JieToPeriod and JieToDay maps, not from arithmetic
        // on J.
        grid->addWidget(label, m.JieToPeriod[J], m.JieToDay[J]);
    }
}

// Returns nullptr for J outside the vector. showSlot and toggleSlot then do nothing.
SlotLabel* FrmFreeTea::slotLabel(int J) const {
    return J >= 1 && J < static_cast<int>(labels_.size()) ? labels_[static_cast<std::size_t>(J)] : nullptr;
}

void FrmFreeTea::showSlot(int J) {
    SlotLabel* label = slotLabel(J);
    if (!label) return;
    const int v = query_.JieVar[static_cast<std::size_t>(J)];
    label->setColourValue(colourValue(v, query_.substitution));
    // The substitution tool shows the main view's cell text. The query shows 空闲 or 有课, or nothing
    // when the slot is unselected.
    if (query_.substitution) label->setText(viewTexts_[static_cast<std::size_t>(J)]);
    else label->setText(v == kFree ? "空闲" : v == kBusy ? "有课" : "");
}

void FrmFreeTea::toggleSlot(int J) {
    if (!slotLabel(J)) return;
    query_.toggle(J);
    showSlot(J);
    reShowTea();
}

void FrmFreeTea::reShowTea() {
    // The current teacher is remembered and chosen again if ReShowTea still lists them. The signal
    // blocker stops clear and refill from firing currentItemChanged, and so from refreshing the
    // preview item by item.
    const int keep = selectedTeacher();
    const QSignalBlocker block(lvTea_);
    lvTea_->clear();
    const model::SchoolModel& m = state_.model();
    // Each item stores the teacher's index in Qt::UserRole. selectedTeacher, listedTeachers and
    // the preview read it from there.
    for (int t : ReShowTea(state_, readPosition(), query_)) {
        auto* item = new QListWidgetItem(QString::fromStdString(m.TeaName[t]), lvTea_);
        item->setData(Qt::UserRole, t);
        if (t == keep) lvTea_->setCurrentItem(item);
    }
    // Focus goes back to the find box after every refill, ready for typing.
    edtFn_->setFocus();
}

// Repaints only the slots that were selected. The list is emptied directly instead of through
// ReShowTea.
void FrmFreeTea::clearSelection() {
    for (int J = 1; J <= state_.S(); ++J)
        if (query_.JieVar[static_cast<std::size_t>(J)] != kUnselected) {
            query_.JieVar[static_cast<std::size_t>(J)] = kUnselected;
            showSlot(J);
        }
    lvTea_->clear();
}

std::vector<int> FrmFreeTea::listedTeachers() const {
    std::vector<int> out;
    for (int i = 0; i < lvTea_->count(); ++i) out.push_back(lvTea_->item(i)->data(Qt::UserRole).toInt());
    return out;
}

// Returns 0 when there is no current item or the current item is not selected. Callers treat any
// value below 1 as no teacher.
int FrmFreeTea::selectedTeacher() const {
    const QListWidgetItem* item = lvTea_->currentItem();
    return item && item->isSelected() ? item->data(Qt::UserRole).toInt() : 0;
}

void FrmFreeTea::findTeacher() {
    const int rows = lvTea_->count();
    if (rows == 0) return;
    const std::string typed = edtFn_->text().toStdString();
    // The search wraps and starts after the current row, or at row 0 when there is none. With 5
    // rows and row 3 current, it checks rows 4, 0, 1, 2 and finally 3, so pressing Enter again
    // steps to the next match.
    const int start = lvTea_->currentItem() ? lvTea_->currentRow() : -1;
    for (int i = 1; i <= rows; ++i) {
        QListWidgetItem* item = lvTea_->item((start + i) % rows);
        if (matchesFind(item->text().toStdString(), typed)) {
            lvTea_->setCurrentItem(item);
            lvTea_->scrollToItem(item);
            return;
        }
    }
}

void FrmFreeTea::exportList() {
    Prompter& prompter = session_.prompter();
    const std::vector<int> teachers = listedTeachers();
    if (teachers.empty()) {
        prompter.inform("提示", "没有可以导出的名单。");
        return;
    }
    // The suggested file is placed in the application's home folder. Its dated name comes from the
    // current time.
    const QString initial = ui_base::AppPaths::inHome(
        QString::fromStdString(output::datedFileName("查询空闲或有课教师结果 ", std::time(nullptr))));
    const auto chosen = prompter.chooseFile("保存", spreadsheet::kSaveFilter, true, initial.toStdString());
    // A cancelled file choice exports nothing.
    if (!chosen) return;
    spreadsheet::Workbook book;
    // Only building the sheet is guarded here. saveWorkbookAndShow reports a failed save with its
    // own text.
    try {
        fillFreeListSheet(book, state_.model(), teachers);
    } catch (const std::exception&) {
        prompter.inform("提示", std::string("生成Excel程序出错，请联系微信\n") + output::kSupportContact, Severity::Error);
        return;
    }
    ui_base::saveWorkbookAndShow(book, QString::fromStdString(spreadsheet::withXlsxExtension(*chosen)), prompter, "提示",
                                 "无法正常导出。");
}

void FrmFreeTea::openPreview() {
    // Nothing opens without a selected teacher. The preview window is created once, as the
    // dialog's child, and reused.
    if (selectedTeacher() < 1) return;
    if (!preview_) {
        preview_ = new ui_base::FrmTmpKb(this);
        // Below the query when the screen has room for both.
        const QScreen* screen = this->screen() ? this->screen() : QApplication::primaryScreen();
        // Only the query on a screen that is not low places the preview under the dialog, with the
        // same x and width. Its height reaches the screen's bottom less 30 pixels, and is never
        // below 200.
        if (!query_.substitution && !lowScreen(this) && screen) {
            const QRect room = screen->availableGeometry();
            const int top = frameGeometry().bottom() + 8;
            preview_->setGeometry(x(), top, width(), std::max(200, room.bottom() - top - 30));
        }
    }
    refreshPreview();
    preview_->show();
    preview_->raise();
}

void FrmFreeTea::refreshPreview() {
    const int t = selectedTeacher();
    if (!preview_ || t < 1) return;
    const model::SchoolModel& m = state_.model();
    QString caption = QString::fromStdString(m.TeaName[t]) + " 课程表";
    // The Esc hint is added wherever the preview is meant to be closed as a separate window.
    if (query_.substitution || lowScreen(this)) caption += " (按ESC返回)";
    const int pos = readPosition();
    preview_->showWeek(
        caption, m, [&](int J) { return previewCellText(state_, pos, t, J); },
        [&](int J) -> std::optional<QColor> {
            // The preview's cells take the grid's selection colours, without the hover offset.
            return fromColourValue(colourValue(query_.JieVar[static_cast<std::size_t>(J)], query_.substitution));
        });
}

void FrmFreeTea::chooseSubject() {
    const model::SchoolModel& m = state_.model();
    // The picker receives the current subject. A result of 1 or more names the subject that the
    // substitution will switch to.
    SelKe_ = FrmSelKe::pick(m, SelKe_, this);
    lblKe_->setText(SelKe_ >= 1 ? "改为:" + QString::fromStdString(m.KemuName[SelKe_]) : QString("不改变科目"));
}

void FrmFreeTea::cancelSubject() {
    SelKe_ = 0;
    lblKe_->setText("不改变科目");
}

// In the query this does nothing, so a double-click there only previews. An empty list means that
// no slots are chosen or no teacher qualifies, and it is reported before the missing teacher.
void FrmFreeTea::confirm() {
    if (!query_.substitution) return;
    Prompter& prompter = session_.prompter();
    if (lvTea_->count() == 0) {
        prompter.inform("提示", "请选择好代课节次。");
        return;
    }
    const int t = selectedTeacher();
    if (t < 1) {
        prompter.inform("提示", "请选择代课老师。");
        return;
    }
    // The dialog is accepted even when ChnTea skipped some slots. The skipped lines are shown
    // first, one line each.
    outcome_ = ChnTea(state_, query_, t, SelKe_);
    if (!outcome_->skipped.empty()) {
        std::string text;
        for (const std::string& line : outcome_->skipped) text += (text.empty() ? "" : "\n") + line;
        prompter.inform("提示", text);
    }
    accept();
}

// Every way of closing the dialog passes through here, so the preview never outlives it.
void FrmFreeTea::done(int r) {
    if (preview_) preview_->close();
    QDialog::done(r);
}

// ---- the two ways in ------------------------------------------------------------------------

void openFreeTeacherQuery(session::Session& session, QWidget* parent) {
    // Without an open database nothing happens. An empty kechenbd table means that nothing has
    // been scheduled, and the query is refused.
    if (!session.db()) return;
    store::Database& db = *session.db();
    Prompter& prompter = session.prompter();
    try {
        if (db.rowCount("kechenbd") == 0) {
            prompter.inform("提示", "课程表未排，不能查询。");
            return;
        }
    } catch (const std::exception& e) {
        prompter.inform("提示", e.what(), Severity::Error);
        return;
    }
    model::SchoolModel& m = session.model();
    {
        // The state lives only in this block. Its data is freed after the window closes, whether
        // or not the load succeeded.
        timetable::TimetableState state(m);
        const Status loaded =
            loadInForce(db, m, state, QDate::currentDate().toString("yyyy-MM-dd").toStdString());
        // The window opens only when showIfRefused lets the load's status through.
        if (showIfRefused(prompter, loaded)) {
            FrmFreeTea window(session, state, parent);
            window.exec();
        }
        state.FreeKbData();
    }
    // The tasks' ad-hoc assignments leave the model with the state.
    try {
        // A reload failure is reported and not thrown, so the caller always gets control back.
        model::actLoadTeaDataExecute(db, m);
    } catch (const std::exception& e) {
        prompter.inform("提示", e.what(), Severity::Error);
    }
}

std::optional<Substitution> openSubstitution(timetable::TimetableState& state, session::Session& session,
                                             QWidget* parent, const ShownTimetable& shown) {
    // Refused for sessions that may not modify, and ends quietly for an unloaded state. Both
    // return no substitution.
    if (!showIfRefused(session.prompter(), session.canModify())) return std::nullopt;
    if (!state.loaded()) return std::nullopt;
    FrmFreeTea window(session, state, shown, parent);
    window.exec();
    // outcome_ is set only by confirm. A window that was cancelled or closed therefore returns an
    // empty result.
    return window.outcome();
}

}  // namespace karvela::versions::ui
