/*
 * Moves one kind's groups between the database and a spreadsheet. Export takes groupExportRows and
 * writes them with fillGroupWorkbook. Import parses a sheet with readGroupSheet, which only reads
 * and checks names. importGroups then matches names to ids and rewrites both tables, either for
 * real or in a rolled-back trial that only fills the report. importGroupsFromFile chains reading,
 * parsing and importing, and stops at the first refusal.
 */
#include "model/editors/group_sheet.h"

#include <map>
#include <set>

#include "common/text.h"
#include "spreadsheet/cell_ref.h"
#include "spreadsheet/sheet_reader.h"
#include "spreadsheet/workbook.h"
#include "store/database.h"

namespace karvela::model {

namespace {

// Bounds of the one-column-per-group layout: at most 256 groups, with members in rows 2 to 1000.
constexpr int kMaxGroupColumns = 256;
constexpr int kMaxMemberRow = 1000;

std::string joined(const std::vector<std::string>& items, const char* separator) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? separator : "") + items[i];
    return out;
}

}  // namespace

// ---- export -----------------------------------------------------------------------

std::vector<GroupExportRow> groupExportRows(store::Database& db, GroupKind kind) {
    std::vector<GroupExportRow> rows;
    // The LEFT JOINs keep a group without members as one row with a NULL member. The WHERE drops
    // member rows whose teacher (subject) no longer exists, yet keeps that empty-group row.
    auto st = db.prepare(groupSql(groupTables(kind),
                                  "SELECT g.ZMC, g.ZId, s.{SN} FROM {G} g "
                                  "LEFT JOIN {M} m ON m.ZId=g.ZId LEFT JOIN {S} s ON s.{SI}=m.{MI} "
                                  "WHERE m.rowid IS NULL OR s.{SI} IS NOT NULL ORDER BY g.ZId, m.rowid"));
    while (st.next()) rows.push_back({st.text(0), static_cast<int>(st.integer(1)), st.text(2)});
    return rows;
}

void fillGroupWorkbook(spreadsheet::Workbook& book, GroupKind kind, const std::vector<GroupExportRow>& rows) {
    spreadsheet::Worksheet& sheet = book.sheetCount() > 0 ? book.sheet(0) : book.addSheet();
    sheet.cell(1, 1).setText("组名称");
    sheet.cell(1, 2).setText("组号");
    sheet.cell(1, 3).setText(groupTables(kind).word);
    sheet.row(1).setBold(true);
    sheet.setColumnWidth(1, 24);
    sheet.setColumnWidth(2, 8);
    sheet.setColumnWidth(3, 20);
    // Data start under the header row; an empty member leaves column 3 blank instead of writing an
    // empty text cell.
    int r = 2;
    for (const auto& row : rows) {
        sheet.cell(r, 1).setText(row.group);
        sheet.cell(r, 2).setNumber(row.groupId);
        if (!row.member.empty()) sheet.cell(r, 3).setText(row.member);
        ++r;
    }
}

std::string groupExportFileName(GroupKind kind, std::time_t when) {
    std::tm local{};
    // localtime_r fills the caller's own tm, so the stamp is in local time; 14 digits plus the
    // terminator fit in 32 bytes.
    localtime_r(&when, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &local);
    return std::string(groupTables(kind).word) + "分组数据" + stamp + ".xlsx";
}

std::string groupReplaceQuestion(GroupKind kind) {
    return std::string("原已设置了") + groupTables(kind).word +
           "分组，导入会清空原有分组情况并覆盖。确定吗？\r\n（若要在原有基础上添加，可以导出后在表格中添加，再导入。）";
}

// ---- import -----------------------------------------------------------------------

Result<std::vector<ImportedGroup>> readGroupSheet(const spreadsheet::SheetData& sheet) {
    std::vector<ImportedGroup> groups;
    if (sheet.text(1, 1) == "组名称" && sheet.text(1, 2) == "组号") {
        // The list an export writes, perhaps with rows added by hand.
        std::map<std::string, std::size_t> byId;  // group id as written -> position
        for (int r = 2; r <= sheet.lastRow(); ++r) {
            const std::string name = sheet.text(r, 1);
            // The first empty name in column A ends the list, even when rows below it hold more.
            if (name.empty()) break;
            const std::string id = sheet.text(r, 2);
            std::size_t at = groups.size();
            if (!id.empty()) {
                auto found = byId.find(id);
                // An id joins an earlier group only when the name matches too: rows ("A", 1) then
                // ("B", 1) make two groups, and id 1 then maps to "B".
                if (found != byId.end() && groups[found->second].name == name) at = found->second;
            } else {
                // Without an id, the row joins the first earlier group of the same name, whatever
                // id that group was given.
                for (std::size_t g = 0; g < groups.size(); ++g)
                    if (groups[g].name == name) {
                        at = g;
                        break;
                    }
            }
            if (at == groups.size()) {
                groups.push_back({name, {}});
                if (!id.empty()) byId[id] = at;
            }
            const std::string member = sheet.text(r, 3);
            // The cell name is kept so that an unmatched member can be reported by its place.
            if (!member.empty()) groups[at].members.push_back({member, spreadsheet::cellName(r, 3)});
        }
    } else {
        for (int c = 1; c <= kMaxGroupColumns; ++c) {
            const std::string name = sheet.text(1, c);
            if (name.empty()) break;
            ImportedGroup g{name, {}};
            for (int r = 2; r <= kMaxMemberRow; ++r) {
                const std::string member = sheet.text(r, c);
                if (member.empty()) break;
                g.members.push_back({member, spreadsheet::cellName(r, c)});
            }
            groups.push_back(std::move(g));
        }
    }
    // Names are checked only after the whole sheet is read, so a long name refuses the import
    // before any write.
    for (std::size_t i = 0; i < groups.size(); ++i)
        if (utf8Length(groups[i].name) > static_cast<std::size_t>(kMaxGroupNameLength))
            return refuse("第" + std::to_string(i + 1) + "组名称太长，显示错误，请改正");
    return groups;
}

