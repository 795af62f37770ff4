// WeekEditor: the working state of the week tab "2.课节": teaching days, periods
// per half-day, period names and clock times, public activities between periods,
// and the fixed free periods ("免任课") of every class. Everything is edited in
// memory; save() writes daybd, jieshu, timebd, publictimebd, gudinbd and the
// timetable layout setting in one transaction.
//
// Every change is published through changes(): the labels of slots as Values
// (keys: weekSlotKey; none: every slot, as when the scope changes), days, period
// counts, names, times, public activities and the direction as Layout. Each
// editing command records what it did; takeEdit() hands that over as one step
// the window can undo and redo.
//
// Invariants:
//   1. Labels are kept per class for every weekday 1..7 and period 1..27, also
//      for unchecked days and for periods beyond the current day length; the
//      file keeps those beyond the day length too (the loaders skip them), so
//      shortening a day and lengthening it again gives the labels back.
//   2. Public activity k sits before period 1 (k = 0) or after period k; at most
//      one per gap.
//   3. Each half-day has 0..9 periods, and every class of the tree has its labels.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "common/change_notifier.h"
#include "model/editors/editor_change.h"
#include "model/editors/editor_save.h"

namespace karvela {
class Prompter;
}
namespace karvela::store {
class Database;
}

namespace karvela::model {

struct SchoolModel;

inline constexpr int kMaxPeriodNumber = 27;

struct WeekClass {
    int banid = 0;
    std::string name;
    int grade = 0;  // index into WeekEditor::grades()
};

struct WeekGrade {
    int jiid = 0;
    std::string name;
    std::vector<int> classes;  // indices into WeekEditor::classes(), in class-id order
};

// The part of the class tree the grid shows and SetGudin changes.
struct WeekScope {
    enum Kind { School, Grade, Class } kind = School;
    int index = 0;  // grade index for Grade, class index for Class
    bool operator==(const WeekScope&) const = default;
};

// One row of the grid (or one column when the days are rows): a period 1..T, or
// the public activity of gap k.
struct WeekLine {
    enum Kind { Period, Public } kind = Period;
    int index = 0;  // the period number, or the gap k (0..T)
    int noon = 0;   // 1 morning, 2 afternoon, 3 evening; for a public activity the half-day it follows
    bool operator==(const WeekLine&) const = default;
};

// One row of the window "节次时间...".
struct PeriodTableRow {
    WeekLine line;
    std::string name;
    std::string time;
};

// Clock times are stored with "～" between start and end and ":" in them.
std::string normaliseClockTime(std::string time);
// The default name of period n: "第" + n + "节".
std::string defaultPeriodName(int n);

class WeekEditor {
public:
    static constexpr const char* kDiffers = "各班不一样";
    static constexpr const char* kDefaultFreeLabel = "无课";
    // The labels the cell menu offers directly.
    static const std::vector<std::string>& menuLabels();

    // Everything but the labels: the shape of the grid and its captions.
    struct Frame {
        std::array<bool, 8> days{};
        std::array<int, 4> counts{};
        std::array<std::string, 28> times{}, names{}, publicNames{}, publicTimes{};
        bool daysAsRows = false;
        bool operator==(const Frame&) const = default;
    };

    // One editing step as recorded: what undo() takes back and redo() does again.
    class Edit {
    public:
        bool empty() const { return actions_.empty(); }

    private:
        friend class WeekEditor;
        struct Label {
            int classIndex, weekday, period;
            std::string before, after;
        };
        struct Action {
            enum Kind { SetLabels, SetFrame } kind;
            explicit Action(Kind k) : kind(k) {}
            std::vector<Label> labels;
            Frame before, after;
        };
        std::vector<Action> actions_;
    };

    explicit WeekEditor(Prompter& prompter);

    // Called after every change of the working state (the tab marks the session dirty).
    std::function<void()> onModified;
    bool modified() const { return modified_; }
    // Every change, as it happens.
    ChangeNotifier<EditorChange>& changes() { return changes_; }

    // Entering the tab: the class tree, days, period counts, names, times, public
    // activities and fixed free periods from the file, published as a reset; what
    // was recorded is dropped. A file without days starts with Monday to Friday and
    // 3 + 3 + 2 periods. Throws store::DatabaseError (the class tree is then empty).
    void load(store::Database& db);

    // What the commands since the last call changed, as one step (empty when nothing).
    Edit takeEdit();
    // Takes a step back or does it again; the state must be the one the step left
    // (undo) or found (redo). Both publish their changes and count as modifications.
    void undo(const Edit& edit);
    void redo(const Edit& edit);

