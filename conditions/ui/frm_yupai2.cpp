/*
 * Builds a dialog with two tabs of checkable lists (classes and subjects, or teachers) beside a
 * PreferenceGrid, and edits the working PreferenceSet set_ for whichever objects are ticked on the
 * current tab. Any tick change, tab switch or edit calls refresh, which recomputes the labels, the
 * button and every grid cell from set_. Grid clicks and menu choices go through clickCell or
 * setLevel into set_ and then back through refresh. Nothing reaches the database until save hands
 * set_ to savePreferencesWarningOfNewFindings; the dialog closes only when that reports it stored.
 */
#include "conditions/ui/frm_yupai2.h"
#include "conditions/ui/precheck_warning.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <tuple>

#include "common/pinyin.h"
#include "conditions/ui/preference_grid.h"
#include "model/editors/group_editor.h"
#include "session/session.h"
#include "store/database.h"

namespace karvela::conditions::ui {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }

// Returns the UserRole ids of the ticked items in list order, or an empty vector when none is
// ticked.
std::vector<int> checkedIds(const QListWidget* list) {
    std::vector<int> ids;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked) ids.push_back(list->item(i)->data(Qt::UserRole).toInt());
    return ids;
}

// Each item starts unticked and carries its 1-based model id in UserRole, which checkedIds and
// checkIds read back; the shown text plays no part in selection.
void addItem(QListWidget* list, const QString& text, int id) {
    auto* item = new QListWidgetItem(text, list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    item->setData(Qt::UserRole, id);
}

// Ticks every item whose id is in ids. With only set it also unticks all the others, giving
// pickOnly's single choice; without it other items keep their state, so menu entries add to the
// selection. Each changed check state emits itemChanged and so triggers refresh.
void checkIds(QListWidget* list, const std::vector<int>& ids, bool only) {
    for (int i = 0; i < list->count(); ++i) {
        const int id = list->item(i)->data(Qt::UserRole).toInt();
        const bool in = std::find(ids.begin(), ids.end(), id) != ids.end();
        if (in)
            list->item(i)->setCheckState(Qt::Checked);
        else if (only)
            list->item(i)->setCheckState(Qt::Unchecked);
    }
}
}  // namespace

