/*
 * Writes an in-memory Workbook to an .xlsx file through libxlsxwriter. XlsxWriter::write opens the
 * library workbook and runs one SheetWriter per sheet. All the writers share one map from
 * FormatKey to lxw_format, so cells that look alike on any sheet reuse one format. Each
 * SheetWriter writes in a fixed order: columns, rows, merged areas, cells, pictures, then page
 * setup, and it remembers only the first library error. The workbook is closed in every case, and
 * the first error from the sheets or from closing becomes the refusal.
 */
#include "spreadsheet/xlsx_writer.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <tuple>

#include "spreadsheet/workbook.h"

namespace karvela::spreadsheet {

namespace {

// The longest text one cell holds, in bytes (cut at a character boundary).
constexpr std::size_t kMaxTextBytes = 32767;

// Text up to kMaxTextBytes is returned unchanged. Longer text is cut without splitting a UTF-8
// character: the loop steps back while the byte at the cut is a continuation byte (10xxxxxx).
// Example: if a three-byte character starts at 32765, then bytes 32766 and 32767 are continuation
// bytes, n stops at 32765, and 32765 bytes are kept.
std::string fitText(const std::string& s) {
    if (s.size() <= kMaxTextBytes) return s;
    std::size_t n = kMaxTextBytes;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return s.substr(0, n);
}

// libxlsxwriter takes 0 as "no colour"; black has its own value.
lxw_color_t lxwColor(Color c) { return c.rgb == 0 ? static_cast<lxw_color_t>(LXW_COLOR_BLACK) : c.rgb; }

// An invisible line maps to no border whatever its style. Double wins over the weight, and any
// weight other than Hairline, Medium or Thick is written thin.
uint8_t lxwBorder(const BorderLine& l) {
    if (!l.visible()) return LXW_BORDER_NONE;
    if (l.style == LineStyle::Double) return LXW_BORDER_DOUBLE;
    switch (l.weight) {
        case LineWeight::Hairline: return LXW_BORDER_HAIR;
        case LineWeight::Medium: return LXW_BORDER_MEDIUM;
        case LineWeight::Thick: return LXW_BORDER_THICK;
        default: return LXW_BORDER_THIN;
    }
}

// Everything that decides one cell format of the file.
struct FormatKey {
    CellStyle style;
    // The cell's own four sides. They stay empty for row, column and sheet formats.
    BorderLine top, bottom, left, right;
    // The defaulted comparison orders keys field by field, which lets FormatKey be a std::map key.
    // Two cells with an equal style and equal four lines therefore get the same lxw_format.
    auto operator<=>(const FormatKey&) const = default;
};

// The number format a date-time gets when its cell has none.
std::string defaultDateFormat(double serial) {
    // A fractional part above 1e-9 counts as a time of day. Examples: 0.5 gives h:mm, since it is
    // a time alone in [0, 1); 45000.25 gives yyyy-m-d h:mm; 45000 gives yyyy-m-d.
    const bool hasTime = std::fabs(serial - std::floor(serial)) > 1e-9;
    if (serial >= 0 && serial < 1 && hasTime) return "h:mm";
    return hasTime ? "yyyy-m-d h:mm" : "yyyy-m-d";
}

}  // namespace

// Writes one Worksheet into one new libxlsxwriter sheet, reading the worksheet's fields directly.
// It is meant for a single write() call, which sets sheet_ for the private writers.
class XlsxWriter::SheetWriter {
public:
    SheetWriter(lxw_workbook* wb, std::map<FormatKey, lxw_format*>& formats, const Worksheet& ws)
        : wb_(wb), formats_(formats), ws_(ws) {}