    // ---- days and periods --------------------------------------------------------
    bool daySelected(int weekday) const { return DaySel[weekday]; }
    void setDay(int weekday, bool on);
    // The checked weekdays in order.
    std::vector<int> selectedDays() const;
    // Periods of half-day noon (1..3); setPeriods keeps the count within 0..9.
    int periods(int noon) const { return counts_[noon]; }
    void setPeriods(int noon, int count);
    int periodsPerDay() const { return counts_[1] + counts_[2] + counts_[3]; }
    // The half-day (1..3) that period p (1..periodsPerDay()) belongs to.
    int noonOf(int period) const;

    // ---- names, times, public activities -----------------------------------------
    const std::string& periodName(int n) const { return JieName[n]; }
    const std::string& periodTime(int n) const { return TimeStr[n]; }
    const std::string& publicName(int k) const { return PublicTime[k]; }
    const std::string& publicTime(int k) const { return PublicTimeStr[k]; }
    // Names (or with an empty name removes) the public activity of gap k (0..27).
    void setPublicTime(int k, const std::string& name);
    // The gaps as the window "添加公共时段" lists them: index k is gap k, 0..periodsPerDay().
    std::vector<std::string> gapCaptions() const;
    // "修改此公共时段": asks for the new name; false when cancelled.
    bool renamePublicTime(int k);

    // ---- the class tree ----------------------------------------------------------
    const std::vector<WeekGrade>& grades() const { return grades_; }
    const std::vector<WeekClass>& classes() const { return classes_; }
    WeekScope scope() const { return scope_; }
    void setScope(WeekScope scope);

    // ---- the grid ----------------------------------------------------------------
    // The rows in order: the public activity before period 1, then each period
    // followed by its public activity, where there is one.
    std::vector<WeekLine> lines() const;
    // What a cell shows for the current scope: the common label of the classes in
    // scope, kDiffers when they differ, "" for a teaching period.
    std::string cellText(int weekday, int period) const;
    const std::string& label(int classIndex, int weekday, int period) const;

    void selectCell(int weekday, int period);
    int selectedDay() const { return selDay_; }
    int selectedPeriod() const { return selPeriod_; }
    // Sets the selected cell of every class in scope to `label` ("" = a teaching
    // period). When the classes differ there, asks first; false when cancelled or
    // when nothing is selected.
    bool SetGudin(const std::string& label);
    // A left click: a cell that shows text becomes a teaching period for the whole
    // scope, any other becomes "无课".
    bool clickCell(int weekday, int period);
    // "其它名称...": asks for the label and sets it when the answer is not empty.
    bool askOtherLabel();

    // ---- "节次时间..." -------------------------------------------------------------
    std::vector<PeriodTableRow> periodTable() const;
    // Takes the table back. Names must be unique among all rows: a duplicate shows
    // "节名称不能重复（“name”）" and nothing is taken (false). An empty period name
    // means the default name; a public activity whose name was emptied is removed.
    bool applyPeriodTable(const std::vector<PeriodTableRow>& rows);

    // ---- "表格方向" ----------------------------------------------------------------
    // Days as rows ("日行") instead of columns ("日列"); stored as "课表显示" on save.
    bool daysAsRows() const { return daysAsRows_; }
    void setDaysAsRows(bool rows);

    // Writes the week in one transaction (a failure is the refusal and leaves the
    // file as it was) and rebuilds `model` through the loader chain; a failing
    // rebuild is a notice. Unchecked days and shorter days remove the lessons
    // placed there: when any would go, the save asks first and "取消" writes
    // nothing (saveAskingBeforeRemoval).
    SaveOutcome save(store::Database& db, SchoolModel& model);

private:
    using Action = Edit::Action;
    Frame frame() const;
    // Records the frame becoming `after` (nothing when it already is).
    void changeFrame(const Frame& after);
    void perform(const Action& action, bool forward);
    void record(Action action);
    bool invariantsHold() const;
    void loadFrom(store::Database& db);
    void touch();
    void writeTo(store::Database& db) const;
    std::vector<int> classesInScope() const;
    std::string& labelRef(int classIndex, int weekday, int period);

    Prompter& prompter_;
    bool modified_ = false;

    std::array<bool, 8> DaySel{};
    std::array<int, 4> counts_{0, 3, 3, 2};
    std::array<std::string, 28> TimeStr{}, JieName{}, PublicTime{}, PublicTimeStr{};
    std::vector<WeekGrade> grades_;
    std::vector<WeekClass> classes_;
    // GudinEdit: per class index, weekday 0..7, period 0..27.
    std::vector<std::array<std::array<std::string, 28>, 8>> GudinEdit;
    WeekScope scope_;
    int selDay_ = 0, selPeriod_ = 0;
    bool daysAsRows_ = false;
    ChangeNotifier<EditorChange> changes_;
    std::vector<Action> recording_;
};

}  // namespace karvela::model
