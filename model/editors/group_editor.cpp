/*
 * Backs the teacher and subject group windows with one code path: the kind picks a GroupTables
 * entry, groupSql fills its names into SQL templates, and every read and write below uses that.
 * GroupNameList edits names in memory only, and saveNames writes and renumbers them. The member
 * commands write at once, each after requireGroup confirms the group exists, with failures raised
 * to errors through asError.
 */
#include "model/editors/group_editor.h"

#include <algorithm>
#include <set>

#include "common/text.h"
#include "store/database.h"

namespace karvela::model {

namespace {

const GroupTables kTeacherTables{"Z_Tea", "Z_TeaMD", "TeaId", "teabd", "teaid", "teaname", "教师"};
const GroupTables kSubjectTables{"Z_Kemu", "Z_KemuMD", "KemuId", "kemubd", "kemuid", "kemuname", "科目"};

}  // namespace

const GroupTables& groupTables(GroupKind kind) {
    return kind == GroupKind::Teacher ? kTeacherTables : kSubjectTables;
}

std::string groupWindowTitle(GroupKind kind) { return std::string(groupTables(kind).word) + "分组"; }

// Each placeholder is replaced wherever it appears; for the teacher kind "SELECT {SI} FROM {S}"
// becomes "SELECT teaid FROM teabd".
std::string groupSql(const GroupTables& t, std::string sql) {
    sql = replaceAll(std::move(sql), "{MI}", t.memberId);
    sql = replaceAll(std::move(sql), "{SI}", t.sourceId);
    sql = replaceAll(std::move(sql), "{SN}", t.sourceName);
    sql = replaceAll(std::move(sql), "{G}", t.groups);
    sql = replaceAll(std::move(sql), "{M}", t.members);
    sql = replaceAll(std::move(sql), "{S}", t.source);
    return sql;
}

// ---- the list "组名称" ---------------------------------------------------------------

int GroupNameList::add() {
    rows_.push_back({});
    // The new row carries id 0 and an empty name, so checkGroupNames refuses it until it is named,
    // and saveNames inserts it as a fresh group.
    return size() - 1;
}

bool GroupNameList::remove(int row) {
    if (row < 0 || row >= size()) return false;
    rows_.erase(rows_.begin() + row);
    return true;
}

bool GroupNameList::move(int row, int by) {
    const int to = row + by;
    // Both source and target must be in range: with 3 rows, move(2, 1) targets 3 and is refused,
    // and a move by 0 is refused too.
    if (row < 0 || row >= size() || to < 0 || to >= size() || by == 0) return false;
    const GroupNameRow moved = rows_[row];
    rows_.erase(rows_.begin() + row);
    rows_.insert(rows_.begin() + to, moved);
    return true;
}

bool GroupNameList::rename(int row, std::string name) {
    if (row < 0 || row >= size()) return false;
    rows_[row].name = std::move(name);
    return true;
}

namespace {
// Nothing but spaces (also the full-width one) and line breaks.
bool isBlank(std::string_view name) {
    // Compares whole characters rather than bytes, so the three-byte full-width space counts as
    // one character.
    for (const std::string& c : utf8Chars(name))
        if (c != " " && c != "\t" && c != "\r" && c != "\n" && c != "\u3000") return false;
    return true;
}
}  // namespace

Status checkGroupNames(const std::vector<GroupNameRow>& rows) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string row = std::to_string(i + 1);
        // Length counts characters, so a 50-character Chinese name passes although it is 150
        // bytes; the length check comes first, so its message wins over the blank one.
        if (utf8Length(rows[i].name) > static_cast<std::size_t>(kMaxGroupNameLength))
            return refuse("第" + row + "组名称太长，显示错误，请改正");
        // A name of spaces only shows nothing in the lists: taken as not filled.
        if (isBlank(rows[i].name)) return refuse("第" + row + "组名称未填");
    }
    return Status::ok();
}

// ---- reads ---------------------------------------------------------------------------------

std::vector<Group> GroupEditor::groups() const {
    std::vector<Group> out;
    auto st = db_.prepare(groupSql(tables(), "SELECT ZId, ZMC FROM {G} ORDER BY ZId"));
    while (st.next()) out.push_back({static_cast<int>(st.integer(0)), st.text(1)});
    return out;
}

bool GroupEditor::hasGroups() const { return db_.queryInt(groupSql(tables(), "SELECT count(*) FROM {G}")) > 0; }

bool GroupEditor::groupExists(int groupId) const {
    return db_.queryInt(groupSql(tables(), "SELECT count(*) FROM {G} WHERE ZId=?1"), groupId) > 0;
}

std::vector<GroupNameRow> GroupEditor::nameRows() const {
    std::vector<GroupNameRow> rows;
    for (const Group& g : groups()) rows.push_back({g.id, g.name});
    return rows;
}

std::vector<GroupMember> GroupEditor::members(int groupId) const {
    std::vector<GroupMember> out;
    auto st = db_.prepare(groupSql(tables(),
                                   "SELECT m.{MI}, s.{SN} FROM {M} m JOIN {S} s ON s.{SI}=m.{MI} "
                                   "WHERE m.ZId=?1 ORDER BY m.rowid"));
    st.bind(1, groupId);
    while (st.next()) out.push_back({static_cast<int>(st.integer(0)), st.text(1)});
    return out;
}

