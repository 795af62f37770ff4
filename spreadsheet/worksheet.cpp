/*
 * Keeps one sheet's contents in ordered maps keyed by row and column, so cells come out row by
 * row, left to right. Styles are stored at three levels (whole sheet, whole rows or columns,
 * single cells), and a cell copies its base style only when it is first created. Range objects and
 * the writer reach the private maps through friendship, and the helpers here are what they build
 * on: touch creates cells, forEachCell visits the cells that exist, applyStyle spreads a format
 * change over the right levels, and usedRange and clipToUsed turn whole rows or columns into
 * finite areas. Column widths can also be estimated from the displayed text.
 */
#include "spreadsheet/worksheet.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "common/text.h"
#include "spreadsheet/image_info.h"
#include "spreadsheet/range.h"
#include "spreadsheet/workbook.h"

namespace karvela::spreadsheet {

Worksheet::Worksheet(Workbook& book, std::string name) : book_(&book), name_(std::move(name)) {}

// The sheet itself is skipped, so renaming a sheet to its own name with different letter case is
// allowed.
bool Worksheet::nameTaken(const std::string& name) const {
    for (const auto& other : book_->sheets_)
        if (other.get() != this && equalsNoCase(other->name_, name)) return true;
    return false;
}

Status Worksheet::setName(const std::string& name) {
    if (name.empty()) return refuse("工作表名称不能为空。");
    if (utf8Length(name) > kMaxSheetNameLength) return refuse("工作表名称“" + name + "”超过31个字符。");
    if (name.find_first_of(":\\/?*[]") != std::string::npos)
        return refuse("工作表名称“" + name + "”不能含有 : \\ / ? * [ ] 这些字符。");
    if (name.front() == '\'' || name.back() == '\'')
        return refuse("工作表名称“" + name + "”不能以单引号开头或结尾。");
    if (nameTaken(name)) return refuse("已有名为“" + name + "”的工作表。");
    name_ = name;
    return Status::ok();
}

Status Worksheet::setZoom(int percent) {
    if (percent < 10 || percent > 400) return refuse("显示比例须在10%到400%之间。");
    zoom_ = percent;
    return Status::ok();
}

Range Worksheet::cell(int row, int column) { return Range(*this, CellRange::cell(row, column)); }
Range Worksheet::range(int row1, int column1, int row2, int column2) {
    return Range(*this, CellRange::of(row1, column1, row2, column2));
}
Range Worksheet::range(const CellRange& bounds) { return Range(*this, bounds); }
// A bad reference asserts in debug builds; in builds without asserts it falls back to a
// default-constructed CellRange.
Range Worksheet::range(std::string_view a1) {
    const auto parsed = CellRange::parse(a1);
    assert(parsed && "not an A1 reference");
    return Range(*this, parsed.value_or(CellRange{}));
}
Range Worksheet::rows(int first, int last) { return Range(*this, CellRange::rows(first, last)); }
Range Worksheet::row(int r) { return rows(r, r); }
Range Worksheet::columns(int first, int last) { return Range(*this, CellRange::columns(first, last)); }
Range Worksheet::column(int c) { return columns(c, c); }

const CellStyle& Worksheet::baseStyle(int row, int column) const {
    if (auto it = rowStyles_.find(row); it != rowStyles_.end()) return it->second;
    if (auto it = columnStyles_.find(column); it != columnStyles_.end()) return it->second;
    return sheetStyle_;
}

// The base style is copied only when the cell is created. Later changes to its row, column or
// sheet reach the cell through applyStyle's visit of existing cells.
Worksheet::Cell& Worksheet::touch(int row, int column) {
    assert(row >= 1 && row <= kMaxRows && column >= 1 && column <= kMaxColumns);
    auto [it, inserted] = cells_.try_emplace(key(row, column));
    if (inserted) it->second.style = baseStyle(row, column);
    return it->second;
}

// Two strategies are used, and the cheaper one is chosen. If the range spans more rows than there
// are cells, every cell is tested; otherwise each row is searched. A key is row << 16 | column, so
// the map orders cells row by row, and the cells of one row between two columns lie between
// lower_bound(key(row, first)) and upper_bound(key(row, last)). For example, a whole-column range
// with 500 cells scans those 500 cells instead of searching every row of the sheet.
void Worksheet::forEachCell(const CellRange& r, const std::function<void(int, int, Cell&)>& f) {
    if (static_cast<std::size_t>(r.rowCount()) > cells_.size()) {
        for (auto& [k, c] : cells_)
            if (r.contains(keyRow(k), keyColumn(k))) f(keyRow(k), keyColumn(k), c);
        return;
    }
    for (int row = r.firstRow; row <= r.lastRow; ++row) {
        auto it = cells_.lower_bound(key(row, r.firstColumn));
        const auto end = cells_.upper_bound(key(row, r.lastColumn));
        for (; it != end; ++it) f(row, keyColumn(it->first), it->second);
    }
}

// Whole rows or columns change the stored row or column style, which starts from the sheet style
// if none exists yet, and then change only cells that already exist, so no empty cells are
// created. Only a bounded rectangle creates every one of its cells through touch.
void Worksheet::applyStyle(const CellRange& r, const std::function<void(CellStyle&)>& f) {
    const auto onCells = [&](int, int, Cell& c) { f(c.style); };
    if (r.isWholeRows() && r.isWholeColumns()) {
        f(sheetStyle_);
        sheetStyled_ = true;
        for (auto& [row, s] : rowStyles_) f(s);
        for (auto& [column, s] : columnStyles_) f(s);
        forEachCell(r, onCells);
    } else if (r.isWholeRows()) {
        for (int row = r.firstRow; row <= r.lastRow; ++row)
            f(rowStyles_.try_emplace(row, sheetStyle_).first->second);
        forEachCell(r, onCells);
    } else if (r.isWholeColumns()) {
        for (int column = r.firstColumn; column <= r.lastColumn; ++column)
            f(columnStyles_.try_emplace(column, sheetStyle_).first->second);
        forEachCell(r, onCells);
    } else {
        for (int row = r.firstRow; row <= r.lastRow; ++row)
            for (int column = r.firstColumn; column <= r.lastColumn; ++column) f(touch(row, column).style);
    }
}

// Starts with the bounds inverted (first at the maximum, last at 1), so the first cell taken sets
// all four bounds.
std::optional<CellRange> Worksheet::usedRange() const {
    if (cells_.empty() && hLines_.empty() && vLines_.empty()) return std::nullopt;
    int r1 = kMaxRows, c1 = kMaxColumns, r2 = 1, c2 = 1;
    const auto take = [&](int r, int c) {
        r = std::clamp(r, 1, kMaxRows);
        c = std::clamp(c, 1, kMaxColumns);
        r1 = std::min(r1, r);
        r2 = std::max(r2, r);
        c1 = std::min(c1, c);
        c2 = std::max(c2, c);
    };
    for (const auto& [k, c] : cells_) take(keyRow(k), keyColumn(k));
    // A line is drawn by the cell that owns it.
    for (const auto& [k, l] : hLines_) take(l.ownerAfter ? keyRow(k) : keyRow(k) - 1, keyColumn(k));
    for (const auto& [k, l] : vLines_) take(keyRow(k), l.ownerAfter ? keyColumn(k) : keyColumn(k) - 1);
    return CellRange::of(r1, c1, r2, c2);
}

std::optional<CellRange> Worksheet::clipToUsed(const CellRange& r) const {
    // A bounded rectangle is returned unchanged. Only whole rows or columns are cut down to the
    // used area, or become nullopt when they miss it.
    if (!r.isWholeRows() && !r.isWholeColumns()) return r;
    const auto used = usedRange();
    if (!used || !used->intersects(r)) return std::nullopt;
    return CellRange::of(std::max(r.firstRow, used->firstRow), std::max(r.firstColumn, used->firstColumn),
                         std::min(r.lastRow, used->lastRow), std::min(r.lastColumn, used->lastColumn));
}

CellValue Worksheet::value(int row, int column) const {
    auto it = cells_.find(key(row, column));
    return it == cells_.end() ? CellValue() : it->second.value;
}

CellStyle Worksheet::style(int row, int column) const {
    auto it = cells_.find(key(row, column));
    return it == cells_.end() ? baseStyle(row, column) : it->second.style;
}

BorderLine Worksheet::border(int row, int column, Side side) const {
    // Each line is stored under the cell after it. The right side of (3, 2) is the vertical line
    // keyed (3, 3), and its bottom is the horizontal line keyed (4, 2).
    const std::map<uint64_t, Line>& lines = (side == Side::Left || side == Side::Right) ? vLines_ : hLines_;
    uint64_t k = 0;
    switch (side) {
        case Side::Left: k = key(row, column); break;
        case Side::Right: k = key(row, column + 1); break;
        case Side::Top: k = key(row, column); break;
        case Side::Bottom: k = key(row + 1, column); break;
    }
    auto it = lines.find(k);
    return it == lines.end() ? BorderLine{} : it->second.line;
}

std::optional<CellRange> Worksheet::mergedArea(int row, int column) const {
    for (const auto& m : merges_)
        if (m.contains(row, column)) return m;
    return std::nullopt;
}

void Worksheet::removeMergesIntersecting(const CellRange& r) {
    std::erase_if(merges_, [&](const CellRange& m) { return m.intersects(r); });
}

double Worksheet::rowHeight(int row) const {
    auto it = rowHeights_.find(row);
    return it == rowHeights_.end() ? kDefaultRowHeight : it->second;
}

void Worksheet::setRowHeight(int row, double points) {
    assert(row >= 1 && row <= kMaxRows);
    // NaN or infinity resets the row to the default height instead of being clamped.
    rowHeights_[row] = std::isfinite(points) ? std::clamp(points, 0.0, 409.0) : kDefaultRowHeight;
}

double Worksheet::columnWidth(int column) const {
    auto it = columnWidths_.find(column);
    return it == columnWidths_.end() ? kDefaultColumnWidth : it->second;
}

void Worksheet::setColumnWidth(int column, double characters) {
    assert(column >= 1 && column <= kMaxColumns);
    columnWidths_[column] = std::isfinite(characters) ? std::clamp(characters, 0.0, 255.0) : kDefaultColumnWidth;
}

namespace {

// Width of a character in units of a digit of the default font: East Asian
// wide characters take two.
double charUnits(char32_t c) {
    const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
                      (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                      (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                      (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
    if (wide) return 2.0;
    if (c >= 'A' && c <= 'Z') return 1.2;
    return 1.0;
}

// The width of the longest line of a text in character units.
double textUnits(const std::string& text) {
    // Decodes UTF-8 by its lead byte. A sequence cut off by the end of the text, or a stray
    // continuation byte, counts as one single-byte character of width 1.0. For example, "中文\nAB"
    // measures 4.0 on the first line and 2.4 on the second, giving 4.0.
    double best = 0, line = 0;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        char32_t c = b;
        std::size_t n = 1;
        if (b >= 0xF0) n = 4;
        else if (b >= 0xE0) n = 3;
        else if (b >= 0xC0) n = 2;
        if (n > 1 && i + n <= text.size()) {
            // 0x7F >> n keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for
            // three, 0x07 for four. Each continuation byte then adds six bits.
            c = b & (0x7F >> n);
            for (std::size_t j = 1; j < n; ++j) c = (c << 6) | (static_cast<unsigned char>(text[i + j]) & 0x3F);
        } else {
            n = 1;
        }
        i += n;
        if (c == '\n') {
            best = std::max(best, line);
            line = 0;
        } else if (c != '\r') {
            line += charUnits(c);
        }
    }
    return std::max(best, line);
}

std::string shownText(const CellValue& v) {
    switch (v.kind()) {
        case ValueKind::Text: return v.text();
        case ValueKind::Integer:
        case ValueKind::Float: {
            std::string s = formatNumber(v.number());
            return s.size() > 11 ? s.substr(0, 11) : s;  // spreadsheets show about 11 digits
        }
        // Text lines are measured the way this function formats them, so a cell's width follows
        // its displayed form.
        case ValueKind::DateTime: return formatDateTime(v.number());
        case ValueKind::Boolean: return v.number() != 0 ? "TRUE" : "FALSE";
        case ValueKind::Error: return v.text();
        default: return {};
    }
}

}  // namespace

void Worksheet::autoFitColumns() {
    const auto used = usedRange();
    if (used) autoFitColumns(used->firstColumn, used->lastColumn);
}

void Worksheet::autoFitColumns(int first, int last) {
    std::map<int, double> widest;
    for (const auto& [k, c] : cells_) {
        const int row = keyRow(k), column = keyColumn(k);
        // Empty cells, rotated text and cells of areas merged across columns do not count toward a
        // column's width.
        if (column < first || column > last || c.value.isEmpty() || c.style.orientation != 0) continue;
        if (auto m = mergedArea(row, column); m && m->columnCount() > 1) continue;
        const std::string text = shownText(c.value);
        if (text.empty()) continue;
        // Width scales with font size against the default, and bold adds 10%. For example, "Total"
        // at the default size, not bold, measures 1.2 + 4 = 5.2 units, and the column becomes
        // ceil(6.2) = 7 characters.
        double units = textUnits(text) * c.style.fontSize / kDefaultFontSize;
        if (c.style.bold) units *= 1.1;
        double& w = widest[column];
        w = std::max(w, units);
    }
    // Only columns with at least one counted cell are resized; the other columns in first..last
    // keep their widths.
    for (const auto& [column, units] : widest) setColumnWidth(column, std::ceil(units + 1.0));
}

Result<int> Worksheet::insertPicture(int row, int column, std::string imageBytes) {
    assert(row >= 1 && row <= kMaxRows && column >= 1 && column <= kMaxColumns);
    const auto info = probeImage(imageBytes);
    if (!info) return refuse("图片格式不支持（只能插入PNG或JPEG图片）。");
    Picture p;
    p.row = row;
    p.column = column;
    p.data = std::move(imageBytes);
    p.type = info->type;
    p.pixelWidth = info->width;
    p.pixelHeight = info->height;
    p.dpiX = info->dpiX;
    p.dpiY = info->dpiY;
    // Natural size in points is pixels × 72 / dpi: 960 pixels at 96 dpi give 720 points.
    p.width = info->width * 72.0 / info->dpiX;
    p.height = info->height * 72.0 / info->dpiY;
    pictures_.push_back(std::move(p));
    // The index is the picture's position in pictures_, which setPictureSize expects.
    return static_cast<int>(pictures_.size()) - 1;
}

void Worksheet::setPictureSize(int index, double width, double height) {
    assert(index >= 0 && index < static_cast<int>(pictures_.size()));
    assert(width > 0 && height > 0);
    Picture& p = pictures_.at(static_cast<std::size_t>(index));
    p.width = width;
    p.height = height;
}

}  // namespace karvela::spreadsheet
