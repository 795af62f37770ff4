/*
 * Keeps an editable copy of the subjects loaded from the school model: names, per-class weekly
 * periods in tenths, room or daily limit, double periods, same pace and preferences. Every change
 * goes through setRow or record: the Action is applied by perform and appended to recording_.
 * takeEdit hands those actions out as an Edit for undo and redo, and perform publishes changes for
 * listeners. The setters call touch, which marks the editor modified and calls onModified. SaveKe
 * checks the rows, then writeTo writes them, renumbers the subjects 1..n, and trims assignments
 * and placed lessons to the new counts; after that the model and rows are read again.
 */
#include "model/editors/subject_editor.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <map>
#include <set>

#include "common/prompter.h"
#include "common/text.h"
#include "model/editors/combined_class_repair.h"
#include "model/school_loader.h"
#include "model/school_model.h"
#include "store/database.h"
#include "store/school_rows.h"

namespace karvela::model {

namespace {
constexpr std::size_t kMaxNameLength = 100;
constexpr std::size_t kMaxTypedLength = 4;
constexpr std::size_t kMaxSummaryLength = 110;
// Large enough for any school; keeps a pasted long number from overflowing.
constexpr int kMaxTenths = 99'990;

bool isDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// An unsigned decimal: digits with at most one ".", at least one digit.
bool isUnsignedNumber(std::string_view s) {
    const auto dot = s.find('.');
    if (dot == std::string_view::npos) return isDigits(s);
    const auto whole = s.substr(0, dot), frac = s.substr(dot + 1);
    if (whole.empty() && frac.empty()) return false;
    // For example, "3", "3." and ".5" pass, while "." and "3.5.1" fail.
    return (whole.empty() || isDigits(whole)) && (frac.empty() || isDigits(frac));
}

// Always returns at least one piece, and empty pieces are kept. For example, "1,,2" gives "1", ""
// and "2", and "" gives a single empty piece.
std::vector<std::string> splitOnComma(std::string_view s) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        const auto comma = s.find(',', start);
        pieces.emplace_back(s.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return pieces;
}

int parseWholeNumber(const std::string& text) {
    const std::string t = trim(text);
    // At most six digits, so atoi cannot overflow. A sign, a blank or any other character reads as
    // 0.
    if (!isDigits(t) || t.size() > 6) return 0;
    return std::atoi(t.c_str());
}

// A row's weekly periods in class b; 0 for a class the row does not know (the
// model was rebuilt by another tab and the editor has not been loaded again).
int periodsAt(const SubjectRow& row, int b) {
    return b >= 0 && b < static_cast<int>(row.periods.size()) ? row.periods[b] : 0;
}

// Copies only the field groups set in the mask. RoomLimitField carries both the room and maxJie,
// because one column shows one or the other.
void assignFields(SubjectRow& row, const SubjectRow& from, unsigned fields) {
    assert(row.id == from.id);
    if (fields & SubjectEditor::NameField) row.name = from.name;
    if (fields & SubjectEditor::ShortNameField) row.shortName = from.shortName;
    if (fields & SubjectEditor::PeriodsField) row.periods = from.periods;
    if (fields & SubjectEditor::RoomLimitField) {
        row.roomId = from.roomId;
        row.maxJie = from.maxJie;
    }
    if (fields & SubjectEditor::LianpaiField) row.lianpai = from.lianpai;
    if (fields & SubjectEditor::JdyzField) row.jdyz = from.jdyz;
    if (fields & SubjectEditor::PreferencesField) row.teshu = from.teshu;
}

// What a step keeps of a row: the fields named, the rest left empty.
SubjectRow fieldsOf(const SubjectRow& row, unsigned fields) {
    SubjectRow out;
    out.id = row.id;
    out.isNew = row.isNew;
    assignFields(out, row, fields);
    return out;
}

bool sameLevels(const Grid<uint8_t, 3>& a, const Grid<uint8_t, 3>& b) {
    // Extents are compared first, so grids of different shape whose flat data happens to match are
    // not equal.
    for (std::size_t d = 0; d < 3; ++d)
        if (a.extent(d) != b.extent(d)) return false;
    return a.flat() == b.flat();
}

bool sameFields(const SubjectRow& a, const SubjectRow& b, unsigned fields) {
    // Fields outside the mask count as equal, so setRow ignores differences it was not asked to
    // record.
    return (!(fields & SubjectEditor::NameField) || a.name == b.name) &&
           (!(fields & SubjectEditor::ShortNameField) || a.shortName == b.shortName) &&
           (!(fields & SubjectEditor::PeriodsField) || a.periods == b.periods) &&
           (!(fields & SubjectEditor::RoomLimitField) || (a.roomId == b.roomId && a.maxJie == b.maxJie)) &&
           (!(fields & SubjectEditor::LianpaiField) || a.lianpai == b.lianpai) &&
           (!(fields & SubjectEditor::JdyzField) || a.jdyz == b.jdyz) &&
           (!(fields & SubjectEditor::PreferencesField) || sameLevels(a.teshu, b.teshu));
}

const char* levelText(uint8_t level) {
    switch (level) {
        case kPrefer: return "(尽量排)";
        case kMust: return "(一定排)";
        case kNever: return "(不排)";
        default: return "";
    }
}
}  // namespace

std::optional<int> parsePeriods(std::string_view text) {
    const std::string t = trim(text);
    if (!isUnsignedNumber(t)) return std::nullopt;
    // Only whole numbers or numbers ending in ".5" pass. For example, "2.5" gives 25, ".5" gives
    // 5, and "2." or "2.3" is rejected.
    if (t.find('.') != std::string::npos && !endsWith(t, ".5")) return std::nullopt;
    const auto dot = t.find('.');
    const std::string whole = t.substr(0, dot);
    long value = 0;
    // Clamped at every digit, so a long pasted number ends at kMaxTenths instead of overflowing.
    // For example, "123456" gives 99990.
    for (char c : whole) value = std::min<long>(value * 10 + (c - '0'), kMaxTenths);
    long tenths = std::min<long>(value * 10 + (dot == std::string::npos ? 0 : 5), kMaxTenths);
    return static_cast<int>(tenths);
}

// Works on each comma piece: the piece is cut to kMaxTypedLength characters, and any fraction
// other than 5 becomes ".5". For example, "3.7,2" gives "3.5,2", while "3." is left as it is.
std::string normaliseTypedPeriods(std::string_view text) {
    std::string out;
    bool first = true;
    for (const std::string& raw : splitOnComma(text)) {
        std::string piece = utf8Left(raw, kMaxTypedLength);
        const auto dot = piece.find('.');
        if (dot != std::string::npos && dot + 1 < piece.size() && piece.substr(dot + 1) != "5")
            piece = piece.substr(0, dot) + ".5";
        if (!first) out += ",";
        out += piece;
        first = false;
    }
    return out;
}

std::string paddedRowNumber(int number, int rowCount) {
    // Zero-padded to the digit count of rowCount, up to three digits. For example, row 7 of 12
    // gives "07".
    const std::size_t width = rowCount < 10 ? 1 : rowCount < 100 ? 2 : 3;
    std::string digits = std::to_string(number);
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    return digits;
}

SubjectEditor::SubjectEditor(Prompter& prompter) : prompter_(prompter) {}

void SubjectEditor::touch() {
    modified_ = true;
    assert(invariantsHold());
    if (onModified) onModified();
}

// Checks that ids are unique, that new rows have ids above the loaded count and within
// kMaxSubjectId, and that every periods vector has one slot per class id plus slot 0.
bool SubjectEditor::invariantsHold() const {
    std::set<int> ids;
    for (const auto& row : rows_) {
        if (!ids.insert(row.id).second) return false;
        if (row.isNew && (row.id <= loadedCount_ || row.id > kMaxSubjectId)) return false;
        if (row.periods.size() != classSlots_) return false;
    }
    return true;
}

void SubjectEditor::load(store::Database& db, SchoolModel& model) {
    // Listeners get Before and After around the reload even when it throws; the rows are then
    // empty and the exception goes on to the caller.
    changes_.publish(EditorChange::reset(EditorChange::Phase::Before));
    try {
        actLoadKemuDataExecute(db, model);
        model_ = &model;
        takeRows(db);
    } catch (...) {
        rows_.clear();
        changes_.publish(EditorChange::reset(EditorChange::Phase::After));
        throw;
    }
    changes_.publish(EditorChange::reset(EditorChange::Phase::After));
}

// Publishes nothing itself: load and SaveKe wrap it in a reset.
void SubjectEditor::takeRows(store::Database& db) {
    const SchoolModel& m = *model_;
    modified_ = false;
    offendingRow_.reset();
    shortNamesBefore_.clear();
    recording_.clear();
    useRooms_ = m.UseRooms;
    loadedCount_ = m.KemuOldNum;
    // Class ids index the periods vector directly, so there is one slot more than MaxBanID and
    // slot 0 is unused.
    classSlots_ = static_cast<std::size_t>(m.MaxBanID) + 1;
    rows_.clear();
    readRooms(db);
    // Only ids 1..kMaxSubjectId are taken, in id order. Each row's values come from the model
    // arrays indexed by that id.
    auto st = db.prepare("SELECT kemuid FROM kemubd WHERE kemuid BETWEEN 1 AND ?1 ORDER BY kemuid");
    st.bind(1, kMaxSubjectId);
    while (st.next()) {
        const int k = static_cast<int>(st.integer(0));
        SubjectRow row;
        row.id = k;
        row.name = m.KemuName[k];
        row.shortName = m.KemuName2[k];
        row.roomId = m.KemuRoom[k];
        row.maxJie = m.KemuMaxJie[k];
        row.lianpai = m.KemuLianpai[k];
        row.jdyz = m.KemuJdyz[k] != 0;
        row.periods.assign(m.MaxBanID + 1, 0);
        // teshu is indexed by (class, day, period). Only days 1..7 and periods 1..27 are filled
        // here; index 0 of each stays 0.
        row.teshu.resize({static_cast<std::size_t>(m.MaxBanID + 1), 8, 28}, 0);
        for (int b = 1; b <= m.MaxBanID; ++b) {
            row.periods[b] = m.KemuJieshu(k, b);
            for (int d = 1; d <= 7; ++d)
                for (int p = 1; p <= 27; ++p) row.teshu(b, d, p) = m.TeshuKe(k, b, d, p);
        }
        rows_.push_back(std::move(row));
    }
    // A room that no longer exists is no room.
    for (auto& row : rows_)
        if (std::none_of(rooms_.begin(), rooms_.end(), [&](const auto& r) { return r.first == row.roomId; }))
            row.roomId = 0;
    assert(invariantsHold());
}

void SubjectEditor::readRooms(store::Database& db) {
    rooms_.clear();
    auto st = db.prepare("SELECT roomid, roomname FROM roombd ORDER BY roomid");
    while (st.next()) rooms_.emplace_back(static_cast<int>(st.integer(0)), st.text(1));
}

void SubjectEditor::reloadRooms(store::Database& db, const RoomRenumbering& renumbering) {
    // The ids first: a row's room is the room it named before the save, wherever
    // that now stands. Then the list; an id it lacks is no room.
    for (auto& row : rows_)
        if (row.roomId > 0) row.roomId = renumbering.newIdOf(row.roomId);
    // Actions not yet taken as an Edit are renumbered here; an Edit already taken is renumbered
    // through renumberRooms(Edit&).
    for (auto& action : recording_) renumberRooms(action, renumbering);
    readRooms(db);
    for (auto& row : rows_)
        if (std::none_of(rooms_.begin(), rooms_.end(), [&](const auto& r) { return r.first == row.roomId; }))
            row.roomId = 0;
    // One change covering every row tells listeners that the room column may have changed
    // everywhere.
    if (!rows_.empty()) changes_.publish(EditorChange::values(-1, 0, rowCount() - 1, RoomLimitField));
}

void SubjectEditor::renumberRooms(Action& action, const RoomRenumbering& renumbering) {
    for (auto* rows : {&action.before, &action.after})
        for (auto& row : *rows)
            if (row.roomId > 0) row.roomId = renumbering.newIdOf(row.roomId);
}

void SubjectEditor::renumberRooms(Edit& edit, const RoomRenumbering& renumbering) {
    for (auto& action : edit.actions_) renumberRooms(action, renumbering);
}

// ---- steps ---------------------------------------------------------------------------

SubjectEditor::Edit SubjectEditor::takeEdit() {
    Edit edit;
    edit.actions_ = std::move(recording_);
    // A moved-from vector is left in an unspecified state, so it is cleared explicitly before
    // recording goes on.
    recording_.clear();
    return edit;
}

void SubjectEditor::undo(const Edit& edit) {
    // Inverses run last to first, so later steps are undone first. For example, a value set on a
    // freshly inserted row is undone before the insert itself is removed.
    for (auto it = edit.actions_.rbegin(); it != edit.actions_.rend(); ++it) perform(inverse(*it));
    if (!edit.empty()) touch();
}

void SubjectEditor::redo(const Edit& edit) {
    for (const Action& action : edit.actions_) perform(action);
    if (!edit.empty()) touch();
}

SubjectEditor::Action SubjectEditor::inverse(const Action& a) {
    Action back = a;
    switch (a.kind) {
        // InsertRow and RemoveRow both keep their row in after, so swapping the kind is enough to
        // invert them.
        case Action::SetRows: std::swap(back.before, back.after); break;
        case Action::InsertRow: back.kind = Action::RemoveRow; break;
        case Action::RemoveRow: back.kind = Action::InsertRow; break;
        case Action::MoveRow: std::swap(back.row, back.to); break;
        case Action::SetUseRooms: std::swap(back.roomsBefore, back.roomsAfter); break;
    }
    return back;
}

void SubjectEditor::record(Action action) {
    // The action is performed before it is stored, so the recording holds exactly the step that
    // was applied.
    perform(action);
    recording_.push_back(std::move(action));
}

void SubjectEditor::perform(const Action& a) {
    using Kind = EditorChange::Kind;
    constexpr auto Before = EditorChange::Phase::Before, After = EditorChange::Phase::After;
    switch (a.kind) {
        case Action::SetRows: {
            // A SetRows covers a run of consecutive rows starting at row, with one snapshot per
            // row.
            const int last = a.row + static_cast<int>(a.after.size()) - 1;
            assert(a.row >= 0 && last < rowCount());
            for (std::size_t i = 0; i < a.after.size(); ++i) assignFields(rows_[a.row + i], a.after[i], a.fields);
            changes_.publish(EditorChange::values(-1, a.row, last, a.fields, a.keys));
            break;
        }
        case Action::InsertRow:
            assert(a.row >= 0 && a.row <= rowCount() && a.after.size() == 1);
            // Listeners are told before and after each structural change, so they can adjust their
            // own row indexes in step.
            changes_.publish(EditorChange::rows(Kind::Insert, Before, -1, a.row, a.row));
            rows_.insert(rows_.begin() + a.row, a.after.front());
            changes_.publish(EditorChange::rows(Kind::Insert, After, -1, a.row, a.row));
            break;
        case Action::RemoveRow:
            assert(a.row >= 0 && a.row < rowCount() && rows_[a.row].id == a.after.front().id);
            changes_.publish(EditorChange::rows(Kind::Remove, Before, -1, a.row, a.row));
            rows_.erase(rows_.begin() + a.row);
            changes_.publish(EditorChange::rows(Kind::Remove, After, -1, a.row, a.row));
            break;
        case Action::MoveRow: {
            assert(a.row >= 0 && a.row < rowCount() && a.to >= 0 && a.to < rowCount());
            changes_.publish(EditorChange::move(Before, -1, a.row, -1, a.to));
            // The move is an erase then an insert, so to is the index where the row ends up.
            SubjectRow moving = std::move(rows_[a.row]);
            rows_.erase(rows_.begin() + a.row);
            rows_.insert(rows_.begin() + a.to, std::move(moving));
            changes_.publish(EditorChange::move(After, -1, a.row, -1, a.to));
            break;
        }
        case Action::SetUseRooms:
            useRooms_ = a.roomsAfter;
            if (!rows_.empty()) changes_.publish(EditorChange::values(-1, 0, rowCount() - 1, RoomLimitField));
            break;
    }
}

bool SubjectEditor::setRow(int r, unsigned fields, const SubjectRow& after, std::vector<int> keys) {
    // An unchanged value records nothing, and the false return lets callers skip touch.
    if (sameFields(rows_[r], after, fields)) return false;
    Action set{Action::SetRows, r};
    set.fields = fields;
    set.keys = std::move(keys);
    // Both snapshots keep only the named fields, so undo restores those fields and leaves every
    // other field as it is at the time.
    set.before.push_back(fieldsOf(rows_[r], fields));
    set.after.push_back(fieldsOf(after, fields));
    record(std::move(set));
    return true;
}

// ---- grades and classes ------------------------------------------------------------

std::vector<int> SubjectEditor::gradeIds() const {
    std::vector<int> ids;
    if (!model_) return ids;
    for (int j = 1; j <= model_->MaxJiID; ++j) ids.push_back(j);
    return ids;
}

std::vector<int> SubjectEditor::classesOf(int jiid) const {
    std::vector<int> out;
    if (!model_ || jiid < 1 || jiid > model_->MaxJiID) return out;
    for (int k = 1; k <= model_->GradeClassCount[jiid]; ++k) out.push_back(model_->BanID(jiid, k));
    return out;
}

std::string SubjectEditor::gradeName(int jiid) const {
    if (!model_ || jiid < 1 || jiid > model_->MaxJiID) return {};
    return model_->JiName[jiid];
}

std::string SubjectEditor::className(int banid) const {
    if (!model_ || banid < 1 || banid > model_->MaxBanID) return {};
    return model_->BanName[banid];
}

// ---- weekly periods ----------------------------------------------------------------

std::string SubjectEditor::joinedOrSingle(const std::vector<int>& values, bool emptyForZero) const {
    if (values.empty()) return {};
    // Values that are all equal show once. Otherwise each class is shown in class order, joined by
    // commas: 40,40 gives formatTenths(40), and 40,30 gives formatTenths(40), a comma, then
    // formatTenths(30).
    if (std::all_of(values.begin(), values.end(), [&](int v) { return v == values.front(); })) {
        // When every class has 0, the cell is blank, but only if emptyForZero is set.
        if (emptyForZero && values.front() == 0) return {};
        return formatTenths(values.front());
    }
    std::string out;
    for (std::size_t i = 0; i < values.size(); ++i) out += (i ? "," : "") + formatTenths(values[i]);
    return out;
}

std::string SubjectEditor::gradeCellText(int r, int jiid) const {
    std::vector<int> values;
    for (int b : classesOf(jiid)) values.push_back(periodsAt(rows_[r], b));
    return joinedOrSingle(values, true);
}

std::string SubjectEditor::applyGradeCell(SubjectRow& row, const std::string& InputStr, int JiTmp) const {
    const auto classes = classesOf(JiTmp);
    auto& periods = row.periods;
    std::string shown;
    // With a comma, the pieces go to the grade's classes in order. Missing or unreadable pieces
    // give 0 and are shown as "0", and pieces beyond the class count are ignored. For example,
    // "3,x" on three classes stores 30, 0 and 0 and shows "3,0,0".
    if (InputStr.find(',') != std::string::npos) {
        std::string rest = InputStr;
        bool textLeft = true;
        for (std::size_t i = 0; i < classes.size(); ++i) {
            std::string piece;
            if (textLeft) {
                const auto comma = rest.find(',');
                if (comma == std::string::npos) {
                    piece = rest;
                    textLeft = false;
                } else {
                    piece = rest.substr(0, comma);
                    rest = rest.substr(comma + 1);
                }
            }
            piece = trim(piece);
            const auto value = parsePeriods(piece);
            if (!value) piece = "0";
            // A class id beyond the row's periods vector is skipped.
            if (classes[i] < static_cast<int>(periods.size())) periods[classes[i]] = value.value_or(0);
            shown += (i ? "," : "") + piece;
        }
    } else {
        const std::string typed = trim(InputStr);
        const auto value = parsePeriods(typed);
        // Without a comma, one value goes to every class in the grade. An unreadable entry sets
        // them all to 0 and shows a blank cell.
        if (value) shown = typed;
        for (int b : classes)
            if (b < static_cast<int>(periods.size())) periods[b] = value.value_or(0);
    }
    return shown;
}

std::string SubjectEditor::InputJie(const std::string& InputStr, int JiTmp, int r) {
    if (r < 0 || r >= rowCount()) return {};
    SubjectRow changed = rows_[r];
    const std::string shown = applyGradeCell(changed, InputStr, JiTmp);
    // The grade's class ids go with the change as its keys.
    setRow(r, PeriodsField, changed, classesOf(JiTmp));
    touch();
    return shown;
}

std::string SubjectEditor::classCellText(int r, int banid) const {
    const int v = periodsAt(rows_[r], banid);
    return v == 0 ? std::string() : formatTenths(v);
}

void SubjectEditor::setClassPeriods(int r, int banid, const std::string& text) {
    if (r < 0 || r >= rowCount() || banid < 1 || banid >= static_cast<int>(rows_[r].periods.size())) return;
    SubjectRow changed = rows_[r];
    // Text that is not a valid period count stores 0.
    changed.periods[banid] = parsePeriods(text).value_or(0);
    if (setRow(r, PeriodsField, changed, {banid})) touch();
}

std::vector<int> SubjectEditor::classTotals() const {
    std::vector<int> totals(model_ ? model_->MaxBanID + 1 : 1, 0);
    for (const auto& row : rows_)
        for (std::size_t b = 1; b < totals.size() && b < row.periods.size(); ++b) totals[b] += row.periods[b];
    return totals;
}

std::string SubjectEditor::totalText(int jiid) const {
    const auto totals = classTotals();
    std::vector<int> values;
    for (int b : classesOf(jiid)) values.push_back(totals[b]);
    return joinedOrSingle(values, false);
}

std::string SubjectEditor::capacityText(int jiid) const {
    std::vector<int> values;
    // ClassSlotsFree is multiplied by 10 so it compares with the period totals in tenths.
    for (int b : classesOf(jiid)) values.push_back(model_->ClassSlotsFree[b] * 10);
    return joinedOrSingle(values, false);
}

bool SubjectEditor::overCapacity(int jiid) const {
    const auto totals = classTotals();
    for (int b : classesOf(jiid))
        if (totals[b] > model_->ClassSlotsFree[b] * 10) return true;
    return false;
}

bool SubjectEditor::anyOverCapacity() const {
    for (int j : gradeIds())
        if (overCapacity(j)) return true;
    return false;
}

// ---- names ---------------------------------------------------------------------------

void SubjectEditor::setName(int r, const std::string& name) {
    if (r < 0 || r >= rowCount()) return;
    SubjectRow changed = rows_[r];
    changed.name = name;
    if (setRow(r, NameField, changed)) touch();
}

void SubjectEditor::setShortName(int r, const std::string& name) {
    if (r < 0 || r >= rowCount()) return;
    SubjectRow changed = rows_[r];
    changed.shortName = name;
    if (setRow(r, ShortNameField, changed)) touch();
}

// The short names of every row become `names` as one step (nothing when none differs).
static void recordShortNames(const std::vector<SubjectRow>& rows, const std::vector<std::string>& names,
                             const std::function<void(std::vector<SubjectRow>, std::vector<SubjectRow>)>& record) {
    bool differs = false;
    std::vector<SubjectRow> before, after;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // Every row goes into the step, even when only some differ, so one undo restores all short
        // names together.
        differs = differs || rows[r].shortName != names[r];
        before.push_back(fieldsOf(rows[r], SubjectEditor::ShortNameField));
        after.push_back(before.back());
        after.back().shortName = names[r];
    }
    if (differs) record(std::move(before), std::move(after));
}

