/*
 * Edits one ConditionForm over five tabs whose order matches ConditionKind, so the current tab
 * index is cast to the kind and back. The combos show the counting rules and form() reads them
 * back on top of form_, whose objects and pair ids change only through pickObjects and
 * pickPairSide. Each combo or tab change refreshes the KbPreview grid and its tip. "确定" runs save,
 * which stores through ConditionEditor inside saveWarningOfNewFindings and accepts only when that
 * reports success. PickOneDialog is the searchable one-item list the default pickOne shows for a
 * pair side.
 */
#include "conditions/ui/frm_pai_opt.h"
#include "conditions/ui/precheck_warning.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "common/pinyin.h"
#include "common/prompter.h"
#include "conditions/ui/frm_sel_obj.h"
#include "model/school_model.h"
#include "session/session.h"

namespace karvela::conditions::ui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

constexpr const char* kPickTeacher = "点击选择教师";
constexpr const char* kPickSubject = "点击选择科目";

// The label acts as a button through eventFilter, which is installed on it after the pages are
// built.
QLabel* clickLabel(const char* name, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setCursor(Qt::PointingHandCursor);
    l->setFrameShape(QFrame::StyledPanel);
    l->setMinimumWidth(120);
    return l;
}

}  // namespace

// pnlKb: the teaching days as columns, the periods of the day as rows; the cells
// a counting rule covers are coloured (one colour, or one per day for "每天").
class KbPreview : public QWidget {
public:
    KbPreview(const model::SchoolModel& m, QWidget* parent) : QWidget(parent), m_(m) {
        setObjectName("pnlKb");
        setMinimumSize(240, 150);
    }
    // colour index per (day ordinal 1..theDay, period 1..P); 0 = not covered.
    void show(std::vector<int> cells) {
        cells_ = std::move(cells);
        update();
    }
    int cell(int day, int period) const {
        const std::size_t i = static_cast<std::size_t>((day - 1) * m_.PeriodsPerDay() + period - 1);
        // An index past the vector, including one wrapped from a negative product, reads as
        // uncovered.
        return i < cells_.size() ? cells_[i] : 0;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        static const QColor colours[] = {QColor(255, 255, 255), QColor(230, 60, 60),  QColor(240, 150, 40),
                                         QColor(220, 200, 40),  QColor(90, 180, 80),  QColor(60, 150, 220),
                                         QColor(130, 90, 200),  QColor(200, 90, 160)};
        QPainter p(this);
        // Days and periods are at least 1 so the cell sizes never divide by zero on an empty
        // model.
        const int days = std::max(1, m_.theDay), periods = std::max(1, m_.PeriodsPerDay());
        const int headW = 34, headH = 18;
        const double w = (width() - headW - 1) / static_cast<double>(days);
        const double h = (height() - headH - 1) / static_cast<double>(periods);
        p.fillRect(rect(), palette().window());
        for (int d = 1; d <= m_.theDay; ++d) {
            const QRectF head(headW + (d - 1) * w, 0, w, headH);
            const std::string& name = m_.WeekName[m_.DayToWeek[d]];
            // Only the last character of the weekday name fits the column head.
            p.drawText(head, Qt::AlignCenter, q(name).right(1));
        }
        for (int j = 1; j <= m_.PeriodsPerDay(); ++j) {
            p.drawText(QRectF(0, headH + (j - 1) * h, headW - 2, h), Qt::AlignRight | Qt::AlignVCenter,
                       QString::number(j));
            for (int d = 1; d <= m_.theDay; ++d) {
                const QRectF r(headW + (d - 1) * w, headH + (j - 1) * h, w, h);
                const int c = cell(d, j);
                // Index 0 is white and 1..7 pick their colour; larger values wrap with c % 8,
                // except multiples of 8, which take colour 7 rather than white (8 gives 7, 9 gives
                // 1).
                p.fillRect(r, colours[c % 8 == 0 && c ? 7 : c % 8]);
                p.setPen(QColor(160, 160, 160));
                p.drawRect(r);
                p.setPen(palette().color(QPalette::WindowText));
            }
        }
    }

private:
    const model::SchoolModel& m_;
    std::vector<int> cells_;
};

