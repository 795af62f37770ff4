/*
 * Builds checkable lists whose items hold their ids, seeds them from the current RuleObjects, and
 * on "确定" turns the checks into RuleObjects through pickedObjects. The class checks are kept in
 * classes_, whose item 0 is "全校" and whose item i stands for classIds_[i-1]. lvSelBan_ only
 * mirrors classes_: showClassChecks writes it, and user clicks become classes_.toggle. The subject
 * and teacher lists hold their own checks, set directly by checkOnly and by the group menus.
 */
#include "conditions/ui/frm_sel_obj.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "common/pinyin.h"
#include "common/prompter.h"
#include "model/editors/group_editor.h"
#include "model/school_model.h"
#include "session/session.h"

namespace karvela::conditions::ui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// The item is user-checkable but not editable, and it starts unchecked; the id in UserRole is what
// checkedIds and checkOnly read.
QListWidgetItem* checkItem(QListWidget* list, const std::string& text, int id) {
    auto* item = new QListWidgetItem(q(text), list);
    item->setData(Qt::UserRole, id);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    return item;
}

// Returns the ids of checked items in list order, or an empty vector when nothing is checked.
std::vector<int> checkedIds(const QListWidget* list) {
    std::vector<int> ids;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked) ids.push_back(list->item(i)->data(Qt::UserRole).toInt());
    return ids;
}

bool contains(const std::vector<int>& ids, int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

}  // namespace

FrmSelObj::FrmSelObj(session::Session& session, const RuleObjects& current, QWidget* parent)
    : QDialog(parent), session_(session), objects_(current) {
    setObjectName("frmSelObj");
    setWindowTitle("选择对象");
    const model::SchoolModel& m = session.model();
    auto* layout = new QVBoxLayout(this);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName("pcSelObj");
    layout->addWidget(tabs_);

    // Tab "科目": classes (with "全校") beside the subjects.
    auto* subjectPage = new QWidget;
    subjectPage->setObjectName("tsKe");
    auto* subjectRow = new QHBoxLayout(subjectPage);
    auto* banBox = new QVBoxLayout;
    banBox->addWidget(new QLabel("选择排课班级:"));
    lvSelBan_ = new QListWidget;
    lvSelBan_->setObjectName("lvSelBan");
    banBox->addWidget(lvSelBan_);
    subjectRow->addLayout(banBox);
    auto* keBox = new QVBoxLayout;
    auto* keHead = new QHBoxLayout;
    keHead->addWidget(new QLabel("选择排课科目:"));
    keHead->addStretch();
    auto* keMulti = new QPushButton("多选◢");
    keMulti->setObjectName("btnKeMulti");
    auto* keMenu = new QMenu(keMulti);
    keMenu->setObjectName("pmKeGroups");
    keMulti->setMenu(keMenu);
    keHead->addWidget(keMulti);
    keBox->addLayout(keHead);
    lvSelKe_ = new QListWidget;
    lvSelKe_->setObjectName("lvSelKe");
    keBox->addWidget(lvSelKe_);
    subjectRow->addLayout(keBox);
    tabs_->addTab(subjectPage, "科目");

    // Tab "教师": the teachers with a search box.
    auto* teacherPage = new QWidget;
    teacherPage->setObjectName("tsTea");
    auto* teaBox = new QVBoxLayout(teacherPage);
    auto* findRow = new QHBoxLayout;
    edtFind_ = new QLineEdit;
    edtFind_->setObjectName("edtFind");
    findRow->addWidget(edtFind_);
    auto* btnFind = new QPushButton("查找(Enter)");
    btnFind->setObjectName("btnFind");
    // Auto-default is off so the find button is never made the dialog's default button by taking
    // focus.
    btnFind->setAutoDefault(false);
    findRow->addWidget(btnFind);
    auto* teaMulti = new QPushButton("多选◢");
    teaMulti->setObjectName("btnTeaMulti");
    auto* teaMenu = new QMenu(teaMulti);
    teaMenu->setObjectName("pmTeaGroups");
    teaMulti->setMenu(teaMenu);
    findRow->addWidget(teaMulti);
    teaBox->addLayout(findRow);
    lvSelTea_ = new QListWidget;
    lvSelTea_->setObjectName("lvSelTea");
    teaBox->addWidget(lvSelTea_);
    tabs_->addTab(teacherPage, "教师");
    connect(btnFind, &QPushButton::clicked, this, &FrmSelObj::findTeacher);
    connect(edtFind_, &QLineEdit::returnPressed, this, &FrmSelObj::findTeacher);

    auto* buttons = new QDialogButtonBox;
    auto* ok = buttons->addButton("确定", QDialogButtonBox::AcceptRole);
    ok->setObjectName("btnOK");
    auto* cancel = buttons->addButton("取消", QDialogButtonBox::RejectRole);
    cancel->setObjectName("btnCancel");
    // accepted goes to the overriding accept, which may refuse the choice and keep the dialog
    // open.
    connect(buttons, &QDialogButtonBox::accepted, this, &FrmSelObj::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Lists: item 0 of the classes is "全校" (sub-item "0"), then every class in grade order.
    checkItem(lvSelBan_, "全校", 0);
    // Class ids run 1..n in display order (grade by grade).
    for (int b = 1; b <= m.MaxBanID; ++b) {
        // classIds_[i] is the class of row i + 1; accept maps checked items back through this
        // vector.
        classIds_.push_back(b);
        checkItem(lvSelBan_, m.BanName[b], b);
    }
    for (int k = 1; k <= m.KemuOldNum; ++k) checkItem(lvSelKe_, m.KemuName[k], k);
    for (int t = 1; t <= m.TeaOldNum; ++t) checkItem(lvSelTea_, m.TeaName[t], t);
    // classes_ has one entry per class id pushed above.
    classes_ = engine::ClassChoice(static_cast<int>(classIds_.size()));
    // Only a stored class list outside "全校" is translated, from class ids to item numbers (index +
    // 1). Example: with classIds_ {1, 2, 3} and current.classes {3}, the items are {3}. Otherwise
    // classes_ keeps the state it was built with.
    if (!current.wholeSchool && !current.classes.empty()) {
        std::vector<int> items;
        for (std::size_t i = 0; i < classIds_.size(); ++i)
            if (contains(current.classes, classIds_[i])) items.push_back(static_cast<int>(i) + 1);
        classes_.checkOnly(items);
    }
    showClassChecks();
    checkOnly(lvSelKe_, current.subjects);
    checkOnly(lvSelTea_, current.teachers);
    // The class list keeps "全校" in step with the classes (a click on "全校" sets them all).
    connect(lvSelBan_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        const int row = lvSelBan_->row(item);
        // Changes that already agree with classes_ are ignored. After a toggle every row is
        // repainted, because a click on "全校" changes the other rows too.
        if ((item->checkState() == Qt::Checked) == classes_.checked(row)) return;
        classes_.toggle(row);
        showClassChecks();
    });
    fillGroupMenu(keMenu, false);
    fillGroupMenu(teaMenu, true);
    // The teacher tab opens only when current names teachers and no subjects.
    tabs_->setCurrentIndex(!current.teachers.empty() && current.subjects.empty() ? 1 : 0);
    resize(560, 460);
}

