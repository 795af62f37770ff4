// FrmPrKb ("导出、打印课程表"): picks class, teacher and room timetables and
// writes them into a workbook through output::TimetableExport, saved to a file
// the user chooses (then shown in the file manager) or printed directly
// through the office program from a private temporary folder that is always
// removed. The pick lists follow output::TableList (a click on an item's
// caption, more than 18 pixels right of its left edge, ticks it as its box
// does); the print settings and the school name are read on opening and stored
// on closing, never during an export. imgColor opens "多彩课表设置" and shows
// whether the tables are coloured.
#pragma once

#include <QDialog>
#include <functional>
#include <vector>

#include "output/table_list.h"
#include "output/timetable_export.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QToolButton;
class QWidget;

namespace karvela {
class Prompter;
}
namespace karvela::session {
class Session;
}
namespace karvela::ui_base {
struct IniSettings;
}

namespace karvela::output {

class FrmPrKb : public QDialog {
    Q_OBJECT
public:
    // The session's timetable state must be loaded while the dialog is open.
    FrmPrKb(session::Session& session, ui_base::IniSettings& ini, Prompter& prompter, QWidget* parent = nullptr);
    ~FrmPrKb() override;

    // BanIsSel, TeaIsSel, RoomIsSel: the tables to tick when the dialog opens.
    void preselect(std::vector<int> classes, std::vector<int> teachers, std::vector<int> rooms);
    // btnOutExcel / btnPr.
    void exportToFile();
    void printDirectly();
    bool running() const { return running_; }
    // The options the controls say now.
    TimetableExportOptions options() const;
    // Set by the application: opens "多彩课表设置" (the subject colours and the
    // two colour options) over `parent`; imgColor is disabled without it.
    std::function<void(QWidget* parent)> openColours;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    void actLoadData();
    void fillList(int which);
    void listClicked(int which, int row);
    void refreshHeaders();
    void find(int which);
    void chooseGroup(int which, const std::vector<int>& ids);
    void showFonts();
    void setOuterLine(int style);
    void setRunning(bool on);
    void outExcelKb(bool print);
    void saveSetting();
    std::string schoolPicture() const;
    void loadColours();
    void showColourState();

    session::Session& session_;
    ui_base::IniSettings& ini_;
    Prompter& prompter_;
    std::vector<TableList> lists_;
    std::vector<int> preClasses_, preTeachers_, preRooms_;
    PrintSettings settings_;
    Margins margins_;
    std::vector<int64_t> subjectColours_;  // [kemuid] 0x00BBGGRR, 0 none
    std::string storedSchoolName_;
    int outLine_ = 1;
    bool running_ = false, cancel_ = false, filling_ = false;

    QListWidget* lv_[3] = {};
    QLabel* lblHead_[3] = {};
    QLineEdit* edtFind_[3] = {};
    QButtonGroup* papers_ = nullptr;
    QButtonGroup* layouts_ = nullptr;
    QCheckBox* chkFont1_ = nullptr;
    QCheckBox* chkFont2_ = nullptr;
    QPushButton* btnFont1_ = nullptr;
    QPushButton* btnFont2_ = nullptr;
    QLabel* lblFont1_ = nullptr;
    QLabel* lblFont2_ = nullptr;
    QLabel* lblLine_ = nullptr;
    QMenu* pmLine_ = nullptr;
    QComboBox* cbbBigFont_ = nullptr;
    QLineEdit* edtWuke_ = nullptr;
    QCheckBox* chkPrTime_ = nullptr;
    QCheckBox* chkTeaJie_ = nullptr;
    QLineEdit* edtTimeHead_ = nullptr;
    QLineEdit* edtBottomText_ = nullptr;
    QLineEdit* edtXiaoName_ = nullptr;
    QToolButton* imgColor_ = nullptr;
    QPushButton* btnOutExcel_ = nullptr;
    QPushButton* btnPr_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
    QWidget* pnlLoading_ = nullptr;
    QProgressBar* shpLoading_ = nullptr;
};

// TfrmSetSide "纸张页边距": the four margins in millimetres; "确定(&O)" is
// disabled while they leave nothing printable on the chosen paper.
class FrmSetSide : public QDialog {
    Q_OBJECT
public:
    FrmSetSide(const Margins& margins, bool landscape, QWidget* parent = nullptr);
    Margins margins() const;

private:
    void check();
    QSpinBox* edt_[4] = {};
    QPushButton* ok_ = nullptr;
    bool landscape_ = true;
};

}  // namespace karvela::output