std::string GroupImportReport::text(GroupKind kind) const {
    const std::string word = groupTables(kind).word;
    std::string out = "导入完成";
    if (!duplicates.empty())
        out += "\r\n\r\n原数据中存在重名" + word + "：" + joined(duplicates, ",") + "\r\n" + "(重名" + word +
               "均导入于" + word + "分组中，如不需要手动从分组中移除。)";
    if (!unmatched.empty())
        out += std::string("\r\n\r\n") + "无对应名称：" + joined(unmatched, ",") + "\r\n" +
               "(如果确定原数据中已存在对应名称，请检查导入的表格中是否在对应位置误加了空格之类的特殊字符)";
    return out;
}

Result<GroupImportReport> importGroups(store::Database& db, GroupKind kind, const std::vector<ImportedGroup>& groups,
                                       bool dryRun) {
    const GroupTables& t = groupTables(kind);
    GroupImportReport report;
    auto body = [&] {
        report = GroupImportReport{};
        // Each teacher (subject) name maps to every id sharing it, in id order, so a shared name
        // adds all of them.
        std::map<std::string, std::vector<int>> idsByName;
        {
            auto st = db.prepare(groupSql(t, "SELECT {SI}, {SN} FROM {S} ORDER BY {SI}"));
            while (st.next()) idsByName[st.text(1)].push_back(static_cast<int>(st.integer(0)));
        }
        // Members are deleted before groups. Both deletes run inside the same transaction or
        // trial, so a failure leaves the old groups.
        db.exec(groupSql(t, "DELETE FROM {M}"));
        db.exec(groupSql(t, "DELETE FROM {G}"));
        auto insertGroup = db.prepare(groupSql(t, "INSERT INTO {G}(ZId, ZMC) VALUES(?1, ?2)"));
        // NOT EXISTS keeps a member listed twice in one group to a single row, and such repeats
        // add nothing to memberships.
        auto insertMember = db.prepare(groupSql(
            t, "INSERT INTO {M}(ZId, {MI}) SELECT ?1, ?2 WHERE NOT EXISTS (SELECT 1 FROM {M} WHERE ZId=?1 AND {MI}=?2)"));
        std::set<std::string> duplicatesSeen;
        for (std::size_t n = 0; n < groups.size(); ++n) {
            const int groupId = static_cast<int>(n) + 1;
            insertGroup.bind(1, groupId).bind(2, groups[n].name);
            insertGroup.run();
            insertGroup.reset();
            ++report.groups;
            for (const ImportedMember& m : groups[n].members) {
                auto found = idsByName.find(m.name);
                if (found == idsByName.end()) {
                    report.unmatched.push_back(m.name + "(" + m.cell + ")");
                    continue;
                }
                // Each shared name is reported once, however many groups or rows name it.
                if (found->second.size() > 1 && duplicatesSeen.insert(m.name).second)
                    report.duplicates.push_back(m.name);
                for (int id : found->second) {
                    insertMember.bind(1, groupId).bind(2, id);
                    insertMember.run();
                    // changes() is 1 for a row written and 0 when NOT EXISTS skipped it, so
                    // memberships counts only the rows actually written.
                    report.memberships += static_cast<int>(db.changes());
                    insertMember.reset();
                }
            }
        }
    };
    // A dry run uses trial, which rolls back, so the report describes what the import would do.
    const Status st = dryRun ? db.trial(body) : db.transaction(body);
    if (!st) return refuse(st.message(), Severity::Error);
    return report;
}

Result<GroupImportReport> importGroupsFromFile(store::Database& db, GroupKind kind, const std::string& path,
                                               bool dryRun) {
    auto sheet = spreadsheet::readFirstSheet(path);
    // The reader's message follows the fixed text on its own line.
    if (!sheet) return refuse(std::string(kGroupFileUnreadable) + "\n" + sheet.message());
    auto groups = readGroupSheet(*sheet);
    if (!groups) return groups.refusal();
    return importGroups(db, kind, *groups, dryRun);
}

}  // namespace karvela::model