void SubjectEditor::setShortNames(const std::vector<std::string>& names) {
    recordShortNames(rows_, names, [this](std::vector<SubjectRow> before, std::vector<SubjectRow> after) {
        Action set{Action::SetRows, 0};
        set.fields = ShortNameField;
        set.before = std::move(before);
        set.after = std::move(after);
        record(std::move(set));
    });
}

void SubjectEditor::fillShortNames(ShortNameFill fill) {
    shortNamesBefore_.clear();
    std::vector<std::string> names;
    for (int r = 0; r < rowCount(); ++r) {
        const auto& row = rows_[r];
        // The previous short names are saved by id first, so undoShortNames can still restore them
        // after rows move.
        shortNamesBefore_.emplace_back(row.id, row.shortName);
        switch (fill) {
            case ShortNameFill::FirstChar: names.push_back(utf8Left(row.name, 1)); break;
            case ShortNameFill::LastChar: names.push_back(utf8Right(row.name, 1)); break;
            // Number uses the row's position, padded to the width the row count needs.
            case ShortNameFill::Number: names.push_back(paddedRowNumber(r + 1, rowCount())); break;
            case ShortNameFill::FullName: names.push_back(row.name); break;
        }
    }
    setShortNames(names);
    touch();
}

void SubjectEditor::clearShortNames() {
    shortNamesBefore_.clear();
    for (const auto& row : rows_) shortNamesBefore_.emplace_back(row.id, row.shortName);
    setShortNames(std::vector<std::string>(rows_.size()));
    touch();
}

