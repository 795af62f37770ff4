// frmFreeTea: "查询空闲或有课的老师" and, inside an open temporary timetable,
// the substitution tool "临时代课". A grid of the week's slots (LabK + J) that
// clicks mark, the list of matching teachers (lvTea), the search, the export of
// the list, the teacher preview (FrmTmpKb); in the tool also the filters, the
// subject change and "确定代课". Who is listed and what a substitution does are
// the core's (versions/free_teachers): this window only shows and forwards.
//
// The state read is the one the query reads: undo position 0 (the permanent
// timetable with the tasks in force today) in the query, the working position
// in the tool; the preview shows that same state.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <optional>
#include <vector>

#include "timetable/timetable_state.h"
#include "ui_base/frm_tmp_kb.h"
#pragma push_macro("slots")
#undef slots
#include "timetable/timetable_view.h"
#include "versions/free_teachers.h"
#pragma pop_macro("slots")

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace karvela::session {
class Session;
}

namespace karvela::versions::ui {

// The timetable the main window shows when the tool opens over it.
struct ShownTimetable {
    bool teacherView = false;  // the teacher view, else the class view
    int id = 0;                // the class or teacher shown
    timetable::ViewOptions options;  // what the grid's cells show, as the view does
};

// One slot of the query grid: shows its colour, lightened while the mouse is
// over it, and reports a press.
class SlotLabel : public QLabel {
    Q_OBJECT
public:
    SlotLabel(int J, QWidget* parent);
    int slot() const { return J_; }
    bool hovered() const { return hovered_; }
    // The colour value (a Windows colour number) shown when not hovered.
    void setColourValue(unsigned value);
    QColor shownColour() const;

signals:
    void pressed(int J);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    void repaintColour();
    int J_;
    unsigned value_ = 0;
    bool hovered_ = false;
};

class FrmFreeTea : public QDialog {
    Q_OBJECT
public:
    // The query over undo position 0 of `state`.
    FrmFreeTea(session::Session& session, timetable::TimetableState& state, QWidget* parent = nullptr);
    // The tool "临时代课" over the working position of `state` (an open task),
    // for the timetable `shown`.
    FrmFreeTea(session::Session& session, timetable::TimetableState& state, const ShownTimetable& shown,
               QWidget* parent = nullptr);
    ~FrmFreeTea() override;

    bool substitution() const { return query_.substitution; }
    const FreeQuery& query() const { return query_; }
    int SelKe() const { return SelKe_; }

    // LbMouseDown: 0 -> 1 -> 2 -> 0 in the query, 0 <-> 1 in the tool; the list follows.
    void toggleSlot(int J);
    // ReShowTea: the list rebuilt, the search box focused.
    void reShowTea();
    // "复位重选".
    void clearSelection();
    // "查找教师(Enter)": the next listed teacher after the selected one (wrapping)
    // whose name or pinyin initials contain the typed text.
    void findTeacher();
    // "导出名单".
    void exportList();
    // "打开课表": the selected teacher's week in the preview.
    void openPreview();
    // "确定代课": ChnTea with the selected teacher, then the window closes.
    void confirm();
    // "改变科目" / "取消改变科目".
    void chooseSubject();
    void cancelSubject();

    // The substitution made by "确定代课" (none until then).
    const std::optional<Substitution>& outcome() const { return outcome_; }

    SlotLabel* slotLabel(int J) const;
    QListWidget* teacherList() const { return lvTea_; }
    // The teacher ids of the list, in its order.
    std::vector<int> listedTeachers() const;
    ui_base::FrmTmpKb* preview() const { return preview_; }
    QLabel* subjectLabel() const { return lblKe_; }

    // The colour value of a slot with JieVar `v` (selected slots of the tool are orange).
    static unsigned colourValue(int v, bool substitution);

    void done(int r) override;

private:
    void build();
    void buildGrid(QWidget* host);
    void showSlot(int J);
    int selectedTeacher() const;
    void refreshPreview();
    int readPosition() const;

    session::Session& session_;
    timetable::TimetableState& state_;
    FreeQuery query_;
    ShownTimetable shown_;
    std::vector<QString> viewTexts_;  // [J] the shown timetable's cell texts (tool)
    int SelKe_ = 0;
    std::optional<Substitution> outcome_;
    std::vector<SlotLabel*> labels_;  // [J]
    QListWidget* lvTea_ = nullptr;
    QLineEdit* edtFn_ = nullptr;
    QLabel* lblKe_ = nullptr;
    QCheckBox* chkOnlyKe_ = nullptr;
    QCheckBox* chkOnlyJi_ = nullptr;
    QCheckBox* chkOnlyBan_ = nullptr;
    QPointer<ui_base::FrmTmpKb> preview_;
};

// The home page's "查询空闲或有课的老师": "课程表未排，不能查询。" without a
// timetable; otherwise the teachers and the timetable are loaded with today's
// dated tasks applied and the window is shown modally. The model's teachers are
// read again afterwards (the ad-hoc assignments of the tasks go).
void openFreeTeacherQuery(session::Session& session, QWidget* parent);

// "寻找教师代课" of an open temporary timetable: the tool over `state`'s working
// position and the timetable `shown`. "确定代课" applies ChnTea there as one
// undo step; the substitution made is returned (none when the window was left
// otherwise, or when the user may not change data: the refusal is shown).
std::optional<Substitution> openSubstitution(timetable::TimetableState& state, session::Session& session,
                                             QWidget* parent, const ShownTimetable& shown);

}  // namespace karvela::versions::ui
