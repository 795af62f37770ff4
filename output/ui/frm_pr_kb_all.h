// FrmPrKbAll ("导出，打印"): the master timetable "总课程表" (one line or column
// per class) or the master teacher timetable "总任课表" (one per teacher) on
// one worksheet through output::MasterExport, in one of three formats on A3 or
// A4 landscape, saved to a file the user chooses (then shown in the file
// manager) or printed directly from a private temporary folder that is always
// removed. Opened from "导出打印" of the two master pages: the defaults follow
// the page's options. The objects and the subjects to include are picked in two
// lists, both wholly ticked on opening, with popups of grades or teacher groups
// and of subject groups and the subjects highlighted in the master view. The
// settings (fonts, paper, subtitle, school name, overflow) are read on opening
// and stored on closing, never during an export.
#pragma once

#include <QDialog>
#include <functional>
#include <vector>

#include "output/master_export.h"
#include "output/print_settings.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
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

// What the master page the dialog is opened from shows.
struct MasterSource {
    MasterKind kind = MasterKind::Classes;  // KbAllOrKbRen: 1 class master, 2 teacher master
    bool fullNames = true;                  // "全称" (the class master's choice; the teacher master uses full names)
    bool showSubject = true;                // "显示科目"
    bool showOther = true;                  // "显示教师" / "显示班级"
    bool perClassTables = false;            // "逐班小表" of the class master
    std::vector<int> highlightedSubjects;   // the subjects with a highlight colour
};

class FrmPrKbAll : public QDialog {
    Q_OBJECT
public:
    // The session's timetable state must be loaded while the dialog is open.
    FrmPrKbAll(session::Session& session, ui_base::IniSettings& ini, Prompter& prompter, QWidget* parent = nullptr);
    ~FrmPrKbAll() override;

    // Before showing: the master page it is opened from.
    void setSource(MasterSource source);
    // btnOutExcel / btnPr.
    void exportToFile();
    void printDirectly();
    bool running() const { return running_; }
    // The options the controls say now.
    MasterExportOptions options() const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void buildUi();
    void loadData();
    void fillList(QListWidget* lv, const std::vector<std::pair<int, std::string>>& items);
    void tickOnly(QListWidget* lv, const std::vector<int>& ids);
    void tickWhere(QListWidget* lv, const std::function<bool(int id)>& on);
    void fillObjectMenu();
    void fillSubjectMenu();
    void showFonts();
    void formatChanged();
    void setRunning(bool on);
    void outExcel(bool print);
    void saveSetting();

    session::Session& session_;
    ui_base::IniSettings& ini_;
    Prompter& prompter_;
    MasterSource source_;
    PrintSettings settings_;
    std::string storedSchoolName_;
    bool running_ = false, cancel_ = false;

    QLabel* lblSel_ = nullptr;
    QListWidget* lvSel_ = nullptr;
    QPushButton* btnSel_ = nullptr;
    QListWidget* lvSelKe_ = nullptr;
    QPushButton* btnSelKe_ = nullptr;
    QButtonGroup* formats_ = nullptr;
    QButtonGroup* papers_ = nullptr;
    QCheckBox* chkFont1_ = nullptr;
    QCheckBox* chkFont2_ = nullptr;
    QRadioButton* rbAll1_ = nullptr;
    QRadioButton* rbJian1_ = nullptr;
    QRadioButton* rbAll2_ = nullptr;
    QRadioButton* rbJian2_ = nullptr;
    QPushButton* btnFont1_ = nullptr;
    QPushButton* btnFont2_ = nullptr;
    QLabel* lblFont1_ = nullptr;
    QLabel* lblFont2_ = nullptr;
    QCheckBox* chkGudin_ = nullptr;
    QComboBox* cbbBigFont_ = nullptr;
    QLineEdit* edtTimeHead_ = nullptr;
    QLineEdit* edtXiaoName_ = nullptr;
    QPushButton* btnOutExcel_ = nullptr;
    QPushButton* btnPr_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
    QWidget* pnlLoading_ = nullptr;
    QProgressBar* shpLoading_ = nullptr;
};

}  // namespace karvela::output