bool SubjectEditor::undoShortNames() {
    if (shortNamesBefore_.empty()) return false;
    // Matched by id, so rows added after the fill keep their current short name.
    std::map<int, std::string> before(shortNamesBefore_.begin(), shortNamesBefore_.end());
    std::vector<std::string> names;
    for (const auto& row : rows_) {
        auto it = before.find(row.id);
        names.push_back(it != before.end() ? it->second : row.shortName);
    }
    setShortNames(names);
    // Cleared after use, so a second call returns false.
    shortNamesBefore_.clear();
    touch();
    return true;
}

// ---- room or limit, double periods, same pace, preferences -------------------------

void SubjectEditor::setUseRooms(bool rooms) {
    if (useRooms_ == rooms) return;
    // Switching between rooms and limits is an action of its own, so undo can switch it back.
    Action set{Action::SetUseRooms};
    set.roomsBefore = useRooms_;
    set.roomsAfter = rooms;
    record(std::move(set));
    touch();
}

std::string SubjectEditor::roomLimitText(int r) const {
    const auto& row = rows_[r];
    // A limit of 0 shows blank. With rooms on, a room id not in the list also shows blank.
    if (!useRooms_) return row.maxJie == 0 ? std::string() : std::to_string(row.maxJie);
    for (const auto& [id, name] : rooms_)
        if (id == row.roomId) return name;
    return {};
}

