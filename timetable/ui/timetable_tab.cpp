#include "timetable/ui/timetable_tab.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "model/school_loader.h"
#include "session/session.h"
#include "store/database.h"
#include "ui_base/ini_settings.h"

// This file declares no Qt slots; the views' member `slots` is meant.
#undef slots

namespace karvela::timetable::ui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

constexpr int kHeaderWidth = 84, kHeaderHeight = 40;
enum KindId { kRoomKind = 0, kClassKind = 1, kTeacherKind = 2 };

}  // namespace

// ---- KbGrid ------------------------------------------------------------------------

KbGrid::KbGrid(QWidget* parent) : QWidget(parent) {
    setObjectName("KbGrid");
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void KbGrid::showView(const model::SchoolModel* m, const TimetableView* view, bool daysAsRows) {
    m_ = m;
    view_ = view;
    daysAsRows_ = daysAsRows;
    update();
}

QColor KbGrid::pictureColour(Picture p) {
    switch (p) {
        case Picture::imgNor: return QColor(255, 255, 255);
        case Picture::imgHalf: return QColor(214, 232, 250);
        case Picture::imgLock: return QColor(222, 222, 222);
        case Picture::imgChnTea: return QColor(255, 240, 196);
        case Picture::imgGudinke: return QColor(220, 240, 214);
    }
    return Qt::white;
}

int KbGrid::columns() const {
    if (!m_) return 0;
    return daysAsRows_ ? m_->PeriodsPerDay() : m_->theDay;
}

int KbGrid::rows() const {
    if (!m_) return 0;
    return daysAsRows_ ? m_->theDay : m_->PeriodsPerDay();
}

QRect KbGrid::gridCell(int row, int column) const {
    // row and column 0 are the headers.
    const int cols = std::max(1, columns()), rws = std::max(1, rows());
    const int w = std::max(1, (width() - kHeaderWidth - 1) / cols);
    const int h = std::max(1, (height() - kHeaderHeight - 1) / rws);
    const int x = column == 0 ? 0 : kHeaderWidth + (column - 1) * w;
    const int y = row == 0 ? 0 : kHeaderHeight + (row - 1) * h;
    return QRect(x, y, column == 0 ? kHeaderWidth : w, row == 0 ? kHeaderHeight : h);
}

QRect KbGrid::cellRect(int J) const {
    if (!m_ || !view_ || J < 1 || J > static_cast<int>(view_->slots.size())) return {};
    const int day = m_->JieToDay[J], period = m_->JieToPeriod[J];
    return daysAsRows_ ? gridCell(day, period) : gridCell(period, day);
}

int KbGrid::slotCount() const { return view_ && m_ ? static_cast<int>(view_->slots.size()) : 0; }

QString KbGrid::cellText(int J) const {
    if (J < 1 || J > slotCount()) return {};
    return q(view_->slots[J - 1].text);
}

Picture KbGrid::cellPicture(int J) const {
    if (J < 1 || J > slotCount()) return Picture::imgNor;
    return view_->slots[J - 1].picture;
}

QString KbGrid::cornerText() const { return view_ && m_ ? q(view_->corner) : QString(); }

void KbGrid::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    if (!m_ || !view_) return;
    const QColor line(150, 150, 150), header(236, 236, 236);
    // Headers: the corner, the days and the periods.
    const QRect corner = gridCell(0, 0);
    p.fillRect(corner, header);
    p.setPen(line);
    p.drawRect(corner.adjusted(0, 0, -1, -1));
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(corner.adjusted(2, 0, -2, 0), Qt::AlignCenter | Qt::TextWordWrap, q(view_->corner));
    for (int d = 1; d <= m_->theDay; ++d) {
        const QRect r = daysAsRows_ ? gridCell(d, 0) : gridCell(0, d);
        p.fillRect(r, header);
        p.setPen(line);
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(r, Qt::AlignCenter, q(m_->WeekName[m_->DayToWeek[d]]));
    }
    for (int n = 1; n <= m_->PeriodsPerDay(); ++n) {
        const QRect r = daysAsRows_ ? gridCell(0, n) : gridCell(n, 0);
        p.fillRect(r, header);
        p.setPen(line);
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(r, Qt::AlignCenter, q(m_->JieName[n]));
    }
    for (const SlotView& cell : view_->slots) {
        const QRect r = cellRect(cell.J);
        if (r.isEmpty()) continue;
        p.fillRect(r, pictureColour(cell.picture));
        // Each picture role has its own marker besides its colour.
        switch (cell.picture) {
            case Picture::imgNor: break;
            case Picture::imgHalf:
                // A split slot: the two halves one above the other.
                p.setPen(QPen(QColor(90, 130, 190), 1, Qt::DashLine));
                p.drawLine(r.left() + 4, r.center().y(), r.right() - 4, r.center().y());
                break;
            case Picture::imgLock: {
                // A small padlock in the upper right corner.
                const QRect body(r.right() - 11, r.top() + 7, 8, 6);
                p.setPen(QColor(90, 90, 90));
                p.setBrush(QColor(90, 90, 90));
                p.drawRect(body);
                p.setBrush(Qt::NoBrush);
                p.drawArc(QRect(body.left() + 1, body.top() - 5, 6, 8), 0, 180 * 16);
                break;
            }
            case Picture::imgChnTea: {
                // A triangle in the upper left corner: another teacher's lesson in a combined group.
                const QPoint tri[3] = {r.topLeft(), r.topLeft() + QPoint(10, 0), r.topLeft() + QPoint(0, 10)};
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(214, 150, 30));
                p.drawPolygon(tri, 3);
                p.setBrush(Qt::NoBrush);
                break;
            }
            case Picture::imgGudinke:
                p.fillRect(r, QBrush(QColor(150, 200, 140), Qt::BDiagPattern));
                break;
        }
        p.setPen(line);
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.setPen(cell.enabled ? palette().color(QPalette::WindowText) : QColor(120, 120, 120));
        // A cell with more lines than room (a shared room holding many classes
        // at once) gets a smaller font rather than losing lines.
        const QRect textRect = r.adjusted(3, 2, -3, -2);
        const QString text = q(cell.text);
        const int flags = Qt::AlignCenter | Qt::TextWordWrap;
        QFont f = font();
        while (f.pointSizeF() > 6 && QFontMetrics(f).boundingRect(textRect, flags, text).height() > textRect.height())
            f.setPointSizeF(f.pointSizeF() - 0.5);
        p.setFont(f);
        p.drawText(textRect, flags, text);
        p.setFont(font());
    }
}

