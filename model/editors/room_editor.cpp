/*
 * Holds the list of shared rooms for editing, imports rooms from a spreadsheet, and saves the list
 * with ids 1..n while moving the subjects' room ids along. Each row keeps the id it was loaded
 * with, so save can map old ids to list positions. RoomRenumbering carries that map to callers,
 * and then() joins two such maps into one. check must pass before anything is written; after the
 * transaction, the model and the list are both read again.
 */
#include "model/editors/room_editor.h"

#include <charconv>
#include <climits>
#include <optional>
#include <set>
#include <utility>

#include "model/editors/editor_save.h"
#include "spreadsheet/sheet_reader.h"
#include "store/database.h"
#include "store/school_rows.h"

namespace karvela::model {

namespace {

// A cell that holds a whole number that fits an int: that number.
std::optional<int> wholeNumber(const spreadsheet::CellValue& v) {
    using spreadsheet::ValueKind;
    if (v.kind() == ValueKind::Integer) {
        const double x = v.number();
        // The range is checked before the cast, so an out-of-range number reads as no value
        // instead of overflowing.
        if (x < INT_MIN || x > INT_MAX) return std::nullopt;
        return static_cast<int>(x);
    }
    if (v.kind() != ValueKind::Text) return std::nullopt;
    const std::string& s = v.text();
    int value = 0;
    const char* end = s.data() + s.size();
    const auto [at, ec] = std::from_chars(s.data(), end, value);
    // The text must be a whole int with nothing after it. An empty string, trailing characters (as
    // in "12 ") or an overflow all give no value.
    if (ec != std::errc() || at != end || s.empty()) return std::nullopt;
    return value;
}

}  // namespace

int RoomRenumbering::newIdOf(int oldId) const {
    const auto it = newIds.find(oldId);
    // An old id with no entry maps to 0, meaning no room.
    return it == newIds.end() ? 0 : it->second;
}

RoomRenumbering RoomRenumbering::then(const RoomRenumbering& later) const {
    RoomRenumbering both;
    for (const auto& [from, to] : newIds)
        if (const int last = later.newIdOf(to); last > 0) both.newIds[from] = last;
    return both;
}

void RoomEditor::load(store::Database& db) {
    rows_.clear();
    modified_ = false;
    offendingRow_ = -1;
    // Ordered by id, so right after a save, which writes ids 1..n, each list position matches its
    // roomid.
    auto st = db.prepare("SELECT roomid, roomname, roomnum, roomsize FROM roombd ORDER BY roomid");
    std::vector<RoomRow> rows;
    while (st.next())
        rows.push_back({static_cast<int>(st.integer(0)), st.text(1), static_cast<int>(st.integer(2)),
                        static_cast<int>(st.integer(3))});
    // rows_ was cleared at the start and is filled only after every row is read, so a throwing
    // query leaves the list empty.
    rows_ = std::move(rows);
}

int RoomEditor::addRoom() {
    rows_.push_back(RoomRow{});
    modified_ = true;
    return rowCount() - 1;
}

int RoomEditor::deleteRoom(int r) {
    if (r < 0 || r >= rowCount()) return -1;
    rows_.erase(rows_.begin() + r);
    modified_ = true;
    // The selection stays at r when a row moved up into it; otherwise it goes to the new last row,
    // which is -1 when the list is empty.
    if (r < rowCount()) return r;
    return rowCount() - 1;
}

void RoomEditor::setName(int r, const std::string& name) {
    if (rows_[r].name == name) return;
    rows_[r].name = name;
    modified_ = true;
}

void RoomEditor::setNumber(int r, int number) {
    if (rows_[r].number == number) return;
    rows_[r].number = number;
    modified_ = true;
}

void RoomEditor::setCapacity(int r, int capacity) {
    if (rows_[r].capacity == capacity) return;
    rows_[r].capacity = capacity;
    modified_ = true;
}

std::vector<RoomRow> RoomEditor::roomsOfSheet(const spreadsheet::SheetData& sheet) {
    std::vector<RoomRow> rooms;
    // Row 1 is skipped. Reading stops at the first empty name, so rooms after a blank row are not
    // imported.
    for (int r = 2; r <= kLastImportRow; ++r) {
        const std::string name = sheet.text(r, 1);
        if (name.empty()) break;
        RoomRow room;
        room.name = name;
        // A blank or non-numeric cell gives 1. A number below 1 is kept, and check refuses it at
        // save.
        room.number = wholeNumber(sheet.value(r, 2)).value_or(1);
        room.capacity = wholeNumber(sheet.value(r, 3)).value_or(1);
        rooms.push_back(std::move(room));
    }
    return rooms;
}

Result<int> RoomEditor::importFile(const std::string& path) {
    // A file the reader refuses: the import's message, then the reader's reason on a line of its own.
    auto read = spreadsheet::readFirstSheet(path);
    if (!read) return refuse(std::string(kUnreadableFile) + "\n" + read.message(), Severity::Error);
    const std::vector<RoomRow> rooms = roomsOfSheet(*read);
    // Rooms are appended through addRoom, so each gets id 0 and marks the list modified.
    appendRooms(rooms);
    return static_cast<int>(rooms.size());
}

void RoomEditor::appendRooms(const std::vector<RoomRow>& rooms) {
    for (const RoomRow& room : rooms) {
        const int r = addRoom();
        rows_[r].name = room.name;
        rows_[r].number = room.number;
        rows_[r].capacity = room.capacity;
    }
}

Status RoomEditor::check() {
    offendingRow_ = -1;
    for (int r = 0; r < rowCount(); ++r)
        if (rows_[r].number < 1 || rows_[r].capacity < 1) {
            offendingRow_ = r;
            return refuse(kCountTooSmall);
        }
    std::set<std::string> seen;
    for (int r = 0; r < rowCount(); ++r)
        if (!seen.insert(rows_[r].name).second) {
            offendingRow_ = r;
            return refuse(kDuplicateName);
        }
    return Status::ok();
}

Result<RoomRenumbering> RoomEditor::save(store::Database& db, SchoolModel& model) {
    KARVELA_TRY(check());
    RoomRenumbering renumbering;
    for (int r = 0; r < rowCount(); ++r)
        if (rows_[r].id > 0) renumbering.newIds[rows_[r].id] = r + 1;
    const Status saved = saveInTransaction(db, [&] {
        // roombd has nothing pointing at it by relation: it is written afresh,
        // the rows in list order.
        db.exec("DELETE FROM roombd");
        for (int r = 0; r < rowCount(); ++r)
            store::insertRoom(db, r + 1, rows_[r].name, rows_[r].number, rows_[r].capacity);
        // kemubd.roomid names rooms by id: each follows its room, a deleted room
        // leaves its subjects without one.
        std::vector<std::pair<int64_t, int>> subjects;
        auto st = db.prepare("SELECT kemuid, roomid FROM kemubd WHERE roomid>0");
        while (st.next()) subjects.emplace_back(st.integer(0), static_cast<int>(st.integer(1)));
        for (const auto& [kemuid, oldRoom] : subjects) {
            const int newRoom = renumbering.newIdOf(oldRoom);
            // Only ids that change are updated.
            if (newRoom != oldRoom) db.exec("UPDATE kemubd SET roomid=?1 WHERE kemuid=?2", newRoom, kemuid);
        }
    });
    // Nothing is read again when the transaction failed, so the list keeps the user's edits.
    if (!saved) return refuse(saved.message(), Severity::Error);
    // The file is saved: the renumbering is handed back even when re-reading
    // fails, so that no caller keeps the old ids.
    const Status reloaded = reloadModel(db, model);
    // A failed reload is recorded in reloadProblem_ but does not turn the completed save into a
    // refusal.
    reloadProblem_ = reloaded ? std::string() : reloaded.message();
    try {
        load(db);
    } catch (const std::exception& e) {
        reloadProblem_ = e.what();
    }
    return renumbering;
}

}  // namespace karvela::model
