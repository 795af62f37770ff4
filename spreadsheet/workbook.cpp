/*
 * Names the file a workbook is saved under, gives each new sheet a default name no other sheet
 * has, and saves by writing and syncing a temporary file in the target's folder and then renaming
 * it over the target.
 */
#include "spreadsheet/workbook.h"

#include <unistd.h>

#include "common/text.h"
#include "spreadsheet/xlsx_writer.h"
#include "store/file_ops.h"

namespace karvela::spreadsheet {

std::string withXlsxExtension(const std::string& name) {
    const std::string lower = toLowerAscii(name);
    if (endsWith(lower, ".xlsx")) return name;
    if (endsWith(lower, ".xls")) return name + "x";
    return name + ".xlsx";
}

Worksheet& Workbook::addSheet() {
    std::string name;
    // Counting starts at the sheet count plus one and climbs past any name already used (letter
    // case ignored): in a book of two sheets where one was renamed "Sheet3", the new sheet is
    // named "Sheet4".
    for (int n = sheetCount() + 1;; ++n) {
        name = "Sheet" + std::to_string(n);
        bool taken = false;
        for (const auto& s : sheets_) taken = taken || equalsNoCase(s->name(), name);
        if (!taken) break;
    }
    sheets_.push_back(std::make_unique<Worksheet>(*this, name));
    return *sheets_.back();
}

Status Workbook::saveAs(const std::string& path) const {
    const std::string shown = store::fileNameOf(path);
    const std::string dir = store::directoryOf(path);
    if (::access(dir.c_str(), W_OK) != 0)
        return refuse("无法保存表格文件“" + shown + "”：文件夹“" + dir + "”不存在或不能写入。");
    const std::string tmp = store::temporaryPathBeside(path);
    Status written = XlsxWriter::write(*this, tmp);
    if (written) written = store::syncPath(tmp);
    if (written) written = store::renameDurably(tmp, path);
    if (!written) {
        store::removeFile(tmp);
        return refuse("无法保存表格文件“" + shown + "”：" + written.message());
    }
    return Status::ok();
}

}  // namespace karvela::spreadsheet