std::vector<GroupMember> GroupEditor::nonMembers(int groupId) const {
    std::vector<GroupMember> out;
    // Checked first because the NOT IN query alone would list every teacher (subject) for a
    // missing group.
    if (!groupExists(groupId)) return out;
    auto st = db_.prepare(groupSql(tables(),
                                   "SELECT {SI}, {SN} FROM {S} WHERE {SI} NOT IN "
                                   "(SELECT {MI} FROM {M} WHERE ZId=?1 AND {MI} IS NOT NULL) ORDER BY {SI}"));
    st.bind(1, groupId);
    while (st.next()) out.push_back({static_cast<int>(st.integer(0)), st.text(1)});
    return out;
}

// ---- member commands --------------------------------------------------------------------

Status GroupEditor::requireGroup(int groupId) const {
    try {
        // Ids of 0 or below are refused without a query; a failing query becomes an error refusal
        // instead of an exception.
        if (groupId > 0 && groupExists(groupId)) return Status::ok();
    } catch (const std::exception& e) {
        return refuse(e.what(), Severity::Error);
    }
    return refuse(kNoGroupYet);
}

namespace {
Status asError(Status st) {
    // Successes and cancels pass through unchanged; any other refusal is raised to
    // Severity::Error.
    if (st.isOk() || st.cancelled()) return st;
    return refuse(st.message(), Severity::Error);
}
}  // namespace

Status GroupEditor::addMembers(int groupId, const std::vector<int>& ids) {
    KARVELA_TRY(requireGroup(groupId));
    return asError(db_.transaction([&] {
        auto insert = db_.prepare(groupSql(tables(),
                                           "INSERT INTO {M}(ZId, {MI}) SELECT ?1, {SI} FROM {S} WHERE {SI}=?2 "
                                           "AND NOT EXISTS (SELECT 1 FROM {M} WHERE ZId=?1 AND {MI}=?2)"));
        for (int id : ids) {
            insert.bind(1, groupId).bind(2, id);
            insert.run();
            insert.reset();
        }
    }));
}

Status GroupEditor::addAll(int groupId) {
    KARVELA_TRY(requireGroup(groupId));
    return asError(db_.transaction([&] {
        db_.exec(groupSql(tables(),
                          "INSERT INTO {M}(ZId, {MI}) SELECT ?1, {SI} FROM {S} WHERE {SI} NOT IN "
                          "(SELECT {MI} FROM {M} WHERE ZId=?1 AND {MI} IS NOT NULL) ORDER BY {SI}"),
                 groupId);
    }));
}

Status GroupEditor::removeMembers(int groupId, const std::vector<int>& ids) {
    KARVELA_TRY(requireGroup(groupId));
    return asError(db_.transaction([&] {
        auto remove = db_.prepare(groupSql(tables(), "DELETE FROM {M} WHERE ZId=?1 AND {MI}=?2"));
        for (int id : ids) {
            remove.bind(1, groupId).bind(2, id);
            remove.run();
            remove.reset();
        }
    }));
}

Status GroupEditor::clear(int groupId) {
    KARVELA_TRY(requireGroup(groupId));
    return asError(db_.transaction([&] { db_.exec(groupSql(tables(), "DELETE FROM {M} WHERE ZId=?1"), groupId); }));
}

// ---- the save of "组名称" ------------------------------------------------------------

Status GroupEditor::saveNames(const std::vector<GroupNameRow>& rows) {
    KARVELA_TRY(checkGroupNames(rows));
    return asError(db_.transaction([&] {
        const GroupTables& t = tables();
        // Every stored group moves out of the way of the ids 1..n first; the
        // members follow through the cascading relation. The shift clears both
        // the stored ids and the new ones, whatever ids the file holds.
        const int64_t maxId = db_.queryInt(groupSql(t, "SELECT max(ZId) FROM {G}"));
        // The shift exceeds both the largest stored id and the row count, so the shifted ids can
        // clash with neither; stored ids 1..3 with 5 rows give a shift of 1005, moving them to
        // 1006..1008 while the new ids take 1..5.
        const int64_t shift = std::max<int64_t>(maxId, static_cast<int64_t>(rows.size())) + 1000;
        std::set<int64_t> stored;
        {
            auto st = db_.prepare(groupSql(t, "SELECT ZId FROM {G}"));
            while (st.next()) stored.insert(st.integer(0));
        }
        db_.exec(groupSql(t, "UPDATE {G} SET ZId=ZId+?1"), shift);
        std::set<int64_t> kept;
        for (const auto& r : rows)
            if (r.id > 0 && stored.count(r.id) && !kept.count(r.id)) kept.insert(r.id);
        for (int64_t id : stored)
            if (!kept.count(id)) db_.exec(groupSql(t, "DELETE FROM {G} WHERE ZId=?1"), id + shift);
        std::set<int64_t> written;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const int64_t newId = static_cast<int64_t>(i) + 1;
            const GroupNameRow& r = rows[i];
            // A stored group listed twice keeps its members at its first place only.
            if (r.id > 0 && kept.count(r.id) && !written.count(r.id)) {
                written.insert(r.id);
                // The old group row is renumbered in place, so its members follow it to newId.
                db_.exec(groupSql(t, "UPDATE {G} SET ZId=?1, ZMC=?2 WHERE ZId=?3"), newId, r.name, r.id + shift);
            } else {
                // New rows, unknown ids and repeats of a stored group each get a fresh group
                // without members.
                db_.exec(groupSql(t, "INSERT INTO {G}(ZId, ZMC) VALUES(?1, ?2)"), newId, r.name);
            }
        }
    }));
}

}  // namespace karvela::model