// set_ is built from the model once, here; all edits go to set_ alone until save.
FrmYuPai2::FrmYuPai2(session::Session& session, QWidget* parent)
    : QDialog(parent), session_(session), set_(PreferenceSet::fromModel(session.model())) {
    setObjectName("FrmYuPai2");
    setWindowTitle("预设“尽量排、一定排、不排”");
    setWindowFlag(Qt::WindowStaysOnTopHint);
    const model::SchoolModel& m = session_.model();

    pcSel_ = new QTabWidget(this);
    pcSel_->setObjectName("pcSel");
    auto* keTab = new QWidget;
    auto* keLayout = new QHBoxLayout(keTab);
    lvSelBan_ = checkList("lvSelBan");
    // Class ids run from 1 to classCount; the text is the class's grade name (BanInJi maps class
    // to grade) followed by its class name.
    for (int b = 1; b <= set_.classCount(); ++b) addItem(lvSelBan_, q(m.JiName[m.BanInJi[b]] + m.BanName[b]), b);
    lvSelKe_ = checkList("lvSelKe");
    for (int k = 1; k <= set_.subjectCount(); ++k) addItem(lvSelKe_, q(m.KemuName[k]), k);
    // In each tuple the third element is the button's object name and the fourth the groups flag:
    // false gives the class list one entry per grade, true gives the subject list the subject
    // groups stored in the database.
    for (auto [list, title, multi, groups] :
         {std::tuple{lvSelBan_, "预设范围", "btnMulBan", false}, std::tuple{lvSelKe_, "针对科目", "btnMulKe", true}}) {
        auto* column = new QVBoxLayout;
        auto* head = new QHBoxLayout;
        head->addWidget(new QLabel(title));
        head->addStretch();
        head->addWidget(multiButton(multi, list, groups, false));
        column->addLayout(head);
        column->addWidget(list);
        keLayout->addLayout(column);
    }
    pcSel_->addTab(keTab, "科目预设");

    auto* teaTab = new QWidget;
    auto* teaLayout = new QVBoxLayout(teaTab);
    lvSelTea_ = checkList("lvSelTea");
    for (int t = 1; t <= set_.teacherCount(); ++t) addItem(lvSelTea_, q(m.TeaName[t]), t);
    auto* teaHead = new QHBoxLayout;
    teaHead->addWidget(new QLabel("教师"));
    teaHead->addStretch();
    // Here teacherGroups is true, so this menu lists teacher groups rather than subject groups.
    teaHead->addWidget(multiButton("btnMulTea", lvSelTea_, true, true));
    auto* findRow = new QHBoxLayout;
    edtFind_ = new QLineEdit;
    edtFind_->setObjectName("edtFind");
    edtFind_->setPlaceholderText("名称或拼音首个字母");
    auto* btnFind = new QPushButton("查找(Enter)");
    btnFind->setObjectName("btnFind");
    findRow->addWidget(edtFind_);
    findRow->addWidget(btnFind);
    teaLayout->addLayout(teaHead);
    teaLayout->addLayout(findRow);
    teaLayout->addWidget(lvSelTea_);
    pcSel_->addTab(teaTab, "教师预设");

    auto* status = new QLabel("↑多选：点前面□；单选：点名称。");
    status->setObjectName("StatusBar1");
    auto* left = new QVBoxLayout;
    left->addWidget(pcSel_, 1);
    left->addWidget(status);

    grid_ = new PreferenceGrid(this);
    grid_->setWeek(m);
    lblSel_ = new QLabel;
    lblSel_->setObjectName("lblSel");
    btnAuto_ = new QPushButton;
    btnAuto_->setObjectName("btnAuto");
    auto* btnSave = new QPushButton("保存(&S)");
    btnSave->setObjectName("btnSave");
    auto* btnCancel = new QPushButton("取消(&C)");
    btnCancel->setObjectName("btnCancel");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lblSel_);
    buttons->addWidget(btnAuto_);
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    auto* right = new QVBoxLayout;
    right->addWidget(grid_, 1);
    right->addLayout(buttons);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 2);
    layout->addLayout(right, 5);
    resize(960, 600);

    // itemPressed records the check state before the click. If the click toggled the box, the
    // states differ and the tick simply stands (multiple choice). If the state is unchanged, the
    // click landed on the name, and pickOnly makes that item the only ticked one. Example: an
    // unticked item whose name is clicked is still unticked at itemClicked, so it becomes the sole
    // tick.
    for (QListWidget* list : {lvSelBan_, lvSelKe_, lvSelTea_}) {
        connect(list, &QListWidget::itemPressed, this, [this](QListWidgetItem* item) { pressedState_ = item->checkState(); });
        connect(list, &QListWidget::itemClicked, this, [this, list](QListWidgetItem* item) {
            // A click on the name (the box kept its state) picks that one alone.
            if (item->checkState() == pressedState_) pickOnly(list, item);
        });
        connect(list, &QListWidget::itemChanged, this, [this] { refresh(); });
    }
    // The grid shows the subject table on one tab and the teacher table on the other, so a tab
    // switch must redraw it.
    connect(pcSel_, &QTabWidget::currentChanged, this, [this] { refresh(); });
    connect(edtFind_, &QLineEdit::returnPressed, this, &FrmYuPai2::findTeacher);
    connect(btnFind, &QPushButton::clicked, this, &FrmYuPai2::findTeacher);
    connect(grid_, &PreferenceGrid::cellClickedAt, this, &FrmYuPai2::clickCell);
    connect(grid_, &PreferenceGrid::levelChosen, this, &FrmYuPai2::setLevel);
    connect(btnAuto_, &QPushButton::clicked, this, &FrmYuPai2::allAuto);
    connect(btnSave, &QPushButton::clicked, this, &FrmYuPai2::save);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // With nothing ticked yet, this first refresh leaves the grid showing its notice.
    refresh();
}

QListWidget* FrmYuPai2::checkList(const char* name) {
    auto* list = new QListWidget;
    list->setObjectName(name);
    return list;
}

// When groups is false, there is one entry per grade g from 1 to MaxJiID, which ticks the classes
// classesOfScope returns for -g. When groups is true and a database is open, there is one entry
// per stored group of the given kind, which ticks its member ids. A read error leaves only the two
// fixed entries. The separator appears only when some entry precedes it.
QToolButton* FrmYuPai2::multiButton(const char* name, QListWidget* list, bool groups, bool teacherGroups) {
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setText("多选◢");
    button->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(button);
    const model::SchoolModel& m = session_.model();
    if (!groups) {
        for (int g = 1; g <= m.MaxJiID; ++g)
            menu->addAction(q(m.JiName[g]), this, [this, list, g] { checkIds(list, classesOfScope(session_.model(), -g), false); });
    } else if (session_.db()) {
        try {
            model::GroupEditor editor(*session_.db(), teacherGroups ? model::GroupKind::Teacher : model::GroupKind::Subject);
            for (const model::Group& group : editor.groups()) {
                std::vector<int> ids;
                for (const model::GroupMember& member : editor.members(group.id)) ids.push_back(member.id);
                // The member ids are captured when the menu is built, so changes to a group made
                // later are not seen by this dialog.
                menu->addAction(q(group.name), this, [list, ids] { checkIds(list, ids, false); });
            }
        } catch (const std::exception&) {
            // Without readable groups the menu offers 全选 and 不选 only.
        }
    }
    if (!menu->isEmpty()) menu->addSeparator();
    menu->addAction("全选", this, [list] {
        for (int i = 0; i < list->count(); ++i) list->item(i)->setCheckState(Qt::Checked);
    });
    menu->addAction("不选", this, [list] {
        for (int i = 0; i < list->count(); ++i) list->item(i)->setCheckState(Qt::Unchecked);
    });
    button->setMenu(menu);
    return button;
}