    // Returns the cached format for key, or builds one. Only properties that differ from the
    // defaults are set, so a default FormatKey gives a format with nothing set. The new format
    // goes into the shared map, so later sheets reuse it; the library workbook owns it.
    lxw_format* format(const FormatKey& key) {
        auto it = formats_.find(key);
        if (it != formats_.end()) return it->second;
        lxw_format* f = workbook_add_format(wb_);
        const CellStyle& s = key.style;
        if (!s.fontName.empty()) format_set_font_name(f, s.fontName.c_str());
        if (s.fontSize != kDefaultFontSize) format_set_font_size(f, s.fontSize);
        if (s.bold) format_set_bold(f);
        if (s.italic) format_set_italic(f);
        if (s.fontColor) format_set_font_color(f, lxwColor(*s.fontColor));
        switch (s.hAlign) {
            case HAlign::Left: format_set_align(f, LXW_ALIGN_LEFT); break;
            case HAlign::Center: format_set_align(f, LXW_ALIGN_CENTER); break;
            case HAlign::Right: format_set_align(f, LXW_ALIGN_RIGHT); break;
            case HAlign::CenterAcrossSelection: format_set_align(f, LXW_ALIGN_CENTER_ACROSS); break;
            case HAlign::General: break;
        }
        // Vertical alignment uses the same setter with a vertical constant, so it adds to the
        // horizontal alignment set above. Values other than Top and Center set nothing.
        if (s.vAlign == VAlign::Top) format_set_align(f, LXW_ALIGN_VERTICAL_TOP);
        if (s.vAlign == VAlign::Center) format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
        if (s.wrap) format_set_text_wrap(f);
        if (s.shrink) format_set_shrink(f);
        if (s.orientation == kOrientationStacked) format_set_rotation(f, 270);  // the file's "stacked" value
        else if (s.orientation != 0) format_set_rotation(f, static_cast<int16_t>(s.orientation));
        if (!s.numberFormat.empty()) format_set_num_format(f, s.numberFormat.c_str());
        if (s.fill) format_set_bg_color(f, lxwColor(*s.fill));
        // Sets one side's style and colour through the given library setters. An invisible line
        // sets nothing, and a kBlack line keeps the default colour.
        const auto side = [f](const BorderLine& l, void (*setStyle)(lxw_format*, uint8_t),
                              void (*setColor)(lxw_format*, lxw_color_t)) {
            if (!l.visible()) return;
            setStyle(f, lxwBorder(l));
            if (l.color != kBlack) setColor(f, lxwColor(l.color));
        };
        side(key.top, format_set_top, format_set_top_color);
        side(key.bottom, format_set_bottom, format_set_bottom_color);
        side(key.left, format_set_left, format_set_left_color);
        side(key.right, format_set_right, format_set_right_color);
        if (s.diagonalDown.visible()) {
            format_set_diag_type(f, LXW_DIAGONAL_BORDER_DOWN);
            format_set_diag_border(f, lxwBorder(s.diagonalDown));
            if (s.diagonalDown.color != kBlack) format_set_diag_color(f, lxwColor(s.diagonalDown.color));
        }
        formats_.emplace(key, f);
        return f;
    }

    // Builds the format for a row, column or sheet style. It uses the same cache, keyed with four
    // empty lines, so a cell with that style and no lines shares it.
    lxw_format* styleFormat(const CellStyle& s) { return format(FormatKey{s, {}, {}, {}, {}}); }

    // Returns the line stored at (row, column), or an empty BorderLine when there is none.
    // writeCells reads an hLines_ entry at (row, column) as the top of that cell and the bottom of
    // the cell above. It reads a vLines_ entry as the left of that cell and the right of the cell
    // before.
    BorderLine line(const std::map<uint64_t, Worksheet::Line>& lines, int row, int column) const {
        auto it = lines.find(Worksheet::key(row, column));
        return it == lines.end() ? BorderLine{} : it->second.line;
    }

    // The result of a "=SUM(...)" formula over numbers of this sheet, so that
    // programs that do not recalculate on opening still show the total; nullopt
    // for any other formula.
    std::optional<double> evaluate(const std::string& formula, int depth) const {
        // A chain of formulas that refer to formulas, or a cycle, gives up after 8 nested levels.
        if (depth > 8) return std::nullopt;
        std::string f;
        // Spaces and $ are dropped and letters are upper-cased, so "=sum( $A$1:A3 )" becomes
        // "=SUM(A1:A3)".
        for (char ch : formula)
            if (ch != ' ' && ch != '$') f += static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch);
        if (f.rfind("=SUM(", 0) != 0 || f.back() != ')') return std::nullopt;
        const std::string_view args(f.data() + 5, f.size() - 6);
        double sum = 0;
        std::size_t start = 0;
        // Splits args at commas, and empty arguments are skipped. The <= bound lets a trailing
        // empty argument be reached. Example: =SUM(A1:A2,3) with A1 = 2 and A2 holding =SUM(5)
        // gives 2 + 5 + 3 = 10.
        while (start <= args.size()) {
            const std::size_t comma = std::min(args.find(',', start), args.size());
            const std::string_view arg = args.substr(start, comma - start);
            start = comma + 1;
            if (arg.empty()) continue;
            if (auto r = CellRange::parse(arg)) {
                if (r->isWholeRows() || r->isWholeColumns()) return std::nullopt;
                // Scans every cell of the sheet and keeps those inside the range. Values that are
                // neither numbers, date-times nor formulas add nothing. A single formula in the
                // range that cannot be evaluated makes the whole result nullopt.
                for (const auto& [k, c] : ws_.cells_) {
                    const int row = Worksheet::keyRow(k), column = Worksheet::keyColumn(k);
                    if (!r->contains(row, column)) continue;
                    if (c.value.isNumber() || c.value.kind() == ValueKind::DateTime) {
                        sum += c.value.number();
                    } else if (c.value.kind() == ValueKind::Formula) {
                        auto inner = evaluate(c.value.text(), depth + 1);
                        if (!inner) return std::nullopt;
                        sum += *inner;
                    }
                }
                continue;
            }
            char* end = nullptr;
            const std::string text(arg);
            // An argument that is not a range must parse completely as a finite number; anything
            // else gives nullopt.
            const double x = std::strtod(text.c_str(), &end);
            if (end != text.c_str() + text.size() || !std::isfinite(x)) return std::nullopt;
            sum += x;
        }
        return sum;
    }

