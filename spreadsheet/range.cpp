/*
 * Carries out Range's writes on the Worksheet it points to, reaching directly into the sheet's
 * cell map, its border-line maps and its merge list. Values and borders are first cut to the used
 * part of the sheet by clipToUsed, while formats go through applyStyle over the whole bounds. Text
 * bound for the file passes through cleanText. Border lines live outside the cells, in hLines_ and
 * vLines_, keyed by the cell whose top or left edge they form, and copyTo moves cells, lines and
 * merged areas together.
 */
#include "spreadsheet/range.h"

#include <cassert>
#include <utility>

namespace karvela::spreadsheet {

namespace {

// Text as a spreadsheet file can hold it: invalid UTF-8 becomes U+FFFD, and the
// control characters XML cannot carry (all below 0x20 but tab, line feed and
// carriage return) and the non-characters U+FFFE/U+FFFF are dropped.
std::string cleanText(std::string s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            if (b >= 0x20 || b == '\t' || b == '\n' || b == '\r') out += static_cast<char>(b);
            ++i;
            continue;
        }
        // The lead byte gives the sequence length. Continuation bytes 0x80..0xBF and the lead
        // bytes 0xC0 and 0xC1, which could only start overlong forms, give 0 and end as U+FFFD.
        std::size_t n = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
        // 0x7F >> n masks the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three
        // and 0x07 for four.
        char32_t c = n ? (b & (0x7F >> n)) : 0;
        bool ok = n && i + n <= s.size();
        for (std::size_t j = 1; ok && j < n; ++j) {
            const unsigned char t = static_cast<unsigned char>(s[i + j]);
            if ((t & 0xC0) != 0x80) ok = false;
            c = (c << 6) | (t & 0x3F);
        }
        // Rejects overlong three- and four-byte forms, UTF-16 surrogates and values past U+10FFFF;
        // a two-byte form cannot be overlong because its lead is at least 0xC2.
        if (ok && ((n == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) || (n == 4 && (c < 0x10000 || c > 0x10FFFF))))
            ok = false;
        // Only the bad lead byte is consumed, so the bytes after it are read afresh: E2 28 becomes
        // U+FFFD followed by "(".
        if (!ok) {
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        if (c != 0xFFFE && c != 0xFFFF) out.append(s, i, n);
        i += n;
    }
    return out;
}

}  // namespace

Range& Range::setValue(const CellValue& v) {
    // Whole-row or whole-column bounds are cut down to the used part of the sheet; when nothing is
    // used there, nothing is written.
    const auto target = sheet_->clipToUsed(bounds_);
    if (!target) return *this;
    CellValue value = v.kind() == ValueKind::Text ? CellValue::text(cleanText(v.text())) : v;
    // Rebuilding through CellValue::formula keeps the Formula kind, because cleaning never removes
    // the leading "=".
    if (value.kind() == ValueKind::Formula) value = CellValue::formula(cleanText(value.text()));
    // Cells hidden inside a merged area (all but its top left one) stay empty.
    std::vector<CellRange> merged;
    // Only the merged areas that touch the target are kept, so the per-cell check below scans a
    // short list.
    for (const auto& m : sheet_->merges_)
        if (m.intersects(*target)) merged.push_back(m);
    const auto hidden = [&](int row, int column) {
        for (const auto& m : merged)
            if (m.contains(row, column)) return row != m.firstRow || column != m.firstColumn;
        return false;
    };
    for (int row = target->firstRow; row <= target->lastRow; ++row)
        for (int column = target->firstColumn; column <= target->lastColumn; ++column) {
            if (hidden(row, column)) continue;
            // Clearing never creates cells. A missing entry is skipped, and an entry whose style
            // equals what baseStyle gives for that position holds nothing more once its value is
            // cleared, so it is erased.
            if (value.isEmpty()) {
                auto it = sheet_->cells_.find(Worksheet::key(row, column));
                if (it == sheet_->cells_.end()) continue;
                it->second.value = CellValue();
                if (it->second.style == sheet_->baseStyle(row, column)) sheet_->cells_.erase(it);
            } else {
                // Writing goes through touch, which yields an entry for the position; only its
                // value is replaced and its style is left alone.
                sheet_->touch(row, column).value = value;
            }
        }
    return *this;
}

CellValue Range::value() const { return sheet_->value(bounds_.firstRow, bounds_.firstColumn); }

Range& Range::merge() {
    // Dissolving first means a new area never overlaps an old one; a single cell still dissolves
    // what it touches before returning.
    sheet_->removeMergesIntersecting(bounds_);
    if (bounds_.isSingleCell()) return *this;
    sheet_->merges_.push_back(bounds_);
    sheet_->forEachCell(bounds_, [&](int row, int column, Worksheet::Cell& c) {
        if (row != bounds_.firstRow || column != bounds_.firstColumn) c.value = CellValue();
    });
    return *this;
}