// ---- ChipArea ----------------------------------------------------------------------

namespace {
constexpr int kChipWidth = 92, kChipHeight = 40, kChipGap = 4;
}

ChipArea::ChipArea(QWidget* parent) : QWidget(parent) { setObjectName("pnlTmpKe"); }

void ChipArea::showChips(const std::vector<ChipView>* chips) {
    chips_ = chips;
    updateGeometry();
    update();
}

QSize ChipArea::sizeHint() const {
    const int n = chips_ ? static_cast<int>(chips_->size()) : 0;
    const int perRow = std::max(1, (std::max(width(), kChipWidth) - kChipGap) / (kChipWidth + kChipGap));
    const int rowsNeeded = std::max(1, (n + perRow - 1) / perRow);
    return {kChipWidth * 4, kChipGap + rowsNeeded * (kChipHeight + kChipGap)};
}

void ChipArea::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!chips_) return;
    const int perRow = std::max(1, (width() - kChipGap) / (kChipWidth + kChipGap));
    int i = 0;
    for (const ChipView& chip : *chips_) {
        const QRect r(kChipGap + (i % perRow) * (kChipWidth + kChipGap), kChipGap + (i / perRow) * (kChipHeight + kChipGap),
                      kChipWidth, kChipHeight);
        ++i;
        const Picture role = chip.locked ? Picture::imgLock : chip.half ? Picture::imgHalf : Picture::imgNor;
        p.fillRect(r, KbGrid::pictureColour(role));
        p.setPen(QColor(120, 120, 120));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        if (chip.half) {
            p.setPen(QPen(QColor(90, 130, 190), 1, Qt::DashLine));
            p.drawLine(r.left() + 4, r.center().y(), r.right() - 4, r.center().y());
        }
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(r.adjusted(2, 1, -2, -1), Qt::AlignCenter | Qt::TextWordWrap, q(chip.text));
    }
}

// ---- TimetableTab ------------------------------------------------------------------