    // Adds the sheet and writes its parts in order. A null sheet is returned as
    // LXW_ERROR_SHEETNAME_ALREADY_USED. Otherwise every part is attempted, and the first error
    // kept is returned.
    lxw_error write() {
        lxw_worksheet* sheet = workbook_add_worksheet(wb_, ws_.name_.c_str());
        if (!sheet) return LXW_ERROR_SHEETNAME_ALREADY_USED;
        sheet_ = sheet;
        writeColumns();
        // Rows and columns are 1-based here and 0-based in the library, hence the - 1. A row with
        // only a style keeps the default height, and a row with only a height gets a null format.
        for (const auto& r : rowsToWrite()) {
            auto h = ws_.rowHeights_.find(r);
            auto s = ws_.rowStyles_.find(r);
            keep(worksheet_set_row(sheet, static_cast<lxw_row_t>(r - 1),
                                   h == ws_.rowHeights_.end() ? LXW_DEF_ROW_HEIGHT : h->second,
                                   s == ws_.rowStyles_.end() ? nullptr : styleFormat(s->second)));
        }
        // Merged areas first: recording one writes blank cells, which the cells
        // written below then replace.
        for (const auto& m : ws_.merges_)
            keep(worksheet_merge_range(sheet, static_cast<lxw_row_t>(m.firstRow - 1),
                                       static_cast<lxw_col_t>(m.firstColumn - 1),
                                       static_cast<lxw_row_t>(m.lastRow - 1),
                                       static_cast<lxw_col_t>(m.lastColumn - 1), "", nullptr));
        writeCells();
        writePictures();
        writePage();
        return error_;
    }

private:
    // Records only the first failure and lets writing go on, so one bad call does not stop the
    // rest of the sheet but is still reported.
    void keep(lxw_error e) {
        if (e != LXW_NO_ERROR && error_ == LXW_NO_ERROR) error_ = e;
    }

    // Lists each row that has a height, a style or both, once and in ascending order.
    std::set<int> rowsToWrite() const {
        std::set<int> rows;
        for (const auto& [r, h] : ws_.rowHeights_) rows.insert(r);
        for (const auto& [r, s] : ws_.rowStyles_) rows.insert(r);
        return rows;
    }

    // Writes each column that has a width or a style. When the sheet has its own style, it also
    // fills the gaps up to kMaxColumns with the default width and the sheet format. Example:
    // columns {3, 5} on a styled sheet give calls for 1-2, 3, 4, 5 and 6 to kMaxColumns; on an
    // unstyled sheet only 3 and 5 are written.
    void writeColumns() {
        std::set<int> columns;
        for (const auto& [c, w] : ws_.columnWidths_) columns.insert(c);
        for (const auto& [c, s] : ws_.columnStyles_) columns.insert(c);
        lxw_format* sheetFormat = ws_.sheetStyled_ ? styleFormat(ws_.sheetStyle_) : nullptr;
        int next = 1;  // first column not yet written
        const auto gap = [&](int upTo) {
            // An empty gap, where upTo < next, writes nothing.
            if (sheetFormat && upTo >= next)
                keep(worksheet_set_column(sheet_, static_cast<lxw_col_t>(next - 1), static_cast<lxw_col_t>(upTo - 1),
                                          LXW_DEF_COL_WIDTH, sheetFormat));
        };
        for (int c : columns) {
            gap(c - 1);
            auto w = ws_.columnWidths_.find(c);
            auto s = ws_.columnStyles_.find(c);
            // A column's own style wins; otherwise the column gets the sheet format, or none.
            lxw_format* f = s != ws_.columnStyles_.end() ? styleFormat(s->second) : sheetFormat;
            keep(worksheet_set_column(sheet_, static_cast<lxw_col_t>(c - 1), static_cast<lxw_col_t>(c - 1),
                                      w == ws_.columnWidths_.end() ? LXW_DEF_COL_WIDTH : w->second, f));
            next = c + 1;
        }
        gap(kMaxColumns);
    }

