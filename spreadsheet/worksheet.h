// Worksheet: one sheet of the in-memory workbook that every export fills and
// then saves as .xlsx: cell values and looks, merged areas, border lines, row
// heights and column widths, pictures and page setup. Everything written can
// be read back, so an export can copy a finished frame or size rows from it.
//
// Invariants:
//  1. Rows and columns are 1-based and inside kMaxRows x kMaxColumns.
//  2. Merged areas never overlap and never are a single cell.
//  3. A border line between two cells is stored once (as the line above a row or
//     left of a column), so the two cells can never disagree about it.
//  4. A cell created after a whole row, a whole column or the whole sheet was
//     formatted starts from that format (row before column before sheet).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "spreadsheet/cell_ref.h"
#include "spreadsheet/cell_style.h"
#include "spreadsheet/cell_value.h"

namespace karvela::spreadsheet {

class Range;
class Workbook;

// Paper codes of the page setup (the numbers spreadsheets use).
inline constexpr int kPaperA3 = 8;
inline constexpr int kPaperA4 = 9;
inline constexpr int kPaperA5 = 11;

enum class Orientation { Default = 0, Portrait = 1, Landscape = 2 };

struct PageSetup {
    int paperSize = 0;  // 0 = the printer's default, else a paper code (1..255)
    Orientation orientation = Orientation::Default;
    // Fit the printout to this many pages wide and tall ("zoom off"); both 0 prints
    // at full size, 0 in one direction alone means as many pages as needed.
    int fitPagesWide = 0;
    int fitPagesTall = 0;
    // Margins in inches.
    double leftMargin = 0.7, rightMargin = 0.7, topMargin = 0.75, bottomMargin = 0.75;
    double headerMargin = 0.3, footerMargin = 0.3;
    bool centerHorizontally = false;
    bool centerVertically = false;

    void fitToPages(int wide, int tall) {
        fitPagesWide = wide;
        fitPagesTall = tall;
    }
};

enum class ImageType { Png, Jpeg };

// A picture placed with its top left corner at a cell.
struct Picture {
    int row = 1;
    int column = 1;
    std::string data;  // the image file's bytes
    ImageType type = ImageType::Png;
    int pixelWidth = 0;
    int pixelHeight = 0;
    double dpiX = 96, dpiY = 96;
    // Shown size in points; an inserted picture starts at its natural size.
    double width = 0;
    double height = 0;
};

inline constexpr double kDefaultRowHeight = 15;       // points
inline constexpr double kDefaultColumnWidth = 8.43;   // characters
inline constexpr int kMaxSheetNameLength = 31;

class Worksheet {
public:
    Worksheet(Workbook& book, std::string name);
    Worksheet(const Worksheet&) = delete;
    Worksheet& operator=(const Worksheet&) = delete;

    const std::string& name() const { return name_; }
    // Renames the sheet. Refuses an empty name, one longer than 31 characters,
    // one holding any of : \ / ? * [ ] or beginning or ending with an apostrophe,
    // and a name another sheet of the workbook has (letter case ignored).
    Status setName(const std::string& name);

    bool gridlines() const { return gridlines_; }
    void setGridlines(bool shown) { gridlines_ = shown; }
    int zoom() const { return zoom_; }
    // Sheet view zoom in percent, 10..400; anything else is refused.
    Status setZoom(int percent);

    // Ranges to write and format (see range.h). Bad coordinates are programming
    // errors: they assert.
    Range cell(int row, int column);
    Range range(int row1, int column1, int row2, int column2);
    Range range(const CellRange& bounds);
    Range range(std::string_view a1);
    Range rows(int first, int last);
    Range row(int r);
    Range columns(int first, int last);
    Range column(int c);

    // The value of a cell; empty when unset.
    CellValue value(int row, int column) const;
    // The look of a cell (of its row, column or sheet when the cell was never written).
    CellStyle style(int row, int column) const;
    // The border line on one side of a cell (style None when there is none).
    BorderLine border(int row, int column, Side side) const;
    // The merged area holding a cell, if any.
    std::optional<CellRange> mergedArea(int row, int column) const;
    const std::vector<CellRange>& merges() const { return merges_; }
    // The smallest range holding every written or formatted cell; nullopt when none.
    std::optional<CellRange> usedRange() const;

    // Row height in points and column width in characters; the default when unset.
    double rowHeight(int row) const;
    void setRowHeight(int row, double points);  // clamped to 0..409
    double columnWidth(int column) const;
    void setColumnWidth(int column, double characters);  // clamped to 0..255
    // Widens or narrows every column that holds values to fit its longest text
    // (cells of areas merged across columns are left out, as spreadsheets do).
    void autoFitColumns();
    void autoFitColumns(int first, int last);

    // Places a picture (PNG or JPEG bytes) at a cell at its natural size and
    // returns its index. Refuses bytes that are no PNG or JPEG image.
    Result<int> insertPicture(int row, int column, std::string imageBytes);
    const std::vector<Picture>& pictures() const { return pictures_; }
    // Width and height in points of a picture; both must be positive.
    void setPictureSize(int index, double width, double height);

    PageSetup& pageSetup() { return page_; }
    const PageSetup& pageSetup() const { return page_; }

private:
    friend class Range;
    friend class XlsxWriter;

    struct Cell {
        CellValue value;
        CellStyle style;
    };
    // A border line between two cells; `ownerAfter` says which cell set it last:
    // the cell below (or right of) the line, else the cell above (or left).
    struct Line {
        BorderLine line;
        bool ownerAfter = true;
    };

    static uint64_t key(int row, int column) {
        return (static_cast<uint64_t>(row) << 16) | static_cast<uint64_t>(column);
    }
    static int keyRow(uint64_t k) { return static_cast<int>(k >> 16); }
    static int keyColumn(uint64_t k) { return static_cast<int>(k & 0xFFFF); }

    const CellStyle& baseStyle(int row, int column) const;
    Cell& touch(int row, int column);
    // Calls f for every existing cell inside the range.
    void forEachCell(const CellRange& r, const std::function<void(int, int, Cell&)>& f);
    void applyStyle(const CellRange& r, const std::function<void(CellStyle&)>& f);
    // The range clipped to the used area (whole rows or columns included); nullopt when empty.
    std::optional<CellRange> clipToUsed(const CellRange& r) const;
    void removeMergesIntersecting(const CellRange& r);
    bool nameTaken(const std::string& name) const;

    Workbook* book_;
    std::string name_;
    bool gridlines_ = true;
    int zoom_ = 100;
    std::map<uint64_t, Cell> cells_;
    std::map<uint64_t, Line> hLines_;  // line above cell (row, column)
    std::map<uint64_t, Line> vLines_;  // line left of cell (row, column)
    std::vector<CellRange> merges_;
    std::map<int, double> rowHeights_;
    std::map<int, double> columnWidths_;
    std::map<int, CellStyle> rowStyles_;
    std::map<int, CellStyle> columnStyles_;
    CellStyle sheetStyle_;
    bool sheetStyled_ = false;
    std::vector<Picture> pictures_;
    PageSetup page_;
};

}  // namespace karvela::spreadsheet
