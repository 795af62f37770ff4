/*
 * Keeps the grades and their classes in memory, loaded from jibd and banbd, edits them and writes
 * them back with renumbered ids. Every command builds Actions and passes them to record, which
 * performs each one and appends it to recording_. perform publishes a Before and an After change
 * around each change so views stay in step. takeEdit hands over the recorded actions as one Edit;
 * undo performs their inverses in reverse order and redo replays them. Each item carries a key
 * from nextKey_ that survives moves and renames, and save validates, writes, reloads the model and
 * then reloads the editor.
 */
#include "model/editors/class_editor.h"

#include <algorithm>
#include <cassert>
#include <map>
#include <set>

#include "common/prompter.h"
#include "common/text.h"
#include "model/editors/combined_class_repair.h"
#include "store/database.h"
#include "store/school_rows.h"

namespace karvela::model {

namespace {
// Compared against utf8Length of a grade or class name in check.
constexpr std::size_t kMaxNameLength = 100;
// Any grade or class name that contains this marker fails check.
constexpr const char* kUnnamedMarker = "未命名";
// Grades about to be deleted wait below this id during the save; kept and new
// grades and classes wait at minus their final id.
constexpr int64_t kRemovedBase = 1'000'000'000;
}  // namespace

ClassEditor::ClassEditor(Prompter& prompter) : prompter_(prompter) {}

// Every command ends here. The invariant check is an assert, so it only runs in builds that keep
// asserts.
void ClassEditor::touch() {
    modified_ = true;
    assert(invariantsHold());
    if (onModified) onModified();
}

// The rules checked: keys are positive, below nextKey_ and unique across grades and classes
// together. Stored ids are unique within each kind, and 0 means not stored yet.
bool ClassEditor::invariantsHold() const {
    std::set<int> keys, gradeIds, classIds;
    for (const auto& g : grades_) {
        if (g.key <= 0 || g.key >= nextKey_ || !keys.insert(g.key).second) return false;
        if (g.storedId != 0 && !gradeIds.insert(g.storedId).second) return false;
        // Invariant 2: only a grade loaded empty may stay without classes.
        if (g.storedId == 0 && g.classes.empty()) return false;
        for (const auto& c : g.classes) {
            if (c.key <= 0 || c.key >= nextKey_ || !keys.insert(c.key).second) return false;
            if (c.storedId != 0 && !classIds.insert(c.storedId).second) return false;
        }
    }
    return true;
}

// storedId 0 marks the class as new. writeTo inserts such classes instead of updating them.
ClassItem ClassEditor::newClass() { return ClassItem{0, kNewClass, nextKey_++}; }

// Publishes a reset. It also clears the undo recording, the fill snapshot, the offending position
// and the modified flag, so a reload starts clean.
void ClassEditor::load(store::Database& db) {
    changes_.publish(EditorChange::reset(EditorChange::Phase::Before));
    grades_.clear();
    beforeFill_.clear();
    recording_.clear();
    offending_.reset();
    modified_ = false;
    try {
        // Maps each stored jiid to its index so classes can be attached to their grade. Grades and
        // classes keep stored-id order.
        std::map<int64_t, std::size_t> gradeAt;
        {
            auto st = db.prepare("SELECT jiid, jiname FROM jibd ORDER BY jiid");
            while (st.next()) {
                gradeAt[st.integer(0)] = grades_.size();
                grades_.push_back({static_cast<int>(st.integer(0)), st.text(1), {}, nextKey_++});
            }
        }
        auto st = db.prepare("SELECT banid, banname, jiid FROM banbd ORDER BY banid");
        while (st.next()) {
            auto it = gradeAt.find(st.integer(2));
            if (it == gradeAt.end()) continue;  // a class without a grade row cannot be shown
            grades_[it->second].classes.push_back({static_cast<int>(st.integer(0)), st.text(1), nextKey_++});
        }
    } catch (...) {
        grades_.clear();
        changes_.publish(EditorChange::reset(EditorChange::Phase::After));
        throw;
    }
    assert(invariantsHold());
    changes_.publish(EditorChange::reset(EditorChange::Phase::After));
}

// ---- steps ----------------------------------------------------------------------------

ClassEditor::Edit ClassEditor::takeEdit() {
    // The recording is moved out and then cleared, because a moved-from vector is only guaranteed
    // to be valid, not empty.
    Edit edit;
    edit.actions_ = std::move(recording_);
    recording_.clear();
    return edit;
}

void ClassEditor::undo(const Edit& edit) {
    // Reverse order is needed because later actions use positions that earlier ones created. For
    // example, a grade inserted at 2 followed by a class inserted into grade 2 is undone by
    // removing the class first.
    for (auto it = edit.actions_.rbegin(); it != edit.actions_.rend(); ++it) perform(inverse(*it));
    // An empty Edit changes nothing and does not mark the editor modified.
    if (!edit.empty()) touch();
}

void ClassEditor::redo(const Edit& edit) {
    for (const Action& action : edit.actions_) perform(action);
    if (!edit.empty()) touch();
}

// Insert and remove swap kinds and keep the same payload, so the removed grade or item can be put
// back. Moves swap at and to, and renames swap before and after.
ClassEditor::Action ClassEditor::inverse(const Action& a) {
    Action back = a;
    switch (a.kind) {
        case Action::InsertGrade: back.kind = Action::RemoveGrade; break;
        case Action::RemoveGrade: back.kind = Action::InsertGrade; break;
        case Action::InsertClass: back.kind = Action::RemoveClass; break;
        case Action::RemoveClass: back.kind = Action::InsertClass; break;
        case Action::MoveGrade:
        case Action::MoveClass: std::swap(back.at, back.to); break;
        case Action::Rename: std::swap(back.before, back.after); break;
    }
    return back;
}

// The action is performed before it is stored, so recording_ only ever holds actions that have
// been applied.
void ClassEditor::record(Action action) {
    perform(action);
    recording_.push_back(std::move(action));
}

namespace {
template <typename T>
void moveWithin(std::vector<T>& items, int from, int to) {
    T moving = std::move(items[from]);
    items.erase(items.begin() + from);
    items.insert(items.begin() + to, std::move(moving));
}
}  // namespace

void ClassEditor::perform(const Action& a) {
    using Kind = EditorChange::Kind;
    constexpr auto Before = EditorChange::Phase::Before, After = EditorChange::Phase::After;
    // Read only by the asserts, hence maybe_unused.
    [[maybe_unused]] const int gradeCount = static_cast<int>(grades_.size());
    auto classCountOf = [&](int g) { return static_cast<int>(grades_[g].classes.size()); };
    // A grade row shows its number of classes.
    auto gradeRowChanged = [&](int g) { changes_.publish(EditorChange::values(-1, g, g)); };
    switch (a.kind) {
        case Action::InsertGrade:
            assert(a.at.grade >= 0 && a.at.grade <= gradeCount);
            // Parent -1 means a top-level grade row. Class notices below use the grade index as
            // their parent.
            changes_.publish(EditorChange::rows(Kind::Insert, Before, -1, a.at.grade, a.at.grade));
            grades_.insert(grades_.begin() + a.at.grade, a.grade);
            changes_.publish(EditorChange::rows(Kind::Insert, After, -1, a.at.grade, a.at.grade));
            break;
        case Action::RemoveGrade:
            assert(a.at.grade >= 0 && a.at.grade < gradeCount);
            changes_.publish(EditorChange::rows(Kind::Remove, Before, -1, a.at.grade, a.at.grade));
            grades_.erase(grades_.begin() + a.at.grade);
            changes_.publish(EditorChange::rows(Kind::Remove, After, -1, a.at.grade, a.at.grade));
            break;
        case Action::InsertClass:
            assert(a.at.grade >= 0 && a.at.grade < gradeCount && a.at.cls >= 0 && a.at.cls <= classCountOf(a.at.grade));
            changes_.publish(EditorChange::rows(Kind::Insert, Before, a.at.grade, a.at.cls, a.at.cls));
            grades_[a.at.grade].classes.insert(grades_[a.at.grade].classes.begin() + a.at.cls, a.item);
            changes_.publish(EditorChange::rows(Kind::Insert, After, a.at.grade, a.at.cls, a.at.cls));
            gradeRowChanged(a.at.grade);
            break;
        case Action::RemoveClass:
            assert(a.at.grade >= 0 && a.at.grade < gradeCount && a.at.cls >= 0 && a.at.cls < classCountOf(a.at.grade));
            changes_.publish(EditorChange::rows(Kind::Remove, Before, a.at.grade, a.at.cls, a.at.cls));
            grades_[a.at.grade].classes.erase(grades_[a.at.grade].classes.begin() + a.at.cls);
            changes_.publish(EditorChange::rows(Kind::Remove, After, a.at.grade, a.at.cls, a.at.cls));
            gradeRowChanged(a.at.grade);
            break;
        case Action::MoveGrade:
            assert(a.at.grade >= 0 && a.at.grade < gradeCount && a.to.grade >= 0 && a.to.grade < gradeCount);
            changes_.publish(EditorChange::move(Before, -1, a.at.grade, -1, a.to.grade));
            moveWithin(grades_, a.at.grade, a.to.grade);
            changes_.publish(EditorChange::move(After, -1, a.at.grade, -1, a.to.grade));
            break;
        case Action::MoveClass: {
            assert(a.at.grade >= 0 && a.at.grade < gradeCount && a.to.grade >= 0 && a.to.grade < gradeCount);
            assert(a.at.cls >= 0 && a.at.cls < classCountOf(a.at.grade));
            changes_.publish(EditorChange::move(Before, a.at.grade, a.at.cls, a.to.grade, a.to.cls));
            auto& source = grades_[a.at.grade].classes;
            // Within one grade the target must be an existing index; into another grade it may
            // equal that grade's size, which appends.
            if (a.at.grade == a.to.grade) {
                assert(a.to.cls >= 0 && a.to.cls < classCountOf(a.at.grade));
                moveWithin(source, a.at.cls, a.to.cls);
            } else {
                assert(a.to.cls >= 0 && a.to.cls <= classCountOf(a.to.grade));
                ClassItem moving = std::move(source[a.at.cls]);
                source.erase(source.begin() + a.at.cls);
                auto& target = grades_[a.to.grade].classes;
                target.insert(target.begin() + a.to.cls, std::move(moving));
            }
            changes_.publish(EditorChange::move(After, a.at.grade, a.at.cls, a.to.grade, a.to.cls));
            // Only a move between grades changes class counts, so only then are both grade rows
            // republished.
            if (a.at.grade != a.to.grade) {
                gradeRowChanged(a.at.grade);
                gradeRowChanged(a.to.grade);
            }
            break;
        }
        case Action::Rename:
            assert(a.at.grade >= 0 && a.at.grade < gradeCount && a.at.cls < classCountOf(a.at.grade));
            // A negative class index renames the grade itself.
            if (a.at.cls < 0) {
                grades_[a.at.grade].name = a.after;
                changes_.publish(EditorChange::values(-1, a.at.grade, a.at.grade));
            } else {
                grades_[a.at.grade].classes[a.at.cls].name = a.after;
                changes_.publish(EditorChange::values(a.at.grade, a.at.cls, a.at.cls));
            }
            break;
    }
}

// ---- editing commands -----------------------------------------------------------------

int ClassEditor::classCount() const {
    int n = 0;
    for (const auto& g : grades_) n += static_cast<int>(g.classes.size());
    return n;
}

std::string ClassEditor::title() const {
    // The class count appears in the title only once something has been edited.
    if (!modified_) return "     班级管理";
    return "     班级管理（共" + std::to_string(classCount()) + "班）";
}

// Adds at least one grade even when count is 0 or negative. Each new grade carries one new class,
// so a new grade is never empty. Returns the index of the first added grade.
int ClassEditor::addGrades(int count) {
    const int first = static_cast<int>(grades_.size());
    for (int i = 0; i < std::max(count, 1); ++i) {
        Action add{Action::InsertGrade, {static_cast<int>(grades_.size()), -1}};
        add.grade = {0, kNewGrade, {newClass()}, nextKey_++};
        record(std::move(add));
    }
    touch();
    return first;
}

// Imported grades without classes are skipped. Returns how many grades were added and touches only
// when at least one was.
int ClassEditor::importGrades(const std::vector<ImportedGrade>& grades) {
    int added = 0;
    for (const ImportedGrade& imported : grades) {
        if (imported.classes.empty()) continue;
        Action add{Action::InsertGrade, {static_cast<int>(grades_.size()), -1}};
        add.grade = {0, imported.name, {}, nextKey_++};
        for (const std::string& name : imported.classes) add.grade.classes.push_back({0, name, nextKey_++});
        record(std::move(add));
        ++added;
    }
    if (added > 0) touch();
    return added;
}

// An invalid grade is ignored. At least one class is appended at the end of the grade.
void ClassEditor::addClasses(int grade, int count) {
    if (grade < 0 || grade >= static_cast<int>(grades_.size())) return;
    for (int i = 0; i < std::max(count, 1); ++i) {
        Action add{Action::InsertClass, {grade, static_cast<int>(grades_[grade].classes.size())}};
        add.item = newClass();
        record(std::move(add));
    }
    touch();
}

// Returns the position to select next: the class now at the same index, or the grade's last one. A
// default ClassPosition is returned when the grade went too.
ClassPosition ClassEditor::deleteClass(ClassPosition at) {
    if (at.grade < 0 || at.grade >= static_cast<int>(grades_.size())) return {};
    const auto& classes = grades_[at.grade].classes;
    if (at.cls < 0 || at.cls >= static_cast<int>(classes.size())) return {};
    Action remove{Action::RemoveClass, at};
    // The removed class is copied into the action so its inverse can insert it again.
    remove.item = classes[at.cls];
    record(std::move(remove));
    ClassPosition next{};
    // The emptied grade is removed in the same recording, so one undo restores both the grade and
    // its class.
    if (classes.empty()) {
        Action removeGrade{Action::RemoveGrade, {at.grade, -1}};
        removeGrade.grade = grades_[at.grade];
        record(std::move(removeGrade));
    } else {
        next = {at.grade, std::min(at.cls, static_cast<int>(classes.size()) - 1)};
    }
    touch();
    return next;
}

bool ClassEditor::deleteGrade(int grade) {
    if (grade < 0 || grade >= static_cast<int>(grades_.size())) return false;
    // Declining the question changes nothing and returns false.
    if (!prompter_.askOkCancel("删除级组", "删除级组时，会将下属的班级一概删除，真的要删除吗？")) return false;
    Action remove{Action::RemoveGrade, {grade, -1}};
    remove.grade = grades_[grade];
    record(std::move(remove));
    touch();
    return true;
}

bool ClassEditor::moveGrade(int grade, int delta) {
    const int to = grade + delta;
    // Rejects a delta of 0 and any move that leaves the list.
    if (grade < 0 || grade >= static_cast<int>(grades_.size()) || to < 0 || to >= static_cast<int>(grades_.size()) ||
        delta == 0)
        return false;
    record(Action(Action::MoveGrade, {grade, -1}, {to, -1}));
    touch();
    return true;
}

ClassPosition ClassEditor::moveClass(ClassPosition from, int toGrade, int toIndex) {
    if (from.grade < 0 || from.grade >= static_cast<int>(grades_.size())) return from;
    const auto& source = grades_[from.grade].classes;
    if (from.cls < 0 || from.cls >= static_cast<int>(source.size())) return from;
    if (toGrade < 0 || toGrade >= static_cast<int>(grades_.size())) return from;
    // The drop position counts the class itself while it is still in place.
    if (toGrade == from.grade && (toIndex == from.cls || toIndex == from.cls + 1)) return from;
    if (toGrade == from.grade && toIndex > from.cls) --toIndex;
    // Within the same grade the moving class is not counted, since it is taken out before it is
    // inserted again.
    const int targetSize = static_cast<int>(grades_[toGrade].classes.size()) - (toGrade == from.grade ? 1 : 0);
    toIndex = std::clamp(toIndex, 0, targetSize);
    record(Action(Action::MoveClass, from, {toGrade, toIndex}));
    // Grades left empty go; the target's position shifts when one before it went.
    ClassPosition result{toGrade, toIndex};
    // Every empty grade is removed, including one that was loaded without classes. Scanning from
    // the end keeps the indexes still to be visited valid, and each removal before the target
    // lowers result.grade by one.
    for (int g = static_cast<int>(grades_.size()) - 1; g >= 0; --g) {
        if (!grades_[g].classes.empty()) continue;
        Action remove{Action::RemoveGrade, {g, -1}};
        remove.grade = grades_[g];
        record(std::move(remove));
        if (g < result.grade) --result.grade;
    }
    touch();
    return result;
}

void ClassEditor::renameGrade(int grade, const std::string& name) {
    // Unknown grades and unchanged names record nothing.
    if (grade < 0 || grade >= static_cast<int>(grades_.size()) || grades_[grade].name == name) return;
    Action rename{Action::Rename, {grade, -1}};
    rename.before = grades_[grade].name;
    rename.after = name;
    record(std::move(rename));
    touch();
}

void ClassEditor::renameClass(ClassPosition at, const std::string& name) {
    if (at.grade < 0 || at.grade >= static_cast<int>(grades_.size())) return;
    auto& classes = grades_[at.grade].classes;
    if (at.cls < 0 || at.cls >= static_cast<int>(classes.size()) || classes[at.cls].name == name) return;
    Action rename{Action::Rename, at};
    rename.before = classes[at.cls].name;
    rename.after = name;
    record(std::move(rename));
    touch();
}

// Each class becomes grade name + text1 + its position from 1 + text2; for grade "高一" with "(" and
// ")" this gives "高一(1)", "高一(2)". The snapshot holds every class, changed or not, and touch runs
// even when no name changed.
void ClassEditor::fillClassNames(const std::string& text1, const std::string& text2) {
    beforeFill_.clear();
    for (int g = 0; g < static_cast<int>(grades_.size()); ++g)
        for (int c = 0; c < static_cast<int>(grades_[g].classes.size()); ++c) {
            const ClassItem& item = grades_[g].classes[c];
            beforeFill_.emplace_back(item.key, item.name);
            const std::string name = grades_[g].name + text1 + std::to_string(c + 1) + text2;
            if (item.name == name) continue;
            Action rename{Action::Rename, {g, c}};
            rename.before = item.name;
            rename.after = name;
            record(std::move(rename));
        }
    touch();
}

// Names are restored by key, so classes moved since the fill still get their old names, and
// classes added since then are left as they are. Each restore is a recorded rename, so it can be
// undone. Returns false when there is no snapshot.
bool ClassEditor::undoFillClassNames() {
    if (beforeFill_.empty()) return false;
    std::map<int, std::string> names(beforeFill_.begin(), beforeFill_.end());
    for (int g = 0; g < static_cast<int>(grades_.size()); ++g)
        for (int c = 0; c < static_cast<int>(grades_[g].classes.size()); ++c) {
            const ClassItem& item = grades_[g].classes[c];
            auto it = names.find(item.key);
            if (it == names.end() || it->second == item.name) continue;
            Action rename{Action::Rename, {g, c}};
            rename.before = item.name;
            rename.after = it->second;
            record(std::move(rename));
        }
    beforeFill_.clear();
    touch();
    return true;
}

std::vector<std::pair<GradeNameFormat, std::string>> ClassEditor::gradeFormats() {
    return {{GradeNameFormat::Primary, "“小学”格式"},  {GradeNameFormat::SevenToNine, "“七、八、九年”格式"},
            {GradeNameFormat::Chuji, "“初几”格式"},    {GradeNameFormat::NineYear, "“九年一贯制”格式"},
            {GradeNameFormat::Senior, "“高中”格式"},   {GradeNameFormat::Complete, "“完中”格式"},
            {GradeNameFormat::College, "“大中专”格式"}};
}

// Names run from the top grade down. Only the college format depends on gradeCount: with 3 grades
// they carry currentYear-2, currentYear-1 and currentYear.
std::vector<std::string> ClassEditor::gradeFormatNames(GradeNameFormat format, int gradeCount, int currentYear) {
    switch (format) {
        case GradeNameFormat::Primary: return {"六", "五", "四", "三", "二", "一"};
        case GradeNameFormat::SevenToNine: return {"九", "八", "七"};
        case GradeNameFormat::Chuji: return {"初三", "初二", "初一"};
        case GradeNameFormat::NineYear: return {"九", "八", "七", "六", "五", "四", "三", "二", "一"};
        case GradeNameFormat::Senior: return {"高三", "高二", "高一"};
        case GradeNameFormat::Complete: return {"高三", "高二", "高一", "九年", "八年", "七年"};
        case GradeNameFormat::College: {
            // The last grade is this year's intake; each one above it a year earlier.
            std::vector<std::string> names;
            for (int i = 0; i < gradeCount; ++i)
                names.push_back(std::to_string(currentYear - (gradeCount - 1 - i)) + "级    专业");
            return names;
        }
    }
    // Reached only for a value outside the listed formats.
    return {};
}

// Only the first min(grade count, name count) grades are renamed; any further grades keep their
// names.
void ClassEditor::applyGradeFormat(GradeNameFormat format, int currentYear) {
    const auto names = gradeFormatNames(format, static_cast<int>(grades_.size()), currentYear);
    bool changed = false;
    for (std::size_t g = 0; g < grades_.size() && g < names.size(); ++g) {
        if (grades_[g].name == names[g]) continue;
        Action rename{Action::Rename, {static_cast<int>(g), -1}};
        rename.before = grades_[g].name;
        rename.after = names[g];
        record(std::move(rename));
        changed = true;
    }
    if (changed) touch();
}

// The first rule that fails wins and records its position in offending_, with class -1 meaning the
// grade. Class names must be unique across all grades, not only within one.
std::optional<std::string> ClassEditor::check() {
    auto failAt = [&](ClassPosition at, const char* message) {
        offending_ = at;
        return std::optional<std::string>(message);
    };
    for (int g = 0; g < static_cast<int>(grades_.size()); ++g)
        if (grades_[g].name.empty()) return failAt({g, -1}, "年级名称不能为空白");
    for (int g = 0; g < static_cast<int>(grades_.size()); ++g)
        for (int c = 0; c < static_cast<int>(grades_[g].classes.size()); ++c)
            if (grades_[g].classes[c].name.empty()) return failAt({g, c}, "班级名称不能为空白");
    {
        std::set<std::string> seen;
        for (int g = 0; g < static_cast<int>(grades_.size()); ++g)
            if (!seen.insert(grades_[g].name).second) return failAt({g, -1}, "年级名称不能重复");
    }
    for (int g = 0; g < static_cast<int>(grades_.size()); ++g)
        if (utf8Length(grades_[g].name) > kMaxNameLength) return failAt({g, -1}, "年级名称太长，明显错误，请改正。");
    for (int g = 0; g < static_cast<int>(grades_.size()); ++g)
        for (int c = 0; c < static_cast<int>(grades_[g].classes.size()); ++c)
            if (utf8Length(grades_[g].classes[c].name) > kMaxNameLength)
                return failAt({g, c}, "班级名称太长，显示错误，请改正。");
    for (int g = 0; g < static_cast<int>(grades_.size()); ++g)
        if (grades_[g].name.find(kUnnamedMarker) != std::string::npos) return failAt({g, -1}, "请填好年级名称");
    for (int g = 0; g < static_cast<int>(grades_.size()); ++g)
        for (int c = 0; c < static_cast<int>(grades_[g].classes.size()); ++c)
            if (grades_[g].classes[c].name.find(kUnnamedMarker) != std::string::npos)
                return failAt({g, c}, "请填好班级名称（可以批量填充）");
    {
        std::set<std::string> seen;
        for (int g = 0; g < static_cast<int>(grades_.size()); ++g)
            for (int c = 0; c < static_cast<int>(grades_[g].classes.size()); ++c)
                if (!seen.insert(grades_[g].classes[c].name).second)
                    return failAt({g, c}, "班级名称不能重复，请修正。");
    }
    return std::nullopt;
}

// Renumbering without ever giving two rows the same key: every row that stays is
// first moved to minus its final id (the relations follow), what goes is deleted,
// new rows are inserted at minus their final id, and at the end every sign is
// flipped. Final ids: grades 1..n by position, classes 1..n by grade, then position.
bool ClassEditor::writeTo(store::Database& db) const {
    // Whether days, weekly periods and assignments exist decides below whether rows are copied and
    // whether combined classes are repaired.
    const bool hasDays = db.rowCount("daybd") > 0;
    const bool hasWeeklyPeriods = db.rowCount("kemujieshu") > 0;
    const bool hasAssignments = db.rowCount("renkebd") > 0;

    // Final ids of the grades that have classes, and of every class.
    struct ClassPlan {
        int finalId;
        int gradeId;
        const ClassItem* item;
    };
    std::map<int64_t, std::pair<int, std::string>> gradeFinal;  // stored jiid -> final id, name
    std::vector<std::pair<int, const GradeGroup*>> newGrades;
    std::map<int64_t, ClassPlan> keptClasses;  // stored banid -> plan
    std::vector<ClassPlan> newClasses;
    std::map<int, int> lastKeptOfGrade;  // final grade id -> final id of its last kept class
    {
        // Only grades with classes are numbered, so a stored grade left without classes gets no
        // final id and is set aside and deleted. For example, grades X(2 classes), Y(0), Z(1) give
        // X=1 and Z=2, with classes 1 and 2 in X and class 3 in Z.
        int gradeId = 0, classId = 0;
        for (const auto& g : grades_) {
            if (g.classes.empty()) continue;
            ++gradeId;
            if (g.storedId != 0)
                gradeFinal[g.storedId] = {gradeId, g.name};
            else
                newGrades.emplace_back(gradeId, &g);
            for (const auto& c : g.classes) {
                ++classId;
                if (c.storedId != 0) {
                    keptClasses[c.storedId] = {classId, gradeId, &c};
                    // Overwritten for each kept class, so it ends up as the grade's last kept
                    // class by position.
                    lastKeptOfGrade[gradeId] = classId;
                } else {
                    newClasses.push_back({classId, gradeId, &c});
                }
            }
        }
    }

    // Grades: kept ones to minus their final id with their names; the others aside.
    {
        std::vector<int64_t> stored;
        auto st = db.prepare("SELECT jiid FROM jibd");
        while (st.next()) stored.push_back(st.integer(0));
        int64_t removed = 0;
        for (int64_t jiid : stored) {
            auto it = gradeFinal.find(jiid);
            if (it == gradeFinal.end()) {
                // Grades that go become -(kRemovedBase+1), -(kRemovedBase+2) and so on, all at or
                // below -kRemovedBase, so they never clash with a -finalId.
                db.exec("UPDATE jibd SET jiid=?1 WHERE jiid=?2", -(kRemovedBase + ++removed), jiid);
            } else {
                db.exec("UPDATE jibd SET jiid=?1, jiname=?2 WHERE jiid=?3", -it->second.first, it->second.second, jiid);
            }
        }
        // New grades go in at minus their final id, like the kept ones.
        for (const auto& [id, g] : newGrades) store::insertGrade(db, -id, g->name);
    }

    // Classes: those no longer listed are deleted with everything that depends on
    // them; kept ones move to minus their final id, into their (new) grade.
    {
        std::vector<int64_t> stored;
        auto st = db.prepare("SELECT banid FROM banbd");
        while (st.next()) stored.push_back(st.integer(0));
        for (int64_t banid : stored) {
            auto it = keptClasses.find(banid);
            if (it == keptClasses.end()) {
                db.exec("DELETE FROM banbd WHERE banid=?1", banid);
                continue;
            }
            const ClassPlan& plan = it->second;
            // The grade column gets minus the grade's final id, matching the negative jiid given
            // to that grade above.
            db.exec("UPDATE banbd SET banid=?1, banname=?2, jiid=?3 WHERE banid=?4", -plan.finalId, plan.item->name,
                    -plan.gradeId, banid);
        }
    }

    // New classes, with the fixed free periods and weekly periods of their grade's
    // last kept class (nothing in a grade that had none).
    const int64_t firstGudinId = db.queryInt("SELECT max(gudinid) FROM gudinbd");
    int added = 0;
    for (const ClassPlan& plan : newClasses) {
        store::insertClass(db, -plan.finalId, plan.item->name, -plan.gradeId);
        ++added;
        auto source = lastKeptOfGrade.find(plan.gradeId);
        // A new class in a grade with no kept class copies nothing.
        if (source == lastKeptOfGrade.end()) continue;
        if (hasDays)
            db.exec(
                "INSERT INTO gudinbd(gudinid, gudinname, theday, thejie, theban)"
                " SELECT ?1, gudinname, theday, thejie, ?2 FROM gudinbd WHERE theban=?3",
                firstGudinId + added, -plan.finalId, -source->second);
        if (hasWeeklyPeriods)
            db.exec(
                "INSERT INTO kemujieshu(kemuid, banid, jieshu) SELECT kemuid, ?1, jieshu FROM kemujieshu"
                " WHERE banid=?2",
                -plan.finalId, -source->second);
    }

    // Deletes the grades set aside; no remaining class points to them, because kept classes now
    // use the negative final ids.
    db.exec("DELETE FROM jibd WHERE jiid<=?1", -kRemovedBase);
    // Flipping the signs gives every row its final id; for example, a class stored as 7 with final
    // id 3 goes 7 → -3 → 3.
    db.exec("UPDATE banbd SET banid=-banid WHERE banid<0");
    db.exec("UPDATE jibd SET jiid=-jiid WHERE jiid<0");

    // ClearErrHeban runs only when renkebd had rows, and its result becomes hebanBroken in save.
    return hasAssignments && ClearErrHeban(db);
}

SaveOutcome ClassEditor::save(store::Database& db, SchoolModel& model) {
    offending_.reset();
    // A validation failure is returned before anything is written, with offending_ pointing at the
    // item.
    if (auto message = check()) return refuse(*message);
    bool hebanBroken = false;
    KARVELA_TRY(saveAskingBeforeRemoval(db, prompter_, [&] { hebanBroken = writeTo(db); }));
    std::vector<SaveNotice> notices;
    // After the write, a failed reload of the model or the editor becomes an error notice rather
    // than a refusal. The load also clears the modified flag and the undo recording.
    if (Status reloaded = reloadModel(db, model); !reloaded)
        notices.push_back({reloaded.message(), Severity::Error});
    try {
        load(db);
    } catch (const std::exception& e) {
        notices.push_back({e.what(), Severity::Error});
    }
    if (hebanBroken) notices.push_back({kHebanBrokenMessage});
    return notices;
}

}  // namespace karvela::model
