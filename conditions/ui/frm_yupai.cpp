/*
 * Edits a copy of the school's preferences (set_) one scope at a time. tv1_ picks the scope: 0 is
 * the whole school, -g a grade and b a class. classesOfScope turns the scope into classes, and
 * each grid cell shows slotText of slotLevels for those classes. Cell clicks and the cell menu
 * change set_ and then call refresh. Only save writes the preferences; open lets the dialog appear
 * only after canPrePlace passes and the model reloads.
 */
#include "conditions/ui/frm_yupai.h"
#include "conditions/ui/precheck_warning.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "conditions/ui/frm_sel_ke_teshu.h"
#include "conditions/ui/preference_grid.h"
#include "model/editors/editor_save.h"
#include "session/session.h"
#include "store/database.h"

namespace karvela::conditions::ui {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

FrmYuPai::FrmYuPai(session::Session& session, QWidget* parent)
    : QDialog(parent), session_(session), set_(PreferenceSet::fromModel(session.model())) {
    setObjectName("FrmYuPai");
    setWindowTitle("课程预排");
    const model::SchoolModel& m = session_.model();

    tv1_ = new QTreeWidget(this);
    tv1_->setObjectName("tv1");
    tv1_->setHeaderLabel("班级");
    tv1_->setMaximumWidth(200);
    // The UserRole values here (0 for the root, -g for a grade, b for a class) are the scope
    // encoding that chooseScope and classesOfScope read.
    auto* root = new QTreeWidgetItem(tv1_, {"全校"});
    root->setData(0, Qt::UserRole, 0);
    for (int g = 1; g <= m.MaxJiID; ++g) {
        auto* grade = new QTreeWidgetItem(root, {q(m.JiName[g])});
        grade->setData(0, Qt::UserRole, -g);
        // Every class is scanned for each grade; a class whose BanInJi is outside 1..MaxJiID gets
        // no tree item.
        for (int b = 1; b <= m.MaxBanID; ++b)
            if (m.BanInJi[b] == g) (new QTreeWidgetItem(grade, {q(m.BanName[b])}))->setData(0, Qt::UserRole, b);
    }
    tv1_->expandAll();
    // The current item is set before currentItemChanged is connected, so no scope change fires
    // here; chooseScope(0) at the end paints the grid.
    tv1_->setCurrentItem(root);

    auto* note = new QLabel("这里是对科目预设中尽量排、一定排、不排的整合。\r\n科目中的预设跟此处的预排，作用是一样的。", this);
    note->setObjectName("lblNote");
    lblBanName_ = new QLabel(this);
    lblBanName_->setObjectName("lblBanName");
    grid_ = new PreferenceGrid(this);
    grid_->setWeek(m);
    // The menu is rebuilt for each popup with that cell's d and p, and paste is enabled only when
    // canPaste allows it.
    grid_->menuBuilder = [this](QMenu& menu, int d, int p) {
        menu.addAction("设置...", this, [this, d, p] { setSlot(d, p); });
        menu.addAction("清空此节", this, [this, d, p] { clearSlot(d, p); });
        menu.addAction("复制此节", this, [this, d, p] { copySlot(d, p); });
        menu.addAction("粘贴至此", this, [this, d, p] { pasteSlot(d, p); })->setEnabled(canPaste());
    };
    auto* hint = new QLabel("提示：科目中的预设跟此处的预排，作用是一样的。", this);
    hint->setObjectName("StatusBar1");
    auto* btnClear = new QPushButton("全部清空(&D)", this);
    btnClear->setObjectName("btnClear");
    auto* btnOk = new QPushButton("确定(&O)", this);
    btnOk->setObjectName("btnOk");
    auto* btnCancel = new QPushButton("取消(&C)", this);
    btnCancel->setObjectName("btnCancel");

    auto* right = new QVBoxLayout;
    right->addWidget(note);
    right->addWidget(lblBanName_);
    right->addWidget(grid_, 1);
    auto* top = new QHBoxLayout;
    top->addWidget(tv1_);
    top->addLayout(right, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(hint, 1);
    buttons->addWidget(btnClear);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    resize(940, 620);

    // The default chooser runs FrmSelKeTeshu modally and yields nothing on cancel, which leaves
    // set_ untouched.
    chooseLevels = [this](const std::vector<uint8_t>& levels) -> std::optional<std::vector<uint8_t>> {
        FrmSelKeTeshu dialog(session_.model(), levels, this);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog.levels();
    };
    connect(tv1_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item) chooseScope(item->data(0, Qt::UserRole).toInt());
    });
    connect(grid_, &PreferenceGrid::cellClickedAt, this, &FrmYuPai::setSlot);
    connect(btnClear, &QPushButton::clicked, this, &FrmYuPai::clearAll);
    connect(btnOk, &QPushButton::clicked, this, &FrmYuPai::save);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    chooseScope(0);
}

