/*
 * Converts between column numbers and letters, A1 text and CellRange values. parse splits the text
 * at the first colon and reads each side with parsePart into an optional row and column. It then
 * picks a single cell, a rectangle, whole columns or whole rows from the parts present. Every
 * result is built through of, which orders the corners and asserts the sheet limits.
 */
#include "spreadsheet/cell_ref.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace karvela::spreadsheet {

std::string colTilStr(int column) {
    std::string letters;
    while (column > 0) {
        // Column letters count in base 26 with no zero digit, hence the -1 at each step: 28 gives
        // digit 1 ('B') and leaves 1, which gives 'A', so "AB".
        const int digit = (column - 1) % 26;
        letters.insert(letters.begin(), static_cast<char>('A' + digit));
        column = (column - 1) / 26;
    }
    return letters;
}

int columnNumber(std::string_view letters) {
    // More than three letters is refused up front, which also keeps n far from overflow; "XFD" is
    // 24*676 + 6*26 + 4 = 16384, the last column, and "XFE" returns 0.
    if (letters.empty() || letters.size() > 3) return 0;
    int n = 0;
    for (char ch : letters) {
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
        if (ch < 'A' || ch > 'Z') return 0;
        n = n * 26 + (ch - 'A' + 1);
    }
    return n <= kMaxColumns ? n : 0;
}

std::string cellName(int row, int column) { return colTilStr(column) + std::to_string(row); }

CellRange CellRange::of(int row1, int column1, int row2, int column2) {
    assert(row1 >= 1 && row1 <= kMaxRows && row2 >= 1 && row2 <= kMaxRows);
    assert(column1 >= 1 && column1 <= kMaxColumns && column2 >= 1 && column2 <= kMaxColumns);
    CellRange r;
    r.firstRow = std::min(row1, row2);
    r.lastRow = std::max(row1, row2);
    r.firstColumn = std::min(column1, column2);
    r.lastColumn = std::max(column1, column2);
    return r;
}

CellRange CellRange::rows(int first, int last) { return of(first, 1, last, kMaxColumns); }

CellRange CellRange::columns(int first, int last) { return of(1, first, kMaxRows, last); }

namespace {

// One side of a reference: letters, digits or both, each optionally behind '$'.
struct RefPart {
    int row = 0;     // 0 when absent
    int column = 0;  // 0 when absent
};

std::optional<RefPart> parsePart(std::string_view s) {
    RefPart part;
    std::size_t i = 0;
    auto skipDollar = [&] {
        if (i < s.size() && s[i] == '$') ++i;
    };
    skipDollar();
    std::size_t start = i;
    while (i < s.size() && ((s[i] >= 'A' && s[i] <= 'Z') || (s[i] >= 'a' && s[i] <= 'z'))) ++i;
    if (i > start) {
        part.column = columnNumber(s.substr(start, i - start));
        if (part.column == 0) return std::nullopt;
        skipDollar();
    }
    start = i;
    long row = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        row = row * 10 + (s[i] - '0');
        // Checked after each digit, so the value never grows past one digit beyond kMaxRows;
        // leading zeros pass, and "A03" reads as row 3.
        if (row > kMaxRows) return std::nullopt;
        ++i;
    }
    // Anything after the digits, such as "3A" or a second colon, rejects the part.
    if (i != s.size()) return std::nullopt;
    if (i > start) {
        if (row < 1) return std::nullopt;
        part.row = static_cast<int>(row);
    }
    if (part.row == 0 && part.column == 0) return std::nullopt;
    return part;
}

}  // namespace

std::optional<CellRange> CellRange::parse(std::string_view text) {
    const auto colon = text.find(':');
    const auto a = parsePart(text.substr(0, colon));
    if (!a) return std::nullopt;
    if (colon == std::string_view::npos) {
        // With no colon, substr(0, npos) is the whole text, and it must name a full cell; a bare
        // "B" or "3" is refused.
        if (a->row == 0 || a->column == 0) return std::nullopt;
        return cell(a->row, a->column);
    }
    const auto b = parsePart(text.substr(colon + 1));
    if (!b) return std::nullopt;
    const bool aCell = a->row && a->column, bCell = b->row && b->column;
    if (aCell && bCell) return of(a->row, a->column, b->row, b->column);
    if (!a->row && !b->row) return columns(a->column, b->column);          // "A:C"
    if (!a->column && !b->column) return rows(a->row, b->row);             // "3:5"
    // A cell paired with a bare row or column, such as "A1:C", fits none of the shapes.
    return std::nullopt;
}

std::string CellRange::a1() const {
    // Whole rows and columns come out as full corners: rows(3, 5) gives "A3:XFD5", not "3:5".
    if (isSingleCell()) return cellName(firstRow, firstColumn);
    return cellName(firstRow, firstColumn) + ":" + cellName(lastRow, lastColumn);
}

}  // namespace karvela::spreadsheet
