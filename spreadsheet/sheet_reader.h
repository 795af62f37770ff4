// The spreadsheet reader every import goes through: the first worksheet of an
// .xlsx or .xls file as cell values that keep their kind. Files come from
// outside and are treated as hostile: nothing is extracted to disk, the bytes
// actually decompressed are counted against caps, XML with a DOCTYPE or entity
// declaration is refused, and cells and merged areas are capped, so a damaged,
// foreign or malicious file ends in a clear message within bounded time and
// memory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "spreadsheet/cell_ref.h"
#include "spreadsheet/cell_value.h"

namespace karvela::spreadsheet {

enum class SpreadsheetFormat { Xlsx, Xls };

struct ReaderLimits {
    int64_t maxFileBytes = 64ll << 20;   // the file itself
    int64_t maxEntries = 10000;          // entries of an .xlsx package
    int64_t maxPartBytes = 16ll << 20;   // one decompressed XML part (its parse tree takes ~15 times that)
    int64_t maxTotalBytes = 48ll << 20;  // all parts read, decompressed
    int64_t maxCells = 1000000;          // non-empty cells of the sheet
    int64_t maxMerges = 100000;          // merged areas of the sheet
    // Text of all cells together: one long shared text repeated in a million
    // cells must not become gigabytes.
    int64_t maxTextBytes = 64ll << 20;
};

struct SheetCell {
    int row = 0;
    int column = 0;
    CellValue value;
};

class SheetData {
public:
    SpreadsheetFormat format = SpreadsheetFormat::Xlsx;
    std::string sheetName;

    // The value at (row, column), 1-based; empty when the cell holds nothing.
    CellValue value(int row, int column) const;
    // xlsVarToStr of that value.
    std::string text(int row, int column) const;
    // The last row and column holding a value; 0 for an empty sheet.
    int lastRow() const { return lastRow_; }
    int lastColumn() const { return lastColumn_; }
    // Every non-empty cell, row by row, left to right.
    const std::vector<SheetCell>& cells() const { return cells_; }
    // Merged areas (.xlsx only; the .xls library does not report them).
    const std::vector<CellRange>& merges() const { return merges_; }

    // Building, for the readers: add cells in any order (a later value for the
    // same cell wins), then finish().
    void add(int row, int column, CellValue v);
    void addMerge(const CellRange& r) { merges_.push_back(r); }
    std::size_t size() const { return cells_.size(); }
    int64_t textBytes() const { return textBytes_; }
    void finish();

private:
    std::vector<SheetCell> cells_;
    std::vector<CellRange> merges_;
    int lastRow_ = 0;
    int lastColumn_ = 0;
    int64_t textBytes_ = 0;
};

// Reads the first worksheet of the file at `path`, telling .xlsx from .xls by
// content, not by name. On failure the message names the file and the reason
// (missing, not a spreadsheet, password protected, damaged, too large,
// refused as hostile).
Result<SheetData> readFirstSheet(const std::string& path, const ReaderLimits& limits = {});

// The same for a file's bytes already in memory; `shownName` is the name the
// messages use.
Result<SheetData> readFirstSheetFromBytes(std::string_view bytes, const std::string& shownName = "表格",
                                          const ReaderLimits& limits = {});

}  // namespace karvela::spreadsheet