TimetableTab::TimetableTab(session::Session& session, ui_base::IniSettings& ini, QWidget* parent)
    : QWidget(parent), session_(session), ini_(ini) {
    buildUi();
}

TimetableTab::~TimetableTab() { releaseState(); }

QString TimetableTab::statusTip() const { return "说明：选择班级、教师或场室查看课表。"; }

void TimetableTab::buildUi() {
    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    kinds_ = new QButtonGroup(this);
    const std::pair<const char*, const char*> kinds[] = {
        {"btnBanKb", "班级表"}, {"btnTeaKb", "教师表"}, {"btnRoomKb", "场室表"}};
    const int ids[] = {kClassKind, kTeacherKind, kRoomKind};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QPushButton(kinds[i].second, this);
        b->setObjectName(kinds[i].first);
        b->setCheckable(true);
        kinds_->addButton(b, ids[i]);
        top->addWidget(b);
    }
    pickers_ = new QStackedWidget(this);
    cbbBan_ = new QComboBox(this);
    cbbBan_->setObjectName("cbbBan");
    cbbTea_ = new QComboBox(this);
    cbbTea_->setObjectName("cbbTea");
    cbbRoom_ = new QComboBox(this);
    cbbRoom_->setObjectName("cbbRoom");
    for (QComboBox* c : {cbbBan_, cbbTea_, cbbRoom_}) {
        c->setMinimumContentsLength(10);
        c->setMaxVisibleItems(25);
        pickers_->addWidget(c);
    }
    top->addWidget(pickers_);
    chkShowKe_ = new QCheckBox("显示科目", this);
    chkShowKe_->setObjectName("chkShowKe");
    chkShowOther_ = new QCheckBox("显示教师", this);
    chkShowOther_->setObjectName("chkShowTea");
    top->addWidget(chkShowKe_);
    top->addWidget(chkShowOther_);
    rbDayCol_ = new QRadioButton("每天一列", this);
    rbDayCol_->setObjectName("rbDayCol");
    rbDayRow_ = new QRadioButton("每天一行", this);
    rbDayRow_->setObjectName("rbDayRow");
    auto* layoutGroup = new QButtonGroup(this);
    layoutGroup->addButton(rbDayCol_);
    layoutGroup->addButton(rbDayRow_);
    top->addWidget(rbDayCol_);
    top->addWidget(rbDayRow_);
    top->addStretch(1);
    btnPrev_ = new QPushButton("前页", this);
    btnPrev_->setObjectName("btnPrevPage");
    btnPrev_->setShortcut(Qt::Key_F3);
    btnNext_ = new QPushButton("后页", this);
    btnNext_->setObjectName("btnNextPage");
    btnNext_->setShortcut(Qt::Key_F4);
    top->addWidget(btnPrev_);
    top->addWidget(btnNext_);
    outer->addLayout(top);

    lblTitle_ = new QLabel(this);
    lblTitle_->setObjectName("lblKbTitle");
    lblTitle_->setAlignment(Qt::AlignCenter);
    QFont f = lblTitle_->font();
    f.setPointSizeF(f.pointSizeF() * 1.3);
    f.setBold(true);
    lblTitle_->setFont(f);
    outer->addWidget(lblTitle_);
    grid_ = new KbGrid(this);
    outer->addWidget(grid_, 1);

    tmpBox_ = new QGroupBox("课程暂放区", this);
    tmpBox_->setObjectName("gbTmpKe");
    auto* tmpLayout = new QVBoxLayout(tmpBox_);
    tmpLayout->setContentsMargins(4, 4, 4, 4);
    auto* scroll = new QScrollArea(tmpBox_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    chips_ = new ChipArea(scroll);
    scroll->setWidget(chips_);
    tmpLayout->addWidget(scroll);
    lblOverflow_ = new QLabel(tmpBox_);
    lblOverflow_->setObjectName("lblTmpOverflow");
    lblOverflow_->setStyleSheet("color: #b03a2e;");
    lblOverflow_->hide();
    tmpLayout->addWidget(lblOverflow_);
    // "KTmpHi": the area's height in percent of the page, at most 60.
    tmpBox_->setMinimumHeight(kChipHeight * 2 + 40);
    outer->addWidget(tmpBox_);
    outer->setStretchFactor(grid_, 100 - std::clamp(ini_.KTmpHi, 10, 60));
    outer->setStretchFactor(tmpBox_, std::clamp(ini_.KTmpHi, 10, 60));

    connect(kinds_, &QButtonGroup::idClicked, this, [this](int id) {
        if (filling_ || !state_) return;
        if (id == kClassKind) showClass(cbbBan_->currentData().toInt());
        else if (id == kTeacherKind) showTeacher(cbbTea_->currentData().toInt());
        else showRoom(cbbRoom_->currentData().toInt());
    });
    connect(cbbBan_, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_ && state_) showClass(cbbBan_->currentData().toInt());
    });
    connect(cbbTea_, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_ && state_) showTeacher(cbbTea_->currentData().toInt());
    });
    connect(cbbRoom_, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_ && state_) showRoom(cbbRoom_->currentData().toInt());
    });
    connect(chkShowKe_, &QCheckBox::toggled, this, &TimetableTab::optionsChanged);
    connect(chkShowOther_, &QCheckBox::toggled, this, &TimetableTab::optionsChanged);
    connect(rbDayCol_, &QRadioButton::toggled, this, [this] {
        if (filling_) return;
        session_.view().KbDayLayout = rbDayRow_->isChecked() ? 2 : 1;
        redraw();
    });
    connect(btnPrev_, &QPushButton::clicked, this, &TimetableTab::prevPage);
    connect(btnNext_, &QPushButton::clicked, this, &TimetableTab::nextPage);
}