void FrmYuPai::open(session::Session& session, QWidget* parent) {
    // Without a database the call returns without any message.
    if (!session.db()) return;
    if (Status st = canPrePlace(*session.db()); !st) {
        session.prompter().inform("提示", st.message(), Severity::Warning);
        return;
    }
    // The cursor is restored before loaded is checked, so it is restored whether or not the reload
    // succeeds.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const Status loaded = model::reloadModel(*session.db(), session.model());
    QApplication::restoreOverrideCursor();
    if (!loaded) {
        session.prompter().inform("提示", loaded.message(), Severity::Error);
        return;
    }
    FrmYuPai dialog(session, parent);
    dialog.exec();
}

void FrmYuPai::chooseScope(int scope) {
    scope_ = scope;
    const model::SchoolModel& m = session_.model();
    QString name = "全校";
    // A negative scope names grade -scope. A class shows its grade name joined to its own name.
    if (scope < 0) name = q(m.JiName[-scope]);
    if (scope > 0) name = q(m.JiName[m.BanInJi[scope]] + m.BanName[scope]);
    lblBanName_->setText(name);
    refresh();
}

void FrmYuPai::refresh() {
    const std::vector<int> classes = classesOfScope(session_.model(), scope_);
    // Days and periods are 1-based, running to the grid's column and row counts.
    for (int d = 1; d <= grid_->columnCount(); ++d)
        for (int p = 1; p <= grid_->rowCount(); ++p)
            grid_->setCellText(d, p, q(slotText(session_.model(), slotLevels(set_, classes, d, p))));
}

void FrmYuPai::setSlot(int d, int p) {
    const std::vector<int> classes = classesOfScope(session_.model(), scope_);
    // A refusal from canSetSlot is shown and the level chooser is not opened.
    if (Status st = canSetSlot(set_, classes, d, p); !st) {
        session_.prompter().inform("提示", st.message(), Severity::Warning);
        return;
    }
    // The chooser starts from the slot's current levels; a cancel returns before applySlot.
    const auto chosen = chooseLevels(slotLevels(set_, classes, d, p).levels);
    if (!chosen) return;
    applySlot(set_, classes, d, p, *chosen);
    refresh();
}

void FrmYuPai::clearSlot(int d, int p) {
    conditions::clearSlot(set_, classesOfScope(session_.model(), scope_), d, p);
    refresh();
}

void FrmYuPai::copySlot(int d, int p) {
    const SlotLevels slot = slotLevels(set_, classesOfScope(session_.model(), scope_), d, p);
    // Copying is refused while the scope's classes differ in this slot, and copied_ keeps any
    // earlier copy.
    if (slot.differs) {
        session_.prompter().inform("提示", kSlotClassesDiffer, Severity::Warning);
        return;
    }
    copied_ = slot.levels;
}

void FrmYuPai::pasteSlot(int d, int p) {
    // Pasting before any copy does nothing.
    if (!copied_) return;
    applySlot(set_, classesOfScope(session_.model(), scope_), d, p, *copied_);
    refresh();
}

void FrmYuPai::clearAll() {
    // Answering no leaves set_ and the grid unchanged.
    if (!session_.prompter().askYesNo("清空", clearScopeQuestion(session_.model(), scope_))) return;
    clearScope(set_, classesOfScope(session_.model(), scope_));
    refresh();
}

bool FrmYuPai::save() {
    // The dialog closes only when the preferences were stored; otherwise it stays open with the
    // edits kept.
    const bool stored = savePreferencesWarningOfNewFindings(session_, set_);
    if (stored) accept();
    return stored;
}

}  // namespace karvela::conditions::ui