PickOneDialog::PickOneDialog(const QString& title, const std::vector<std::pair<int, std::string>>& items,
                             QWidget* parent)
    : QDialog(parent) {
    setObjectName("frmPickOne");
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    auto* find = new QLineEdit(this);
    find->setObjectName("edtFind");
    find->setPlaceholderText("查找");
    layout->addWidget(find);
    auto* list = new QListWidget(this);
    list->setObjectName("lvPick");
    for (const auto& [id, name] : items) {
        auto* item = new QListWidgetItem(q(name), list);
        item->setData(Qt::UserRole, id);
    }
    layout->addWidget(list);
    // Each keystroke hides the items matchesFind rejects for the trimmed text; hidden items stay
    // in the list.
    connect(find, &QLineEdit::textChanged, this, [list](const QString& text) {
        const std::string typed = text.trimmed().toStdString();
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setHidden(!matchesFind(list->item(i)->text().toStdString(), typed));
    });
    // A double-click accepts with the clicked item current.
    connect(list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton("确定", QDialogButtonBox::AcceptRole)->setObjectName("btnOK");
    buttons->addButton("取消", QDialogButtonBox::RejectRole)->setObjectName("btnCancel");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(280, 400);
}

int PickOneDialog::chosenId() const {
    auto* list = findChild<QListWidget*>("lvPick");
    auto* item = list->currentItem();
    // 0 means nothing chosen: no current item, or one hidden by the filter; callers treat 0 as a
    // cancel.
    return item && !item->isHidden() ? item->data(Qt::UserRole).toInt() : 0;
}

FrmPaiOpt::FrmPaiOpt(session::Session& session, const ConditionForm& form, QWidget* parent)
    : QDialog(parent), session_(session), form_(form) {
    setObjectName("frmPaiOpt");
    setWindowTitle("自定义排课条件");
    const model::SchoolModel& m = session.model();
    auto* layout = new QVBoxLayout(this);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName("pcPaiOpt");
    layout->addWidget(tabs_);

    // Items are added in list order, so a combo index equals the position showForm and form()
    // convert to and from.
    auto fillCombo = [](QComboBox* c, const std::vector<std::string>& items) {
        for (const auto& s : items) c->addItem(q(s));
    };
    // 1. "时段限制"
    {
        auto* page = new QWidget;
        page->setObjectName("tsJie");
        auto* v = new QVBoxLayout(page);
        lblA_ = clickLabel("lblA", page);
        v->addWidget(lblA_);
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel("整个星期"));
        cbbA1_ = new QComboBox;
        cbbA1_->setObjectName("cbbA1");
        fillCombo(cbbA1_, placeItems(m));
        cbbA2_ = new QComboBox;
        cbbA2_->setObjectName("cbbA2");
        fillCombo(cbbA2_, periodCountItems());
        cbbA3_ = new QComboBox;
        cbbA3_->setObjectName("cbbA3");
        // The item for n sits at index n-1, which form() turns back into periodNum.
        for (int n = 1; n <= kMaxPeriodCount; ++n) cbbA3_->addItem(QString::number(n) + "次", n);
        for (auto* c : {cbbA1_, cbbA2_, cbbA3_}) row->addWidget(c);
        row->addStretch();
        v->addLayout(row);
        v->addStretch();
        tabs_->addTab(page, "时段限制");
    }
    // 2. "各天限制"
    {
        auto* page = new QWidget;
        page->setObjectName("tsDay");
        auto* v = new QVBoxLayout(page);
        lblB_ = clickLabel("lblB", page);
        v->addWidget(lblB_);
        auto* row = new QHBoxLayout;
        cbbB1_ = new QComboBox;
        cbbB1_->setObjectName("cbbB1");
        weekdays_ = dayItemsWeekdays(m);
        // weekdays_ runs parallel to the combo items, 0 standing for 每天; form() maps the index
        // back through it.
        for (int w : weekdays_) cbbB1_->addItem(w == 0 ? QString("每天") : q(m.WeekName[w]), w);
        cbbB2_ = new QComboBox;
        cbbB2_->setObjectName("cbbB2");
        fillCombo(cbbB2_, dayCountItems());
        cbbB3_ = new QComboBox;
        cbbB3_->setObjectName("cbbB3");
        // dayNum offers 1..PeriodsPerDay; form() reads it as index + 1.
        for (int n = 1; n <= m.PeriodsPerDay(); ++n) cbbB3_->addItem(QString::number(n) + "节", n);
        for (auto* c : {cbbB1_, cbbB2_, cbbB3_}) row->addWidget(c);
        row->addStretch();
        v->addLayout(row);
        v->addStretch();
        tabs_->addTab(page, "各天限制");
    }
    // 3.-5. the pairs: two labels around their words.
    auto pairPage = [&](const char* name, const char* title, QLabel*& a, const char* aName, const char* between,
                        QLabel*& b, const char* bName, const char* after) {
        auto* page = new QWidget;
        page->setObjectName(name);
        auto* v = new QVBoxLayout(page);
        auto* row = new QHBoxLayout;
        a = clickLabel(aName, page);
        b = clickLabel(bName, page);
        row->addWidget(a);
        row->addWidget(new QLabel(between));
        row->addWidget(b);
        row->addWidget(new QLabel(after));
        row->addStretch();
        v->addLayout(row);
        v->addStretch();
        tabs_->addTab(page, title);
    };
    pairPage("tsTea", "教师互斥", lblC1_, "lblC1", "与", lblC2_, "lblC2", "不同时上课");
    pairPage("tsKmd", "科目互斥", lblKe1_, "lblKe1", "与", lblKe2_, "lblKe2", "不排在同一天");
    pairPage("tsKmn", "禁止科目相邻", lblSelKe1_, "lblSelKe1", "不排于", lblSelKe2_, "lblSelKe2", "前面");
    // All eight labels route their clicks through eventFilter.
    for (QLabel* l : {lblA_, lblB_, lblC1_, lblC2_, lblKe1_, lblKe2_, lblSelKe1_, lblSelKe2_}) l->installEventFilter(this);

    pnlKb_ = new KbPreview(m, this);
    layout->addWidget(pnlKb_, 1);
    lblKbTip_ = new QLabel(this);
    lblKbTip_->setObjectName("lblKbTip");
    layout->addWidget(lblKbTip_);

    auto* buttons = new QDialogButtonBox;
    // ActionRole does not emit accepted, so the dialog closes only when save() calls accept().
    auto* ok = buttons->addButton("确定", QDialogButtonBox::ActionRole);
    ok->setObjectName("btnOK");
    auto* cancel = buttons->addButton("取消", QDialogButtonBox::RejectRole);
    cancel->setObjectName("btnCancel");
    connect(ok, &QPushButton::clicked, this, &FrmPaiOpt::save);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Lists teachers 1..TeaOldNum or subjects 1..KemuOldNum and gives nullopt on cancel or when
    // chosenId is 0.
    pickOne = [this](bool teacher, const QString& title) -> std::optional<int> {
        const model::SchoolModel& sm = session_.model();
        std::vector<std::pair<int, std::string>> items;
        if (teacher)
            for (int t = 1; t <= sm.TeaOldNum; ++t) items.emplace_back(t, sm.TeaName[t]);
        else
            for (int k = 1; k <= sm.KemuOldNum; ++k) items.emplace_back(k, sm.KemuName[k]);
        PickOneDialog dialog(title, items, this);
        if (dialog.exec() != QDialog::Accepted || dialog.chosenId() == 0) return std::nullopt;
        return dialog.chosenId();
    };

    // The form is shown before the combos are connected, and changed() runs once afterwards to set
    // visibility and the preview.
    showForm(form_);
    auto changed = [this] {
        // The count combo is hidden while "Never" is chosen, since no number applies then.
        cbbA3_->setVisible(cbbA2_->currentIndex() != static_cast<int>(CountKind::Never));
        cbbB3_->setVisible(cbbB2_->currentIndex() != static_cast<int>(CountKind::Never));
        refreshPreview();
    };
    for (QComboBox* c : {cbbA1_, cbbA2_, cbbA3_, cbbB1_, cbbB2_, cbbB3_})
        connect(c, &QComboBox::currentIndexChanged, this, changed);
    connect(tabs_, &QTabWidget::currentChanged, this, changed);
    changed();
    resize(620, 440);
}

