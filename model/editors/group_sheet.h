// Groups to and from spreadsheets: the export (one row per member: group name,
// group id, member name, under the headers "组名称", "组号", "教师"/"科目") and
// the import, which reads either that list or the layout of one column per
// group (row 1 the group name, below it the member names) and replaces every
// group of the kind. Used by the group window and by karvela-cli.
//
// The import reads the whole sheet before it writes anything and writes in one
// transaction: a file that cannot be read, or a sheet refused, leaves the old
// groups as they were.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "common/result.h"
#include "model/editors/group_editor.h"

namespace karvela::spreadsheet {
class SheetData;
class Workbook;
}  // namespace karvela::spreadsheet

namespace karvela::model {

inline constexpr const char* kGroupFileUnreadable = "无法打开Excel文件，请检查文件是否损坏。";
inline constexpr const char* kGroupExportFailed = "无法保存EXCEL文件。";
// The line that follows the messages of a failing spreadsheet step.
inline constexpr const char* kSpreadsheetSupportLine = "请联系学校的信息技术老师或软件技术支持。";

// ---- export -----------------------------------------------------------------------

struct GroupExportRow {
    std::string group;
    int groupId = 0;
    std::string member;  // "" for a group without members
};

// Every member of every group, groups in id order, members in the order they
// were added; a group without members gives one row with an empty member, so
// an export read back keeps it. Throws store::DatabaseError.
std::vector<GroupExportRow> groupExportRows(store::Database& db, GroupKind kind);

// Writes the rows into the first sheet of `book` (added when it has none):
// row 1 the headers "组名称", "组号" and "教师" or "科目", then one row each.
void fillGroupWorkbook(spreadsheet::Workbook& book, GroupKind kind, const std::vector<GroupExportRow>& rows);

// "教师分组数据" or "科目分组数据" + local date and time (yyyyMMddhhmmss) + ".xlsx".
std::string groupExportFileName(GroupKind kind, std::time_t when);

// The question asked before an import replaces existing groups.
std::string groupReplaceQuestion(GroupKind kind);

// ---- import -----------------------------------------------------------------------

struct ImportedMember {
    std::string name;
    std::string cell;  // where it stands: "B3"
};

struct ImportedGroup {
    std::string name;
    std::vector<ImportedMember> members;
};

// Reads the groups of a sheet. The list an export writes is recognised by
// "组名称" in A1 and "组号" in B1: from row 2 until column A is empty, rows
// with the same group id (or, without an id, the same name as an earlier
// group) form one group, in the order they first appear; an empty member cell
// adds no member. Any other sheet is read as one column per group: columns 1
// to 256 until row 1 is empty, the members from row 2 to 1000 until empty.
// Names are taken as they stand. Refused, with the rule of the names window,
// when a group name is longer than 50 characters ("第" + n + "组名称太长，显示错误，请改正").
Result<std::vector<ImportedGroup>> readGroupSheet(const spreadsheet::SheetData& sheet);

struct GroupImportReport {
    int groups = 0;
    int memberships = 0;                  // member rows written
    std::vector<std::string> duplicates;  // names several teachers (subjects) share, that were imported
    std::vector<std::string> unmatched;   // "name(B3)" for each name without a match
    // "导入完成", with the paragraphs on shared names and names without a match.
    std::string text(GroupKind kind) const;
};

// Replaces every group of the kind by `groups` in one transaction: group n
// (1-based) gets id n; every teacher (subject) whose name is exactly the
// member's becomes a member (all of them when several share it). With
// `dryRun` nothing stays written (the report says what would be). A failing
// write is refused as an error and leaves the old groups. Names are matched
// against the saved teachers (subjects).
Result<GroupImportReport> importGroups(store::Database& db, GroupKind kind, const std::vector<ImportedGroup>& groups,
                                       bool dryRun = false);

// Reads the first sheet of `path` whole, then importGroups. A file that cannot
// be read is refused with "无法打开Excel文件，请检查文件是否损坏。" and nothing changes.
Result<GroupImportReport> importGroupsFromFile(store::Database& db, GroupKind kind, const std::string& path,
                                               bool dryRun = false);

}  // namespace karvela::model
