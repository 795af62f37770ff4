// Shared rooms for `karvela-cli import --rooms SHEET`: the rooms of the sheet
// are appended to the file's rooms as the room window's import appends them,
// then checked and saved as it saves. The whole sheet is read before the list
// changes; a sheet that cannot be read or a check that fails: exit 2, nothing
// written.
#include <cstdio>
#include <string>

#include "cli/command.h"
#include "cli/data_transfer.h"
#include "cli/json.h"
#include "model/editors/room_editor.h"
#include "session/session.h"
#include "spreadsheet/sheet_reader.h"
#include "store/database.h"

namespace karvela::cli {
namespace {

std::string roomsJson(const model::RoomEditor& editor) {
    std::string list = "[";
    for (int r = 0; r < editor.rowCount(); ++r) {
        const model::RoomRow& room = editor.row(r);
        JsonObject o;
        o.add("position", r + 1).add("name", room.name).add("number", room.number).add("capacity", room.capacity);
        list += (r > 0 ? "," : "") + o.str();
    }
    return list + "]";
}

int importRooms(session::Session& session, const spreadsheet::SheetData& sheet, JsonObject& out, bool dryRun,
                bool json) {
    model::RoomEditor editor;
    try {
        editor.load(*session.db());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return kExitFailed;
    }
    const int existing = editor.rowCount();
    const auto rooms = model::RoomEditor::roomsOfSheet(sheet);
    editor.appendRooms(rooms);
    out.add("imported", static_cast<int>(rooms.size())).add("existing", existing);
    const Status checked = editor.check();
    if (!checked) {
        // The row at fault, in the list and, for an imported room, in the sheet.
        const int row = editor.offendingRow();
        std::string where = "第" + std::to_string(row + 1) + "个场室";
        out.add("error", checked.message()).add("position", row + 1);
        if (row >= existing) {
            out.add("sheet_row", row - existing + 2);
            where += "（表格第" + std::to_string(row - existing + 2) + "行）";
        }
        std::fprintf(stderr, "%s：%s\n", where.c_str(), checked.message().c_str());
        if (json) std::printf("%s\n", out.str().c_str());
        return kExitBadInput;
    }
    if (!dryRun) {
        auto saved = editor.save(*session.db(), session.model());
        if (!saved) {
            std::fprintf(stderr, "%s\n", saved.message().c_str());
            out.add("error", saved.message());
            if (json) std::printf("%s\n", out.str().c_str());
            return kExitFailed;
        }
    }
    out.addRaw("rooms", roomsJson(editor));
    FILE* text = json ? stderr : stdout;
    std::fprintf(text, "%s%s\n", model::RoomEditor::kImported, dryRun ? "（试运行，未写入）" : "");
    std::fprintf(text, "导入 %zu 个场室，共 %d 个场室。\n", rooms.size(), editor.rowCount());
    if (json) std::printf("%s\n", out.str().c_str());
    return kExitOk;
}

int runRoomsImport(session::Session& session, const ImportRequest& r) {
    JsonObject out;
    out.add("file", r.dataFile).add("sheet", r.sheet).add("kind", "rooms").add("dry_run", r.dryRun);
    auto read = spreadsheet::readFirstSheet(r.sheet);
    if (!read) {
        std::fprintf(stderr, "%s\n%s\n", model::RoomEditor::kUnreadableFile, read.message().c_str());
        out.add("error", model::RoomEditor::kUnreadableFile);
        if (r.json) std::printf("%s\n", out.str().c_str());
        return kExitBadInput;
    }
    return importRooms(session, *read, out, r.dryRun, r.json);
}

ImportKindRegistration roomsImport({"--rooms", "shared rooms (\"公共场室\"), appended and checked as the room window does",
                                    runRoomsImport});

}  // namespace
}  // namespace karvela::cli