Range& Range::unmerge() {
    sheet_->removeMergesIntersecting(bounds_);
    return *this;
}

// Any overlap counts, not only containment, so a single cell inside a merged area reports true.
bool Range::isMerged() const {
    for (const auto& m : sheet_->merges_)
        if (m.intersects(bounds_)) return true;
    return false;
}

Range& Range::setHAlign(HAlign a) {
    sheet_->applyStyle(bounds_, [a](CellStyle& s) { s.hAlign = a; });
    return *this;
}
Range& Range::setVAlign(VAlign a) {
    sheet_->applyStyle(bounds_, [a](CellStyle& s) { s.vAlign = a; });
    return *this;
}
Range& Range::setWrap(bool on) {
    sheet_->applyStyle(bounds_, [on](CellStyle& s) { s.wrap = on; });
    return *this;
}
Range& Range::setShrink(bool on) {
    sheet_->applyStyle(bounds_, [on](CellStyle& s) { s.shrink = on; });
    return *this;
}
Range& Range::setOrientation(int orientation) {
    // The assert flags a bad angle in debug builds, and the check after it ignores the call in
    // release builds.
    assert(orientation == kOrientationStacked || (orientation >= -90 && orientation <= 90));
    if (orientation != kOrientationStacked && (orientation < -90 || orientation > 90)) return *this;
    sheet_->applyStyle(bounds_, [orientation](CellStyle& s) { s.orientation = orientation; });
    return *this;
}
Range& Range::setNumberFormat(std::string format) {
    // Number format and font name text are cleaned like cell text before they reach the style of
    // each cell.
    format = cleanText(std::move(format));
    sheet_->applyStyle(bounds_, [&format](CellStyle& s) { s.numberFormat = format; });
    return *this;
}
Range& Range::setFontName(std::string name) {
    name = cleanText(std::move(name));
    sheet_->applyStyle(bounds_, [&name](CellStyle& s) { s.fontName = name; });
    return *this;
}
Range& Range::setFontSize(double points) {
    // Sizes outside 1..409 points are handled the same way as bad angles.
    assert(points >= 1 && points <= 409);
    if (!(points >= 1 && points <= 409)) return *this;
    sheet_->applyStyle(bounds_, [points](CellStyle& s) { s.fontSize = points; });
    return *this;
}
Range& Range::setBold(bool on) {
    sheet_->applyStyle(bounds_, [on](CellStyle& s) { s.bold = on; });
    return *this;
}
Range& Range::setItalic(bool on) {
    sheet_->applyStyle(bounds_, [on](CellStyle& s) { s.italic = on; });
    return *this;
}
Range& Range::setFontColor(Color c) {
    sheet_->applyStyle(bounds_, [c](CellStyle& s) { s.fontColor = c; });
    return *this;
}
Range& Range::setFill(Color c) {
    sheet_->applyStyle(bounds_, [c](CellStyle& s) { s.fill = c; });
    return *this;
}
Range& Range::clearFill() {
    sheet_->applyStyle(bounds_, [](CellStyle& s) { s.fill.reset(); });
    return *this;
}