void TimetableTab::releaseState() {
    if (!state_) return;
    if (subscribed_) state_->changes().unsubscribe(token_);
    subscribed_ = false;
    state_->FreeKbData();
    state_.reset();
}

void TimetableTab::enter() {
    releaseState();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    view_ = {};
    pages_.reset();
    state_ = std::make_unique<TimetableState>(session_.model());
    std::string failure;
    try {
        store::Database& db = *session_.db();
        model::actLoadTeaDataExecute(db, session_.model());
        if (Status st = state_->LoadKeChenData(db, 0); !st) failure = st.message();
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (!failure.empty()) state_->FreeKbData();
    // Every edit, step and lock change is a change the window asks about on "退回".
    token_ = state_->changes().subscribe([this](const TimetableChange& c) {
        if (c.kind == TimetableChange::Kind::Saved) session_.markSaved();
        else if (state_ && state_->modified()) session_.markDirty();
    });
    subscribed_ = true;
    filling_ = true;
    chkShowKe_->setChecked(ini_.show1 != 0);
    chkShowOther_->setChecked(ini_.show2 != 0);
    (session_.view().KbDayLayout == 2 ? rbDayRow_ : rbDayCol_)->setChecked(true);
    filling_ = false;
    fillPickers();
    QApplication::restoreOverrideCursor();
    if (!failure.empty()) {
        session_.prompter().inform("提示", failure, Severity::Error);
        return;
    }
    // Back on the page shown last, else the first class.
    const int code = lastCode_;
    if (code > kTeacherCode && code - kTeacherCode <= state_->teachers()) showTeacher(code - kTeacherCode);
    else if (code > kClassCode && code < kTeacherCode && code - kClassCode <= state_->classes())
        showClass(code - kClassCode);
    else if (state_->classes() > 0) showClass(cbbBan_->count() > 0 ? cbbBan_->itemData(0).toInt() : 1);
    else showRoom(0);
}

void TimetableTab::leave() {
    releaseState();
    view_ = {};
    grid_->showView(nullptr, nullptr, false);
    chips_->showChips(nullptr);
}

bool TimetableTab::save() {
    if (!state_ || !state_->loaded()) return true;
    if (readOnly_) {
        session_.prompter().inform("提示", session::kViewerRefusal);
        return false;
    }
    Result<std::string> done = state_->actSaveKbExecute(*session_.db());
    if (!done) {
        session_.prompter().inform("提示", done.message(), Severity::Error);
        return false;
    }
    session_.prompter().inform("提示", *done);
    return true;
}

void TimetableTab::fillPickers() {
    filling_ = true;
    auto fill = [](QComboBox* c, const std::vector<std::pair<int, std::string>>& items) {
        c->clear();
        for (const auto& [id, name] : items) c->addItem(q(name), id);
    };
    if (state_ && state_->loaded()) {
        fill(cbbBan_, classPicker(*state_));
        fill(cbbTea_, teacherPicker(*state_));
    } else {
        cbbBan_->clear();
        cbbTea_->clear();
    }
    fill(cbbRoom_, roomPicker(session_.model()));
    filling_ = false;
}

void TimetableTab::showClass(int b) {
    if (!state_ || !state_->loaded() || b < 1 || b > state_->classes()) return;
    view_ = ShowKeBiao_B(*state_, b, {chkShowKe_->isChecked(), chkShowOther_->isChecked()});
    pages_.AddKbPage(kClassCode + b);
    lastCode_ = kClassCode + b;
    redraw();
}

void TimetableTab::showTeacher(int t) {
    if (!state_ || !state_->loaded() || t < 1 || t > state_->teachers()) return;
    view_ = ShowKeBiao_T(*state_, t, {chkShowKe_->isChecked(), chkShowOther_->isChecked()});
    pages_.AddKbPage(kTeacherCode + t);
    lastCode_ = kTeacherCode + t;
    redraw();
}

void TimetableTab::showRoom(int roomId) {
    if (!state_ || !state_->loaded()) return;
    view_ = ShowKeBiao_Room(*state_, roomId, {chkShowKe_->isChecked(), chkShowOther_->isChecked()});
    redraw();
}

void TimetableTab::showFirstClass() {
    if (cbbBan_->count() > 0) showClass(cbbBan_->itemData(0).toInt());
}

void TimetableTab::showCode(int code) {
    if (code > kTeacherCode) showTeacher(code - kTeacherCode);
    else if (code > kClassCode) showClass(code - kClassCode);
}

void TimetableTab::prevPage() {
    if (!state_) return;
    if (const int code = pages_.PrevKbPage()) showCode(code);
    updatePageButtons();
}

void TimetableTab::nextPage() {
    if (!state_) return;
    if (const int code = pages_.NextKbPage()) showCode(code);
    updatePageButtons();
}

void TimetableTab::updatePageButtons() {
    btnPrev_->setEnabled(state_ && pages_.canPrev());
    btnNext_->setEnabled(state_ && pages_.canNext());
}

void TimetableTab::optionsChanged() {
    if (filling_) return;
    ini_.show1 = chkShowKe_->isChecked() ? 1 : 0;
    ini_.show2 = chkShowOther_->isChecked() ? 1 : 0;
    rebuildView();
}

void TimetableTab::rebuildView() {
    if (!state_ || !state_->loaded()) return;
    const ViewOptions o{chkShowKe_->isChecked(), chkShowOther_->isChecked()};
    switch (view_.kind) {
        case ViewKind::Class: view_ = ShowKeBiao_B(*state_, view_.id, o); break;
        case ViewKind::Teacher: view_ = ShowKeBiao_T(*state_, view_.id, o); break;
        case ViewKind::Room: view_ = ShowKeBiao_Room(*state_, view_.id, o); break;
    }
    redraw();
}

void TimetableTab::redraw() {
    const model::SchoolModel& m = session_.model();
    filling_ = true;
    const int kind = view_.kind == ViewKind::Class ? kClassKind : view_.kind == ViewKind::Teacher ? kTeacherKind : kRoomKind;
    if (QAbstractButton* b = kinds_->button(kind)) b->setChecked(true);
    QComboBox* picker = kind == kClassKind ? cbbBan_ : kind == kTeacherKind ? cbbTea_ : cbbRoom_;
    pickers_->setCurrentWidget(picker);
    const int index = picker->findData(view_.id);
    if (index >= 0) picker->setCurrentIndex(index);
    chkShowOther_->setText(view_.kind == ViewKind::Teacher ? "显示班级" : "显示教师");
    filling_ = false;
    lblTitle_->setText(q(view_.name));
    grid_->showView(state_ && state_->loaded() ? &m : nullptr, &view_, session_.view().KbDayLayout == 2);
    tmpBox_->setVisible(view_.kind != ViewKind::Room);
    chips_->showChips(&view_.chips);
    lblOverflow_->setText(q(view_.overflow));
    lblOverflow_->setVisible(!view_.overflow.empty());
    updatePageButtons();
}

}  // namespace karvela::timetable::ui