    // Collects the positions to write, then writes each one with a format made of its style and
    // the four lines around it. Positions come from cells_ and from the cells on both sides of
    // every line.
    void writeCells() {
        // Every cell with a value or a look, and every cell that draws a line.
        std::set<uint64_t> positions;
        for (const auto& [k, c] : ws_.cells_) positions.insert(k);
        // Adds a cell beside a line, within the sheet bounds. The owning side is always added; the
        // other side is added only if it already has a cell entry. Example: an hLines_ entry at
        // (4, 2) with ownerAfter true always adds (4, 2), and adds (3, 2) only if that cell
        // exists.
        const auto withLine = [&](int row, int column, bool owner) {
            if (row < 1 || row > kMaxRows || column < 1 || column > kMaxColumns) return;
            const uint64_t k = Worksheet::key(row, column);
            if (owner || ws_.cells_.count(k)) positions.insert(k);
        };
        for (const auto& [k, l] : ws_.hLines_) {
            const int r = Worksheet::keyRow(k), c = Worksheet::keyColumn(k);
            withLine(r, c, l.ownerAfter);
            withLine(r - 1, c, !l.ownerAfter);
        }
        for (const auto& [k, l] : ws_.vLines_) {
            const int r = Worksheet::keyRow(k), c = Worksheet::keyColumn(k);
            withLine(r, c, l.ownerAfter);
            withLine(r, c - 1, !l.ownerAfter);
        }

        for (uint64_t k : positions) {
            const int row = Worksheet::keyRow(k), column = Worksheet::keyColumn(k);
            auto it = ws_.cells_.find(k);
            const CellValue empty;
            const CellValue& v = it == ws_.cells_.end() ? empty : it->second.value;
            // A position with no cell entry takes baseStyle(row, column), so a cell written only
            // for its border keeps that look.
            FormatKey key{it == ws_.cells_.end() ? ws_.baseStyle(row, column) : it->second.style,
                          line(ws_.hLines_, row, column), line(ws_.hLines_, row + 1, column),
                          line(ws_.vLines_, row, column), line(ws_.vLines_, row, column + 1)};
            // A date-time without its own number format gets one from defaultDateFormat, so it
            // does not show as a bare serial number.
            if (v.kind() == ValueKind::DateTime && key.style.numberFormat.empty())
                key.style.numberFormat = defaultDateFormat(v.number());
            const bool plain = key == FormatKey{};
            // A position is skipped only when it has no value, a default style, no lines and a
            // default base style. If the base style is not default, a blank with the default
            // format is still written, so the row or column look does not reach this cell.
            if (v.isEmpty() && plain && ws_.baseStyle(row, column) == CellStyle{}) continue;
            lxw_format* f = format(key);
            const auto r = static_cast<lxw_row_t>(row - 1);
            const auto c = static_cast<lxw_col_t>(column - 1);
            switch (v.kind()) {
                case ValueKind::Text:
                case ValueKind::Error: keep(worksheet_write_string(sheet_, r, c, fitText(v.text()).c_str(), f)); break;
                case ValueKind::Integer:
                case ValueKind::Float:
                case ValueKind::DateTime: keep(worksheet_write_number(sheet_, r, c, v.number(), f)); break;
                // A Boolean is stored as a number, and any non-zero value counts as true.
                case ValueKind::Boolean: keep(worksheet_write_boolean(sheet_, r, c, v.number() != 0, f)); break;
                case ValueKind::Formula: {
                    const std::string text = fitText(v.text());
                    // A formula that evaluate can compute is written together with its result; any
                    // other formula is written without a result.
                    if (auto result = evaluate(text, 0))
                        keep(worksheet_write_formula_num(sheet_, r, c, text.c_str(), f, *result));
                    else
                        keep(worksheet_write_formula(sheet_, r, c, text.c_str(), f));
                    break;
                }
                // An empty position is written as a blank that carries the format, which is how
                // cells with only a border or only a base style appear.
                case ValueKind::Empty: keep(worksheet_write_blank(sheet_, r, c, f)); break;
            }
        }
    }