void FrmPaiOpt::showForm(const ConditionForm& f) {
    // Signals stay blocked until the end of this scope, so the preview does not refresh for each
    // half-set combo.
    QSignalBlocker blockA1(cbbA1_), blockA2(cbbA2_), blockA3(cbbA3_), blockB1(cbbB1_), blockB2(cbbB2_),
        blockB3(cbbB3_), blockTabs(tabs_);
    // A stored placeIndex beyond the current places is clamped to the last item.
    cbbA1_->setCurrentIndex(std::clamp(f.placeIndex, 0, cbbA1_->count() - 1));
    cbbA2_->setCurrentIndex(static_cast<int>(f.periodCount));
    cbbA3_->setCurrentIndex(std::clamp(f.periodNum - 1, 0, cbbA3_->count() - 1));
    const auto day = std::find(weekdays_.begin(), weekdays_.end(), f.weekday);
    // A weekday no longer taught falls back to the first item.
    cbbB1_->setCurrentIndex(day == weekdays_.end() ? 0 : static_cast<int>(day - weekdays_.begin()));
    cbbB2_->setCurrentIndex(static_cast<int>(f.dayCount));
    // max keeps clamp's upper bound at least 0 when the day has no periods and the combo is empty.
    cbbB3_->setCurrentIndex(std::clamp(f.dayNum - 1, 0, std::max(0, cbbB3_->count() - 1)));
    tabs_->setCurrentIndex(static_cast<int>(f.kind));
    showObjects();
    showPairs();
}