std::vector<std::string> SubjectEditor::roomChoices() const {
    std::vector<std::string> choices{kNoRoom};
    for (const auto& room : rooms_) choices.push_back(room.second);
    return choices;
}

void SubjectEditor::setRoom(int r, const std::string& roomName) {
    if (r < 0 || r >= rowCount()) return;
    // A name that matches no room gives id 0.
    int id = 0;
    for (const auto& room : rooms_)
        if (room.second == roomName) {
            id = room.first;
            break;
        }
    SubjectRow changed = rows_[r];
    changed.roomId = id;
    if (setRow(r, RoomLimitField, changed)) touch();
}

void SubjectEditor::setMaxJie(int r, const std::string& text) {
    if (r < 0 || r >= rowCount()) return;
    SubjectRow changed = rows_[r];
    changed.maxJie = parseWholeNumber(text);
    if (setRow(r, RoomLimitField, changed)) touch();
}

void SubjectEditor::setLianpai(int r, const std::string& text) {
    if (r < 0 || r >= rowCount()) return;
    SubjectRow changed = rows_[r];
    changed.lianpai = parseWholeNumber(text);
    if (setRow(r, LianpaiField, changed)) touch();
}

std::string SubjectEditor::lianpaiText(int r) const {
    return rows_[r].lianpai == 0 ? std::string() : std::to_string(rows_[r].lianpai);
}

