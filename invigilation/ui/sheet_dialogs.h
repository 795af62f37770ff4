// The spreadsheet dialogs of the plan window, standalone on an open plan:
//   ImportDialog "从Excel导入数据": two steps (exams and times, rooms), each with
//     its template and its import; collapsed until a step is chosen.
//   ExportDialog "导出监考数据": three picture buttons, one per export, that
//     lift off their grey shadows under the mouse.
//   RoomPicker "从EXCEL或WPS表格导入试室": chooses the file the rooms editor reads.
// Every message and question goes through the Prompter; the plan changes only
// through a whole, accepted import, which emits imported().
#pragma once

#include <QDialog>
#include <QLabel>
#include <array>
#include <string>

#include "common/prompter.h"
#include "invigilation/invigilation_export.h"
#include "invigilation/invigilation_plan.h"

class QPushButton;
class QStackedWidget;
class QFrame;

namespace karvela::model {
struct SchoolModel;
}

namespace karvela::invigilation {

class RoomsEditor;

class ImportDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 444;
    static constexpr int kCollapsedHeight = 90;
    static constexpr int kOpenHeight = 621;

    ImportDialog(InvigilationPlan& plan, const model::SchoolModel& m, Prompter& prompter, QWidget* parent = nullptr);

    // 0 while collapsed, else the step shown (1 exams and times, 2 rooms).
    int step() const { return step_; }
    void showStep(int step);  // btnImportTimeClick / btnImportRoomClick
    // The four page buttons, for the plan window's tests and the step pages.
    void createExamTemplate();   // btnCreatXlsKeClick
    void importExams();          // btnInputXlsKeClick
    void createRoomTemplate();   // btnCreatXlsRoomClick
    void importRooms();          // btnInputXlsRoomClick

signals:
    // The plan changed by a whole import: rebuild the grid, mark it changed.
    void imported();

protected:
    void showEvent(QShowEvent* e) override;

private:
    // The file to read, after the question when the plan holds that half; empty when cancelled.
    std::string fileToImport(bool asks);

    InvigilationPlan& plan_;
    const model::SchoolModel& m_;
    Prompter& prompter_;
    int step_ = 0;
    std::array<QPushButton*, 2> stepButtons_{};
    QLabel* arrow_ = nullptr;
    QStackedWidget* pages_ = nullptr;
};

// A picture that moves 5 pixels up and left while the mouse is over it, so it
// lifts off the grey shadow behind it.
class LiftingPicture : public QLabel {
    Q_OBJECT
public:
    LiftingPicture(const QString& caption, QWidget* parent);
    void setHome(const QPoint& p);
    bool lifted() const { return pos() != home_; }

signals:
    void clicked();

protected:
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QPoint home_;
};

class ExportDialog : public QDialog {
    Q_OBJECT
public:
    ExportDialog(const InvigilationPlan& plan, const model::SchoolModel& m, Prompter& prompter,
                 QWidget* parent = nullptr);
    LiftingPicture* picture(int index) const { return pictures_[index - 1]; }
    // imgBu1Click .. imgBu3Click: asks for the file and writes the export.
    void exportPlan(PlanExport kind);

private:
    const InvigilationPlan& plan_;
    const model::SchoolModel& m_;
    Prompter& prompter_;
    std::array<LiftingPicture*, 3> pictures_{};
};

class RoomPicker : public QDialog {
    Q_OBJECT
public:
    explicit RoomPicker(Prompter& prompter, QWidget* parent = nullptr);
    // The chosen file; cleared each time the picker is shown.
    const std::string& resultStr() const { return resultStr_; }
    void choose();  // "导入..."

    // The rooms editor's "导入试室...": reads the rooms of `path` into the
    // editor (appended, this grade's count set) and reports it. False when the
    // file could not be read (nothing appended).
    static bool readInto(RoomsEditor& editor, const std::string& path, Prompter& prompter);

protected:
    void showEvent(QShowEvent* e) override;

private:
    Prompter& prompter_;
    std::string resultStr_;
};

}  // namespace karvela::invigilation
