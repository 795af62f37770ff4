/*
 * Builds the 合班课 window over a HebanEditor and keeps its three lists in step with it. Choosing a
 * course makes the editor pick it, and showCandidates lists that course's classes with tick boxes.
 * Each tick goes to setTicked, then showCheck asks the editor whether the ticked set may be
 * combined. combine and dissolve change the editor and redraw the lists; the dialog uses the
 * database only in the constructor (load) and in store, which checks the session, writes, reports
 * parked lessons and rebuilds the model. filling_ is shared by showCandidates and tickChanged so
 * that check states set by code are not taken as the user's ticks.
 */
#include "model/editors/ui/heban_dialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/prompter.h"
#include "model/editors/editor_save.h"
#include "session/session.h"
#include "store/database.h"

namespace karvela::model::ui {

namespace {

// Treats the std::string as UTF-8, which is what QString::fromStdString expects.
QString q(const std::string& s) { return QString::fromStdString(s); }

// Gives the box a vertical layout holding one new list with the given object name; the box owns
// both, so each step's box shows only its list.
QListWidget* listIn(QGroupBox* box, const char* name) {
    auto* list = new QListWidget(box);
    list->setObjectName(name);
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(list);
    return list;
}

}  // namespace

HebanDialog::HebanDialog(session::Session& session, QWidget* parent) : QDialog(parent), session_(session) {
    setObjectName("FrmHeban");
    setWindowTitle("合班课");
    resize(860, 560);
    auto* layout = new QVBoxLayout(this);
    auto* hint = new QLabel(kHebanHint, this);
    hint->setObjectName("lblHint");
    hint->setWordWrap(true);
    layout->addWidget(hint);

    auto* columns = new QHBoxLayout;
    auto* step1 = new QGroupBox("第一步：选择课程", this);
    lstCourse_ = listIn(step1, "lstCourse");
    columns->addWidget(step1, 3);

    auto* step2 = new QGroupBox("第二步：勾选班级", this);
    lstBan_ = listIn(step2, "lstBan");
    columns->addWidget(step2, 3);

    auto* middle = new QVBoxLayout;
    lblTest_ = new QLabel(this);
    lblTest_->setObjectName("lblTest");
    lblTest_->setMinimumWidth(130);
    middle->addWidget(lblTest_);
    middle->addStretch(1);
    btnHeban_ = new QPushButton("合班    >>", this);
    btnHeban_->setObjectName("btnHeban");
    middle->addWidget(btnHeban_);
    btnChai_ = new QPushButton("<<  拆分合班", this);
    btnChai_->setObjectName("btnChai");
    middle->addWidget(btnChai_);
    middle->addStretch(1);
    columns->addLayout(middle);

    auto* existing = new QGroupBox("已存在合班课", this);
    lstHeban_ = listIn(existing, "lstHeban");
    lstHeban_->setWordWrap(true);  // a group of many classes reads in full
    columns->addWidget(existing, 4);
    layout->addLayout(columns, 1);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton("确定", QDialogButtonBox::AcceptRole)->setObjectName("btnOk");
    buttons->addButton("取消", QDialogButtonBox::RejectRole)->setObjectName("btnCancel");
    layout->addWidget(buttons);

    // A row of -1 (no current course) is passed to chooseCourse unchanged, and the candidates are
    // then redrawn for whatever course the editor now holds.
    connect(lstCourse_, &QListWidget::currentRowChanged, this, [this](int row) {
        editor_.chooseCourse(row);
        showCandidates();
    });
    connect(lstBan_, &QListWidget::itemChanged, this, &HebanDialog::tickChanged);
    connect(btnHeban_, &QPushButton::clicked, this, &HebanDialog::combine);
    connect(btnChai_, &QPushButton::clicked, this, &HebanDialog::dissolve);
    connect(buttons, &QDialogButtonBox::accepted, this, &HebanDialog::store);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Without a database the editor stays empty and the lists come up blank; a load failure is
    // shown, but the window still opens on whatever the editor holds.
    if (store::Database* db = session_.db()) {
        try {
            editor_.load(*db);
        } catch (const std::exception& e) {
            session_.prompter().inform(kMessageTitle, e.what(), Severity::Error);
        }
    }
    showCourses();
    showGroups();
    // Setting row 0 fires currentRowChanged, so the first course's classes appear at once; with no
    // courses nothing is selected.
    if (lstCourse_->count() > 0) lstCourse_->setCurrentRow(0);
}

void HebanDialog::showCourses() {
    lstCourse_->clear();
    for (int c = 0; c < static_cast<int>(editor_.courses().size()); ++c) lstCourse_->addItem(q(editor_.courseText(c)));
    // The candidates belong to the chosen course, so they are redrawn after the course list is
    // rebuilt.
    showCandidates();
}

void HebanDialog::showCandidates() {
    // filling_ stays true while items are created and their check states set, so the itemChanged
    // signals this raises return early in tickChanged instead of reaching setTicked.
    filling_ = true;
    lstBan_->clear();
    for (int e : editor_.candidates()) {
        auto* item = new QListWidgetItem(q(editor_.entryText(e)), lstBan_);
        // The editor's entry number is kept on the item because list rows are not entry numbers;
        // tickChanged reads it back.
        item->setData(Qt::UserRole, e);
        // Checkable but not selectable, so a click only toggles the tick.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(editor_.isTicked(e) ? Qt::Checked : Qt::Unchecked);
    }
    filling_ = false;
    showCheck();
}

void HebanDialog::showGroups() {
    lstHeban_->clear();
    for (int g = 0; g < static_cast<int>(editor_.groups().size()); ++g) {
        lstHeban_->addItem(q(editor_.groupText(g)));
        lstHeban_->item(g)->setToolTip(q(editor_.groupText(g)));
    }
    // 拆分合班 is on whenever any group exists; dissolve still ignores a click when no group row is
    // current.
    btnChai_->setEnabled(lstHeban_->count() > 0);
}

void HebanDialog::showCheck() {
    const std::string text = editor_.check();
    // Only the exact text kHebanMayCombine allows combining; any other text from check is a
    // reason, shown in red with 合班 disabled.
    const bool may = text == kHebanMayCombine;
    lblTest_->setText(q(text));
    lblTest_->setStyleSheet(may ? "color: #2e7d32;" : "color: #b03a2e;");
    btnHeban_->setEnabled(may);
}

void HebanDialog::tickChanged(QListWidgetItem* item) {
    if (filling_) return;
    const int entry = item->data(Qt::UserRole).toInt();
    const bool ticked = item->checkState() == Qt::Checked;
    const Status st = editor_.setTicked(entry, ticked);
    // On refusal the box is set back to the editor's state under filling_, so this reset does not
    // call setTicked again, and only then is the reason shown.
    if (!st) {
        filling_ = true;
        item->setCheckState(editor_.isTicked(entry) ? Qt::Checked : Qt::Unchecked);
        filling_ = false;
        showIfRefused(session_.prompter(), st, kMessageTitle);
    }
    // Run after every tick, accepted or not, so the label and the 合班 button follow the editor.
    showCheck();
}

void HebanDialog::combine() {
    // A refused combine leaves the lists untouched; on success both lists are redrawn and the last
    // group row is made current.
    if (!showIfRefused(session_.prompter(), editor_.combine(), kMessageTitle)) return;
    showCandidates();
    showGroups();
    lstHeban_->setCurrentRow(lstHeban_->count() - 1);
}

void HebanDialog::dissolve() {
    const int row = lstHeban_->currentRow();
    if (row < 0) return;
    // Rows of lstHeban_ follow the order of editor_.groups(), as showGroups builds them, so the
    // row is the group's index. The candidates are redrawn as well, so their ticks match the
    // editor once the group is gone.
    editor_.dissolve(row);
    showGroups();
    showCandidates();
}

void HebanDialog::store() {
    Prompter& prompter = session_.prompter();
    // Viewers are refused here, before any write, and the dialog stays open.
    if (!showIfRefused(prompter, session_.canModify(), kMessageTitle)) return;
    store::Database* db = session_.db();
    if (!db) return;
    // The value tells whether lessons went to the parking area; a failed store shows its reason
    // and returns, leaving the dialog open with the groups still in the editor.
    const Result<bool> parked = editor_.store(*db);
    if (!parked) {
        showIfRefused(prompter, parked.status(), kMessageTitle);
        return;
    }
    if (*parked) prompter.inform(kMessageTitle, kHebanLessonsParked);
    // The model is rebuilt from the database after the write; a rebuild failure is reported, but
    // the dialog still closes because the groups are already stored.
    if (Status reloaded = reloadModel(*db, session_.model()); !reloaded)
        prompter.inform(kMessageTitle, reloaded.message(), Severity::Error);
    accept();
}

}  // namespace karvela::model::ui
