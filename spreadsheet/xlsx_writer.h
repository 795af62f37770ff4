// XlsxWriter: turns the in-memory workbook into an .xlsx file through
// libxlsxwriter. Internal to the spreadsheet layer: callers save with
// Workbook::saveAs, which adds the temporary file and the rename.
#pragma once

#include <string>

#include "common/result.h"

namespace karvela::spreadsheet {

class Workbook;

class XlsxWriter {
public:
    // Writes the whole workbook to `path` (created or truncated).
    static Status write(const Workbook& book, const std::string& path);

private:
    class SheetWriter;  // one worksheet's cells, formats, pictures and page
};

}  // namespace karvela::spreadsheet
