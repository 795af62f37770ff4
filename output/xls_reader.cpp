// The .xls half of the spreadsheet reader, through libfreexl: the first
// worksheet's cells, dates and times turned back into serial numbers. The
// library reads the file itself; the loops below never go past the limits of
// the format (65536 rows, 256 columns), whatever the file's header claims.
#include <freexl.h>

#include <algorithm>

#include "output/sheet_reader_parts.h"

namespace karvela::output::reader {

namespace {
constexpr unsigned kXlsMaxRows = 65536;
constexpr unsigned kXlsMaxColumns = 256;

// Owns the library handle and closes it on every return below, each early refusal included; a file
// that never opened leaves it null and nothing is closed.
struct Handle {
    const void* h = nullptr;
    ~Handle() {
        if (h) freexl_close(h);
    }
};
}  // namespace

Result<SheetData> readXls(const std::string& path, const std::string& shownName, const ReaderLimits& limits) {
    Handle handle;
    const int opened = freexl_open(path.c_str(), &handle.h);
    // Open results map to refusal kinds: a missing file, memory exhaustion reported as too large,
    // a bad header or no workbook as not a spreadsheet, and any other code as damaged, with the
    // library's code in the message.
    switch (opened) {
        case FREEXL_OK: break;
        case FREEXL_FILE_NOT_FOUND: return refusal(Failure::Missing, shownName);
        case FREEXL_INSUFFICIENT_MEMORY: return refusal(Failure::FileTooLarge, shownName, "内存不足");
        case FREEXL_INVALID_CFBF_HEADER:
        case FREEXL_BIFF_WORKBOOK_NOT_FOUND: return refusal(Failure::NotSpreadsheet, shownName, "文件中没有工作簿");
        default: return refusal(Failure::Damaged, shownName, ".xls文件结构无效，代码 " + std::to_string(opened));
    }
    unsigned info = 0;
    // A workbook reported as password-protected is refused; if the password query itself fails,
    // reading goes on as usual.
    if (freexl_get_info(handle.h, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        return refusal(Failure::Encrypted, shownName);
    unsigned sheets = 0;
    if (freexl_get_info(handle.h, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0)
        return refusal(Failure::NoSheet, shownName);
    // Only worksheet 0 is selected and read; every later sheet is ignored.
    if (freexl_select_active_worksheet(handle.h, 0) != FREEXL_OK)
        return refusal(Failure::Damaged, shownName, "无法选中第一个工作表");

    SheetData data;
    data.format = SpreadsheetFormat::Xls;
    const char* sheetName = nullptr;
    // A name the library cannot give leaves sheetName at its default.
    if (freexl_get_worksheet_name(handle.h, 0, &sheetName) == FREEXL_OK && sheetName) data.sheetName = sheetName;

    unsigned rows = 0;
    unsigned short columns = 0;
    if (freexl_worksheet_dimensions(handle.h, &rows, &columns) != FREEXL_OK)
        return refusal(Failure::Damaged, shownName, "无法读取工作表大小");
    rows = std::min(rows, kXlsMaxRows);
    // columns is an unsigned short, widened to unsigned before the clamp.
    const unsigned lastColumn = std::min<unsigned>(columns, kXlsMaxColumns);
    for (unsigned r = 0; r < rows; ++r) {
        for (unsigned c = 0; c < lastColumn; ++c) {
            FreeXL_CellValue cell;
            if (freexl_get_cell_value(handle.h, r, static_cast<unsigned short>(c), &cell) != FREEXL_OK)
                return refusal(Failure::Damaged, shownName, "第" + std::to_string(r + 1) + "行无法读取");
            CellValue v;
            switch (cell.type) {
                case FREEXL_CELL_INT: v = CellValue::number(cell.value.int_value); break;
                case FREEXL_CELL_DOUBLE: v = CellValue::number(cell.value.double_value); break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                    // A text cell whose string pointer is null stays empty and is skipped below.
                    if (cell.value.text_value) v = CellValue::text(cell.value.text_value);
                    break;
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    if (cell.value.text_value) {
                        // Date and time cells arrive as text; text that parseDateTime turns into a
                        // serial number is stored as a date-time, anything else keeps its text.
                        if (auto serial = parseDateTime(cell.value.text_value)) v = CellValue::dateTime(*serial);
                        else v = CellValue::text(cell.value.text_value);
                    }
                    break;
                default: break;
            }
            // Empty cells are neither stored nor counted against the cell limit.
            if (v.isEmpty()) continue;
            // The limit is checked before each add, so at most maxCells cells are stored before
            // the refusal.
            if (static_cast<int64_t>(data.size()) >= limits.maxCells) return refusal(Failure::TooManyCells, shownName);
            // The library's indices are 0-based; stored rows and columns are 1-based.
            data.add(static_cast<int>(r) + 1, static_cast<int>(c) + 1, std::move(v));
        }
    }
    // finish() runs once, after every cell has been added and before the data is returned.
    data.finish();
    return data;
}

}  // namespace karvela::output::reader
