// Workbook: the in-memory spreadsheet every export builds, sheet by sheet, and
// saves as an .xlsx file that Excel, WPS and LibreOffice open. Saving replaces
// an existing file of that name only once the new file is complete on disk, so
// a failed save leaves the old file as it was. Closing is dropping the object.
//
// Where the system's texts name ".xls" files, we write ".xlsx": callers give
// their file names to withXlsxExtension() and their dialogs kSaveFilter.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/result.h"
#include "spreadsheet/range.h"
#include "spreadsheet/worksheet.h"

namespace karvela::spreadsheet {

// File dialog filters ("描述 (*.ext)") for written and read spreadsheets.
inline constexpr const char* kSaveFilter = "excel表格 (*.xlsx)";
inline constexpr const char* kOpenFilter = "excel表格 (*.xls *.xlsx)";

// The name a workbook is saved under: a name ending in ".xlsx" stays, ".xls" gets
// an "x", anything else gets ".xlsx" (letter case of the ending ignored).
std::string withXlsxExtension(const std::string& name);

class Workbook {
public:
    Workbook() = default;
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    // Appends a worksheet after the last one, named "Sheet" + the first free number.
    Worksheet& addSheet();
    int sheetCount() const { return static_cast<int>(sheets_.size()); }
    // Sheets by 0-based position.
    Worksheet& sheet(int index) { return *sheets_.at(static_cast<std::size_t>(index)); }
    const Worksheet& sheet(int index) const { return *sheets_.at(static_cast<std::size_t>(index)); }

    // Writes the workbook to `path` as .xlsx (a workbook without sheets gets one
    // empty sheet): first to a temporary file in the same folder, synced, then
    // renamed over `path`. On failure nothing at `path` changes and the message
    // says why ("无法保存表格文件 ...").
    Status saveAs(const std::string& path) const;

private:
    friend class Worksheet;
    std::vector<std::unique_ptr<Worksheet>> sheets_;
};

}  // namespace karvela::spreadsheet
