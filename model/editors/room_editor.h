// RoomEditor: the working state of the window "公共场室": the shared rooms in
// list order, each with its name, how many such rooms the school has and how
// many classes one holds. The save writes roombd with ids 1..n in list order and
// moves kemubd.roomid along, in one transaction; the renumbering it hands back
// lets an open subject tab carry its unsaved rows over to the new ids.
//
// Invariants:
//   1. A row loaded from the file keeps the id it was loaded with until the next
//      save; a row added since has id 0. So after any deletes and additions the
//      old ids still name the rooms the subjects point to.
//   2. Nothing is written unless every row passes the checks.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "common/result.h"

namespace karvela::store {
class Database;
}
namespace karvela::spreadsheet {
class SheetData;
}

namespace karvela::model {

struct SchoolModel;

struct RoomRow {
    int id = 0;  // roomid as loaded; 0 for a room added since the last save
    std::string name;
    int number = 1;    // roomnum: how many such rooms
    int capacity = 1;  // roomsize: classes one room holds
};

// What a room save did to the ids: old roomid -> new roomid. A room that was
// deleted has no entry and maps to 0 (no room).
struct RoomRenumbering {
    std::map<int, int> newIds;
    int newIdOf(int oldId) const;
    // The renumbering that `later` applied after this one, as one step.
    RoomRenumbering then(const RoomRenumbering& later) const;
};

class RoomEditor {
public:
    static constexpr const char* kCountTooSmall = "场室的个数、容量最少要有1个。";
    static constexpr const char* kDuplicateName = "重名，请修改。";
    static constexpr const char* kImported = "成功导入公共场室";
    static constexpr const char* kUnreadableFile = "无法打开Excel文件，请检查文件是否损坏。";
    // Rows the import reads: 2 .. kLastImportRow, until column A is empty.
    static constexpr int kLastImportRow = 500;

    // The rooms of the file in id order; what was in the list is dropped.
    // Throws store::DatabaseError (the list is then empty).
    void load(store::Database& db);

    int rowCount() const { return static_cast<int>(rows_.size()); }
    const RoomRow& row(int r) const { return rows_[r]; }
    const std::vector<RoomRow>& rows() const { return rows_; }
    bool modified() const { return modified_; }

    // "添加场室(&A)": appends a room with an empty name, number 1 and capacity 1;
    // returns its row.
    int addRoom();
    // "删除场室": removes row r; returns the row to select afterwards (the one now
    // at r, else the one before, else -1). Out of range: nothing, -1.
    int deleteRoom(int r);
    void setName(int r, const std::string& name);
    void setNumber(int r, int number);
    void setCapacity(int r, int capacity);

    // The rooms of a sheet in the import layout: from row 2 until column A is
    // empty (at most row 500), A the name as read, B the number and C the capacity
    // when they are whole numbers, else 1. The whole sheet is read before the
    // list changes: each room is appended as "添加场室" appends it.
    static std::vector<RoomRow> roomsOfSheet(const spreadsheet::SheetData& sheet);
    // Appends the rooms of the spreadsheet at `path`; returns how many. A file
    // that cannot be read is refused with kUnreadableFile (an error) and the list
    // is left as it was.
    Result<int> importFile(const std::string& path);
    void appendRooms(const std::vector<RoomRow>& rooms);

    // The checks of the save, in list order: a number or capacity below 1
    // (kCountTooSmall), then a name listed twice (kDuplicateName). The row at
    // fault is kept in offendingRow(). Ok when the list may be saved.
    Status check();
    int offendingRow() const { return offendingRow_; }

    // The save: check(), then in one transaction roombd becomes the list with
    // roomid = list position 1..n, and every kemubd.roomid follows its room to
    // the new id (0 for a deleted room). Afterwards the school model is rebuilt
    // and the list re-read. Returns the renumbering; a refusal (check or a failed
    // statement, in which case the file is as it was) otherwise. When re-reading
    // after the save failed, reloadProblem() says why (else it is empty).
    Result<RoomRenumbering> save(store::Database& db, SchoolModel& model);
    const std::string& reloadProblem() const { return reloadProblem_; }

private:
    std::vector<RoomRow> rows_;
    bool modified_ = false;
    int offendingRow_ = -1;
    std::string reloadProblem_;
};

}  // namespace karvela::model