void SubjectEditor::toggleJdyz(int r) {
    if (r < 0 || r >= rowCount()) return;
    SubjectRow changed = rows_[r];
    changed.jdyz = !changed.jdyz;
    // A toggle always differs from the stored value, so setRow always records it.
    setRow(r, JdyzField, changed);
    touch();
}

void SubjectEditor::preferencesChanged(int r, const Grid<uint8_t, 3>& before) {
    if (r < 0 || r >= rowCount()) return;
    // The window changed the row in place: the step is taken from the levels it found.
    SubjectRow after = fieldsOf(rows_[r], PreferencesField);
    rows_[r].teshu = before;
    setRow(r, PreferencesField, after);
    touch();
}

std::string SubjectEditor::TeshuStr_Ke(int r) const {
    const SchoolModel& m = *model_;
    const auto& row = rows_[r];
    // Limited to the classes the grid holds, since the model may now have more classes than when
    // the row was read.
    const int classes = std::min(m.MaxBanID, static_cast<int>(row.teshu.extent(0)) - 1);
    std::string text;
    for (int d = 1; d <= m.theDay; ++d)
        for (int p = 1; p <= m.PeriodsPerDay(); ++p)
            for (int b = 1; b <= classes; ++b) {
                const uint8_t level = row.teshu(b, d, p);
                if (level == 0) continue;
                text += " " + m.WeekName[m.DayToWeek[d]] + m.JieName[p] + levelText(level);
                // One mention per day and period: the first class with a level supplies the text,
                // and the other classes are skipped.
                break;
            }
    // Cut by characters to the summary length, ending with "...".
    if (utf8Length(text) > kMaxSummaryLength) text = utf8Left(text, kMaxSummaryLength - 3) + "...";
    return text;
}

