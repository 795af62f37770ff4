/*
 * Holds the week settings of the school in memory: selected days, period counts per half-day,
 * period names and times, public activities between periods, the grid direction, and each class's
 * fixed free-period labels. Every edit goes through record, which applies an Action (a labels
 * change or a whole-frame swap) and keeps it until takeEdit hands the batch over as one Edit. undo
 * and redo replay those Actions through perform, which also publishes the change events the grid
 * and tab follow. load brackets reading the database with reset events, and writeTo/save write
 * everything back and reload the school model.
 */
#include "model/editors/week_editor.h"

#include <algorithm>
#include <cassert>
#include <set>

#include "common/prompter.h"
#include "common/text.h"
#include "model/school_model.h"
#include "store/database.h"
#include "store/school_rows.h"

namespace karvela::model {

namespace {
// Indexed by weekday 1..7; used as the caption when a newly checked day is inserted into the
// database.
const char* const kWeekdayCaption[8] = {"", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期日"};
// Shared empty string that label returns by reference for out-of-range arguments.
const std::string kEmpty;

bool validWeekday(int w) { return w >= 1 && w <= 7; }
// Period numbers run from 1 to kMaxPeriodNumber; 0 is only a gap or array slot, never a lesson.
bool validPeriod(int p) { return p >= 1 && p <= kMaxPeriodNumber; }
}  // namespace

std::string normaliseClockTime(std::string time) {
    // Longer dash runs are replaced before shorter ones, so "————" becomes one "～" rather than
    // several; "08:00-08:45" becomes "08:00～08:45".
    for (const char* dash : {"————", "——", "—", "--", "-", "~"}) time = replaceAll(std::move(time), dash, "～");
    // Full-width colons become ASCII ones, so "８：００" style separators are written uniformly.
    return replaceAll(std::move(time), "：", ":");
}

// For example, defaultPeriodName(3) gives "第3节"; writeTo compares names against this to store only
// custom ones.
std::string defaultPeriodName(int n) { return "第" + std::to_string(n) + "节"; }

const std::vector<std::string>& WeekEditor::menuLabels() {
    static const std::vector<std::string> labels = {"无课", "自习", "劳动", "教研活动", "党团活动"};
    return labels;
}

WeekEditor::WeekEditor(Prompter& prompter) : prompter_(prompter) {
    // Names are filled for slot 0 too, so every index the arrays allow has a name.
    for (int n = 0; n <= kMaxPeriodNumber; ++n) JieName[n] = defaultPeriodName(n);
    // Before any load, Monday to Friday are the selected days.
    for (int w = 1; w <= 5; ++w) DaySel[w] = true;
}

void WeekEditor::touch() {
    modified_ = true;
    // Checked only in debug builds; release builds rely on the callers keeping the sizes and
    // ranges.
    assert(invariantsHold());
    if (onModified) onModified();
}

bool WeekEditor::invariantsHold() const {
    // There must be one label table per class, because labels are addressed by class index.
    if (GudinEdit.size() != classes_.size()) return false;
    for (int noon = 1; noon <= 3; ++noon)
        if (counts_[noon] < 0 || counts_[noon] > 9) return false;
    return true;
}

// ---- steps ----------------------------------------------------------------------------

WeekEditor::Frame WeekEditor::frame() const {
    // Snapshot of everything a SetFrame action swaps; labels, the selection and the scope are not
    // part of it.
    return {DaySel, counts_, TimeStr, JieName, PublicTime, PublicTimeStr, daysAsRows_};
}

void WeekEditor::changeFrame(const Frame& after) {
    const Frame before = frame();
    // An unchanged frame records nothing, so repeated settings leave no empty actions in the edit.
    if (before == after) return;
    Action set{Action::SetFrame};
    set.before = before;
    set.after = after;
    record(std::move(set));
}

WeekEditor::Edit WeekEditor::takeEdit() {
    Edit edit;
    edit.actions_ = std::move(recording_);
    // A moved-from vector is only valid, not guaranteed empty, so it is cleared before recording
    // continues.
    recording_.clear();
    return edit;
}

void WeekEditor::undo(const Edit& edit) {
    // Actions are reversed last-first, so later changes to the same slot or frame are undone
    // before earlier ones.
    for (auto it = edit.actions_.rbegin(); it != edit.actions_.rend(); ++it) perform(*it, false);
    // An empty edit does not mark the editor modified.
    if (!edit.empty()) touch();
}

void WeekEditor::redo(const Edit& edit) {
    for (const Action& action : edit.actions_) perform(action, true);
    if (!edit.empty()) touch();
}

void WeekEditor::record(Action action) {
    // Applied before it is stored, so the editor already shows the change when the caller pushes
    // the edit.
    perform(action, true);
    recording_.push_back(std::move(action));
}

void WeekEditor::perform(const Action& a, bool forward) {
    switch (a.kind) {
        case Action::SetLabels: {
            std::vector<int> keys;
            for (const auto& l : a.labels) {
                assert(l.classIndex >= 0 && l.classIndex < static_cast<int>(GudinEdit.size()));
                labelRef(l.classIndex, l.weekday, l.period) = forward ? l.after : l.before;
                const int key = weekSlotKey(l.weekday, l.period);
                // Each slot key is listed once even when several classes changed in the same slot,
                // so listeners update each slot once.
                if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
            }
            changes_.publish(EditorChange::values(-1, 0, -1, 0, std::move(keys)));
            break;
        }
        case Action::SetFrame: {
            const Frame& f = forward ? a.after : a.before;
            DaySel = f.days;
            counts_ = f.counts;
            TimeStr = f.times;
            JieName = f.names;
            PublicTime = f.publicNames;
            PublicTimeStr = f.publicTimes;
            daysAsRows_ = f.daysAsRows;
            // The selected cell may have left the grid.
            if (selDay_ != 0 && !DaySel[selDay_]) selDay_ = 0;
            if (selPeriod_ > periodsPerDay()) selPeriod_ = 0;
            changes_.publish(EditorChange::layout());
            break;
        }
    }
}

void WeekEditor::load(store::Database& db) {
    // Listeners are told before anything changes so they can drop what they hold about the old
    // data.
    changes_.publish(EditorChange::reset(EditorChange::Phase::Before));
    try {
        loadFrom(db);
    } catch (...) {
        // On failure the class data is emptied so that GudinEdit and classes_ still have matching
        // sizes, the After event lets listeners rebuild, and the exception goes on to the caller.
        grades_.clear();
        classes_.clear();
        GudinEdit.clear();
        scope_ = {};
        changes_.publish(EditorChange::reset(EditorChange::Phase::After));
        throw;
    }
    assert(invariantsHold());
    changes_.publish(EditorChange::reset(EditorChange::Phase::After));
}

void WeekEditor::loadFrom(store::Database& db) {
    // Loading starts a clean session: nothing modified, no recorded actions, whole-school scope,
    // no selected cell.
    modified_ = false;
    recording_.clear();
    scope_ = {};
    selDay_ = selPeriod_ = 0;

    // The class tree: a new grade node whenever the grade id changes.
    grades_.clear();
    classes_.clear();
    {
        auto st = db.prepare(
            "SELECT banbd.banid, banbd.banname, banbd.jiid, jibd.jiname FROM banbd"
            " LEFT JOIN jibd ON banbd.jiid=jibd.jiid ORDER BY banbd.jiid, banbd.banid");
        // first makes the first row always open a grade, even when its grade id happens to equal
        // the initial currentGrade of 0.
        bool first = true;
        int64_t currentGrade = 0;
        while (st.next()) {
            // Rows are ordered by grade id, so each change of id starts a new grade and every
            // class lands in the grade listed just before it.
            if (first || st.integer(2) != currentGrade) {
                first = false;
                currentGrade = st.integer(2);
                grades_.push_back({static_cast<int>(currentGrade), st.text(3), {}});
            }
            grades_.back().classes.push_back(static_cast<int>(classes_.size()));
            // A class keeps its database id, its name and the index of its grade in grades_.
            classes_.push_back({static_cast<int>(st.integer(0)), st.text(1), static_cast<int>(grades_.size()) - 1});
        }
    }

    // Days and period counts: the file's when it has days, else the defaults.
    DaySel.fill(false);
    // Slot 0 is unused; 3, 3 and 2 periods are the defaults when the database gives no counts.
    counts_ = {0, 3, 3, 2};
    {
        auto st = db.prepare("SELECT dayid FROM daybd ORDER BY dayid");
        bool any = false;
        while (st.next()) {
            const int w = static_cast<int>(st.integer(0));
            if (validWeekday(w)) DaySel[w] = any = true;
        }
        // Stored counts are used only when at least one valid day exists; if jieshu has no row,
        // the defaults stay.
        if (any) {
            auto counts = db.prepare("SELECT mor, aft, nig FROM jieshu");
            if (counts.next())
                for (int noon = 1; noon <= 3; ++noon)
                    counts_[noon] = std::clamp(static_cast<int>(counts.integer(noon - 1)), 0, 9);
        } else {
            for (int w = 1; w <= 5; ++w) DaySel[w] = true;
        }
    }

    // Public activities of every gap, period names and times.
    PublicTime.fill("");
    PublicTimeStr.fill("");
    {
        auto st = db.prepare("SELECT beforjie, timestr, timetxt FROM publictimebd");
        while (st.next()) {
            const int64_t k = st.integer(0);
            // Gap k sits after period k and gap 0 before period 1; rows with a gap outside
            // 0..kMaxPeriodNumber are skipped.
            if (k < 0 || k > kMaxPeriodNumber) continue;
            PublicTime[k] = st.text(1);
            PublicTimeStr[k] = st.text(2);
        }
    }
    TimeStr.fill("");
    for (int n = 0; n <= kMaxPeriodNumber; ++n) JieName[n] = defaultPeriodName(n);
    {
        auto st = db.prepare("SELECT jieid, jietime, JieName FROM timebd");
        while (st.next()) {
            const int64_t n = st.integer(0);
            if (n < 0 || n > kMaxPeriodNumber) continue;
            TimeStr[n] = st.text(1);
            // An empty stored name keeps the default "第n节" name.
            if (!st.text(2).empty()) JieName[n] = st.text(2);
        }
    }

    // Fixed free periods, matched to the class nodes by class id.
    GudinEdit.assign(classes_.size(), {});
    {
        // Maps database class id to class index; it starts with one slot so that id 0 is
        // addressable, and grows as larger ids appear.
        std::vector<int> indexOf(1, -1);
        for (std::size_t c = 0; c < classes_.size(); ++c) {
            const int b = classes_[c].banid;
            // Negative ids cannot index the map and are skipped.
            if (b < 0) continue;
            if (static_cast<std::size_t>(b) >= indexOf.size()) indexOf.resize(b + 1, -1);
            indexOf[b] = static_cast<int>(c);
        }
        auto st = db.prepare("SELECT gudinname, theday, thejie, theban FROM gudinbd");
        while (st.next()) {
            const int w = static_cast<int>(st.integer(1)), p = static_cast<int>(st.integer(2));
            const int64_t b = st.integer(3);
            // Rows with an invalid day or period, or a class id not in the map, are ignored; if
            // two rows share a slot, the later one wins.
            if (!validWeekday(w) || !validPeriod(p) || b < 0 || b >= static_cast<int64_t>(indexOf.size())) continue;
            if (indexOf[b] >= 0) GudinEdit[indexOf[b]][w][p] = st.text(0);
        }
    }

    // A missing setting means the days run as columns.
    daysAsRows_ = db.queryText("SELECT setVar FROM setting WHERE setName=?1", "课表显示").value_or("") == "日行";
}

void WeekEditor::setDay(int weekday, bool on) {
    // Invalid weekdays and settings that are already in effect record nothing and do not mark the
    // editor modified.
    if (!validWeekday(weekday) || DaySel[weekday] == on) return;
    Frame after = frame();
    after.days[weekday] = on;
    changeFrame(after);
    touch();
}

std::vector<int> WeekEditor::selectedDays() const {
    std::vector<int> days;
    for (int w = 1; w <= 7; ++w)
        if (DaySel[w]) days.push_back(w);
    return days;
}

void WeekEditor::setPeriods(int noon, int count) {
    if (noon < 1 || noon > 3) return;
    count = std::clamp(count, 0, 9);
    // The clamped value is compared, so asking for 12 when the count is already 9 records nothing.
    if (counts_[noon] == count) return;
    Frame after = frame();
    after.counts[noon] = count;
    changeFrame(after);
    touch();
}

int WeekEditor::noonOf(int period) const {
    // With counts 3, 3 and 2, periods 1 to 3 are morning, 4 to 6 afternoon, and anything from 7 on
    // is evening.
    if (period <= counts_[1]) return 1;
    if (period <= counts_[1] + counts_[2]) return 2;
    return 3;
}

void WeekEditor::setPublicTime(int k, const std::string& name) {
    // An empty name removes the activity of that gap.
    if (k < 0 || k > kMaxPeriodNumber || PublicTime[k] == name) return;
    Frame after = frame();
    after.publicNames[k] = name;
    changeFrame(after);
    touch();
}

std::vector<std::string> WeekEditor::gapCaptions() const {
    std::vector<std::string> gaps;
    // Entry 0 is the gap before period 1 and entry k the gap after period k, so a caption's
    // position equals the gap index used by PublicTime.
    gaps.push_back("“" + JieName[1] + "”之前↑");
    for (int k = 1; k <= periodsPerDay(); ++k) gaps.push_back("“" + JieName[k] + "”之后↓");
    return gaps;
}

bool WeekEditor::renamePublicTime(int k) {
    if (k < 0 || k > kMaxPeriodNumber) return false;
    // Returns false only when the index is invalid or the prompt is cancelled; the trimmed answer
    // is set even if it is empty, which removes the activity.
    auto name = prompter_.askText("修改此公共时段", "公共时段名称：", PublicTime[k]);
    if (!name) return false;
    setPublicTime(k, trim(*name));
    return true;
}

void WeekEditor::setScope(WeekScope scope) {
    // Grade and class indices that do not exist fall back to the whole school, so classesInScope
    // can index without checks.
    if (scope.kind == WeekScope::Grade && (scope.index < 0 || scope.index >= static_cast<int>(grades_.size())))
        scope = {};
    if (scope.kind == WeekScope::Class && (scope.index < 0 || scope.index >= static_cast<int>(classes_.size())))
        scope = {};
    if (scope_ == scope) return;
    scope_ = scope;
    // Not an edit, but every slot may now show something else.
    changes_.publish(EditorChange::values(-1, 0, -1));
}

std::vector<WeekLine> WeekEditor::lines() const {
    std::vector<WeekLine> out;
    const int total = periodsPerDay();
    if (total == 0) return out;
    // The gap before period 1 belongs to the morning.
    if (!PublicTime[0].empty()) out.push_back({WeekLine::Public, 0, 1});
    for (int p = 1; p <= total; ++p) {
        out.push_back({WeekLine::Period, p, noonOf(p)});
        // Each period is followed by its gap's activity, if any; with counts 3, 3, 2 and
        // PublicTime[3] set, the lines run period 1, 2, 3, public 3 (morning), period 4, and so
        // on.
        if (!PublicTime[p].empty()) out.push_back({WeekLine::Public, p, noonOf(p)});
    }
    return out;
}

std::vector<int> WeekEditor::classesInScope() const {
    std::vector<int> out;
    switch (scope_.kind) {
        case WeekScope::School:
            // Grade by grade, so that the first one is the first class of the first grade.
            for (const auto& g : grades_) out.insert(out.end(), g.classes.begin(), g.classes.end());
            break;
        case WeekScope::Grade: out = grades_[scope_.index].classes; break;
        case WeekScope::Class: out.push_back(scope_.index); break;
    }
    return out;
}

const std::string& WeekEditor::label(int classIndex, int weekday, int period) const {
    // Out-of-range arguments read as an empty label, meaning the slot is taught.
    if (classIndex < 0 || classIndex >= static_cast<int>(GudinEdit.size()) || !validWeekday(weekday) ||
        !validPeriod(period))
        return kEmpty;
    return GudinEdit[classIndex][weekday][period];
}

std::string& WeekEditor::labelRef(int classIndex, int weekday, int period) {
    // Unchecked; only perform calls it, after asserting the class index.
    return GudinEdit[classIndex][weekday][period];
}

std::string WeekEditor::cellText(int weekday, int period) const {
    const auto scoped = classesInScope();
    if (scoped.empty()) return {};
    const std::string& first = label(scoped.front(), weekday, period);
    for (int c : scoped)
        if (label(c, weekday, period) != first) return kDiffers;
    return first;
}

void WeekEditor::selectCell(int weekday, int period) {
    // An invalid cell leaves the previous selection in place, which clickCell detects.
    if (!validWeekday(weekday) || !validPeriod(period)) return;
    selDay_ = weekday;
    selPeriod_ = period;
}

bool WeekEditor::SetGudin(const std::string& newLabel) {
    if (selDay_ == 0 || selPeriod_ == 0) return false;
    const auto scoped = classesInScope();
    if (scoped.empty()) return false;
    const std::string& first = label(scoped.front(), selDay_, selPeriod_);
    const bool differ =
        std::any_of(scoped.begin(), scoped.end(), [&](int c) { return label(c, selDay_, selPeriod_) != first; });
    // Only when classes disagree is the user asked; an empty label is named "有课" in the question,
    // and declining records nothing.
    if (differ && !prompter_.askOkCancel(kMessageTitle, "各个班在这节课上的设置不完全一样，真的要全设置为" +
                                                            (newLabel.empty() ? std::string("有课") : newLabel)))
        return false;
    Action set{Action::SetLabels};
    for (int c : scoped) {
        const std::string& cell = label(c, selDay_, selPeriod_);
        // Only classes whose label actually changes go into the action, so undo restores exactly
        // those.
        if (cell != newLabel) set.labels.push_back({c, selDay_, selPeriod_, cell, newLabel});
    }
    // When nothing changes, no action is recorded and the editor is not touched.
    if (set.labels.empty()) return false;
    record(std::move(set));
    touch();
    return true;
}

bool WeekEditor::clickCell(int weekday, int period) {
    selectCell(weekday, period);
    if (selDay_ != weekday || selPeriod_ != period) return false;
    // An empty cell gets the default free label; a labelled or mixed cell is cleared back to
    // teaching, the mixed case after confirmation.
    return SetGudin(cellText(weekday, period).empty() ? kDefaultFreeLabel : "");
}

bool WeekEditor::askOtherLabel() {
    auto text =
        prompter_.askText("设置免任课时显示的文字:", "注意:该节课免任课，但设置的文字会打印在课程表上。\n名称:");
    if (!text) return false;
    const std::string label = trim(*text);
    // A blank name is rejected rather than being taken as clearing the slot.
    if (label.empty()) return false;
    return SetGudin(label);
}

std::vector<PeriodTableRow> WeekEditor::periodTable() const {
    // One row per grid line, in the same order as lines(), with period or public names and times.
    std::vector<PeriodTableRow> rows;
    for (const WeekLine& line : lines()) {
        if (line.kind == WeekLine::Period)
            rows.push_back({line, JieName[line.index], TimeStr[line.index]});
        else
            rows.push_back({line, PublicTime[line.index], PublicTimeStr[line.index]});
    }
    return rows;
}

bool WeekEditor::applyPeriodTable(const std::vector<PeriodTableRow>& rows) {
    std::set<std::string> seen;
    for (const auto& row : rows) {
        const std::string name = trim(row.name);
        if (name.empty()) continue;
        // Names must be unique across period and public rows together; one duplicate rejects the
        // whole table with a warning and changes nothing.
        if (!seen.insert(name).second) {
            prompter_.inform(kMessageTitle, "节名称不能重复（“" + name + "”）", Severity::Warning);
            return false;
        }
    }
    Frame after = frame();
    // Times and names are reset first, so lines missing from the table lose their times and custom
    // names; public names of gaps not in the table are kept.
    after.times.fill("");
    after.publicTimes.fill("");
    for (int n = 0; n <= kMaxPeriodNumber; ++n) after.names[n] = defaultPeriodName(n);
    for (const auto& row : rows) {
        const int i = row.line.index;
        if (i < 0 || i > kMaxPeriodNumber) continue;
        const std::string name = trim(row.name), time = trim(row.time);
        if (row.line.kind == WeekLine::Period) {
            after.times[i] = time;
            // A blank period name goes back to the default, while a blank public name removes that
            // activity.
            after.names[i] = name.empty() ? defaultPeriodName(i) : name;
        } else {
            after.publicNames[i] = name;
            after.publicTimes[i] = time;
        }
    }
    changeFrame(after);
    touch();
    return true;
}

void WeekEditor::setDaysAsRows(bool rows) {
    if (daysAsRows_ == rows) return;
    Frame after = frame();
    after.daysAsRows = rows;
    changeFrame(after);
    touch();
}

void WeekEditor::writeTo(store::Database& db) const {
    // 1. Days: new ones are inserted, unchecked ones deleted (their lessons go with them).
    std::array<bool, 8> stored{};
    {
        auto st = db.prepare("SELECT dayid FROM daybd");
        while (st.next())
            if (validWeekday(static_cast<int>(st.integer(0)))) stored[st.integer(0)] = true;
    }
    for (int w = 1; w <= 7; ++w) {
        if (DaySel[w] && !stored[w])
            store::insertDay(db, w, kWeekdayCaption[w]);
        else if (!DaySel[w] && stored[w])
            db.exec("DELETE FROM daybd WHERE dayid=?1", w);
    }

    // 2. Fixed free periods of the checked days, every period 1..27.
    db.exec("DELETE FROM gudinbd");
    {
        // Ids are numbered from 1 in grade, class, day, period order, since the table is rewritten
        // whole.
        int running = 0;
        for (const auto& g : grades_)
            for (int c : g.classes)
                for (int w = 1; w <= 7; ++w) {
                    // Labels on unchecked days stay in memory but are not written.
                    if (!DaySel[w]) continue;
                    for (int p = 1; p <= kMaxPeriodNumber; ++p) {
                        const std::string& text = GudinEdit[c][w][p];
                        if (text.empty()) continue;
                        store::insertFixedFree(db, {.gudinid = ++running,
                                                    .gudinname = text,
                                                    .theday = w,
                                                    .thejie = p,
                                                    .theban = classes_[c].banid});
                    }
                }
    }

    // 3. Public activities, with their times normalised.
    db.exec("DELETE FROM publictimebd");
    for (int k = 0; k <= kMaxPeriodNumber; ++k) {
        if (PublicTime[k].empty()) continue;
        db.exec("INSERT INTO publictimebd(beforjie, timestr, timetxt) VALUES(?1, ?2, ?3)", k, PublicTime[k],
                normaliseClockTime(PublicTimeStr[k]));
    }

    // 4. Period names (only those that differ from the default) and times.
    db.exec("DELETE FROM timebd");
    for (int n = 0; n <= kMaxPeriodNumber; ++n) {
        // A name equal to the default is stored as empty, so later changes to the default naming
        // still apply.
        const std::string name = JieName[n] == defaultPeriodName(n) ? std::string() : JieName[n];
        // Periods with neither a time nor a custom name get no row.
        if (TimeStr[n].empty() && name.empty()) continue;
        store::insertPeriodTime(db, n, normaliseClockTime(TimeStr[n]), name);
    }

    // 5. Period counts.
    store::writePeriodCounts(db, counts_[1], counts_[2], counts_[3]);

    // 6. Lessons and preferences beyond the new day length go; fixed free labels stay.
    const int total = periodsPerDay();
    // For example, after cutting the day from 8 to 7 periods, rows for period 8 are deleted from
    // these three tables.
    db.exec("DELETE FROM kechenbd WHERE thejie>?1", total);
    db.exec("DELETE FROM teshutea WHERE thejie>?1", total);
    db.exec("DELETE FROM teshuke WHERE thejie>?1", total);

    // 7. The timetable layout.
    store::writeSetting(db, "课表显示", daysAsRows_ ? "日行" : "日列");
}

SaveOutcome WeekEditor::save(store::Database& db, SchoolModel& model) {
    // The write runs through saveAskingBeforeRemoval with the editor's prompter.
    KARVELA_TRY(saveAskingBeforeRemoval(db, prompter_, [&] { writeTo(db); }));
    // Cleared once the write step has finished.
    modified_ = false;
    std::vector<SaveNotice> notices;
    // A failed reload of the school model is returned as an error notice together with the
    // outcome.
    if (Status reloaded = reloadModel(db, model); !reloaded) notices.push_back({reloaded.message(), Severity::Error});
    return notices;
}

}  // namespace karvela::model
