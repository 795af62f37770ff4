// Range: a rectangle of a worksheet to write and format, the way exports think
// of a sheet ("A1:F1 merged, size 30, centred"). Every setter applies to each
// cell of the rectangle and returns the range, so calls chain. Whole rows and
// whole columns take formats (cells written there later inherit them), row
// heights and column widths; values and borders on them are confined to the
// used part of the sheet.
#pragma once

#include <string>

#include "spreadsheet/worksheet.h"

namespace karvela::spreadsheet {

class Range {
public:
    Range(Worksheet& sheet, const CellRange& bounds) : sheet_(&sheet), bounds_(bounds) {}

    const CellRange& bounds() const { return bounds_; }
    Worksheet& sheet() const { return *sheet_; }

    // Values: every cell of the range takes the value, except the cells hidden
    // inside a merged area (all but its top left cell), which stay empty.
    Range& setValue(const CellValue& v);
    Range& setText(std::string s) { return setValue(CellValue::text(std::move(s))); }
    Range& setNumber(double x) { return setValue(CellValue::number(x)); }
    Range& setDateTime(double serial) { return setValue(CellValue::dateTime(serial)); }
    // A text beginning with "=" is a formula; anything else is written as text.
    Range& setFormula(std::string f) { return setValue(CellValue::formula(std::move(f))); }
    Range& clearContents() { return setValue(CellValue()); }
    // The value of the first (top left) cell.
    CellValue value() const;

    // Merges the range into one area, keeping the top left value and clearing the
    // others; merged areas it overlaps are dissolved first. A single cell stays
    // unmerged.
    Range& merge();
    // Dissolves every merged area that overlaps the range.
    Range& unmerge();
    // True when some merged area overlaps the range.
    bool isMerged() const;

    Range& setHAlign(HAlign a);
    Range& setVAlign(VAlign a);
    Range& setWrap(bool on);
    Range& setShrink(bool on);
    // -90..90 degrees, or kOrientationStacked (255) for vertical stacked text.
    Range& setOrientation(int orientation);
    Range& setNumberFormat(std::string format);
    Range& setFontName(std::string name);
    Range& setFontSize(double points);
    Range& setBold(bool on);
    Range& setItalic(bool on);
    Range& setFontColor(Color c);
    Range& setFill(Color c);
    Range& clearFill();

    // Border lines of the range. LineWeight::None or LineStyle::None removes the
    // lines; a line keeps its colour when only style and weight change.
    Range& setBorder(BorderIndex which, LineStyle style, LineWeight weight);
    // Changes only the weight (None removes); a missing line appears continuous.
    Range& setBorderWeight(BorderIndex which, LineWeight weight);
    // Changes only the colour; a missing line appears continuous and thin.
    Range& setBorderColor(BorderIndex which, Color color);

    // Every row / column of the range.
    Range& setRowHeight(double points);
    Range& setColumnWidth(double characters);
    Range& autoFitColumns();

    // Copies values, formats, border lines and merged areas of the range to the
    // same-sized rectangle whose top left cell is (row, column); the copy may
    // overlap the source. Row heights, column widths and pictures stay: callers
    // copy those they need. The target must fit on the sheet.
    void copyTo(int row, int column) const;

private:
    void changeLines(BorderIndex which, const std::function<void(BorderLine&, bool existed)>& change);

    Worksheet* sheet_;
    CellRange bounds_;
};

}  // namespace karvela::spreadsheet