void FrmYuPai2::pickOnly(QListWidget* list, QListWidgetItem* item) {
    checkIds(list, {item->data(Qt::UserRole).toInt()}, true);
}

// Index 1 is the teacher tab because it was added second.
bool FrmYuPai2::teacherTab() const { return pcSel_->currentIndex() == 1; }
std::vector<int> FrmYuPai2::checkedClasses() const { return checkedIds(lvSelBan_); }
std::vector<int> FrmYuPai2::checkedSubjects() const { return checkedIds(lvSelKe_); }
std::vector<int> FrmYuPai2::checkedTeachers() const { return checkedIds(lvSelTea_); }

void FrmYuPai2::refresh() {
    const bool tea = teacherTab();
    const std::vector<int> classes = checkedClasses(), subjects = checkedSubjects(), teachers = checkedTeachers();
    if (tea) {
        lblSel_->setText(QString("已选%1人").arg(teachers.size()));
        btnAuto_->setText(QString("所选%1人恢复为自动").arg(teachers.size()));
    } else {
        lblSel_->setText(QString("已选%1班%2科").arg(classes.size()).arg(subjects.size()));
        btnAuto_->setText(QString("所选%1科恢复为自动").arg(subjects.size()));
    }
    // In this case the grid gets a notice, which disables it, and the cells are left as they are.
    // This happens on the teacher tab when no teacher is ticked, and on the subject tab when
    // either the classes or the subjects are empty.
    const bool none = tea ? teachers.empty() : (classes.empty() || subjects.empty());
    btnAuto_->setEnabled(!none);
    if (none) {
        grid_->setNotice(tea ? "请选择左边的教师后才可以设置" : "请选择好左边的班级、科目后才可以设置");
        return;
    }
    grid_->setNotice({});
    // Days are columns and periods are rows, both 1-based. A cell reads "设置不同" when the ticked
    // objects disagree, which setCellText colours by its "不同", and otherwise shows the common
    // level's text.
    for (int d = 1; d <= grid_->columnCount(); ++d)
        for (int p = 1; p <= grid_->rowCount(); ++p) {
            const CellLevel c = tea ? set_.teacherCell(teachers, d, p) : set_.subjectCell(subjects, classes, d, p);
            grid_->setCellText(d, p, c.differs ? QString("设置不同") : QString::fromUtf8(levelText(c.level)));
        }
}

// The level from the grid menu (0 to 3) is applied to the same cell of every ticked object on the
// current tab.
void FrmYuPai2::setLevel(int d, int p, int level) {
    if (teacherTab())
        set_.setTeachers(checkedTeachers(), d, p, static_cast<uint8_t>(level));
    else
        set_.setSubjects(checkedSubjects(), checkedClasses(), d, p, static_cast<uint8_t>(level));
    refresh();
}

// When the ticked objects disagree and the user answers no, set_ is left unchanged. Otherwise the
// new level is whatever clickedLevel derives from the current cell.
void FrmYuPai2::clickCell(int d, int p) {
    const CellLevel c = teacherTab() ? set_.teacherCell(checkedTeachers(), d, p)
                                     : set_.subjectCell(checkedSubjects(), checkedClasses(), d, p);
    if (c.differs &&
        !session_.prompter().askYesNo("提示", "这节课各班科预设不同。继续将会清空此节预设为自动。确定这么做吗？"))
        return;
    setLevel(d, p, clickedLevel(c));
}

// Resets every cell of the ticked subjects in the ticked classes, or of the ticked teachers.
void FrmYuPai2::allAuto() {
    if (teacherTab())
        set_.clearTeachers(checkedTeachers());
    else
        set_.clearSubjects(checkedSubjects(), checkedClasses());
    refresh();
}

// Searches circularly, starting after the current row, so repeated Enter steps through the
// matches. With 5 teachers and current row 3, rows 4, 0, 1, 2 and 3 are tried in that order. With
// no current row (-1), the first step gives (-1+1+5)%5 = 0. A match becomes the current row, is
// scrolled into view and becomes the only ticked teacher.
void FrmYuPai2::findTeacher() {
    const std::string typed = edtFind_->text().trimmed().toStdString();
    if (typed.empty() || lvSelTea_->count() == 0) return;
    const int start = lvSelTea_->currentRow();
    for (int step = 1; step <= lvSelTea_->count(); ++step) {
        const int i = (start + step + lvSelTea_->count()) % lvSelTea_->count();
        if (matchesFind(lvSelTea_->item(i)->text().toStdString(), typed)) {
            lvSelTea_->setCurrentRow(i);
            lvSelTea_->scrollToItem(lvSelTea_->item(i));
            pickOnly(lvSelTea_, lvSelTea_->item(i));
            return;
        }
    }
}

// accept ends exec with Accepted, which PresetPanel reads as saved. On failure the dialog stays
// open with set_ intact, and the helper has already shown the message.
bool FrmYuPai2::save() {
    const bool stored = savePreferencesWarningOfNewFindings(session_, set_);
    if (stored) accept();
    return stored;
}

}  // namespace karvela::conditions::ui
