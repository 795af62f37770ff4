/*
 * Holds the working state of the teacher tab: teacher rows with their names, short names and
 * preference grids, plus an array of teaching assignments (teacher, class, subject, tenths,
 * combined-class group) in which cleared entries stay behind as blank slots. cellEntries_ and
 * teacherEntries_ index that array by cell and by teacher, and rowOfId_ maps ids to rows; all
 * three are rebuilt after every change. Each command builds either the next copy of the array or a
 * row's new fields and passes it to record(), which performs it, publishes the change and appends
 * it to recording_. takeEdit bundles the recorded actions for undo and redo. takeState fills the
 * state from a loaded SchoolModel, and btnSaveTeaClick checks the rows, writes them in one
 * transaction, reloads the model and takes the state again.
 */
#include "model/editors/teacher_editor.h"

#include <algorithm>
#include <cassert>
#include <functional>
#include <map>
#include <set>
#include <tuple>

#include "common/pinyin.h"
#include "common/prompter.h"
#include "common/text.h"
#include "model/editors/combined_class_repair.h"
#include "model/editors/subject_editor.h"
#include "model/school_loader.h"
#include "model/school_model.h"
#include "store/database.h"
#include "store/school_rows.h"

namespace karvela::model {

namespace {
// Counted in UTF-8 characters by check(), for both the name and the short name.
constexpr std::size_t kMaxNameLength = 50;
// Large enough for any school; keeps a pasted long number from overflowing.
constexpr int kMaxTenths = 99'990;
// Lifts renumbered ids out of the way of the ids still to be renumbered.
constexpr int64_t kIdShift = 1'000'000;
// Returned by reference for out-of-range lookups, so callers always get a valid empty list.
const std::vector<int> kNoEntries;

// Unlike the check in SubjectWeights, an empty string is not digits here.
bool isDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Copies only the flagged fields; id, isNew and ticked stay as they are. The assert holds because
// every step stores rows carrying the id of the row it targets.
void assignFields(TeacherRow& row, const TeacherRow& from, unsigned fields) {
    assert(row.id == from.id);
    if (fields & TeacherEditor::NameField) row.name = from.name;
    if (fields & TeacherEditor::ShortNameField) row.shortName = from.shortName;
    if (fields & TeacherEditor::PreferencesField) row.teshu = from.teshu;
}

// Fields that are not named always compare equal; the preference grids are compared through their
// flat storage.
bool sameFields(const TeacherRow& a, const TeacherRow& b, unsigned fields) {
    return (!(fields & TeacherEditor::NameField) || a.name == b.name) &&
           (!(fields & TeacherEditor::ShortNameField) || a.shortName == b.shortName) &&
           (!(fields & TeacherEditor::PreferencesField) || a.teshu.flat() == b.teshu.flat());
}

// What a step keeps of a row: the fields named, the rest left empty.
TeacherRow fieldsOf(const TeacherRow& row, unsigned fields) {
    // id and isNew are kept so that assignFields' assert holds when the step is performed or
    // undone.
    TeacherRow out;
    out.id = row.id;
    out.isNew = row.isNew;
    assignFields(out, row, fields);
    return out;
}

Grid<uint8_t, 2> emptyLevels() {
    Grid<uint8_t, 2> g;
    // Eight days by 28 periods, the only shape setPreferences accepts; takeState and writeTo use
    // days 1..7 and periods 1..kMaxPeriodsPerDay.
    g.resize({8, 28}, 0);
    return g;
}

// Whether `column` of `table` carries a declared relation to teabd.
bool refersToTeachers(store::Database& db, const char* table, const char* column) {
    auto st = db.prepare("SELECT \"from\", \"table\" FROM pragma_foreign_key_list(?1)");
    st.bind(1, table);
    while (st.next())
        if (equalsNoCase(st.text(0), column) && equalsNoCase(st.text(1), "teabd")) return true;
    return false;
}

// The condition tables name teachers without a relation: the save carries their
// rows along itself (a file whose tables have the relation leaves it to them).
struct UndeclaredReference {
    const char* table;
    const char* column;
};
constexpr UndeclaredReference kConditionReferences[] = {{"PaiOptJie", "TeaId"}, {"PaiOptDay", "TeaId"}};

std::vector<UndeclaredReference> undeclaredReferences(store::Database& db) {
    std::vector<UndeclaredReference> out;
    for (const auto& ref : kConditionReferences)
        if (db.columnExists(ref.table, ref.column) && !refersToTeachers(db, ref.table, ref.column)) out.push_back(ref);
    return out;
}

// Gives teachers their new ids; `ids` are those teabd holds now. Each changed id
// cascades into every table that refers to teachers, so each teacher is moved
// once where its new id is free, and only a cycle of moves lifts one teacher out
// of the way first. Within the save's transaction the referring columns get an
// index each, so that every cascade looks its rows up instead of reading the
// whole table; the indexes are dropped before the transaction ends.
void renumberTeachers(store::Database& db, const std::vector<int>& ids, const std::vector<std::pair<int, int>>& moves) {
    // With nothing to move, no index is created and teabd is not touched.
    if (moves.empty()) return;
    std::vector<std::string> indexes;
    {
        std::vector<std::pair<std::string, std::string>> referring;
        // Every user table is scanned for foreign keys that point at teabd; each referring column
        // gets its own index below.
        auto tables = db.prepare("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'");
        while (tables.next()) {
            const std::string table = tables.text(0);
            auto fks = db.prepare("SELECT \"from\", \"table\" FROM pragma_foreign_key_list(?1)");
            fks.bind(1, table);
            while (fks.next())
                if (equalsNoCase(fks.text(1), "teabd")) referring.emplace_back(table, fks.text(0));
        }
        for (const auto& [table, column] : referring) {
            // The names are numbered 1..n so they are unique within the transaction and can be
            // dropped by name at the end.
            indexes.push_back("karvela_renumber_" + std::to_string(indexes.size() + 1));
            db.execScript("CREATE INDEX " + store::quoteIdentifier(indexes.back()) + " ON " +
                          store::quoteIdentifier(table) + "(" + store::quoteIdentifier(column) + ")");
        }
    }
    // occupied starts as exactly the ids teabd holds, and apply keeps it in step with teabd.
    std::set<int> occupied(ids.begin(), ids.end());
    std::map<int, int> pending(moves.begin(), moves.end());  // current id -> new id
    auto move = db.prepare("UPDATE teabd SET teaid=?1 WHERE teaid=?2");
    // A single prepared UPDATE is rebound for each move; after each move occupied frees the old id
    // and takes the new one, so later moves see the result.
    auto apply = [&](int from, int to) {
        move.bindAll(to, from).run();
        move.reset();
        occupied.erase(from);
        occupied.insert(to);
    };
    // Each pass moves every pending teacher whose target is free, in ascending order of current
    // id. If rows hold ids [2,1], the moves are 1->2 and 2->1, and the first pass moves nothing.
    // Teacher 1 then goes to 1000002, the next pass moves 2->1, and 1000002->2 follows.
    while (!pending.empty()) {
        bool moved = false;
        for (auto it = pending.begin(); it != pending.end();) {
            if (occupied.count(it->second)) {
                ++it;
                continue;
            }
            apply(it->first, it->second);
            it = pending.erase(it);
            moved = true;
        }
        // One move can free the target of another, so a pass that moved anything is followed by
        // another full pass.
        if (moved) continue;
        // Only cycles are left: one teacher steps aside.
        const auto [from, to] = *pending.begin();
        const int aside = static_cast<int>(kIdShift) + to;
        apply(from, aside);
        pending.erase(from);
        pending[aside] = to;
    }
    for (const std::string& index : indexes) db.execScript("DROP INDEX " + store::quoteIdentifier(index));
}
}  // namespace

// Any non-empty decimal part counts as a half: "2.3" gives 25, ".7" gives 5 and "2." gives 20.
// Text that is empty after trimming, ".", or holds signs or letters gives nullopt.
std::optional<int> parseAssignedPeriods(std::string_view text) {
    const std::string t = trim(text);
    const auto dot = t.find('.');
    const std::string whole = t.substr(0, dot);
    const std::string frac = dot == std::string::npos ? std::string() : t.substr(dot + 1);
    if (whole.empty() && frac.empty()) return std::nullopt;
    if ((!whole.empty() && !isDigits(whole)) || (!frac.empty() && !isDigits(frac))) return std::nullopt;
    long value = 0;
    // The running value is clamped at every digit, so "99999999" stops at 99990 instead of
    // overflowing, and the final *10 is clamped again.
    for (char c : whole) value = std::min<long>(value * 10 + (c - '0'), kMaxTenths);
    return static_cast<int>(std::min<long>(value * 10 + (frac.empty() ? 0 : 5), kMaxTenths));
}

// There is one slot per id 0..kMaxTeacherId, and -1 means no row. rebuildRowIndex refills the
// slots after every insert, removal, move and load.
TeacherEditor::TeacherEditor(Prompter& prompter) : prompter_(prompter) { rowOfId_.assign(kMaxTeacherId + 1, -1); }

// Every command that records something ends here. The assert checks the invariants in debug builds
// after the whole step, not after each action.
void TeacherEditor::touch() {
    modified_ = true;
    assert(invariantsHold());
    if (onModified) onModified();
}

// The invariants: row ids are unique and lie in 1..kMaxTeacherId, new rows lie above loadedCount_,
// blank slots carry no tenths and no group, and every other entry names a listed teacher, a valid
// cell and positive tenths.
bool TeacherEditor::invariantsHold() const {
    std::set<int> ids;
    for (const auto& row : rows_) {
        if (row.id < 1 || row.id > kMaxTeacherId || !ids.insert(row.id).second) return false;
        if (row.isNew && row.id <= loadedCount_) return false;
    }
    for (const auto& a : assignments_) {
        if (a.isFree()) {
            if (a.jieshu != 0 || a.heban != 0) return false;
            continue;
        }
        if (!ids.count(a.tea) || !validCell(a.ban, a.ke) || a.jieshu <= 0) return false;
    }
    return true;
}

// ---- load -----------------------------------------------------------------------------

void TeacherEditor::load(store::Database& db, SchoolModel& model) {
    // Views get Before first and After on both paths, so each reset reaches them as a pair.
    changes_.publish(EditorChange::reset(EditorChange::Phase::Before));
    try {
        actLoadTeaDataExecute(db, model);
        takeState(db, model);
    } catch (...) {
        // On failure the state is emptied and loaded_ is false, so btnSaveTeaClick refuses until a
        // load succeeds. The error is then rethrown.
        rows_.clear();
        assignments_.clear();
        classCount_ = subjectCount_ = 0;
        loaded_ = false;
        reindex();
        rebuildRowIndex();
        changes_.publish(EditorChange::reset(EditorChange::Phase::After));
        throw;
    }
    changes_.publish(EditorChange::reset(EditorChange::Phase::After));
}

// Publishes nothing itself: load and the save wrap it in a reset.
void TeacherEditor::takeState(store::Database& db, const SchoolModel& m) {
    modified_ = false;
    offendingRow_.reset();
    shortNamesBefore_.clear();
    recording_.clear();
    loaded_ = false;
    // classCount_ and subjectCount_ bound every cell lookup until the next takeState.
    // subjectCount_ is capped at kMaxSubjects.
    classCount_ = m.MaxBanID;
    subjectCount_ = std::min(m.KemuOldNum, kMaxSubjects);
    classNames_.assign(m.BanName.begin(), m.BanName.end());
    // Entries 0..subjectCount_ are taken, so a kemuid indexes subjectNames_ directly.
    subjectNames_.assign(m.KemuName.begin(), m.KemuName.begin() + subjectCount_ + 1);
    // A copy of KemuJieshu per class and subject. Row and column 0 are unused.
    weekly_.resize({static_cast<std::size_t>(classCount_ + 1), static_cast<std::size_t>(subjectCount_ + 1)}, 0);
    for (int b = 1; b <= classCount_; ++b)
        for (int k = 1; k <= subjectCount_; ++k) weekly_(b, k) = m.KemuJieshu(k, b);
    dayToWeek_.assign(m.DayToWeek.begin(), m.DayToWeek.end());
    // New teacher ids start above this count, in newTeacherId and in freeTeacherIds.
    loadedCount_ = m.TeaOldNum;

    rows_.clear();
    {
        // The rows come from the ids teabd holds in 1..kMaxTeacherId, in id order; names, short
        // names and preference levels come from the model arrays at those ids.
        auto st = db.prepare("SELECT teaid FROM teabd WHERE teaid BETWEEN 1 AND ?1 ORDER BY teaid");
        st.bind(1, kMaxTeacherId);
        while (st.next()) {
            const int t = static_cast<int>(st.integer(0));
            TeacherRow row;
            row.id = t;
            row.name = m.TeaName[t];
            row.shortName = m.TeaName2[t];
            row.teshu = emptyLevels();
            for (int d = 1; d <= 7; ++d)
                for (int p = 1; p <= kMaxPeriodsPerDay; ++p) row.teshu(d, p) = m.TeshuTea(t, d, p);
            rows_.push_back(std::move(row));
        }
    }
    rebuildRowIndex();

    assignments_.clear();
    for (int r = 0; r < m.RenKeNum; ++r) {
        Assignment a{m.RenkeTea[r], m.RenkeBan[r], m.RenkeKe[r], m.RenkeJieshu[r], m.RenkeHeban[r]};
        // Entries whose teacher has no row, whose cell is out of range, or whose tenths are not
        // positive are dropped. The kept entries are packed, so an index here can differ from its
        // index in the model arrays.
        if (rowOfId(a.tea) < 0 || !validCell(a.ban, a.ke) || a.jieshu <= 0) continue;
        assignments_.push_back(a);
    }
    reindex();

    groups_.clear();
    // Groups are read only when both tables exist. Members join their group in rowid order, and a
    // member row naming an unknown ZId is ignored.
    if (db.tableExists("Z_Tea") && db.tableExists("Z_TeaMD")) {
        auto st = db.prepare("SELECT ZId, ZMC FROM Z_Tea ORDER BY ZId");
        while (st.next()) groups_.push_back({static_cast<int>(st.integer(0)), st.text(1), {}});
        auto members = db.prepare("SELECT ZId, TeaId FROM Z_TeaMD ORDER BY rowid");
        while (members.next())
            for (auto& g : groups_)
                if (g.id == members.integer(0)) g.members.push_back(static_cast<int>(members.integer(1)));
    }
    // This is set last, so a throw anywhere above leaves the state marked as not loaded.
    loaded_ = true;
    assert(invariantsHold());
}

void TeacherEditor::rebuildRowIndex() {
    // Every slot is cleared before filling, so ids of removed rows map to -1 again.
    std::fill(rowOfId_.begin(), rowOfId_.end(), -1);
    for (int r = 0; r < rowCount(); ++r) rowOfId_[rows_[r].id] = r;
}

void TeacherEditor::reindex() {
    // The storage is flat with a stride of subjectCount_ + 1: with 9 subjects, class 2 subject 3
    // is slot 2*10+3 = 23. Both indexes list entry indices in ascending order.
    cellEntries_.assign(static_cast<std::size_t>((classCount_ + 1) * (subjectCount_ + 1)), {});
    teacherEntries_.assign(kMaxTeacherId + 1, {});
    for (int i = 0; i < static_cast<int>(assignments_.size()); ++i) {
        const Assignment& a = assignments_[i];
        if (a.isFree()) continue;
        cellEntries_[a.ban * (subjectCount_ + 1) + a.ke].push_back(i);
        teacherEntries_[a.tea].push_back(i);
    }
}

// ---- steps ----------------------------------------------------------------------------

TeacherEditor::Edit TeacherEditor::takeEdit() {
    Edit edit;
    // recording_ is cleared after the move so the next step starts from a known empty list.
    edit.actions_ = std::move(recording_);
    recording_.clear();
    return edit;
}

void TeacherEditor::undo(const Edit& edit) {
    // The inverses run in reverse order. deleteTeacher records the clearing of the assignments
    // before removing the row, so undo re-inserts the row first and only then restores the
    // assignments that name it. That keeps invariantsHold true at touch and lets SetAssignments
    // find the teacher's row.
    for (auto it = edit.actions_.rbegin(); it != edit.actions_.rend(); ++it) perform(inverse(*it));
    // An empty step changes nothing and so does not count as a modification.
    if (!edit.empty()) touch();
}

void TeacherEditor::redo(const Edit& edit) {
    for (const Action& action : edit.actions_) perform(action);
    if (!edit.empty()) touch();
}

// A MoveRow's `to` is the index after the move, so swapping the two gives the way back: 1 -> 3
// undoes as 3 -> 1. Insert and remove keep the same index and row and only swap their kind.
TeacherEditor::Action TeacherEditor::inverse(const Action& a) {
    Action back = a;
    switch (a.kind) {
        case Action::SetRows: std::swap(back.before, back.after); break;
        case Action::InsertRow: back.kind = Action::RemoveRow; break;
        case Action::RemoveRow: back.kind = Action::InsertRow; break;
        case Action::MoveRow: std::swap(back.row, back.to); break;
        case Action::SetAssignments:
            std::swap(back.sizeBefore, back.sizeAfter);
            std::swap(back.entriesBefore, back.entriesAfter);
            break;
    }
    return back;
}

void TeacherEditor::record(Action action) {
    // The action is performed before it is stored, so recording_ holds only actions that have been
    // applied, in order.
    perform(action);
    recording_.push_back(std::move(action));
}

void TeacherEditor::publishTeacherCells(int teaid) {
    // The grid cells the teacher appears in, sorted and with duplicates removed, published as one
    // Values change under kCellParent.
    std::vector<int> keys;
    for (int i : entriesOfTeacher(teaid)) keys.push_back(cellKey(assignments_[i].ban, assignments_[i].ke));
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    if (!keys.empty()) changes_.publish(EditorChange::values(kCellParent, 0, -1, AssignmentsField, std::move(keys)));
}

void TeacherEditor::perform(const Action& a) {
    using Kind = EditorChange::Kind;
    constexpr auto Before = EditorChange::Phase::Before, After = EditorChange::Phase::After;
    switch (a.kind) {
        case Action::SetRows: {
            // SetRows covers the contiguous rows a.row..last. setShortNames records all rows from
            // 0 in one action.
            const int last = a.row + static_cast<int>(a.after.size()) - 1;
            assert(a.row >= 0 && last < rowCount());
            for (std::size_t i = 0; i < a.after.size(); ++i) assignFields(rows_[a.row + i], a.after[i], a.fields);
            changes_.publish(EditorChange::values(-1, a.row, last, a.fields));
            // The grid shows the names.
            if (a.fields & NameField)
                for (int r = a.row; r <= last; ++r) publishTeacherCells(rows_[r].id);
            break;
        }
        case Action::InsertRow:
            assert(a.row >= 0 && a.row <= rowCount() && a.after.size() == 1);
            // Before goes out while the old rows are still in place, and After goes out once
            // rowOfId_ matches the new order.
            changes_.publish(EditorChange::rows(Kind::Insert, Before, -1, a.row, a.row));
            rows_.insert(rows_.begin() + a.row, a.after.front());
            rebuildRowIndex();
            changes_.publish(EditorChange::rows(Kind::Insert, After, -1, a.row, a.row));
            break;
        case Action::RemoveRow:
            // The removed row must be the one recorded, which holds when undo and redo run against
            // the state the step left or found.
            assert(a.row >= 0 && a.row < rowCount() && rows_[a.row].id == a.after.front().id);
            changes_.publish(EditorChange::rows(Kind::Remove, Before, -1, a.row, a.row));
            rows_.erase(rows_.begin() + a.row);
            rebuildRowIndex();
            changes_.publish(EditorChange::rows(Kind::Remove, After, -1, a.row, a.row));
            break;
        case Action::MoveRow: {
            assert(a.row >= 0 && a.row < rowCount() && a.to >= 0 && a.to < rowCount());
            changes_.publish(EditorChange::move(Before, -1, a.row, -1, a.to));
            // The row is taken out and then inserted at `to` in the shortened list: [A,B,C,D] with
            // 0 -> 2 becomes [B,C,A,D].
            TeacherRow moving = std::move(rows_[a.row]);
            rows_.erase(rows_.begin() + a.row);
            rows_.insert(rows_.begin() + a.to, std::move(moving));
            rebuildRowIndex();
            changes_.publish(EditorChange::move(After, -1, a.row, -1, a.to));
            break;
        }
        case Action::SetAssignments: {
            std::vector<int> keys;
            std::set<int> teachers;
            auto note = [&](const Assignment& x) {
                if (x.isFree()) return;
                keys.push_back(cellKey(x.ban, x.ke));
                teachers.insert(x.tea);
            };
            // Shrinking cuts off the tail and growing adds blank slots. Recorded indices past the
            // new size are entries of the cut-off tail, so the check below skips them.
            assignments_.resize(a.sizeAfter);
            for (std::size_t i = 0; i < a.entries.size(); ++i) {
                // Both sides are noted, so a cell or teacher that loses an entry is published as
                // well as one that gains one.
                note(a.entriesBefore[i]);
                note(a.entriesAfter[i]);
                if (a.entries[i] < static_cast<int>(assignments_.size())) assignments_[a.entries[i]] = a.entriesAfter[i];
            }
            reindex();
            std::sort(keys.begin(), keys.end());
            keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
            if (!keys.empty())
                changes_.publish(EditorChange::values(kCellParent, 0, -1, AssignmentsField, std::move(keys)));
            for (int t : teachers) {
                const int r = rowOfId(t);
                // Teachers without a row at this point are skipped.
                if (r >= 0) changes_.publish(EditorChange::values(-1, r, r, AssignmentsField));
            }
            break;
        }
    }
}

bool TeacherEditor::setRow(int r, unsigned fields, const TeacherRow& after) {
    // An unchanged field records nothing, and the caller then skips touch.
    if (sameFields(rows_[r], after, fields)) return false;
    Action set{Action::SetRows, r};
    set.fields = fields;
    set.before.push_back(fieldsOf(rows_[r], fields));
    set.after.push_back(fieldsOf(after, fields));
    record(std::move(set));
    return true;
}

// The current array and `next` are compared slot by slot over the longer of the two, with missing
// slots taken as blank. Only differing slots are stored, with both values, so the step holds the
// differences, not the whole array.
bool TeacherEditor::commitAssignments(const std::vector<Assignment>& next) {
    Action set{Action::SetAssignments};
    set.sizeBefore = assignments_.size();
    set.sizeAfter = next.size();
    const std::size_t span = std::max(set.sizeBefore, set.sizeAfter);
    for (std::size_t i = 0; i < span; ++i) {
        const Assignment before = i < set.sizeBefore ? assignments_[i] : Assignment{};
        const Assignment after = i < set.sizeAfter ? next[i] : Assignment{};
        if (before == after) continue;
        set.entries.push_back(static_cast<int>(i));
        set.entriesBefore.push_back(before);
        set.entriesAfter.push_back(after);
    }
    // A size change alone is still recorded, so undo restores the old length.
    if (set.entries.empty() && set.sizeBefore == set.sizeAfter) return false;
    record(std::move(set));
    return true;
}

// The tenths go to an existing uncombined entry with the same teacher, class and subject, clamped
// to kMaxTenths. Failing that they fill the first blank slot, which keeps indices (the difid
// written on save) compact; otherwise a new entry is appended. Entries in a combined group never
// absorb added tenths.
void TeacherEditor::addTo(std::vector<Assignment>& next, int teaid, int banid, int kemuid, int tenths) {
    for (auto& a : next)
        if (a.tea == teaid && a.ban == banid && a.ke == kemuid && a.heban == 0) {
            a.jieshu = std::min(a.jieshu + tenths, kMaxTenths);
            return;
        }
    const Assignment added{teaid, banid, kemuid, tenths, 0};
    for (auto& a : next)
        if (a.isFree()) {
            a = added;
            return;
        }
    next.push_back(added);
}

// ---- what was loaded ----------------------------------------------------------------

int TeacherEditor::rowOfId(int teaid) const {
    // Ids outside 1..kMaxTeacherId give -1 instead of reading outside rowOfId_.
    return teaid >= 1 && teaid <= kMaxTeacherId ? rowOfId_[teaid] : -1;
}

// Checked against the counts of the last load, which also bound cellEntries_ and weekly_.
bool TeacherEditor::validCell(int banid, int kemuid) const {
    return banid >= 1 && banid <= classCount_ && kemuid >= 1 && kemuid <= subjectCount_;
}

std::string TeacherEditor::className(int banid) const {
    return banid >= 1 && banid <= classCount_ ? classNames_[banid] : std::string();
}

std::string TeacherEditor::subjectName(int kemuid) const {
    return kemuid >= 1 && kemuid <= subjectCount_ ? subjectNames_[kemuid] : std::string();
}

int TeacherEditor::weeklyPeriods(int banid, int kemuid) const {
    return validCell(banid, kemuid) ? weekly_(banid, kemuid) : 0;
}

// ---- assignments ----------------------------------------------------------------------

const std::vector<int>& TeacherEditor::entriesOfCell(int banid, int kemuid) const {
    if (!validCell(banid, kemuid)) return kNoEntries;
    return cellEntries_[banid * (subjectCount_ + 1) + kemuid];
}

const std::vector<int>& TeacherEditor::entriesOfTeacher(int teaid) const {
    // teacherEntries_ is empty until the first reindex; after that every id 0..kMaxTeacherId has a
    // slot.
    if (teaid < 1 || teaid > kMaxTeacherId || teacherEntries_.empty()) return kNoEntries;
    return teacherEntries_[teaid];
}

int TeacherEditor::remaining(int banid, int kemuid) const {
    // This can go negative when a cell holds more than the class's weekly periods, for example
    // after addAssignment. Callers treat 0 or less as full.
    int left = weeklyPeriods(banid, kemuid);
    for (int i : entriesOfCell(banid, kemuid)) left -= assignments_[i].jieshu;
    return left;
}

CellState TeacherEditor::cellState(int banid, int kemuid) const {
    if (weeklyPeriods(banid, kemuid) == 0) return CellState::NoPeriods;
    return remaining(banid, kemuid) == 0 ? CellState::Complete : CellState::Incomplete;
}

std::string TeacherEditor::cellText(int banid, int kemuid, bool withPeriods) const {
    std::string text;
    // One line per entry in index order, with the name and optionally ",periods". A teacher
    // without a row gives an empty name.
    for (int i : entriesOfCell(banid, kemuid)) {
        const Assignment& a = assignments_[i];
        if (!text.empty()) text += "\n";
        const int r = rowOfId(a.tea);
        text += r >= 0 ? rows_[r].name : std::string();
        if (withPeriods) text += "," + formatTenths(a.jieshu);
    }
    return text;
}

std::vector<RemainingEntry> TeacherEditor::remainingEntries() const {
    std::vector<RemainingEntry> out;
    for (int b = 1; b <= classCount_; ++b)
        for (int k = 1; k <= subjectCount_; ++k) {
            const int left = remaining(b, k);
            // Only cells with periods still to give are listed, in class-then-subject order.
            if (left > 0) out.push_back({b, k, left});
        }
    return out;
}

int TeacherEditor::totalOf(int r) const {
    if (r < 0 || r >= rowCount()) return 0;
    int total = 0;
    for (int i : entriesOfTeacher(rows_[r].id)) total += assignments_[i].jieshu;
    return total;
}

std::string TeacherEditor::summary(int r, bool shortForm) const {
    if (r < 0 || r >= rowCount()) return {};
    const auto& entries = entriesOfTeacher(rows_[r].id);
    if (entries.empty()) return {};
    static constexpr std::string_view kSeparator = ";  ";
    // The shortForm version stops after the first bracket and adds " ...   " when there are more.
    // Otherwise every entry is followed by the separator, and the last one is cut off below.
    std::string text = "共" + formatTenths(totalOf(r)) + "节:";
    for (std::size_t n = 0; n < entries.size(); ++n) {
        const Assignment& a = assignments_[entries[n]];
        text += "[" + className(a.ban) + "<" + subjectName(a.ke) + ">" + formatTenths(a.jieshu) + "节]";
        if (shortForm) {
            if (entries.size() > 1) text += " ...   ";
            return text;
        }
        text += kSeparator;
    }
    text.resize(text.size() - kSeparator.size());
    return text;
}

std::string TeacherEditor::assignmentTitle(int r) const {
    const int total = totalOf(r);
    if (total == 0) return "任课情况";
    return "任课情况（已分配" + formatTenths(total) + "节）";
}

Status TeacherEditor::chooseTeacher(int r, int banid, int kemuid) {
    // An invalid row or a cell without weekly periods is cancelled silently.
    if (r < 0 || r >= rowCount() || weeklyPeriods(banid, kemuid) == 0) return cancelledByUser();
    const int teaid = rows_[r].id;
    const int left = remaining(banid, kemuid);
    std::vector<Assignment> next = assignments_;
    // For a full cell, and only after the user agrees, all its entries are blanked and the teacher
    // takes the whole weekly count. Otherwise the teacher gets what is left: with weekly 40 and 25
    // already given, 15 tenths are added.
    if (left <= 0) {
        if (!prompter_.askOkCancel(kReplaceTitle, kReplaceQuestion)) return cancelledByUser();
        for (int i : entriesOfCell(banid, kemuid)) next[i] = Assignment{};
        addTo(next, teaid, banid, kemuid, weeklyPeriods(banid, kemuid));
    } else {
        addTo(next, teaid, banid, kemuid, left);
    }
    if (commitAssignments(next)) touch();
    return Status::ok();
}

// Gives the row of the cell's only teacher: no teacher cancels, and two or more are refused with
// kCannotCopy.
Result<int> TeacherEditor::copySource(int banid, int kemuid) const {
    std::set<int> teachers;
    for (int i : entriesOfCell(banid, kemuid)) teachers.insert(assignments_[i].tea);
    if (teachers.empty()) return cancelledByUser();
    if (teachers.size() > 1) return refuse(kCannotCopy);
    return rowOfId(*teachers.begin());
}

void TeacherEditor::clearCell(int banid, int kemuid) {
    std::vector<Assignment> next = assignments_;
    for (int i : entriesOfCell(banid, kemuid)) next[i] = Assignment{};
    if (commitAssignments(next)) touch();
}

Result<std::vector<SplitLine>> TeacherEditor::splitLines(int banid, int kemuid) const {
    const auto& entries = entriesOfCell(banid, kemuid);
    if (entries.empty()) return refuse(kNothingToSplit);
    std::vector<SplitLine> lines;
    for (int i : entries) {
        const Assignment& a = assignments_[i];
        // The entry index travels with each line. The name lookup relies on every assignment
        // naming a listed teacher.
        lines.push_back({i, rows_[rowOfId(a.tea)].name, formatTenths(a.jieshu)});
    }
    return lines;
}

Status TeacherEditor::applySplit(int banid, int kemuid, const std::vector<std::string>& periods) {
    const auto& entries = entriesOfCell(banid, kemuid);
    if (entries.empty()) return refuse(kNothingToSplit);
    // The values must match the cell's entries one for one, in the order entriesOfCell lists them.
    if (periods.size() != entries.size()) return cancelledByUser();
    std::vector<int> tenths;
    int sum = 0;
    for (const std::string& text : periods) {
        const auto value = parseAssignedPeriods(text);
        if (!value) return refuse(kNotANumber);
        tenths.push_back(*value);
        sum += *value;
    }
    const int weekly = weeklyPeriods(banid, kemuid);
    // With weekly 40, "2" and "1.5" give 35 and are accepted, while "3" and "2" give 50 and are
    // refused. Each value replaces its entry's tenths, keeping its group, and 0 blanks the entry.
    if (sum > weekly)
        return refuse("设置了" + formatTenths(sum) + "节，超过了" + className(banid) + "\"" + subjectName(kemuid) +
                      "\"的节数(" + formatTenths(weekly) + "节)");
    std::vector<Assignment> next = assignments_;
    for (std::size_t n = 0; n < entries.size(); ++n) {
        Assignment& a = next[entries[n]];
        if (tenths[n] == 0)
            a = Assignment{};
        else
            a.jieshu = tenths[n];
    }
    if (commitAssignments(next)) touch();
    return Status::ok();
}

Status TeacherEditor::assignRemaining(int r, int banid, int kemuid, const std::string& text) {
    if (r < 0 || r >= rowCount()) return refuse(kChooseTeacherFirst);
    const auto value = parseAssignedPeriods(text);
    if (!value) return refuse(kNotANumber);
    if (*value == 0) return cancelledByUser();
    const int left = remaining(banid, kemuid);
    // The message shows 0 instead of a negative remainder.
    if (*value > left) return refuse("节数不能超过剩余节数（" + formatTenths(std::max(left, 0)) + "节）。");
    std::vector<Assignment> next = assignments_;
    addTo(next, rows_[r].id, banid, kemuid, *value);
    if (commitAssignments(next)) touch();
    return Status::ok();
}

Status TeacherEditor::addAssignment(int r, int banid, int kemuid, const std::string& text) {
    if (r < 0 || r >= rowCount()) return refuse(kChooseTeacherFirst);
    // Unlike assignRemaining, the amount is not compared with what is left, so the cell can end up
    // over its weekly periods.
    if (weeklyPeriods(banid, kemuid) == 0)
        return refuse(className(banid) + "没有" + subjectName(kemuid) + "课（科目节数为0）。");
    const auto value = parseAssignedPeriods(text);
    if (!value) return refuse(kNotANumber);
    if (*value == 0) return cancelledByUser();
    std::vector<Assignment> next = assignments_;
    addTo(next, rows_[r].id, banid, kemuid, *value);
    if (commitAssignments(next)) touch();
    return Status::ok();
}

Status TeacherEditor::assignAll(int r, const std::vector<std::pair<int, int>>& cells) {
    if (r < 0 || r >= rowCount()) return refuse(kChooseTeacherFirst);
    std::vector<Assignment> next = assignments_;
    for (const auto& [banid, kemuid] : cells) {
        const int left = remaining(banid, kemuid);
        // Full cells are skipped, and every other cell gets its remainder.
        if (left > 0) addTo(next, rows_[r].id, banid, kemuid, left);
    }
    if (commitAssignments(next)) touch();
    return Status::ok();
}

void TeacherEditor::deleteAssignment(int entry) {
    if (entry < 0 || entry >= static_cast<int>(assignments_.size()) || assignments_[entry].isFree()) return;
    std::vector<Assignment> next = assignments_;
    // The slot is blanked, not erased, so the indices of the other entries and the recorded steps
    // stay valid.
    next[entry] = Assignment{};
    if (commitAssignments(next)) touch();
}

Status TeacherEditor::dissolveCombined(int entry) {
    if (entry < 0 || entry >= static_cast<int>(assignments_.size()) || assignments_[entry].isFree())
        return cancelledByUser();
    const int group = assignments_[entry].heban;
    if (group == 0) return refuse(kDragToCombine, Severity::Information);
    std::vector<Assignment> next = assignments_;
    // Every entry of the group loses its group number, whatever class it is in.
    for (auto& a : next)
        if (!a.isFree() && a.heban == group) a.heban = 0;
    if (commitAssignments(next)) touch();
    return Status::ok();
}

Status TeacherEditor::combine(int from, int onto) {
    const int size = static_cast<int>(assignments_.size());
    if (from < 0 || onto < 0 || from >= size || onto >= size || from == onto || assignments_[from].isFree() ||
        assignments_[onto].isFree())
        return cancelledByUser();
    const Assignment& source = assignments_[from];
    const Assignment& target = assignments_[onto];
    // Two entries already in the same group are left as they are.
    if (source.heban != 0 && source.heban == target.heban) return cancelledByUser();
    // The members: the target's group (or the target), joined by the source's group (or the source).
    std::vector<int> members;
    for (int i = 0; i < size; ++i) {
        const Assignment& a = assignments_[i];
        if (a.isFree()) continue;
        // A grouped target brings its whole group, an ungrouped one only itself; the same holds
        // for the source.
        const bool withTarget = target.heban != 0 ? a.heban == target.heban : i == onto;
        const bool withSource = source.heban != 0 ? a.heban == source.heban : i == from;
        if (withTarget || withSource) members.push_back(i);
    }
    if (static_cast<int>(members.size()) > kMaxHebanClasses) return refuse("一次性合班不能超过50班");
    // The reasons in the order the combined-class window checks them.
    auto any = [&](const std::function<bool(const Assignment&)>& test) {
        return std::any_of(members.begin(), members.end(), [&](int i) { return test(assignments_[i]); });
    };
    if (any([&](const Assignment& a) { return a.tea != target.tea; })) return refuse("非同一教师");
    if (any([&](const Assignment& a) { return a.ke != target.ke; })) return refuse("非同一科目");
    std::set<int> classes;
    // The set fills as the test runs, so the second member from a class it has already seen fails.
    if (any([&](const Assignment& a) { return !classes.insert(a.ban).second; })) return refuse("同班不需合班");
    // Tenths that are not a multiple of 10 mean a half period.
    if (any([](const Assignment& a) { return a.jieshu % 10 != 0; })) return refuse("半节课不能合班");
    if (any([&](const Assignment& a) { return a.jieshu != target.jieshu; })) return refuse("节数不一致");
    // The target's group is kept, else the source's, else a new number one above the largest in
    // use: with groups 0, 1 and 3 in use, the new group is 4.
    int group = target.heban;
    if (group == 0) group = source.heban;
    if (group == 0)
        for (const auto& a : assignments_) group = std::max(group, a.heban + 1);
    std::vector<Assignment> next = assignments_;
    for (int i : members) next[i].heban = group;
    if (commitAssignments(next)) touch();
    return Status::ok();
}

Result<int> TeacherEditor::inputRenke(const std::string& teacherName, int banid, int kemuid, int tenths) {
    // An invalid cell or tenths outside 1..kMaxTenths cancel before any row is added.
    if (!validCell(banid, kemuid) || tenths <= 0 || tenths > kMaxTenths) return cancelledByUser();
    int r = -1;
    // The first row with exactly this name is used; otherwise a new teacher row is appended and
    // recorded in the same step as the assignment.
    for (int i = 0; i < rowCount() && r < 0; ++i)
        if (rows_[i].name == teacherName) r = i;
    if (r < 0) {
        const int id = newTeacherId();
        if (id == 0) return refuse(kTooManyTeachers);
        TeacherRow row;
        row.id = id;
        row.isNew = true;
        row.name = teacherName;
        row.teshu = emptyLevels();
        Action insert{Action::InsertRow, rowCount()};
        insert.after.push_back(std::move(row));
        record(std::move(insert));
        r = rowCount() - 1;
    }
    std::vector<Assignment> next = assignments_;
    addTo(next, rows_[r].id, banid, kemuid, tenths);
    commitAssignments(next);
    touch();
    return r;
}

void TeacherEditor::clearAssignments() {
    // A same-size array of blank slots blanks every entry while keeping the array's length.
    if (commitAssignments(std::vector<Assignment>(assignments_.size()))) touch();
}

// Replaces every assignment with the pieces. A piece with tenths 0 takes what is left of its cell
// after the earlier pieces: with weekly 40, "A 15" then "B 0" gives B 25, and a third "C 0" gets
// nothing and is skipped. All of this is worked out before anything changes, so a refusal leaves
// the state as it was.
Result<AssignmentImportCounts> TeacherEditor::importAssignments(const std::vector<AssignmentPiece>& pieces) {
    AssignmentImportCounts counts;
    // The periods of every piece, worked out on the emptied arrays, and the rows
    // its teacher needs, before anything changes.
    std::map<int, int> givenToCell;  // cellKey -> tenths given by the pieces so far
    std::vector<std::pair<const AssignmentPiece*, int>> taken;
    std::vector<std::string> newNames;
    std::map<std::string, int> rowOfName;
    // Walking backwards makes the first row of a name the one kept.
    for (int r = rowCount() - 1; r >= 0; --r) rowOfName[rows_[r].name] = r;
    for (const AssignmentPiece& piece : pieces) {
        if (!validCell(piece.ban, piece.ke) || piece.tenths < 0) continue;
        int& given = givenToCell[cellKey(piece.ban, piece.ke)];
        const int tenths = piece.tenths > 0 ? std::min(piece.tenths, kMaxTenths)
                                            : weeklyPeriods(piece.ban, piece.ke) - given;
        if (tenths <= 0) continue;
        given += tenths;
        taken.emplace_back(&piece, tenths);
        if (!rowOfName.count(piece.teacher)) {
            // A negative value marks a teacher still to be added, numbered by its place in
            // newNames. Each new name appears once, and the value is replaced by the real row at
            // the insert below.
            rowOfName[piece.teacher] = -1 - static_cast<int>(newNames.size());
            newNames.push_back(piece.teacher);
        }
    }
    const auto free = freeTeacherIds();
    if (newNames.size() > free.size()) return refuse(kTooManyTeachers);

    for (std::size_t i = 0; i < newNames.size(); ++i) {
        TeacherRow row;
        row.id = free[i];
        row.isNew = true;
        row.name = newNames[i];
        row.teshu = emptyLevels();
        Action insert{Action::InsertRow, rowCount()};
        insert.after.push_back(std::move(row));
        record(std::move(insert));
        rowOfName[newNames[i]] = rowCount() - 1;
    }
    // `next` starts empty, so the old entries go, and the new ones are packed from index 0.
    std::vector<Assignment> next;
    for (const auto& [piece, tenths] : taken) {
        addTo(next, rows_[rowOfName[piece->teacher]].id, piece->ban, piece->ke, tenths);
        ++counts.assignments;
    }
    const bool changed = commitAssignments(next);
    counts.teachersAdded = static_cast<int>(newNames.size());
    if (changed || counts.teachersAdded > 0) touch();
    return counts;
}

Result<int> TeacherEditor::importTeacherNames(const std::vector<ImportedTeacher>& teachers) {
    const auto free = freeTeacherIds();
    // Every entry becomes a new row, even when its name is already listed; if there are more
    // entries than free ids, nothing is added.
    if (teachers.size() > free.size()) return refuse(kTooManyTeachers);
    for (std::size_t i = 0; i < teachers.size(); ++i) {
        TeacherRow row;
        row.id = free[i];
        row.isNew = true;
        row.name = teachers[i].name;
        row.shortName = teachers[i].shortName;
        row.teshu = emptyLevels();
        Action insert{Action::InsertRow, rowCount()};
        insert.after.push_back(std::move(row));
        record(std::move(insert));
    }
    if (!teachers.empty()) touch();
    return static_cast<int>(teachers.size());
}

// ---- teacher rows ---------------------------------------------------------------------

std::vector<int> TeacherEditor::freeTeacherIds() const {
    std::vector<int> ids;
    // Ids at or below loadedCount_ are never handed out again, even after their teacher is
    // deleted, so a new row cannot take over a deleted teacher's saved data.
    for (int t = loadedCount_ + 1; t <= kMaxTeacherId; ++t)
        if (rowOfId(t) < 0) ids.push_back(t);
    return ids;
}

int TeacherEditor::newTeacherId() const {
    for (int t = loadedCount_ + 1; t <= kMaxTeacherId; ++t)
        if (rowOfId(t) < 0) return t;
    // 0 means every id above loadedCount_ is in use.
    return 0;
}

int TeacherEditor::addTeacher() {
    const int id = newTeacherId();
    if (id == 0) {
        prompter_.inform(kMessageTitle, kTooManyTeachers, Severity::Warning);
        return -1;
    }
    TeacherRow row;
    row.id = id;
    row.isNew = true;
    row.teshu = emptyLevels();
    Action insert{Action::InsertRow, rowCount()};
    insert.after.push_back(std::move(row));
    record(std::move(insert));
    touch();
    return rowCount() - 1;
}

int TeacherEditor::deleteTeacher(int r) {
    if (r < 0 || r >= rowCount()) return -1;
    // Its assignments go first: the save could not store them for a teacher it deletes.
    std::vector<Assignment> next = assignments_;
    for (int i : entriesOfTeacher(rows_[r].id)) next[i] = Assignment{};
    commitAssignments(next);
    Action remove{Action::RemoveRow, r};
    remove.after.push_back(rows_[r]);
    record(std::move(remove));
    touch();
    if (rows_.empty()) return -1;
    // This is the row now at the same place, or the last row when the deleted one was last.
    return std::min(r, rowCount() - 1);
}

bool TeacherEditor::moveRow(int from, int to) {
    // Moving a row onto its own place is refused, so no empty step is recorded.
    if (from < 0 || from >= rowCount() || to < 0 || to >= rowCount() || from == to) return false;
    record(Action(Action::MoveRow, from, to));
    touch();
    return true;
}

void TeacherEditor::setName(int r, const std::string& name) {
    if (r < 0 || r >= rowCount()) return;
    TeacherRow changed = fieldsOf(rows_[r], NameField);
    changed.name = name;
    if (setRow(r, NameField, changed)) touch();
}

void TeacherEditor::setShortName(int r, const std::string& name) {
    if (r < 0 || r >= rowCount()) return;
    TeacherRow changed = fieldsOf(rows_[r], ShortNameField);
    changed.shortName = name;
    if (setRow(r, ShortNameField, changed)) touch();
}

void TeacherEditor::setShortNames(const std::vector<std::string>& names) {
    // All rows go into one SetRows action from row 0; `names` must have one entry per row. Nothing
    // is recorded when no name differs.
    Action set{Action::SetRows, 0};
    set.fields = ShortNameField;
    bool differs = false;
    for (int r = 0; r < rowCount(); ++r) {
        set.before.push_back(fieldsOf(rows_[r], ShortNameField));
        set.after.push_back(set.before.back());
        set.after.back().shortName = names[r];
        differs = differs || names[r] != rows_[r].shortName;
    }
    if (differs) record(std::move(set));
}

void TeacherEditor::fillShortNames(TeacherShortName fill) {
    // The snapshot is kept by id, apart from the undo stack, for undoShortNames; each fill
    // replaces it.
    shortNamesBefore_.clear();
    std::vector<std::string> names;
    for (int r = 0; r < rowCount(); ++r) {
        const auto& row = rows_[r];
        shortNamesBefore_.emplace_back(row.id, row.shortName);
        switch (fill) {
            case TeacherShortName::WithoutSurname:
                // Names longer than two characters keep their last two, and shorter names are kept
                // whole.
                names.push_back(utf8Length(row.name) > 2 ? utf8Right(row.name, 2) : row.name);
                break;
            case TeacherShortName::FirstChar: names.push_back(utf8Left(row.name, 1)); break;
            case TeacherShortName::LastChar: names.push_back(utf8Right(row.name, 1)); break;
            // With 12 rows the numbers run "01".."12".
            case TeacherShortName::Number: names.push_back(paddedRowNumber(r + 1, rowCount())); break;
            case TeacherShortName::FullName: names.push_back(row.name); break;
        }
    }
    setShortNames(names);
    touch();
}

void TeacherEditor::clearShortNames() {
    shortNamesBefore_.clear();
    for (const auto& row : rows_) shortNamesBefore_.emplace_back(row.id, row.shortName);
    setShortNames(std::vector<std::string>(rows_.size()));
    touch();
}

bool TeacherEditor::undoShortNames() {
    if (shortNamesBefore_.empty()) return false;
    std::map<int, std::string> before(shortNamesBefore_.begin(), shortNamesBefore_.end());
    std::vector<std::string> names;
    // Names are restored by id, so a row moved since gets its own name back, and a row added since
    // keeps its current one. The snapshot can be used only once.
    for (const auto& row : rows_) {
        auto it = before.find(row.id);
        names.push_back(it != before.end() ? it->second : row.shortName);
    }
    setShortNames(names);
    shortNamesBefore_.clear();
    touch();
    return true;
}

int TeacherEditor::find(const std::string& typed, int after) const {
    const int n = rowCount();
    if (n == 0 || trim(typed).empty()) return -1;
    // The search starts after `after` and wraps around: with 5 rows and after = 3 it checks rows
    // 4, 0, 1, 2, 3.
    const int start = after < 0 || after >= n ? 0 : after + 1;
    for (int step = 0; step < n; ++step) {
        const int r = (start + step) % n;
        if (matchesFind(rows_[r].name, typed)) return r;
    }
    return -1;
}

// ---- ticks and preferences -----------------------------------------------------------

void TeacherEditor::setTicked(int r, bool ticked) {
    // Ticks are neither recorded as steps nor counted as modifications; they are only published.
    if (r < 0 || r >= rowCount() || rows_[r].ticked == ticked) return;
    rows_[r].ticked = ticked;
    changes_.publish(EditorChange::values(-1, r, r, TickField));
}

void TeacherEditor::tickAll(bool ticked) {
    for (auto& row : rows_) row.ticked = ticked;
    if (!rows_.empty()) changes_.publish(EditorChange::values(-1, 0, rowCount() - 1, TickField));
}

void TeacherEditor::tickGroup(int g) {
    if (g < 0 || g >= static_cast<int>(groups_.size())) return;
    const auto& members = groups_[g].members;
    // The ticks are replaced, not added to. New rows are never ticked by a group.
    for (auto& row : rows_)
        row.ticked = !row.isNew && std::find(members.begin(), members.end(), row.id) != members.end();
    if (!rows_.empty()) changes_.publish(EditorChange::values(-1, 0, rowCount() - 1, TickField));
}

std::vector<int> TeacherEditor::tickedRows() const {
    std::vector<int> out;
    for (int r = 0; r < rowCount(); ++r)
        if (rows_[r].ticked) out.push_back(r);
    return out;
}

std::string TeacherEditor::TeshuStr_Tea(int r) const {
    if (r < 0 || r >= rowCount()) return {};
    const auto& levels = rows_[r].teshu.flat();
    return std::any_of(levels.begin(), levels.end(), [](uint8_t v) { return v != 0; }) ? "有预设" : "...";
}

void TeacherEditor::setPreferences(int r, const Grid<uint8_t, 2>& levels) {
    // A grid of any other shape is ignored.
    if (r < 0 || r >= rowCount() || levels.extent(0) != 8 || levels.extent(1) != 28) return;
    TeacherRow changed = fieldsOf(rows_[r], PreferencesField);
    changed.teshu = levels;
    if (setRow(r, PreferencesField, changed)) touch();
}

// ---- save ------------------------------------------------------------------------------

std::optional<std::string> TeacherEditor::check() {
    for (int r = 0; r < rowCount(); ++r) {
        const auto& row = rows_[r];
        const std::string n = std::to_string(r + 1);
        // offendingRow_ is set before each row's checks so a failing return leaves it on that row.
        // The name length is tested before the short name, and both before emptiness.
        offendingRow_ = r;
        if (utf8Length(row.name) > kMaxNameLength) return "第" + n + "行教师名“" + row.name + "”的字数太多，请检查更正";
        if (utf8Length(row.shortName) > kMaxNameLength)
            return "第" + n + "行教师简称“" + row.shortName + "”的字数太多，请检查更正";
        if (trim(row.name).empty()) return "第" + n + "行教师名字空白未填\n（如果是空行请删除，否则请先填写完整）";
    }
    offendingRow_.reset();
    return std::nullopt;
}

bool TeacherEditor::writeTo(store::Database& db) const {
    // This is looked up before anything is written.
    const auto references = undeclaredReferences(db);

    // 4. Assignments and preferences are written afresh.
    db.exec("DELETE FROM renkebd");
    db.exec("DELETE FROM teshutea");

    // 5. Teachers still listed get their names; the others go with their lessons,
    // preferences, pairs and group memberships (the relations), and with the
    // conditions that name them.
    std::map<int, const TeacherRow*> byId;
    for (const auto& row : rows_) byId[row.id] = &row;
    {
        std::vector<int64_t> stored;
        auto st = db.prepare("SELECT teaid FROM teabd ORDER BY teaid");
        while (st.next()) stored.push_back(st.integer(0));
        for (int64_t id : stored) {
            auto it = byId.find(static_cast<int>(id));
            // A stored id that no row holds is deleted. So is one now held by a new row, so the
            // insert in step 6 does not run into it.
            if (it == byId.end() || it->second->isNew) {
                db.exec("DELETE FROM teabd WHERE teaid=?1", id);
                continue;
            }
            db.exec("UPDATE teabd SET teaname=?1, teaname2=?2 WHERE teaid=?3", it->second->name,
                    it->second->shortName, id);
        }
    }
    // Only positive ids that are no longer in teabd are removed; ids of 0 or less stay.
    for (const auto& ref : references)
        db.execScript(std::string("DELETE FROM ") + ref.table + " WHERE " + ref.column + ">0 AND " + ref.column +
                      " NOT IN (SELECT teaid FROM teabd)");

    // 6. New teachers.
    for (const auto& row : rows_)
        if (row.isNew) store::insertTeacher(db, row.id, row.name, row.shortName);

    // 7. Assignments, by their index in the arrays.
    for (int i = 0; i < static_cast<int>(assignments_.size()); ++i) {
        const Assignment& a = assignments_[i];
        // difid is the slot index, so blank slots leave gaps in the stored numbering.
        if (a.isFree() || a.jieshu <= 0) continue;
        store::insertAssignment(db, {.difid = i, .teaid = a.tea, .banid = a.ban, .keid = a.ke, .jieshu = a.jieshu,
                                     .heban = a.heban});
    }

    // 8. Preferences of every row, by weekday.
    for (const auto& row : rows_)
        for (int d = 1; d <= 7; ++d) {
            // Day ordinal d becomes a weekday through dayToWeek_; a day with no weekday has its
            // levels dropped.
            const int weekday = d < static_cast<int>(dayToWeek_.size()) ? dayToWeek_[d] : 0;
            if (weekday == 0) continue;
            for (int p = 1; p <= kMaxPeriodsPerDay; ++p)
                if (const uint8_t level = row.teshu(d, p); level != 0)
                    store::insertTeacherPreference(db, row.id, weekday, p, level);
        }

    // 9. Stored lessons beyond their assignment's periods, in stored order, and
    // lessons no assignment covers any more, go back to the parking area.
    {
        std::map<std::tuple<int, int, int>, int> left;  // (class, teacher, subject) -> tenths
        for (const auto& a : assignments_)
            if (!a.isFree()) left.try_emplace({a.ban, a.tea, a.ke}, a.jieshu);
        std::vector<int64_t> excess;
        auto st = db.prepare("SELECT rowid, theban, thetea, theke, ishalf FROM kechenbd ORDER BY difid, rowid");
        while (st.next()) {
            auto it = left.find({static_cast<int>(st.integer(1)), static_cast<int>(st.integer(2)),
                                 static_cast<int>(st.integer(3))});
            if (it == left.end()) {
                excess.push_back(st.integer(0));
                continue;
            }
            // A half lesson uses 5 tenths and a full one 10. With 25 tenths and three full lessons
            // stored in that order, the budget goes 15, 5, -5, and the third lesson is removed.
            it->second -= st.integer(4) != 0 ? 5 : 10;
            if (it->second < 0) excess.push_back(st.integer(0));
        }
        // Rows are deleted only after the read has finished.
        for (int64_t rowid : excess) db.exec("DELETE FROM kechenbd WHERE rowid=?1", rowid);
    }

    // 10. Ids become the row positions; what refers to a teacher follows through
    // the relations, the condition rows through the same map.
    std::vector<std::pair<int, int>> moves;  // old id -> new id, only those that change
    // Only rows whose id differs from their position move. Rows already in place keep their id and
    // their referring rows.
    for (int r = 0; r < rowCount(); ++r)
        if (rows_[r].id != r + 1) moves.emplace_back(rows_[r].id, r + 1);
    std::vector<int> ids;
    for (const auto& row : rows_) ids.push_back(row.id);
    renumberTeachers(db, ids, moves);
    // Two passes are needed. With moves 2->1 and 1->2, one pass would send both sets of rows to 2;
    // lifting to 1000001 and 1000002 first and then lowering keeps them apart.
    for (const auto& ref : references) {
        const std::string table = ref.table, column = ref.column;
        auto lift = db.prepare("UPDATE " + table + " SET " + column + "=?1 WHERE " + column + "=?2");
        for (const auto& [from, to] : moves) {
            lift.bindAll(kIdShift + to, from).run();
            lift.reset();
        }
        auto lower = db.prepare("UPDATE " + table + " SET " + column + "=?1 WHERE " + column + "=?2");
        for (const auto& [from, to] : moves) {
            lower.bindAll(to, kIdShift + to).run();
            lower.reset();
        }
    }

    // 11. A pair that lost one half loses the other.
    db.exec("DELETE FROM teaman WHERE wmid IS NULL OR wmid NOT IN (SELECT wmid FROM teawife WHERE wmid IS NOT NULL)");
    db.exec("DELETE FROM teawife WHERE wmid IS NULL OR wmid NOT IN (SELECT wmid FROM teaman WHERE wmid IS NOT NULL)");

    // 12. The combined classes, within the same transaction.
    return ClearErrHeban(db);
}

SaveOutcome TeacherEditor::btnSaveTeaClick(store::Database& db, SchoolModel& model) {
    offendingRow_.reset();
    // A refusal with an empty message: there is nothing to save, or the user cancelled.
    if (!loaded_) return refuse("");
    if (auto message = check()) return refuse(*message);

    // Duplicate names, each listed once in the order of its first row.
    std::map<std::string, int> counts;
    for (const auto& row : rows_) ++counts[row.name];
    std::string list;
    std::set<std::string> listed;
    for (const auto& row : rows_)
        if (counts[row.name] > 1 && listed.insert(row.name).second)
            list += " " + std::to_string(counts[row.name]) + "位" + row.name;
    if (!list.empty() && prompter_.ask("重名", "发现有教师重名，确认正确继续保存吗？\n" + list,
                                       {Button::Ok, Button::Cancel}, Button::Cancel) != Button::Ok)
        return refuse("");

    bool hebanBroken = false;
    KARVELA_TRY(saveInTransaction(db, [&] { hebanBroken = writeTo(db); }));
    std::vector<SaveNotice> notices;
    // The file is already written here, so a failed reload is reported as a notice rather than as
    // a refusal.
    if (Status reloaded = reloadModel(db, model); !reloaded) notices.push_back({reloaded.message(), Severity::Error});
    changes_.publish(EditorChange::reset(EditorChange::Phase::Before));
    try {
        // On failure the state is emptied and loaded_ is false, so the next save is refused until
        // the tab loads again.
        takeState(db, model);
    } catch (const std::exception& e) {
        rows_.clear();
        assignments_.clear();
        loaded_ = false;
        rebuildRowIndex();
        reindex();
        notices.push_back({e.what(), Severity::Error});
    }
    changes_.publish(EditorChange::reset(EditorChange::Phase::After));
    if (hebanBroken) notices.push_back({kHebanBrokenMessage});
    return notices;
}

}  // namespace karvela::model