// Applies change to each border line the choice covers. change gets a copy of the stored line, or
// a default line, together with a flag telling whether the line existed; a result that is not
// visible is removed and anything else is stored.
void Range::changeLines(BorderIndex which, const std::function<void(BorderLine&, bool)>& change) {
    const auto clipped = sheet_->clipToUsed(bounds_);
    if (!clipped) return;
    const CellRange r = *clipped;
    using Lines = std::map<uint64_t, Worksheet::Line>;
    // ownerAfter is true for lines on the range's top or left side and for lines inside it, and
    // false for its bottom and right edges, which sit at key lastRow + 1 or lastColumn + 1.
    const auto at = [&](Lines& lines, int row, int column, bool ownerAfter) {
        const uint64_t k = Worksheet::key(row, column);
        auto it = lines.find(k);
        BorderLine line = it == lines.end() ? BorderLine{} : it->second.line;
        change(line, it != lines.end());
        if (!line.visible()) {
            if (it != lines.end()) lines.erase(it);
        } else {
            lines[k] = Worksheet::Line{line, ownerAfter};
        }
    };
    auto& h = sheet_->hLines_;
    auto& v = sheet_->vLines_;
    switch (which) {
        case BorderIndex::DiagonalDown:
            // Diagonals belong to a cell's style rather than to the shared line maps, so they go
            // through applyStyle; a hidden result is reset to the default line.
            sheet_->applyStyle(r, [&](CellStyle& s) {
                const bool existed = s.diagonalDown.visible();
                change(s.diagonalDown, existed);
                if (!s.diagonalDown.visible()) s.diagonalDown = BorderLine{};
            });
            break;
        case BorderIndex::EdgeLeft:
            for (int row = r.firstRow; row <= r.lastRow; ++row) at(v, row, r.firstColumn, true);
            break;
        case BorderIndex::EdgeRight:
            // The right edge is keyed by the column after the range: for B2:D4 it is the vertical
            // lines at column 5, rows 2..4.
            for (int row = r.firstRow; row <= r.lastRow; ++row) at(v, row, r.lastColumn + 1, false);
            break;
        case BorderIndex::EdgeTop:
            for (int column = r.firstColumn; column <= r.lastColumn; ++column) at(h, r.firstRow, column, true);
            break;
        case BorderIndex::EdgeBottom:
            for (int column = r.firstColumn; column <= r.lastColumn; ++column) at(h, r.lastRow + 1, column, false);
            break;
        case BorderIndex::InsideVertical:
            for (int row = r.firstRow; row <= r.lastRow; ++row)
                for (int column = r.firstColumn + 1; column <= r.lastColumn; ++column) at(v, row, column, true);
            break;
        case BorderIndex::InsideHorizontal:
            for (int row = r.firstRow + 1; row <= r.lastRow; ++row)
                for (int column = r.firstColumn; column <= r.lastColumn; ++column) at(h, row, column, true);
            break;
        case BorderIndex::Outline:
            // Outline and Inside recurse into their parts, and each part clips the bounds again.
            for (auto edge : {BorderIndex::EdgeLeft, BorderIndex::EdgeTop, BorderIndex::EdgeBottom,
                              BorderIndex::EdgeRight})
                changeLines(edge, change);
            break;
        case BorderIndex::Inside:
            changeLines(BorderIndex::InsideVertical, change);
            changeLines(BorderIndex::InsideHorizontal, change);
            break;
    }
}

Range& Range::setBorder(BorderIndex which, LineStyle style, LineWeight weight) {
    // A new line is black, while an existing line keeps its colour. None in either argument sets
    // the style to None, and changeLines then drops the line if visible() reports it hidden.
    changeLines(which, [style, weight](BorderLine& l, bool existed) {
        if (style == LineStyle::None || weight == LineWeight::None) {
            l.style = LineStyle::None;
            return;
        }
        if (!existed) l.color = kBlack;
        l.style = style;
        l.weight = weight;
    });
    return *this;
}

Range& Range::setBorderWeight(BorderIndex which, LineWeight weight) {
    changeLines(which, [weight](BorderLine& l, bool existed) {
        if (weight == LineWeight::None) {
            l.style = LineStyle::None;
            return;
        }
        // continuous(weight) supplies the style and colour of a new line; an existing line keeps
        // both.
        if (!existed) l = BorderLine::continuous(weight);
        l.weight = weight;
    });
    return *this;
}

Range& Range::setBorderColor(BorderIndex which, Color color) {
    changeLines(which, [color](BorderLine& l, bool existed) {
        if (!existed) l = BorderLine::continuous(LineWeight::Thin);
        l.color = color;
    });
    return *this;
}

// Whole-column bounds would reach every row, so they are cut down to the used rows; with no used
// range, nothing changes.
Range& Range::setRowHeight(double points) {
    CellRange r = bounds_;
    if (r.isWholeColumns()) {
        const auto used = sheet_->usedRange();
        if (!used) return *this;
        r.firstRow = used->firstRow;
        r.lastRow = used->lastRow;
    }
    for (int row = r.firstRow; row <= r.lastRow; ++row) sheet_->setRowHeight(row, points);
    return *this;
}

Range& Range::setColumnWidth(double characters) {
    CellRange r = bounds_;
    if (r.isWholeRows()) {
        const auto used = sheet_->usedRange();
        if (!used) return *this;
        r.firstColumn = used->firstColumn;
        r.lastColumn = used->lastColumn;
    }
    for (int column = r.firstColumn; column <= r.lastColumn; ++column) sheet_->setColumnWidth(column, characters);
    return *this;
}

Range& Range::autoFitColumns() {
    sheet_->autoFitColumns(bounds_.firstColumn, bounds_.lastColumn);
    return *this;
}