// ---- rows ------------------------------------------------------------------------------

std::vector<int> SubjectEditor::freeIds() const {
    std::vector<bool> used(kMaxSubjectId + 1, false);
    for (const auto& row : rows_)
        if (row.id >= 1 && row.id <= kMaxSubjectId) used[row.id] = true;
    std::vector<int> ids;
    // Only ids above the loaded count are handed out, so a new row never reuses a loaded id, not
    // even the id of a subject deleted before the save.
    for (int k = loadedCount_ + 1; k <= kMaxSubjectId; ++k)
        if (!used[k]) ids.push_back(k);
    return ids;
}

int SubjectEditor::addSubject() {
    const auto free = freeIds();
    if (free.empty()) {
        prompter_.inform(kMessageTitle, kTooManySubjects, Severity::Warning);
        return -1;
    }
    const int id = free.front();
    SubjectRow row;
    row.id = id;
    row.isNew = true;
    row.periods.assign(classSlots_, 0);
    row.teshu.resize({classSlots_, 8, 28}, 0);
    Action insert{Action::InsertRow, rowCount()};
    insert.after.push_back(std::move(row));
    record(std::move(insert));
    touch();
    return rowCount() - 1;
}

Result<SubjectImportCounts> SubjectEditor::importSubjects(const ImportedSubjectSheet& sheet) {
    SubjectImportCounts counts;
    // Column -> grade id (0: ignored).
    std::vector<int> gradeOf(sheet.headers.size(), 0);
    for (std::size_t c = 0; c < sheet.headers.size(); ++c) {
        for (int jiid : gradeIds())
            if (gradeName(jiid) == sheet.headers[c]) {
                gradeOf[c] = jiid;
                break;
            }
        // Headers are matched to grade names exactly. Unmatched headers are reported, and their
        // columns are ignored.
        if (gradeOf[c] == 0) counts.unmatchedHeaders.push_back(sheet.headers[c]);
    }
    auto rowNamed = [&](const std::string& name) {
        for (int r = 0; r < rowCount(); ++r)
            if (rows_[r].name == name) return r;
        return -1;
    };
    // Every id a new name needs is found before anything changes.
    std::set<std::string> newNames;
    // Collected as a set, so a name that appears twice in the sheet needs only one id.
    for (const auto& row : sheet.rows)
        if (rowNamed(row.name) < 0) newNames.insert(row.name);
    const auto free = freeIds();
    // Refused before any change, so a failed import leaves the rows as they were.
    if (newNames.size() > free.size()) return refuse(kTooManySubjects);

    std::size_t nextFree = 0;
    std::set<int> named;
    for (const auto& imported : sheet.rows) {
        int r = rowNamed(imported.name);
        // A new name becomes a row with the next free id, in ascending order. A later sheet row
        // with the same name then finds that row and overwrites its periods.
        if (r < 0) {
            SubjectRow row;
            row.id = free[nextFree++];
            row.isNew = true;
            row.name = imported.name;
            row.periods.assign(classSlots_, 0);
            row.teshu.resize({classSlots_, 8, 28}, 0);
            Action insert{Action::InsertRow, rowCount()};
            insert.after.push_back(std::move(row));
            record(std::move(insert));
            r = rowCount() - 1;
            ++counts.added;
        } else if (!newNames.count(imported.name)) {  // a subject there before the import
            named.insert(rows_[r].id);
        }
        SubjectRow changed = rows_[r];
        std::vector<int> keys;
        for (std::size_t c = 0; c < gradeOf.size(); ++c) {
            if (gradeOf[c] == 0) continue;
            // A sheet row with no cell for a column counts as an empty cell, which sets that
            // grade's periods to 0.
            applyGradeCell(changed, c < imported.cells.size() ? imported.cells[c] : std::string(), gradeOf[c]);
            const auto classes = classesOf(gradeOf[c]);
            keys.insert(keys.end(), classes.begin(), classes.end());
        }
        setRow(r, PeriodsField, changed, std::move(keys));
    }
    // Counts distinct subjects that existed before the import, however many sheet rows named them.
    counts.changed = static_cast<int>(named.size());
    if (!sheet.rows.empty()) touch();
    return counts;
}