void FrmSelObj::showClassChecks() {
    // Blocking signals keeps these setCheckState calls from re-entering the itemChanged handler
    // and toggling classes_ again.
    QSignalBlocker block(lvSelBan_);
    for (int i = 0; i < lvSelBan_->count() && i < classes_.size(); ++i)
        lvSelBan_->item(i)->setCheckState(classes_.checked(i) ? Qt::Checked : Qt::Unchecked);
}

// Checks exactly the listed ids and unchecks every other item; ids that have no item are ignored.
void FrmSelObj::checkOnly(QListWidget* list, const std::vector<int>& ids) {
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(contains(ids, list->item(i)->data(Qt::UserRole).toInt()) ? Qt::Checked
                                                                                               : Qt::Unchecked);
}

void FrmSelObj::fillGroupMenu(QMenu* menu, bool teachers) {
    QListWidget* list = teachers ? lvSelTea_ : lvSelKe_;
    try {
        model::GroupEditor groups(*session_.db(), teachers ? model::GroupKind::Teacher : model::GroupKind::Subject);
        for (const model::Group& g : groups.groups()) {
            std::vector<int> members;
            for (const model::GroupMember& member : groups.members(g.id)) members.push_back(member.id);
            QAction* a = menu->addAction(q("选择\"" + g.name + "\"" + (teachers ? "的成员" : "的科目")));
            a->setObjectName(QString("mniGroup%1").arg(g.id));
            // members is captured by value, so each action replaces the list's checks with that
            // group's members as they were when the menu was built.
            connect(a, &QAction::triggered, this, [this, list, members] { checkOnly(list, members); });
        }
    } catch (const std::exception& e) {
        // A failure is shown, and any group actions added before it stay in the menu; "全选" and
        // "不选" are still added below.
        showIfRefused(session_.prompter(), refuse(e.what(), Severity::Error));
    }
    menu->addSeparator();
    QAction* all = menu->addAction("全选");
    all->setObjectName("mniAll");
    connect(all, &QAction::triggered, this, [list] {
        for (int i = 0; i < list->count(); ++i) list->item(i)->setCheckState(Qt::Checked);
    });
    QAction* none = menu->addAction("不选");
    none->setObjectName("mniNone");
    connect(none, &QAction::triggered, this, [list] {
        for (int i = 0; i < list->count(); ++i) list->item(i)->setCheckState(Qt::Unchecked);
    });
}

void FrmSelObj::findTeacher() {
    const std::string typed = edtFind_->text().trimmed().toStdString();
    if (typed.empty() || lvSelTea_->count() == 0) return;
    // currentRow is -1 when no row is current, so the search starts at row 0. It wraps past the
    // end and tries the current row last. A match becomes current and is scrolled to, but its
    // check is left unchanged.
    const int start = lvSelTea_->currentRow();
    for (int step = 1; step <= lvSelTea_->count(); ++step) {
        const int row = (start + step) % lvSelTea_->count();
        if (matchesFind(lvSelTea_->item(row)->text().toStdString(), typed)) {
            lvSelTea_->setCurrentRow(row);
            lvSelTea_->scrollToItem(lvSelTea_->item(row));
            return;
        }
    }
}

void FrmSelObj::accept() {
    const bool teacherTab = tabs_->currentIndex() == 1;
    std::vector<int> classes;
    // Each checked item i of classes_ maps to classIds_[i-1].
    for (int item : classes_.checkedItems()) classes.push_back(classIds_[static_cast<std::size_t>(item - 1)]);
    // The size check guards checked(0) when there are no classes; the whole-school flag is item 0.
    auto picked = pickedObjects(teacherTab, classes_.size() > 0 && classes_.checked(0), std::move(classes),
                                checkedIds(lvSelKe_), checkedIds(lvSelTea_));
    // On a refusal the message is shown, objects_ keeps its previous value, and the dialog stays
    // open.
    if (!picked) {
        session_.prompter().inform("提示", picked.message(), Severity::Information);
        return;
    }
    objects_ = *picked;
    QDialog::accept();
}

}  // namespace karvela::conditions::ui