void FrmPaiOpt::showObjects() {
    const QString text = "  对象：" + q(objectText(session_.model(), form_.objects));
    lblA_->setText(text);
    lblB_->setText(text);
}

void FrmPaiOpt::showPairs() {
    const model::SchoolModel& m = session_.model();
    // Only ids 1..size-1 have names; 0 or an unknown id shows the prompt text.
    auto name = [](const std::vector<std::string>& names, int id, const char* none) {
        return id >= 1 && id < static_cast<int>(names.size()) ? q(names[id]) : QString(none);
    };
    lblC1_->setText(name(m.TeaName, form_.tea1, kPickTeacher));
    lblC2_->setText(name(m.TeaName, form_.tea2, kPickTeacher));
    lblKe1_->setText(name(m.KemuName, form_.sameDay1, kPickSubject));
    lblKe2_->setText(name(m.KemuName, form_.sameDay2, kPickSubject));
    lblSelKe1_->setText(name(m.KemuName, form_.near1, kPickSubject));
    lblSelKe2_->setText(name(m.KemuName, form_.near2, kPickSubject));
}

ConditionForm FrmPaiOpt::form() const {
    // Starting from form_ carries the objects and pair ids; the combos overwrite the rest.
    ConditionForm f = form_;
    f.kind = static_cast<ConditionKind>(tabs_->currentIndex());
    f.placeIndex = cbbA1_->currentIndex();
    f.periodCount = static_cast<CountKind>(cbbA2_->currentIndex());
    f.periodNum = cbbA3_->currentIndex() + 1;
    // An empty day combo (index -1) gives weekday 0.
    f.weekday = cbbB1_->currentIndex() >= 0 ? weekdays_[static_cast<std::size_t>(cbbB1_->currentIndex())] : 0;
    f.dayCount = static_cast<CountKind>(cbbB2_->currentIndex());
    f.dayNum = cbbB3_->currentIndex() + 1;
    return f;
}