int SubjectEditor::deleteSubject(int r) {
    if (r < 0 || r >= rowCount()) return -1;
    Action remove{Action::RemoveRow, r};
    // The whole row is kept, so undo can insert it again with all its values.
    remove.after.push_back(rows_[r]);
    record(std::move(remove));
    touch();
    if (rows_.empty()) return -1;
    // Selects the row now at r, or the new last row.
    return std::min(r, rowCount() - 1);
}

bool SubjectEditor::moveRow(int from, int to) {
    if (from < 0 || from >= rowCount() || to < 0 || to >= rowCount() || from == to) return false;
    record(Action(Action::MoveRow, from, to));
    touch();
    return true;
}

// ---- save --------------------------------------------------------------------------------

std::optional<std::string> SubjectEditor::check() {
    // Each check covers every row before the next check starts, so an empty name anywhere is
    // reported before any long or repeated name.
    for (int r = 0; r < rowCount(); ++r)
        if (trim(rows_[r].name).empty()) {
            offendingRow_ = r;
            return "请先删除空行";
        }
    for (int r = 0; r < rowCount(); ++r)
        if (utf8Length(rows_[r].name) > kMaxNameLength) {
            offendingRow_ = r;
            return "科目名称太长，明显填错，请修正后保存！";
        }
    std::set<std::string> seen;
    for (int r = 0; r < rowCount(); ++r)
        if (!seen.insert(rows_[r].name).second) {
            offendingRow_ = r;
            return "科目名称重复，请修正。";
        }
    return std::nullopt;
}

