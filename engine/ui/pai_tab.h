// PaiTab: the page of the tab "5.自动排课". The class list lvPaiBan ("全校" and
// the classes, with the ClassChoice rules) and the grade menu "年级选择◢", the
// algorithm menu and the strength track bar (kept in info.ini, [Ai]), the run
// option buttons read from PaiOpt, lblJdyz, a host for the condition list and
// the preset summary (pnlTiaojianYupai), and the run itself: btnStart starts a
// SchedulingJob whose runs work on a worker thread while the window stays
// responsive; a second click cancels. Progress comes back through queued calls,
// coalesced so the worker never waits for the window; the result is stored and
// the report "排课结果" shown on this thread. Leaving the tab, closing the window
// or opening another file during a run cancels it and waits for the worker;
// nothing is stored then.
#pragma once

#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/pai_page.h"
#include "engine/scheduling_job.h"
#include "ui_base/editor_tab.h"

class QAction;
class QButtonGroup;
class QFrame;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSlider;
class QToolButton;

namespace karvela::session {
class Session;
}
namespace karvela::ui_base {
struct IniSettings;
}

namespace karvela::engine::ui {

class PaiTab : public QWidget, public ui_base::EditorTab {
    Q_OBJECT
public:
    PaiTab(session::Session& session, ui_base::IniSettings& ini, QWidget* parent = nullptr);
    ~PaiTab() override;

    // LoadPage5.
    void enter() override;
    // Nothing to store: the options are stored with a run.
    bool save() override { return true; }
    // Cancels a run under way and waits for it.
    void leave() override { stopWork(); }
    void stopWork() override;
    // A viewer sees everything; the start button refuses ("以“浏览者”身份登陆时不能修改数据。").
    void setReadOnly(bool readOnly) override { readOnly_ = readOnly; }
    QString statusTip() const override;

    // btnStartClick: starts a run, or asks the one under way to stop.
    void btnStartClick();
    bool running() const { return job_ != nullptr; }

    // For tests: a fixed seed and stop time instead of the clock and the strength's.
    void setRunSeed(std::optional<uint64_t> seed) { seed_ = seed; }
    void setRunStopTime(std::optional<int64_t> ms) { stopTime_ = ms; }
    // The run options the buttons, the menu and the track bar show now.
    RunOptions chosenOptions() const;
    // The class ids checked in lvPaiBan.
    std::vector<int> chosenClasses() const;
    const ClassChoice& classChoice() const { return choice_; }
    // The lines of the last report, the elapsed line last.
    const std::vector<std::string>& lastReport() const { return lastReport_; }
    // "打开课程表(&O)" in the report; unset until the timetable tab exists.
    std::function<bool()> openTimetable;
    // A click on lblJdyz ("设置..."): where the subjects' "同级进度一致" is set.
    std::function<void()> openJdyzSetting;
    // Called at the end of enter(), once the file's teachers and the page are loaded:
    // what the condition host shows is read again here.
    std::function<void()> entered;
    // mniStartPai1 "开始排课", the tab's menu item that does what btnStart does.
    QAction* startAction() const { return mniStartPai1_; }

    QWidget* conditionHost() const { return pnlTiaojianYupai_; }
    // The grade menu and the algorithm menu, as their buttons pop them up.
    QMenu* gradeMenu() const { return gradeMenu_; }
    QMenu* algorithmMenu() const { return algorithmMenu_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    void fillClassList();
    void fillGradeMenu();
    void showChecks();
    void showAlgorithm();
    void setPaiAlgo(int algo);
    void clickItem(int row);
    // Progress display: the bar's width and lblLoad.
    void showProgress(int percent, const QString& label);
    void takeProgress(int generation);
    void runEnded(int generation);
    // Steps 12 and 16: the panels, the cursor, the button back to idle.
    void backToIdle();
    void setPanelsEnabled(bool on);

    session::Session& session_;
    ui_base::IniSettings& ini_;
    PaiPage page_;
    ClassChoice choice_;
    bool readOnly_ = false;
    std::optional<uint64_t> seed_;
    std::optional<int64_t> stopTime_;

    std::unique_ptr<SchedulingJob> job_;
    LatestProgress progress_;
    int generation_ = 0;
    bool cursorShown_ = false;
    int percent_ = 0;
    std::vector<std::string> lastReport_;

    QWidget* pnlTop_ = nullptr;
    QWidget* pnl16_ = nullptr;
    QWidget* pnlTiaojianYupai_ = nullptr;
    QScrollArea* scrlbxPkItm_ = nullptr;
    QPushButton* btnStart_ = nullptr;
    QFrame* pnlPaiLoad_ = nullptr;
    QFrame* shpPaiLoad_ = nullptr;
    QLabel* lblLoad_ = nullptr;
    // What the capacity check found before the last run; hidden when nothing.
    QPlainTextEdit* redtPrecheck_ = nullptr;
    QLabel* lblPaikeAi_ = nullptr;
    QToolButton* imgSetPai_ = nullptr;
    QSlider* trackBar_ = nullptr;
    QListWidget* lvPaiBan_ = nullptr;
    QToolButton* btnSelTea_ = nullptr;
    QMenu* gradeMenu_ = nullptr;
    QMenu* algorithmMenu_ = nullptr;
    QLabel* lblJdyz_ = nullptr;
    QAction* mniStartPai1_ = nullptr;
    // rbP21/rbP22, rbP31..33, rbp41..43, rbp51/52.
    std::array<std::vector<QRadioButton*>, 4> options_;
};

}  // namespace karvela::engine::ui
