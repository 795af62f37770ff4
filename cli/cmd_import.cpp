// karvela-cli import: basic data from a spreadsheet into a data file, with the
// same reading, checks and report as the windows' imports. The sheet is read
// whole before the data file is opened; a sheet that cannot be read, a check
// that fails or a file another program holds is refused with exit status 2 and
// the file is left as it was. --dry-run reads the data file without writing it
// (an in-memory copy) and reports what the import would do.
//
//   --rooms SHEET   shared rooms ("公共场室"), appended to the file's rooms as the
//                   room window's import appends them, then saved as it saves.
#include <cstdio>
#include <memory>
#include <string>

#include "cli/command.h"
#include "cli/json.h"
#include "model/editors/room_editor.h"
#include "session/session.h"
#include "spreadsheet/sheet_reader.h"
#include "store/database.h"
#include "store/file_ops.h"

namespace karvela::cli {
namespace {

constexpr const char* kUsage = "usage: karvela-cli import FILE --rooms SHEET [--dry-run] [--json]";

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

int runImport(const Args& args) {
    if (Status st = args.checkOptions({"--rooms"}, {"--dry-run", "--json"}); !st) return usageError(kUsage, st.message());
    const auto files = args.positional({"--rooms"});
    if (files.size() != 1) return usageError(kUsage);
    const auto sheetArg = args.value("--rooms");
    if (!sheetArg) return usageError(kUsage, "--rooms: which spreadsheet to import");
    const std::string path = absolutePath(files[0]);
    const std::string sheetPath = absolutePath(*sheetArg);
    const bool dryRun = args.has("--dry-run"), json = args.has("--json");

    JsonObject out;
    out.add("file", path).add("sheet", sheetPath).add("kind", "rooms").add("dry_run", dryRun);
    // The whole sheet first: nothing is opened for a sheet that cannot be read.
    auto read = spreadsheet::readFirstSheet(sheetPath);
    if (!read) {
        std::fprintf(stderr, "%s\n%s\n", model::RoomEditor::kUnreadableFile, read.message().c_str());
        out.add("error", model::RoomEditor::kUnreadableFile);
        if (json) std::printf("%s\n", out.str().c_str());
        return kExitBadInput;
    }
    if (!requireDataFilePath(path)) return kExitBadInput;
    ConsolePrompter prompter;
    // The session lets the file go signed on every way out.
    session::Session session(prompter, store::directoryOf(path));
    const auto opened = dryRun ? session.openSnapshot(path) : session.openDataFile(path);
    if (opened != session::OpenResult::Opened) return kExitBadInput;
    if (Status st = session.canModify(); !dryRun && !st) {
        std::fprintf(stderr, "%s\n", st.message().c_str());
        session.closeDataFile();
        return kExitBadInput;
    }
    const int status = importRooms(session, *read, out, dryRun, json);
    session.closeDataFile();
    return status;
}

CommandRegistration importCommand({"import", "import FILE --rooms SHEET [--dry-run] [--json]",
                                   "import shared rooms from a spreadsheet, checked as the room window checks them",
                                   runImport});

}  // namespace
}  // namespace karvela::cli
