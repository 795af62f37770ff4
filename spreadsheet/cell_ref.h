// Cell addresses of a worksheet: column letters, A1 references and rectangular
// ranges. Rows and columns are 1-based everywhere in the spreadsheet layer; a
// range always holds first <= last in both directions and lies inside the
// sheet limits (kMaxRows x kMaxColumns), whole rows and whole columns included.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace karvela::spreadsheet {

// The largest sheet the .xlsx format holds.
inline constexpr int kMaxRows = 1048576;
inline constexpr int kMaxColumns = 16384;

// Column letters of a 1-based column number: 1 -> "A", 26 -> "Z", 27 -> "AA",
// 703 -> "AAA". Returns "" for a number below 1.
std::string colTilStr(int column);

// The column number of letters, case-insensitive ("A" -> 1, "ab" -> 28); 0 when
// the text is empty, holds anything but letters or lies beyond kMaxColumns.
int columnNumber(std::string_view letters);

// "B3" for row 3, column 2.
std::string cellName(int row, int column);

struct CellRange {
    int firstRow = 1;
    int firstColumn = 1;
    int lastRow = 1;
    int lastColumn = 1;

    // A range from two corners in any order. Asserts that both lie on the sheet.
    static CellRange of(int row1, int column1, int row2, int column2);
    static CellRange cell(int row, int column) { return of(row, column, row, column); }
    // Whole rows `first`..`last` (every column) and whole columns (every row).
    static CellRange rows(int first, int last);
    static CellRange columns(int first, int last);

    // Parses "B3", "A1:C4", "$A$1:$C$4", whole columns "A:C" and whole rows "3:5"
    // (case-insensitive, corners in any order). nullopt for anything else or an
    // address beyond the sheet limits.
    static std::optional<CellRange> parse(std::string_view text);

    int rowCount() const { return lastRow - firstRow + 1; }
    int columnCount() const { return lastColumn - firstColumn + 1; }
    bool isSingleCell() const { return firstRow == lastRow && firstColumn == lastColumn; }
    bool isWholeRows() const { return firstColumn == 1 && lastColumn == kMaxColumns; }
    bool isWholeColumns() const { return firstRow == 1 && lastRow == kMaxRows; }
    bool contains(int row, int column) const {
        return row >= firstRow && row <= lastRow && column >= firstColumn && column <= lastColumn;
    }
    bool contains(const CellRange& other) const {
        return contains(other.firstRow, other.firstColumn) && contains(other.lastRow, other.lastColumn);
    }
    bool intersects(const CellRange& other) const {
        return firstRow <= other.lastRow && other.firstRow <= lastRow && firstColumn <= other.lastColumn &&
               other.firstColumn <= lastColumn;
    }
    // "B3" for one cell, else "A1:C4".
    std::string a1() const;

    auto operator<=>(const CellRange&) const = default;
};

}  // namespace karvela::spreadsheet
