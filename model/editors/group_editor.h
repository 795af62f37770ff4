// GroupEditor: the named groups of teachers (Z_Tea, members Z_TeaMD) or of
// subjects (Z_Kemu, members Z_KemuMD) behind the window "教师分组"/"科目分组".
// Other windows and outputs use the groups to pick several teachers or
// subjects at once; a teacher or subject may belong to several groups.
//
// Group names are edited as a list (GroupNameList) and saved in one
// transaction that renumbers the groups 1..n in list order. Members are
// written at once, each command in one transaction.
//
// Invariants kept by every write here:
//   1. Group ids are 1..n in list order after a save of the names; members
//      follow their group through the cascading relation on ZId, so renaming
//      and reordering never loses a member.
//   2. A member row names an existing group and an existing teacher (subject),
//      and never twice the same pair.
//   3. Every value reaches SQL as a bound parameter; only the table and column
//      names of the kind (constants) are put into the SQL text.
#pragma once

#include <string>
#include <vector>

#include "common/result.h"

namespace karvela::store {
class Database;
}

namespace karvela::model {

enum class GroupKind { Teacher, Subject };

// The tables and words of one kind of group.
struct GroupTables {
    const char* groups;       // "Z_Tea"
    const char* members;      // "Z_TeaMD"
    const char* memberId;     // "TeaId"
    const char* source;       // "teabd"
    const char* sourceId;     // "teaid"
    const char* sourceName;   // "teaname"
    const char* word;         // "教师"
};
const GroupTables& groupTables(GroupKind kind);

// Fills the kind's table and column names (constants, never user text) into
// an SQL template: {G} the groups, {M} the members, {MI} the member id column,
// {S} the teachers' (subjects') table, {SI} its id, {SN} its name column.
std::string groupSql(const GroupTables& tables, std::string sql);

// The window's caption: "教师分组" or "科目分组".
std::string groupWindowTitle(GroupKind kind);

inline constexpr const char* kNoGroupYet = "先设置分组名称";
inline constexpr int kMaxGroupNameLength = 50;  // characters

struct Group {
    int id = 0;
    std::string name;
};

// A teacher or a subject as the member lists show it.
struct GroupMember {
    int id = 0;
    std::string name;
    bool operator==(const GroupMember&) const = default;
};

// One row of the window "组名称": a group loaded from the file keeps its id
// until the save; one added since carries 0.
struct GroupNameRow {
    int id = 0;
    std::string name;
};

// The list of the window "组名称" ("序号", "组名称"): add, delete, move, rename.
// Positions out of range are ignored (nothing changes, false).
class GroupNameList {
public:
    GroupNameList() = default;
    explicit GroupNameList(std::vector<GroupNameRow> rows) : rows_(std::move(rows)) {}

    const std::vector<GroupNameRow>& rows() const { return rows_; }
    int size() const { return static_cast<int>(rows_.size()); }

    // Appends a new, unnamed group; returns its position.
    int add();
    bool remove(int row);
    // Moves the row one place up (-1) or down (+1).
    bool move(int row, int by);
    bool rename(int row, std::string name);

private:
    std::vector<GroupNameRow> rows_;
};

// The first name that cannot be saved, with its text: "第" + row + "组名称未填"
// (empty or blank) or "第" + row + "组名称太长，显示错误，请改正" (more than 50
// characters); rows count from 1. Ok when every name can be saved.
Status checkGroupNames(const std::vector<GroupNameRow>& rows);

class GroupEditor {
public:
    GroupEditor(store::Database& db, GroupKind kind) : db_(db), kind_(kind) {}

    GroupKind kind() const { return kind_; }
    const GroupTables& tables() const { return groupTables(kind_); }

    // The groups in id order. Throws store::DatabaseError (also for the other reads).
    std::vector<Group> groups() const;
    bool hasGroups() const;
    bool groupExists(int groupId) const;
    // The list "组名称" starts from the stored groups.
    GroupNameList nameList() const { return GroupNameList(nameRows()); }
    std::vector<GroupNameRow> nameRows() const;

    // The members of a group, in the order they were added; the teachers
    // (subjects) not in it, in id order. Both empty for a group that does not exist.
    std::vector<GroupMember> members(int groupId) const;
    std::vector<GroupMember> nonMembers(int groupId) const;

    // Member commands: each is one transaction. Refused with "先设置分组名称"
    // when the group does not exist (no group set up yet), as an error when the
    // write fails (nothing changed then). Ids that are already members (add) or
    // not members (remove), or that name no teacher (subject), are passed over.
    Status addMembers(int groupId, const std::vector<int>& ids);
    Status addAll(int groupId);
    Status removeMembers(int groupId, const std::vector<int>& ids);
    Status clear(int groupId);

    // Saves the list "组名称": checks every name first (checkGroupNames; nothing
    // is written on a refusal), then in one transaction gives row i the id i
    // (1-based) and its name, keeping each loaded group's members, inserts the
    // new rows and deletes the groups no longer listed with their members.
    Status saveNames(const std::vector<GroupNameRow>& rows);

private:
    Status requireGroup(int groupId) const;

    store::Database& db_;
    GroupKind kind_;
};

}  // namespace karvela::model