void Range::copyTo(int row, int column) const {
    Worksheet& ws = *sheet_;
    const auto clipped = ws.clipToUsed(bounds_);
    if (!clipped) return;
    const CellRange src = *clipped;
    // The offset comes from the unclipped bounds, so clipping moves source and target alike. For
    // example, bounds B2:D9 clipped to B2:D4 and copied to (10, 6) give offsets 8 and 4 and the
    // target F10:H12.
    const int dr = row - bounds_.firstRow, dc = column - bounds_.firstColumn;
    if (dr == 0 && dc == 0) return;
    assert(src.firstRow + dr >= 1 && src.lastRow + dr <= kMaxRows);
    assert(src.firstColumn + dc >= 1 && src.lastColumn + dc <= kMaxColumns);
    // The asserts flag a target off the sheet in debug builds; release builds return without any
    // change.
    if (src.firstRow + dr < 1 || src.lastRow + dr > kMaxRows || src.firstColumn + dc < 1 ||
        src.lastColumn + dc > kMaxColumns)
        return;
    const CellRange dst = CellRange::of(src.firstRow + dr, src.firstColumn + dc, src.lastRow + dr,
                                        src.lastColumn + dc);

    // Take everything from the source first: the target may overlap it.
    std::vector<std::pair<uint64_t, Worksheet::Cell>> cells;
    // Cells are copied into the list with their target keys already computed, so the source stays
    // readable until the writes below.
    ws.forEachCell(src, [&](int r, int c, Worksheet::Cell& cell) {
        cells.emplace_back(Worksheet::key(r + dr, c + dc), cell);
    });
    using LineList = std::vector<std::pair<uint64_t, Worksheet::Line>>;
    LineList hLines, vLines;
    // Takes horizontal lines from the source's top edge row through the row after its last row,
    // within its columns.
    for (const auto& [k, l] : ws.hLines_) {
        const int r = Worksheet::keyRow(k), c = Worksheet::keyColumn(k);
        if (r < src.firstRow || r > src.lastRow + 1 || c < src.firstColumn || c > src.lastColumn) continue;
        // An edge line becomes the copy's own.
        const bool ownerAfter = r == src.firstRow ? true : r == src.lastRow + 1 ? false : l.ownerAfter;
        // Row kMaxRows + 1 is allowed, because it holds the bottom edge of the sheet's last row.
        if (r + dr <= kMaxRows + 1) hLines.emplace_back(Worksheet::key(r + dr, c + dc), Worksheet::Line{l.line, ownerAfter});
    }
    for (const auto& [k, l] : ws.vLines_) {
        const int r = Worksheet::keyRow(k), c = Worksheet::keyColumn(k);
        if (r < src.firstRow || r > src.lastRow || c < src.firstColumn || c > src.lastColumn + 1) continue;
        const bool ownerAfter = c == src.firstColumn ? true : c == src.lastColumn + 1 ? false : l.ownerAfter;
        if (c + dc <= kMaxColumns + 1) vLines.emplace_back(Worksheet::key(r + dr, c + dc), Worksheet::Line{l.line, ownerAfter});
    }
    std::vector<CellRange> merges;
    // Only areas wholly inside the source are copied; areas that cross its edge are left out.
    for (const auto& m : ws.merges_)
        if (src.contains(m))
            merges.push_back(CellRange::of(m.firstRow + dr, m.firstColumn + dc, m.lastRow + dr, m.lastColumn + dc));

    // Clear the target: its cells, the lines inside it, the areas it overlaps.
    std::vector<uint64_t> doomed;
    // Target cells are erased along with their styles. Keys are collected first so that cells_ is
    // not changed while forEachCell walks it.
    ws.forEachCell(dst, [&](int r, int c, Worksheet::Cell&) { doomed.push_back(Worksheet::key(r, c)); });
    for (uint64_t k : doomed) ws.cells_.erase(k);
    // Only lines strictly inside the target are erased. Its outer edge lines stay unless the copy
    // brings a line for the same key.
    std::erase_if(ws.hLines_, [&](const auto& e) {
        const int r = Worksheet::keyRow(e.first), c = Worksheet::keyColumn(e.first);
        return r > dst.firstRow && r <= dst.lastRow && c >= dst.firstColumn && c <= dst.lastColumn;
    });
    std::erase_if(ws.vLines_, [&](const auto& e) {
        const int r = Worksheet::keyRow(e.first), c = Worksheet::keyColumn(e.first);
        return r >= dst.firstRow && r <= dst.lastRow && c > dst.firstColumn && c <= dst.lastColumn;
    });
    ws.removeMergesIntersecting(dst);

    // Map assignment replaces any entry at the same key, which is how copied cells and edge lines
    // override what the target kept.
    for (auto& [k, cell] : cells) ws.cells_[k] = std::move(cell);
    for (auto& [k, line] : hLines) ws.hLines_[k] = line;
    for (auto& [k, line] : vLines) ws.vLines_[k] = line;
    for (const auto& m : merges) ws.merges_.push_back(m);
}

}  // namespace karvela::spreadsheet