    void writePictures() {
        for (const Picture& p : ws_.pictures_) {
            lxw_image_options opt{};
            // libxlsxwriter shows pixels * scale * 96 / dpi screen pixels of 0.75 points.
            opt.x_scale = p.width * p.dpiX / (72.0 * p.pixelWidth);
            opt.y_scale = p.height * p.dpiY / (72.0 * p.pixelHeight);
            opt.description = const_cast<char*>("");
            keep(worksheet_insert_image_buffer_opt(
                sheet_, static_cast<lxw_row_t>(p.row - 1), static_cast<lxw_col_t>(p.column - 1),
                reinterpret_cast<const unsigned char*>(p.data.data()), p.data.size(), &opt));
        }
    }

    void writePage() {
        const PageSetup& page = ws_.page_;
        // Paper sizes outside 1..255 do not fit the uint8_t argument and are left unset.
        if (page.paperSize > 0 && page.paperSize <= 255)
            worksheet_set_paper(sheet_, static_cast<uint8_t>(page.paperSize));
        if (page.orientation == Orientation::Landscape) worksheet_set_landscape(sheet_);
        if (page.orientation == Orientation::Portrait) worksheet_set_portrait(sheet_);
        // Fitting is set when either count is positive. Each count is clamped to 0..32767 to fit
        // uint16_t.
        if (page.fitPagesWide > 0 || page.fitPagesTall > 0)
            worksheet_fit_to_pages(sheet_, static_cast<uint16_t>(std::clamp(page.fitPagesWide, 0, 32767)),
                                   static_cast<uint16_t>(std::clamp(page.fitPagesTall, 0, 32767)));
        // Margins are clamped to 0..49 inches, and NaN or infinite values become 0.
        const auto inches = [](double m) { return std::isfinite(m) ? std::clamp(m, 0.0, 49.0) : 0.0; };
        worksheet_set_margins(sheet_, inches(page.leftMargin), inches(page.rightMargin), inches(page.topMargin),
                              inches(page.bottomMargin));
        // The header and footer margins travel with (empty) header and footer texts.
        if (page.headerMargin != 0.3 || page.footerMargin != 0.3) {
            // Runs only when either margin differs from 0.3. Each margin is kept at no less than
            // 0.001.
            lxw_header_footer_options header{}, footer{};
            header.margin = std::max(inches(page.headerMargin), 0.001);
            footer.margin = std::max(inches(page.footerMargin), 0.001);
            keep(worksheet_set_header_opt(sheet_, "", &header));
            keep(worksheet_set_footer_opt(sheet_, "", &footer));
        }
        if (page.centerHorizontally) worksheet_center_horizontally(sheet_);
        if (page.centerVertically) worksheet_center_vertically(sheet_);
        // A zoom of 100 and visible gridlines are not written.
        if (ws_.zoom_ != 100) worksheet_set_zoom(sheet_, static_cast<uint16_t>(ws_.zoom_));
        if (!ws_.gridlines_) worksheet_gridlines(sheet_, LXW_HIDE_ALL_GRIDLINES);
    }

    lxw_workbook* wb_;
    // Shared with the writers of the other sheets and owned by XlsxWriter::write.
    std::map<FormatKey, lxw_format*>& formats_;
    const Worksheet& ws_;
    lxw_worksheet* sheet_ = nullptr;
    // Holds the first library error, and stays LXW_NO_ERROR while none has occurred.
    lxw_error error_ = LXW_NO_ERROR;
};

// Creates the file at path, writes the sheets in order and closes the workbook. Writing stops
// after the first sheet that fails.
Status XlsxWriter::write(const Workbook& book, const std::string& path) {
    lxw_workbook_options options{};
    // Constant-memory mode needs cells written row by row. It is off because merges are written
    // before cells, and positions are not written in row order.
    options.constant_memory = LXW_FALSE;
    lxw_workbook* wb = workbook_new_opt(path.c_str(), &options);
    if (!wb) return refuse("内存不足。");
    std::map<FormatKey, lxw_format*> formats;
    lxw_error error = LXW_NO_ERROR;
    // A book with no sheets is written as a placeholder Workbook with one added sheet.
    Workbook placeholder;
    const Workbook& source = book.sheetCount() > 0 ? book : placeholder;
    if (book.sheetCount() == 0) placeholder.addSheet();
    for (int i = 0; i < source.sheetCount() && error == LXW_NO_ERROR; ++i)
        error = SheetWriter(wb, formats, source.sheet(i)).write();
    const lxw_error closed = workbook_close(wb);  // frees the workbook in every case
    // The close result counts only when the sheets wrote without error, so the earliest failure is
    // the one reported.
    if (error == LXW_NO_ERROR) error = closed;
    if (error != LXW_NO_ERROR) return refuse(lxw_strerror(error));
    return Status::ok();
}

}  // namespace karvela::spreadsheet
