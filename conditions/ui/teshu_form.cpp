/*
 * Runs a modal dialog that edits slot preference levels for rows of either the subject editor or
 * the teacher editor; the constructor that ran decides which, since exactly one of subjects_ and
 * teachers_ is set and every method branches on that. showRow chooses the shown row and loads each
 * affected row into draft_ through take. refresh repaints every grid cell from the draft for the
 * current objects() and units(). Clicks and level choices write into the draft and repaint. The
 * editor sees nothing until apply, which OK runs before accept, while Cancel only rejects and
 * leaves the draft behind.
 */
#include "conditions/ui/teshu_form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "conditions/ui/preference_grid.h"
#include "session/session.h"

namespace karvela::conditions::ui {

namespace {
// Converts model names to QString; fromStdString reads the bytes as UTF-8.
QString q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

TeshuForm::TeshuForm(const model::SchoolModel& m, model::SubjectEditor& subjects, int row, QWidget* parent)
    : QDialog(parent), m_(m), subjects_(&subjects), launchRow_(row), row_(row) {
    // Subject mode starts at scope 0, the root item the tree selects in build, so the first
    // refresh already covers the whole school.
    scopeClasses_ = classesOfScope(m_, 0);
    // Widgets must exist before showRow, which writes to lblName_, the arrows and the grid.
    build();
    showRow(row);
}

TeshuForm::TeshuForm(const model::SchoolModel& m, model::TeacherEditor& teachers, int row, QWidget* parent)
    : QDialog(parent), m_(m), teachers_(&teachers), launchRow_(row), row_(row) {
    // Teacher mode fixes the class list at the one entry 1, and it never changes afterwards
    // because chooseScope returns at once without subjects_.
    scopeClasses_ = {1};
    build();
    showRow(row);
}

void TeshuForm::build() {
    setObjectName("teshuForm");
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* top = new QHBoxLayout;
    if (subjects_) {
        tree_ = new QTreeWidget(this);
        tree_->setObjectName("tvBan");
        tree_->setHeaderLabel("针对范围设置");
        tree_->setMaximumWidth(200);
        // Each item stores its scope in UserRole in the form chooseScope expects: root 0, grade g
        // as -g, class b as b. Grade 2 stores -2, and class 7 under it stores 7.
        auto* root = new QTreeWidgetItem(tree_, {"全校"});
        root->setData(0, Qt::UserRole, 0);
        for (int g = 1; g <= m_.MaxJiID; ++g) {
            auto* grade = new QTreeWidgetItem(root, {q(m_.JiName[g])});
            grade->setData(0, Qt::UserRole, -g);
            // A class is listed only under the grade BanInJi names, so a class whose grade lies
            // outside 1..MaxJiID gets no item.
            for (int b = 1; b <= m_.MaxBanID; ++b)
                if (m_.BanInJi[b] == g) {
                    auto* cls = new QTreeWidgetItem(grade, {q(m_.BanName[b])});
                    cls->setData(0, Qt::UserRole, b);
                }
        }
        tree_->expandAll();
        // The current item is set before the signal is connected, so this first selection does not
        // call chooseScope; the constructor has already chosen scope 0.
        tree_->setCurrentItem(root);
        connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
            // currentItemChanged can pass a null item, and that case is ignored.
            if (item) chooseScope(item->data(0, Qt::UserRole).toInt());
        });
        top->addWidget(tree_);
    }
    auto* right = new QVBoxLayout;
    auto* header = new QHBoxLayout;
    btnPrev_ = new QPushButton("◀", this);
    btnPrev_->setObjectName("btnPrev");
    btnNext_ = new QPushButton("▶", this);
    btnNext_->setObjectName("btnNext");
    lblName_ = new QLabel(this);
    lblName_->setObjectName("lblName");
    header->addWidget(btnPrev_);
    header->addWidget(lblName_);
    header->addWidget(btnNext_);
    header->addStretch();
    right->addLayout(header);
    grid_ = new PreferenceGrid(this);
    grid_->setWeek(m_);
    right->addWidget(grid_, 1);
    top->addLayout(right, 1);

    auto* buttons = new QHBoxLayout;
    auto* hint = new QLabel("提示：更多设置(包含原9.03版所有设置)可至“开始排课”窗口进行。", this);
    hint->setObjectName("lblHint");
    hint->setWordWrap(true);
    auto* btnAuto = new QPushButton("全部恢复为自动", this);
    btnAuto->setObjectName("btnAllAuto");
    auto* btnOk = new QPushButton("确定(&O)", this);
    btnOk->setObjectName("btnOk");
    btnOk->setDefault(true);
    auto* btnCancel = new QPushButton("取消(&C)", this);
    btnCancel->setObjectName("btnCancel");
    buttons->addWidget(hint, 1);
    buttons->addWidget(btnAuto);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    resize(820, 560);