// Returns whether ClearErrHeban changed any combined groups.
bool SubjectEditor::writeTo(store::Database& db) const {
    const SchoolModel& m = *model_;
    const int classes = m.MaxBanID;
    // Counted before anything is written, so the later steps know whether assignments or placed
    // lessons existed.
    const bool hasAssignments = db.rowCount("renkebd") > 0;
    const bool hasTimetable = db.rowCount("kechenbd") > 0;

    // The room setting.
    store::writeSetting(db, "场室", useRooms_ ? "显示" : "不显示");
    // Weekly periods and preferences are written afresh from the rows below.
    db.exec("DELETE FROM kemujieshu");
    db.exec("DELETE FROM teshuke");

    // Subjects still listed are updated, the others deleted with their assignments,
    // lessons, colours and group memberships; new rows are appended.
    std::map<int, const SubjectRow*> byId;
    for (const auto& row : rows_) byId[row.id] = &row;
    {
        std::vector<int64_t> stored;
        auto st = db.prepare("SELECT kemuid FROM kemubd ORDER BY kemuid");
        while (st.next()) stored.push_back(st.integer(0));
        for (int64_t id : stored) {
            auto it = byId.find(static_cast<int>(id));
            // A stored subject that is no longer listed, or whose id now belongs to a new row, is
            // deleted; new rows are inserted afresh below.
            if (it == byId.end() || it->second->isNew) {
                db.exec("DELETE FROM kemubd WHERE kemuid=?1", id);
                continue;
            }
            const SubjectRow& row = *it->second;
            // Only the column that the current setting uses is updated; the other keeps its stored
            // value.
            if (useRooms_)
                db.exec("UPDATE kemubd SET kemuname=?1, kemuname2=?2, roomid=?3, lianpai=?4, jdyz=?5 WHERE kemuid=?6",
                        row.name, row.shortName, row.roomId, row.lianpai, row.jdyz ? 1 : 0, id);
            else
                db.exec("UPDATE kemubd SET kemuname=?1, kemuname2=?2, maxjie=?3, lianpai=?4, jdyz=?5 WHERE kemuid=?6",
                        row.name, row.shortName, row.maxJie, row.lianpai, row.jdyz ? 1 : 0, id);
        }
    }
    for (const auto& row : rows_) {
        if (!row.isNew) continue;
        store::insertSubject(db, {.kemuid = row.id,
                                  .kemuname = row.name,
                                  .kemuname2 = row.shortName,
                                  .maxjie = useRooms_ ? 0 : row.maxJie,
                                  .lianpai = row.lianpai,
                                  .roomid = useRooms_ ? row.roomId : 0,
                                  .jdyz = row.jdyz});
    }

    // Weekly periods.
    for (const auto& row : rows_)
        for (int b = 1; b <= classes; ++b)
            if (row.periods[b] > 0) store::insertWeeklyPeriods(db, row.id, b, row.periods[b]);

    // Preferences: a level every class shares is stored once for the whole school
    // (banid NULL); any other level per class.
    if (classes > 0) {
        for (const auto& row : rows_)
            for (int d = 1; d <= 7; ++d) {
                const int weekday = m.DayToWeek[d];
                // Days whose DayToWeek is 0 are skipped, so their preferences are not stored.
                if (weekday == 0) continue;
                for (int p = 1; p <= 27; ++p) {
                    const uint8_t first = row.teshu(1, d, p);
                    bool same = true;
                    for (int b = 2; b <= classes && same; ++b) same = row.teshu(b, d, p) == first;
                    if (same) {
                        if (first == 0) continue;
                        store::insertSubjectPreference(db, row.id, std::nullopt, weekday, p, first);
                        continue;
                    }
                    for (int b = 1; b <= classes; ++b) {
                        const uint8_t level = row.teshu(b, d, p);
                        if (level == 0) continue;
                        store::insertSubjectPreference(db, row.id, b, weekday, p, level);
                    }
                }
            }
    }

    // Renumber 1..n in row order; every referring row follows through the relations.
    db.exec("UPDATE kemubd SET kemuid=-kemuid WHERE kemuid>0");
    // Every id is negated first, so setting 1..n cannot collide with an id that has not moved yet.
    // For example, rows with ids 3 and 1 become -3 and -1, then 1 and 2.
    for (int r = 0; r < rowCount(); ++r) db.exec("UPDATE kemubd SET kemuid=?1 WHERE kemuid=?2", r + 1, -rows_[r].id);

    // The new counts by (subject, class), with the new ids.
    auto countOf = [&](int kemuid, int banid) {
        // These are the new ids, so kemuid-1 is the row index; anything out of range gives 0.
        if (kemuid < 1 || kemuid > rowCount() || banid < 1 || banid > classes) return 0;
        return rows_[kemuid - 1].periods[banid];
    };

    // Assignments follow the new counts: the first one takes what is missing; a
    // surplus is taken from them in order, deleting those that fall to nothing.
    bool hebanBroken = false;
    if (hasAssignments) {
        struct Assignment {
            int64_t rowid;
            int periods;
        };
        std::map<std::pair<int, int>, std::vector<Assignment>> byPair;
        {
            // Within each (subject, class) pair, the difid then rowid order decides which
            // assignments absorb the difference.
            auto st = db.prepare("SELECT rowid, keid, banid, jieshu FROM renkebd ORDER BY difid, rowid");
            while (st.next())
                byPair[{static_cast<int>(st.integer(1)), static_cast<int>(st.integer(2))}].push_back(
                    {st.integer(0), static_cast<int>(st.integer(3))});
        }
        for (auto& [pair, assignments] : byPair) {
            int sum = 0;
            for (const auto& a : assignments) sum += a.periods;
            // For example, a count of 40 with assignments 20 and 30 gives -10, so the first drops
            // to 10. A count of 20 with 10 and 30 gives -20: the 10 is deleted and the 30 drops to
            // 20.
            int difference = countOf(pair.first, pair.second) - sum;
            for (auto& a : assignments) {
                if (difference > 0) {
                    // A shortfall goes entirely onto the first assignment.
                    db.exec("UPDATE renkebd SET jieshu=?1 WHERE rowid=?2", a.periods + difference, a.rowid);
                    difference = 0;
                } else if (difference < 0) {
                    if (a.periods + difference < 1) {
                        db.exec("DELETE FROM renkebd WHERE rowid=?1", a.rowid);
                        difference += a.periods;
                    } else {
                        db.exec("UPDATE renkebd SET jieshu=?1 WHERE rowid=?2", a.periods + difference, a.rowid);
                        difference = 0;
                    }
                }
                if (difference == 0) break;
            }
        }
        // Shrunk or deleted assignments can leave combined groups inconsistent, so the repair runs
        // here, still inside the save.
        hebanBroken = ClearErrHeban(db);
    }

    // Placed lessons beyond the new counts go; the earliest in the week are kept,
    // and lessons in fixed free periods are not counted.
    if (hasTimetable) {
        std::map<std::pair<int, int>, int> remaining;
        std::vector<int64_t> excess;
        auto st = db.prepare(
            "SELECT difid, theday, thejie, theban, theke FROM kechenbd ORDER BY theday, thejie, teshu, difid");
        while (st.next()) {
            const int weekday = static_cast<int>(st.integer(1)), period = static_cast<int>(st.integer(2));
            const int banid = static_cast<int>(st.integer(3)), kemuid = static_cast<int>(st.integer(4));
            const int slot = period >= 1 && period <= m.PeriodsPerDay() ? m.slotOf(weekday, period) : 0;
            // Lessons in a class's fixed periods are skipped: they are neither counted nor
            // deleted.
            if (slot > 0 && banid >= 1 && banid <= m.MaxBanID && !m.GudinKe(banid, slot).empty()) continue;
            int& left = remaining.try_emplace({kemuid, banid}, countOf(kemuid, banid)).first->second;
            // Each lesson takes 10 tenths, and running over by half a period is allowed. For
            // example, a count of 25 keeps three lessons (25 - 30 = -5) and deletes the fourth
            // (-15).
            left -= 10;
            if (left < -5) excess.push_back(st.integer(0));
        }
        for (int64_t difid : excess) db.exec("DELETE FROM kechenbd WHERE difid=?1", difid);
    }
    return hebanBroken;
}

SaveOutcome SubjectEditor::SaveKe(store::Database& db, SchoolModel& model) {
    offendingRow_.reset();
    // Refusals with an empty message end the save when there is no model or when the user cancels
    // at the capacity question.
    if (!model_) return refuse("");
    if (auto message = check()) return refuse(*message);
    if (anyOverCapacity() &&
        !prompter_.askOkCancel("退出", "有的年级的节数合计超出了课时容量，这样会导致一些课无法排进去，确定要保存吗？"))
        return refuse("");
    bool hebanBroken = false;
    // writeTo runs inside saveAskingBeforeRemoval, so its result comes out through the lambda.
    KARVELA_TRY(saveAskingBeforeRemoval(db, prompter_, [&] { hebanBroken = writeTo(db); }));
    std::vector<SaveNotice> notices;
    // The write has already succeeded, so reload problems become notices and the save stands.
    if (Status reloaded = reloadModel(db, model); !reloaded) notices.push_back({reloaded.message(), Severity::Error});
    model_ = &model;
    // Rows are taken again so their ids match the renumbered file, wrapped in a reset as load
    // does.
    changes_.publish(EditorChange::reset(EditorChange::Phase::Before));
    try {
        takeRows(db);
    } catch (const std::exception& e) {
        rows_.clear();
        notices.push_back({e.what(), Severity::Error});
    }
    changes_.publish(EditorChange::reset(EditorChange::Phase::After));
    if (hebanBroken) notices.push_back({kHebanBrokenMessage});
    return notices;
}

}  // namespace karvela::model