void FrmPaiOpt::refreshPreview() {
    const model::SchoolModel& m = session_.model();
    const ConditionForm f = form();
    const int P = m.PeriodsPerDay();
    std::vector<int> cells(static_cast<std::size_t>(std::max(0, m.theDay * P)), 0);
    QString tip;
    if (f.kind == ConditionKind::Period) {
        int from = 1, to = P;
        // Places 0..2 cover a span of the day: before counts the periods ahead of it (0, mor, mor
        // + aft) and NoonJieshu[index + 1] its length; e.g. mor 4 and index 1 with NoonJieshu[2] =
        // 3 give periods 5..7. Places from 3 on stand for the single period index - 2.
        if (f.placeIndex < 3) {
            const int before = f.placeIndex == 0 ? 0 : f.placeIndex == 1 ? m.mor : m.mor + m.aft;
            from = before + 1;
            to = before + m.NoonJieshu[static_cast<std::size_t>(f.placeIndex) + 1];
        } else {
            from = to = f.placeIndex - 2;
        }
        // The chosen periods are marked with colour 1 on every taught day.
        for (int d = 1; d <= m.theDay; ++d)
            for (int j = from; j <= to; ++j) cells[static_cast<std::size_t>((d - 1) * P + j - 1)] = 1;
        tip = f.periodCount == CountKind::Never ? QString("红色区域内不排")
                                                : "红色区域内" + q(countWords(f.periodCount, f.periodNum, false));
    } else if (f.kind == ConditionKind::Day) {
        for (int d = 1; d <= m.theDay; ++d) {
            // 每天 gives each day its own colour d, wrapped by paintEvent; a single weekday colours
            // only the days mapped to it.
            const int colour = f.weekday == 0 ? d : (m.DayToWeek[d] == f.weekday ? 1 : 0);
            for (int j = 1; j <= P; ++j) cells[static_cast<std::size_t>((d - 1) * P + j - 1)] = colour;
        }
        const bool never = f.dayCount == CountKind::Never;
        if (f.weekday == 0)
            tip = never ? QString("各颜色区域内不排") : "每个颜色区域内" + q(countWords(f.dayCount, f.dayNum, true));
        else
            tip = never ? QString("红色区域内不排") : "红色区域内" + q(countWords(f.dayCount, f.dayNum, true));
    }
    pnlKb_->show(std::move(cells));
    // The pair tabs hide the grid and leave the tip empty.
    pnlKb_->setVisible(f.kind == ConditionKind::Period || f.kind == ConditionKind::Day);
    lblKbTip_->setText(tip);
}

bool FrmPaiOpt::eventFilter(QObject* watched, QEvent* event) {
    // The release of a press counts as the click; returning true keeps the label from handling it
    // further.
    if (event->type() == QEvent::MouseButtonRelease) {
        // Both object labels edit the same form_.objects, so they open the same selector.
        if (watched == lblA_ || watched == lblB_) {
            pickObjects();
            return true;
        }
        if (auto* label = qobject_cast<QLabel*>(watched)) {
            for (QLabel* l : {lblC1_, lblC2_, lblKe1_, lblKe2_, lblSelKe1_, lblSelKe2_})
                if (l == label) {
                    pickPairSide(label);
                    return true;
                }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FrmPaiOpt::pickObjects() {
    // The objects change only when the selector is accepted.
    FrmSelObj dialog(session_, form_.objects, this);
    if (dialog.exec() != QDialog::Accepted) return;
    form_.objects = dialog.objects();
    showObjects();
}

void FrmPaiOpt::pickPairSide(QLabel* label) {
    const bool teacher = label == lblC1_ || label == lblC2_;
    const auto id = pickOne(teacher, teacher ? "选择教师" : "选择科目");
    if (!id) return;
    // mine is the form field of the clicked side and other the opposite side of the same pair.
    int* mine = label == lblC1_     ? &form_.tea1
                : label == lblC2_   ? &form_.tea2
                : label == lblKe1_  ? &form_.sameDay1
                : label == lblKe2_  ? &form_.sameDay2
                : label == lblSelKe1_ ? &form_.near1
                                      : &form_.near2;
    const int other = label == lblC1_     ? form_.tea2
                      : label == lblC2_   ? form_.tea1
                      : label == lblKe1_  ? form_.sameDay2
                      : label == lblKe2_  ? form_.sameDay1
                      : label == lblSelKe1_ ? form_.near2
                                            : form_.near1;
    // Picking the id already on the other side is refused and leaves the form unchanged.
    if (*id == other) {
        session_.prompter().inform("提示", teacher ? kSameTeacher : kSameSubject, Severity::Information);
        return;
    }
    *mine = *id;
    showPairs();
}

void FrmPaiOpt::save() {
    // The lambda returns false on a refused save, so the dialog stays open with the input intact;
    // savedKey_ is set before accept so runDialog can reselect the entry.
    const bool stored = saveWarningOfNewFindings(session_, [&] {
        auto key = ConditionEditor(session_).save(form());
        if (!showIfRefused(session_.prompter(), key.isOk() ? Status::ok() : Status(key.refusal()))) return false;
        savedKey_ = *key;
        return true;
    });
    if (stored) accept();
}

}  // namespace karvela::conditions::ui