    // showRow ignores rows out of range, so stepping past either end does nothing; the arrows are
    // also disabled there.
    connect(btnPrev_, &QPushButton::clicked, this, [this] { showRow(row_ - 1); });
    connect(btnNext_, &QPushButton::clicked, this, [this] { showRow(row_ + 1); });
    connect(btnAuto, &QPushButton::clicked, this, [this] {
        // Clears only the current objects and classes in the draft, then repaints; the editor is
        // untouched until OK.
        draft_.clear(objects(), units());
        refresh();
    });
    connect(btnOk, &QPushButton::clicked, this, [this] {
        // apply runs before accept so changed_ is already set when exec returns to the launcher.
        apply();
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // A plain click goes through clicked, which picks the next level itself; levelChosen carries
    // an explicit level.
    connect(grid_, &PreferenceGrid::cellClickedAt, this, &TeshuForm::clicked);
    connect(grid_, &PreferenceGrid::levelChosen, this, &TeshuForm::setLevel);
}

void TeshuForm::take(int row) {
    // Each row is loaded from the editor only once, so unsaved edits survive stepping away from a
    // row and back.
    if (draft_.has(row)) return;
    if (subjects_)
        draft_.take(row, subjects_->row(row).teshu);
    else
        draft_.take(row, TeshuDraft::fromTeacher(teachers_->row(row).teshu));
}

// Ticked teachers win over the shown row: showing row 1 with rows 3 and 5 ticked edits {3, 5}.
// Subject mode always edits just the shown row.
std::vector<int> TeshuForm::objects() const {
    if (teachers_) {
        std::vector<int> ticked = teachers_->tickedRows();
        if (!ticked.empty()) return ticked;
    }
    return {row_};
}

std::vector<int> TeshuForm::units() const { return scopeClasses_; }

void TeshuForm::showRow(int row) {
    const int count = subjects_ ? subjects_->rowCount() : teachers_->rowCount();
    if (row < 0 || row >= count) return;
    row_ = row;
    // Every row a click may touch is loaded into the draft before refresh reads it.
    for (int o : objects()) take(o);
    const std::vector<int> several = objects();
    QString name = q(subjects_ ? subjects_->row(row).name : teachers_->row(row).name);
    if (teachers_ && several.size() > 1) {
        setWindowTitle("多名教师统一课节预设");
        lblName_->setText("多名教师..");
    } else {
        setWindowTitle(name + " 课节预设");
        lblName_->setText(name);
    }
    // With several ticked teachers, objects() no longer depends on row_, so stepping would not
    // change what is edited; the arrows are disabled then.
    btnPrev_->setEnabled(several.size() == 1 && row > 0);
    btnNext_->setEnabled(several.size() == 1 && row + 1 < count);
    refresh();
}

void TeshuForm::chooseScope(int scope) {
    // Teacher mode has no tree and keeps its fixed class list.
    if (!subjects_) return;
    scopeClasses_ = classesOfScope(m_, scope);
    refresh();
}

void TeshuForm::refresh() {
    const std::vector<int> objs = objects(), us = units();
    const QString differs = subjects_ ? "各班不同" : "设置不同";
    // Days run 1..columnCount and periods 1..rowCount, and draft cells are addressed with the same
    // 1-based numbers.
    for (int d = 1; d <= grid_->columnCount(); ++d)
        for (int p = 1; p <= grid_->rowCount(); ++p) {
            const CellLevel c = draft_.cell(objs, us, d, p);
            // A cell whose objects or classes disagree shows the mode's "differs" text instead of
            // a level.
            grid_->setCellText(d, p, c.differs ? differs : QString::fromUtf8(levelText(c.level)));
        }
}

// The next level comes from clickedLevel applied to the combined cell, and then goes through
// setLevel, so both input paths write and repaint the same way.
void TeshuForm::clicked(int d, int p) { setLevel(d, p, clickedLevel(draft_.cell(objects(), units(), d, p))); }

void TeshuForm::setLevel(int d, int p, int level) {
    draft_.set(objects(), units(), d, p, static_cast<uint8_t>(level));
    refresh();
}

// Writes back only the rows the draft reports as changed. Subject rows are assigned through the
// editor's preferences reference, and every row except launchRow_ gets a preferencesChanged step
// carrying its old grid. Teacher rows go through setPreferences.
bool TeshuForm::apply() {
    const std::vector<int> rows = draft_.changedObjects();
    for (int r : rows) {
        if (subjects_) {
            const model::Grid<uint8_t, 3> before = subjects_->preferences(r);
            subjects_->preferences(r) = draft_.levels(r);
            // The launching tab records its own row's step after the window.
            if (r != launchRow_) subjects_->preferencesChanged(r, before);
        } else {
            teachers_->setPreferences(r, TeshuDraft::toTeacher(draft_.levels(r)));
        }
    }
    // changed_ only ever turns on, so a later apply with no changes still reports the earlier
    // ones.
    changed_ = changed_ || !rows.empty();
    return changed_;
}

bool TeshuForm::launchForSubject(session::Session& s, model::SubjectEditor& e, int row, QWidget* parent) {
    // A session that refuses changes gets a warning and no window.
    if (Status st = s.canModify(); !st) {
        s.prompter().inform("提示", st.message(), Severity::Warning);
        return false;
    }
    TeshuForm form(s.model(), e, row, parent);
    // The form lives on the stack and exec blocks. The result is true only for OK with at least
    // one changed row.
    return form.exec() == QDialog::Accepted && form.changed();
}

bool TeshuForm::launchForTeacher(session::Session& s, model::TeacherEditor& e, int row, QWidget* parent) {
    if (Status st = s.canModify(); !st) {
        s.prompter().inform("提示", st.message(), Severity::Warning);
        return false;
    }
    TeshuForm form(s.model(), e, row, parent);
    return form.exec() == QDialog::Accepted && form.changed();
}

}  // namespace karvela::conditions::ui
