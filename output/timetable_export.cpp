/*
 * Lays out printable timetables on spreadsheet worksheets. The constructor turns the model's
 * periods and public periods into an ordered entry list and a position per period, from which
 * slotCell, lastRow and lastColumn derive both layouts: layout 1 puts days in row pairs and
 * entries in columns, layout 2 puts periods in row pairs and days in columns. build walks the
 * selection and for each sheet runs buildFrame, copyFrame when the paper takes two tables,
 * applyPageSetup and fillTable, which writes one table into a frame at an offset. The free
 * functions give the paper list, margin checks, size budgets, border styles and entry list.
 */
#include "output/timetable_export.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "common/text.h"
#include "spreadsheet/range.h"

namespace karvela::output {

using spreadsheet::BorderIndex;
using spreadsheet::BorderLine;
using spreadsheet::Color;
using spreadsheet::HAlign;
using spreadsheet::LineStyle;
using spreadsheet::LineWeight;
using spreadsheet::Range;
using spreadsheet::VAlign;
using spreadsheet::Worksheet;
using timetable::kHalfFree;
using timetable::kNone;

const std::array<PaperArrangement, 6>& paperArrangements() {
    static const std::array<PaperArrangement, 6> list = {{
        {"A4", "纸张：A4横向", spreadsheet::kPaperA4, true, 1, false, false},
        {"A4L", "纸张：A4纵向一页内印两个表", spreadsheet::kPaperA4, false, 2, false, false},
        {"A5", "纸张：A5横向（A5纸为A4纸的一半）", spreadsheet::kPaperA5, true, 1, false, false},
        {"A42", "纸张：A4纵向", spreadsheet::kPaperA4, false, 1, true, false},
        {"A4L2", "纸张：A4横向一页内印两个表", spreadsheet::kPaperA4, true, 2, true, true},
        {"A52", "纸张：A4纵向（A5纸为A4纸的一半）", spreadsheet::kPaperA5, false, 1, true, false},
    }};
    return list;
}

// Linear search by code; an unknown code gives nullptr, which the constructor stores and build
// refuses with "未知的纸张".
const PaperArrangement* paperArrangement(std::string_view code) {
    for (const auto& p : paperArrangements())
        if (code == p.code) return &p;
    return nullptr;
}

// Every margin must be non-negative and each opposite pair strictly shorter than the paper side,
// so margins summing exactly to the side fail.
bool leavesPrintableArea(const Margins& m, double paperWidth, double paperHeight) {
    return m.top >= 0 && m.bottom >= 0 && m.left >= 0 && m.right >= 0 && m.top + m.bottom < paperHeight &&
           m.left + m.right < paperWidth;
}

namespace {
// Nearest whole number, halves to even (the default rounding mode of nearbyint).
int roundHalfEven(double x) { return static_cast<int>(std::nearbyint(x)); }
}  // namespace

// Each budget scales the length left between the margins linearly. With every margin 10: Hw =
// 190*380/190 = 380, Ww = 277*119/277 = 119, Ht = 277*600/277 = 600, Wt = 190*74/190 = 74. The
// frame builders take Ht and Wt on tall papers and Hw and Ww otherwise.
SizeBudgets sizeBudgets(const Margins& m) {
    SizeBudgets b;
    b.Hw = roundHalfEven((210 - m.top - m.bottom) * 380 / 190);
    b.Ww = roundHalfEven((297 - m.left - m.right) * 119 / 277);
    b.Ht = roundHalfEven((297 - m.top - m.bottom) * 600 / 277);
    b.Wt = roundHalfEven((210 - m.left - m.right) * 74 / 190);
    return b;
}

// Values 0, 2 and 3 pick their lines; any other value, 1 included, gives the medium continuous
// line, and outerLineLabel maps the values the same way.
BorderLine outerLine(int outLine) {
    switch (outLine) {
        case 0: return {LineStyle::Continuous, LineWeight::Thick};
        case 2: return {LineStyle::Double, LineWeight::Thick};
        case 3: return {LineStyle::Continuous, LineWeight::Thin};
        default: return {LineStyle::Continuous, LineWeight::Medium};
    }
}

const char* outerLineLabel(int outLine) {
    switch (outLine) {
        case 0: return "外边框:巨粗";
        case 2: return "外边框:双线";
        case 3: return "外边框:细线";
        default: return "外边框:粗线";
    }
}

std::vector<DayEntry> dayEntries(const model::SchoolModel& m) {
    const int N = m.PeriodsPerDay();
    // Block of period i: 1 up to mor, 2 up to mor+aft, 3 beyond; with mor 4 and aft 3, periods 1–4
    // are block 1, 5–7 block 2, 8 onward block 3.
    auto noon = [&](int i) { return i <= m.mor ? 1 : i <= m.mor + m.aft ? 2 : 3; };
    std::vector<DayEntry> out;
    auto addPublic = [&](int k) {
        if (m.PublicTime[k].empty()) return;
        // Before period 1, and right after the morning, a public period belongs
        // to the block of the period that follows it.
        const bool opensNext = (k == 0 || k == m.mor) && k + 1 <= N;
        // Example with mor 4: a public period at k 0 joins block 1 with period 1, one at k 4 joins
        // block 2 with period 5, and one at k 7 stays in period 7's block. An empty PublicTime[k]
        // adds no entry.
        out.push_back({true, k, opensNext ? noon(k + 1) : noon(std::max(k, 1))});
    };
    // With no periods the list stays empty, even when PublicTime[0] is set.
    if (N == 0) return out;
    addPublic(0);
    // Entries run public 0, period 1, public 1, period 2 and so on, the order both layouts place
    // them in.
    for (int i = 1; i <= N; ++i) {
        out.push_back({false, i, noon(i)});
        addPublic(i);
    }
    return out;
}

bool anyPeriodTimes(const model::SchoolModel& m) {
    // Indices run from 0 to PeriodsPerDay, stopping early at the end of TimeStr.
    for (int i = 0; i <= m.PeriodsPerDay() && i < static_cast<int>(m.TimeStr.size()); ++i)
        if (!m.TimeStr[i].empty() || !m.PublicTimeStr[i].empty()) return true;
    return false;
}

namespace {

// Indexed by block 1–3 with index 0 unused; the second set breaks the words over lines for layout
// 2's narrow first column.
const char* kNoonTitles1[] = {"", "上　　午", "下　　午", "晚　　习"};
const char* kNoonTitles2[] = {"", "上\n\n午", "下\n\n午", "晚\n\n习"};

void setFont(Range r, const FontChoice& f) {
    r.setFontName(f.name).setFontSize(f.size).setBold(f.bold).setItalic(f.italic);
}

void setOverflow(Range r, int bigFont) {
    // bigFont 2 wraps, 1 shrinks to fit, any other value does neither.
    r.setWrap(bigFont == 2).setShrink(bigFont == 1);
}

void setOuter(Range r, BorderIndex which, const BorderLine& line) { r.setBorder(which, line.style, line.weight); }

// Letters a combined lesson's class list drops ("初一(1)班;初一(2)班" → "初一(1);初一(2)").
std::string withoutGradeWords(std::string s) {
    for (const char* w : {"年", "级", "班", " ", "　"}) s = replaceAll(std::move(s), w, "");
    return s;
}

}  // namespace

TimetableExport::TimetableExport(const timetable::TimetableState& state, TimetableExportOptions options)
    : s_(state), o_(std::move(options)) {
    const model::SchoolModel& m = s_.model();
    paper_ = paperArrangement(o_.paper);
    N_ = m.PeriodsPerDay();
    D_ = m.theDay;
    entries_ = dayEntries(m);
    P_ = 0;
    // Indexed by period number 1..N_; slot 0 stays 0.
    periodPos_.assign(static_cast<std::size_t>(N_) + 1, 0);
    // Layout 1 starts at column 2 with one column per entry; layout 2 starts at row 5 with two
    // rows per period and one per public period. Example in layout 2 with public 0, period 1,
    // period 2: the public row is 5, period 1 starts at 6, period 2 at 8, and P_ is 1.
    int pos = o_.layout == 2 ? 5 : 2;
    for (const DayEntry& e : entries_) {
        if (e.isPublic) ++P_;
        else periodPos_[e.index] = pos;
        pos += o_.layout == 2 && !e.isPublic ? 2 : 1;
    }
}

// Layout 1 keeps column 1 for days and one column per entry after it; layout 2 keeps columns 1–3
// for block and period labels and one column per day after them.
int TimetableExport::lastColumn() const { return o_.layout == 2 ? D_ + 3 : 1 + static_cast<int>(entries_.size()); }
// Layout 1 ends at the second row of the last day, 2*D_+6; layout 2 at 4 plus two rows per period
// and one per public period, so N_ 8 and P_ 2 end at row 22.
int TimetableExport::lastRow() const { return o_.layout == 2 ? 2 * N_ + P_ + 4 : 2 * D_ + 6; }

// Gives the first of the slot's two rows; the second is row + 1 in both layouts, and at shifts the
// cell into the second table's frame.
std::pair<int, int> TimetableExport::slotCell(int d, int i, Offset at) const {
    if (o_.layout == 2) return {periodPos_[i] + at.row, 3 + d + at.column};
    return {2 * d + 5 + at.row, periodPos_[i] + at.column};
}

TimetableExport::Offset TimetableExport::secondOffset() const {
    // Side by side the copy starts one past a spacer column; stacked it starts three rows after
    // the last, leaving the note row and a spacer row between.
    if (!paper_ || paper_->tablesPerSheet < 2) return {};
    if (paper_->sideBySide) return {0, lastColumn() + 1};
    return {lastRow() + 2, 0};
}

void TimetableExport::placeSchoolName(Worksheet& ws, Offset at) const {
    if (!o_.schoolPicturePng.empty()) {
        // Called from buildFrame and from copyFrame, so each frame gets its own picture at its row
        // 3.
        auto index = ws.insertPicture(3 + at.row, 1 + at.column, o_.schoolPicturePng);
        if (!index) return;  // a picture the writer cannot take is left out, as a failed sheet format is
        const auto& pic = ws.pictures()[static_cast<std::size_t>(*index)];
        const double height = 13.5;
        // The height is fixed at 13.5 and the width keeps the picture's ratio, so a 200 by 100
        // picture becomes 27 by 13.5; with no height it is made square.
        const double width = pic.height > 0 ? pic.width * height / pic.height : height;
        ws.setPictureSize(*index, width, height);
    } else if (!o_.schoolName.empty() && at.row == 0 && at.column == 0) {
        // As text the name is part of the frame and travels with its copy.
        ws.cell(3, 1).setText(o_.schoolName).setHAlign(HAlign::Left);
    }
}

void TimetableExport::buildFrame(Worksheet& ws) const {
    if (o_.layout == 2) buildFrame2(ws);
    else buildFrame1(ws);
    placeSchoolName(ws, {});
    // The note sits in the row under the table, which copyFrame carries along with the frame.
    const int noteRow = lastRow() + 1;
    ws.cell(noteRow, 1).setText(o_.note).setFontSize(10);
    ws.setGridlines(false);
}

// The part both layouts share: the sheet's alignment and fonts, the title and
// subtitle lines (楷体 when the caller found it) and the right-aligned row 3.
void TimetableExport::writeFrameHead(Worksheet& ws, int Lr, int Lc) const {
    // Settings go from broad to narrow so later ranges override earlier ones: all cells shrink and
    // centre, rows from 3 take 黑体 12, and row 3 ends top- and right-aligned without shrinking,
    // where fillTable puts the table name in the last column.
    ws.range(1, 1, Lr, Lc).setShrink(true).setHAlign(HAlign::Center).setVAlign(VAlign::Center);
    ws.range(3, 1, Lr, Lc).setFontName("黑体").setFontSize(12);
    Range title = ws.range(1, 1, 1, Lc).merge().setText(kTimetableTitle).setFontSize(30);
    Range subtitle = ws.range(2, 1, 2, Lc).merge().setText(o_.subtitle).setFontSize(12);
    if (!o_.kaiTiName.empty()) {
        title.setFontName(o_.kaiTiName);
        subtitle.setFontName(o_.kaiTiName);
    }
    ws.range(3, 1, 3, Lc).setVAlign(VAlign::Top).setHAlign(HAlign::Right).setShrink(false);
}

void TimetableExport::buildFrame1(Worksheet& ws) const {
    const model::SchoolModel& m = s_.model();
    const int Lc = lastColumn(), Lr = lastRow();
    const SizeBudgets budget = sizeBudgets(o_.margins);
    // A null paper_ counts as not tall; build refuses that case before any frame is made.
    const bool tall = paper_ && paper_->tall;
    const int H = tall ? budget.Ht : budget.Hw, W = tall ? budget.Wt : budget.Ww;
    const BorderLine outer = outerLine(o_.outLine);
    const bool both = o_.showFirst && o_.showSecond;

    writeFrameHead(ws, Lr, Lc);
    ws.range(4, 1, 6, 1)
        .merge()
        .setText("　　时间\n\n\n　星期")
        .setHAlign(HAlign::Left)
        .setShrink(false)
        .setWrap(true)
        .setBorder(BorderIndex::DiagonalDown, LineStyle::Continuous, LineWeight::Thin);

    // Borders first: the second line's top edge is taken away below.
    for (int block = 1; block <= 3; ++block) {
        // c1 and c2 become the first and last columns of this block's entries; c1 left at 0 means
        // the block has none and is skipped.
        int c1 = 0, c2 = 0;
        for (std::size_t e = 0; e < entries_.size(); ++e)
            if (entries_[e].block == block) {
                const int c = 2 + static_cast<int>(e);
                if (!c1) c1 = c;
                c2 = c;
            }
        if (!c1) continue;
        Range r = ws.range(4, c1, Lr, c2);
        r.setBorder(BorderIndex::Outline, LineStyle::Continuous, LineWeight::Thin)
            .setBorder(BorderIndex::InsideHorizontal, LineStyle::Continuous, LineWeight::Thin)
            .setBorder(BorderIndex::InsideVertical, LineStyle::Continuous, LineWeight::Thin);
        // The outer line on each block's left edge marks where morning, afternoon and evening
        // meet.
        setOuter(r, BorderIndex::EdgeLeft, outer);
        // The block title is written only when NoonJieshu gives the block periods.
        if (m.NoonJieshu[block] > 0) ws.range(4, c1, 4, c2).merge().setText(kNoonTitles1[block]);
    }
    ws.range(4, 1, Lr, 1).setBorder(BorderIndex::InsideHorizontal, LineStyle::Continuous, LineWeight::Thin);
    // An outer line under row 6 separates the header rows from the days.
    setOuter(ws.range(6, 1, 6, Lc), BorderIndex::EdgeBottom, outer);
    setOuter(ws.range(4, 1, Lr, Lc), BorderIndex::Outline, outer);

    for (std::size_t e = 0; e < entries_.size(); ++e) {
        const DayEntry& entry = entries_[e];
        const int c = 2 + static_cast<int>(e);
        if (!entry.isPublic) {
            // Row 5 holds the period name and row 6 its time when times are printed; otherwise
            // rows 5 and 6 become one cell.
            ws.cell(5, c).setText(m.JieName[entry.index]);
            if (o_.printTimes) ws.cell(6, c).setText(m.TimeStr[entry.index]);
            else ws.range(5, c, 6, c).merge();
            continue;
        }
        const std::string& name = m.PublicTime[entry.index];
        Range strip = ws.range(5, c, Lr, c);
        if (o_.printTimes) {
            const std::string& time = m.PublicTimeStr[entry.index];
            std::string shown = time;
            // A time such as "12:00～12:30" is split onto three lines around "～" to fit the narrow
            // stacked column; a time without "～" is shown as it is.
            if (const auto at = time.find("～"); at != std::string::npos)
                shown = time.substr(0, at) + "\n～\n" + time.substr(at + std::string("～").size());
            ws.range(5, c, 6, c).merge().setText(shown);
            ws.range(7, c, Lr, c).merge().setText(name);
        } else {
            strip.merge().setText(name);
        }
        strip.setWrap(true).setOrientation(spreadsheet::kOrientationStacked).setHAlign(HAlign::Center).setVAlign(VAlign::Center);
    }

    for (int d = 1; d <= D_; ++d) {
        const int r1 = 2 * d + 5, r2 = r1 + 1;
        ws.range(r1, 1, r2, 1).merge().setText(m.WeekName[m.DayToWeek[d]]);
        Range first = ws.range(r1, 2, r1, Lc), second = ws.range(r2, 2, r2, Lc);
        setFont(first, o_.font1);
        setFont(second, o_.font2);
        if (both) {
            first.setVAlign(VAlign::Bottom);
            second.setVAlign(VAlign::Top);
            // Only period columns lose the line between a day's two rows; public columns are
            // already merged strips.
            for (int i = 1; i <= N_; ++i) ws.cell(r2, periodPos_[i]).setBorderWeight(BorderIndex::EdgeTop, LineWeight::None);
        } else {
            // With one line shown, each period's two rows become one centred cell; fillTable
            // unmerges it again for split slots.
            for (int i = 1; i <= N_; ++i) ws.range(r1, periodPos_[i], r2, periodPos_[i]).merge().setVAlign(VAlign::Center);
        }
    }

    if (o_.coloured && o_.headerColour > 0) {
        // headerColour is read as a BGR value, and 0 or less means no fill.
        const Color fill = Color::fromBgr(static_cast<uint32_t>(o_.headerColour));
        if (Lc >= 2) ws.range(4, 2, 6, Lc).setFill(fill);
        ws.range(4, 1, Lr, 1).setFill(fill);
    }

    ws.setColumnWidth(1, 10);
    // Public columns get half a period's width: W 119, N_ 8 and P_ 2 give trunc(125 / 9) = 13 for
    // periods and 6.5 for public columns.
    const double periodWidth = std::trunc((W + 6) / (N_ + P_ / 2.0));
    for (std::size_t e = 0; e < entries_.size(); ++e)
        ws.setColumnWidth(2 + static_cast<int>(e), entries_[e].isPublic ? periodWidth / 2 : periodWidth);
    ws.setRowHeight(1, 39);
    ws.setRowHeight(2, 18);
    ws.setRowHeight(3, 17);
    for (int r = 4; r <= 6; ++r) ws.setRowHeight(r, 22);
    const int F1 = o_.font1.size, F2 = o_.font2.size;
    // Each day's height is split between its two rows in the ratio of the two fonts, the second
    // row taking what is left of the truncated share. Example: H 380, D_ 5, sizes 14 and 10 give
    // perDay 76, first row trunc(44.33) = 44, second 32.
    const double perDay = static_cast<double>(H) / D_;
    const double firstHeight = std::trunc(perDay * F1 / (F1 + F2));
    for (int d = 1; d <= D_; ++d) {
        ws.setRowHeight(2 * d + 5, firstHeight);
        ws.setRowHeight(2 * d + 6, std::trunc(perDay) - firstHeight);
    }
}

void TimetableExport::buildFrame2(Worksheet& ws) const {
    const model::SchoolModel& m = s_.model();
    const int Lc = lastColumn(), Lr = lastRow();
    const SizeBudgets budget = sizeBudgets(o_.margins);
    const bool tall = paper_ && paper_->tall;
    const int H = tall ? budget.Ht : budget.Hw, W = tall ? budget.Wt : budget.Ww;
    const BorderLine outer = outerLine(o_.outLine);
    const bool both = o_.showFirst && o_.showSecond;

    writeFrameHead(ws, Lr, Lc);
    ws.range(4, 1, 4, 3)
        .merge()
        .setText("　　　　星期\n\n　时间")
        .setHAlign(HAlign::Left)
        .setShrink(false)
        .setWrap(true)
        .setBorder(BorderIndex::DiagonalDown, LineStyle::Continuous, LineWeight::Thin);
    // DayToWeek maps the day number to its WeekName index.
    for (int d = 1; d <= D_; ++d) ws.cell(4, 3 + d).setText(m.WeekName[m.DayToWeek[d]]);

    Range table = ws.range(4, 1, Lr, Lc);
    table.setBorder(BorderIndex::Outline, LineStyle::Continuous, LineWeight::Thin)
        .setBorder(BorderIndex::InsideHorizontal, LineStyle::Continuous, LineWeight::Thin)
        .setBorder(BorderIndex::InsideVertical, LineStyle::Continuous, LineWeight::Thin);

    const int F1 = o_.font1.size, F2 = o_.font2.size;
    // Each row gets the average share scaled by its font against the mean font. Example: H 600, N_
    // 8, P_ 2, sizes 14 and 10 give perRow 33.33, first rows trunc(38.89) = 38, second rows
    // trunc(27.78) = 27; public rows use the first height.
    const double perRow = static_cast<double>(H) / (2 * N_ + P_);
    const double firstHeight = std::trunc(perRow * F1 / ((F1 + F2) / 2.0));
    const double secondHeight = std::trunc(perRow * F2 / ((F1 + F2) / 2.0));

    // Rows of the entries, and the blocks they make.
    int row = 5;
    // Index 0 is unused; blockFirst left at 0 means the block has no entry.
    std::array<int, 4> blockFirst{}, blockLast{};
    for (const DayEntry& e : entries_) {
        const int rows = e.isPublic ? 1 : 2;
        if (!blockFirst[e.block]) blockFirst[e.block] = row;
        blockLast[e.block] = row + rows - 1;
        if (e.isPublic) {
            const std::string& name = m.PublicTime[e.index];
            if (o_.printTimes) {
                ws.range(row, 2, row, 3).merge().setText(m.PublicTimeStr[e.index]);
                if (Lc >= 4) ws.range(row, 4, row, Lc).merge().setText(name);
            } else {
                ws.range(row, 2, row, Lc).merge().setText(name);
            }
            ws.setRowHeight(row, firstHeight);
        } else {
            const int i = e.index;
            ws.cell(row, 2).setText(m.JieName[i]);
            if (o_.printTimes && !m.TimeStr[i].empty()) {
                ws.range(row, 2, row, 3).merge();
                ws.range(row + 1, 2, row + 1, 3).merge().setText(m.TimeStr[i]);
                // A white bottom edge hides the line between the period name and its time so they
                // read as one label.
                ws.range(row, 2, row, 3).setBorderColor(BorderIndex::EdgeBottom, spreadsheet::kWhite);
            } else {
                // Without a time the name fills one cell over two rows and columns 2–3.
                ws.range(row, 2, row + 1, 3).merge();
            }
            Range first = ws.range(row, 4, row, Lc), second = ws.range(row + 1, 4, row + 1, Lc);
            // Lc is 3 plus the day count, so this holds whenever there is at least one day.
            if (Lc >= 4) {
                setFont(first, o_.font1);
                setFont(second, o_.font2);
                if (both) {
                    first.setVAlign(VAlign::Bottom);
                    // Unlike layout 1, the line between the two rows goes away across every day
                    // column; public rows are single rows and are not touched.
                    second.setVAlign(VAlign::Top).setBorderWeight(BorderIndex::EdgeTop, LineWeight::None);
                } else {
                    for (int c = 4; c <= Lc; ++c) ws.range(row, c, row + 1, c).merge().setVAlign(VAlign::Center);
                }
            }
            ws.setRowHeight(row, firstHeight);
            ws.setRowHeight(row + 1, secondHeight);
        }
        row += rows;
    }
    for (int block = 1; block <= 3; ++block) {
        if (!blockFirst[block]) continue;
        if (m.NoonJieshu[block] > 0)
            ws.range(blockFirst[block], 1, blockLast[block], 1).merge().setText(kNoonTitles2[block]).setWrap(true);
        // Each block's top edge takes the outer line, separating blocks as the left edges do in
        // layout 1.
        setOuter(ws.range(blockFirst[block], 1, blockLast[block], Lc), BorderIndex::EdgeTop, outer);
    }
    setOuter(table, BorderIndex::Outline, outer);

    if (o_.coloured && o_.headerColour > 0) {
        const Color fill = Color::fromBgr(static_cast<uint32_t>(o_.headerColour));
        ws.range(4, 1, 4, Lc).setFill(fill);
        if (Lr >= 5) ws.range(5, 1, Lr, 3).setFill(fill);
    }

    ws.setColumnWidth(1, 3);
    ws.setColumnWidth(2, 3);
    ws.setColumnWidth(3, 9.5);
    // Days share the width equally: W 74 and D_ 5 give 14 each.
    for (int d = 1; d <= D_; ++d) ws.setColumnWidth(3 + d, std::trunc(static_cast<double>(W) / D_));
    ws.setRowHeight(1, 39);
    ws.setRowHeight(2, 18);
    ws.setRowHeight(3, 17);
    ws.setRowHeight(4, 50);
}

void TimetableExport::copyFrame(Worksheet& ws) const {
    const Offset at = secondOffset();
    const int Lc = lastColumn(), frameRows = lastRow() + 1;  // the note row travels too
    ws.range(1, 1, frameRows, Lc).copyTo(1 + at.row, 1 + at.column);
    if (at.row) {
        // at.row is the spacer row between the note and the copy; the copied rows then take the
        // original heights one by one, and side by side the spacer column and copied columns do
        // the same with widths.
        ws.setRowHeight(at.row, o_.layout == 2 ? 140 : 163);
        for (int r = 1; r <= frameRows; ++r) ws.setRowHeight(r + at.row, ws.rowHeight(r));
    } else {
        ws.setColumnWidth(at.column, 25);
        for (int c = 1; c <= Lc; ++c) ws.setColumnWidth(c + at.column, ws.columnWidth(c));
    }
    placeSchoolName(ws, at);
}

void TimetableExport::applyPageSetup(Worksheet& ws) const {
    // Two-table sheets get the 70 zoom even when page setup is off.
    if (paper_ && paper_->tablesPerSheet == 2) (void)ws.setZoom(70);
    if (!o_.pageSetup || !paper_) return;
    spreadsheet::PageSetup& p = ws.pageSetup();
    p.paperSize = paper_->paperSize;
    p.orientation = paper_->landscape ? spreadsheet::Orientation::Landscape : spreadsheet::Orientation::Portrait;
    p.fitToPages(1, 1);
    // Dividing by 25.4 turns millimetres into inches, so 10 becomes about 0.39; header and footer
    // sit at the top and bottom margins.
    p.leftMargin = o_.margins.left / 25.4;
    p.rightMargin = o_.margins.right / 25.4;
    p.topMargin = p.headerMargin = o_.margins.top / 25.4;
    p.bottomMargin = p.footerMargin = o_.margins.bottom / 25.4;
    p.centerHorizontally = p.centerVertically = true;
}

// A whole lesson counts ten tenths and in a split slot each half with a lesson counts five, so
// three whole lessons and one taught half give 35.
int TimetableExport::teacherTenths(int t) const {
    int tenths = 0;
    for (int J = 1; J <= s_.S(); ++J) {
        const int32_t a = s_.teacherFirst(t, J), c = s_.teacherSecond(t, J);
        // c equal to kNone marks an unsplit slot; any other second value makes it split, and a
        // negative half adds nothing.
        if (a >= 0 && c == kNone) tenths += 10;
        else {
            if (a >= 0) tenths += 5;
            if (c >= 0) tenths += 5;
        }
    }
    return tenths;
}

std::string TimetableExport::tableName(TableKind kind, int id) const {
    const model::SchoolModel& m = s_.model();
    switch (kind) {
        case TableKind::Class: return m.BanName[id];
        case TableKind::Teacher: {
            std::string name = m.TeaName[id];
            // Only with teacherCount does the name carry the total from teacherTenths.
            if (o_.teacherCount) name += "(" + formatTenths(teacherTenths(id)) + "节)";
            return name;
        }
        case TableKind::Room: return m.RoomName[id];
    }
    return {};
}

// Collects every class with lessons in the same combined group h, each class once in 任课 order,
// joins them with ";", strips the grade words and drops the last separator.
std::string TimetableExport::combinedClasses(int r) const {
    const model::SchoolModel& m = s_.model();
    const int h = m.RenkeHeban[r];
    std::string list;
    std::vector<int> seen;
    for (int q = 0; q < m.RenKeNum; ++q) {
        if (m.RenkeHeban[q] != h) continue;
        const int b = m.RenkeBan[q];
        if (std::find(seen.begin(), seen.end(), b) != seen.end()) continue;
        seen.push_back(b);
        list += m.BanName[b] + ";";
    }
    list = withoutGradeWords(list);
    if (!list.empty()) list.pop_back();  // the final ";"
    return list;
}

void TimetableExport::fillTable(Worksheet& ws, Offset at, TableKind kind, int id) const {
    const model::SchoolModel& m = s_.model();
    const bool both = o_.showFirst && o_.showSecond;
    // The table name goes in row 3 of the last column, which writeFrameHead right-aligned.
    ws.cell(3 + at.row, lastColumn() + at.column).setText(tableName(kind, id));

    auto subjectOf = [&](int32_t r) { return m.KemuName[m.RenkeKe[r]]; };
    auto otherOf = [&](int32_t r) {
        return kind == TableKind::Class ? m.TeaName[m.RenkeTea[r]] : m.BanName[m.RenkeBan[r]];
    };
    auto colourOf = [&](int32_t r) -> int64_t {
        if (r < 0) return 0;
        const int k = m.RenkeKe[r];
        // No colour is 0, both for a negative lesson and for a subject past the end of
        // subjectColours.
        return k >= 0 && k < static_cast<int>(o_.subjectColours.size()) ? o_.subjectColours[k] : 0;
    };

    for (int d = 1; d <= D_; ++d) {
        for (int i = 1; i <= N_; ++i) {
            // J numbers slots across the week: with N_ 8, day 2 period 3 is slot 11.
            const int J = (d - 1) * N_ + i;
            const auto [row, col] = slotCell(d, i, at);
            Range pair = ws.range(row, col, row + 1, col);
            Range first = ws.cell(row, col), second = ws.cell(row + 1, col);

            if (kind == TableKind::Room) {
                std::string lines;
                // A room cell lists every class lesson, in either half, whose subject is taught in
                // this room, one per line; with neither part shown the lines stay empty.
                for (int b = 1; b <= s_.classes(); ++b)
                    for (const int32_t r : {s_.first(b, J), s_.second(b, J)}) {
                        if (r < 0 || m.KemuRoom[m.RenkeKe[r]] != id) continue;
                        std::string line = both ? subjectOf(r) + " " + m.BanName[b]
                                           : o_.showFirst ? subjectOf(r)
                                           : o_.showSecond ? m.BanName[b]
                                                           : std::string();
                        lines += (lines.empty() ? "" : "\n") + line;
                    }
                pair.merge().setVAlign(VAlign::Center).setShrink(false);
                first.setText(lines);
                setOverflow(pair, o_.bigFont);
                continue;
            }

            const int32_t r = kind == TableKind::Class ? s_.first(id, J) : s_.teacherFirst(id, J);
            const int32_t r2 = kind == TableKind::Class ? s_.second(id, J) : s_.teacherSecond(id, J);
            // Fixed lessons from GudinKe apply only to class tables.
            const std::string fixed = kind == TableKind::Class ? m.GudinKe(id, J) : std::string();
            const bool split = r2 != kNone;
            std::string a, c;
            bool combined = false, freePeriod = false;
            // A fixed text other than 无课 fills both parts alike, which the both-lines branch below
            // turns into one merged cell.
            if (!fixed.empty()) {
                // A fixed free period shows nothing and takes no filler.
                if (fixed == "无课") freePeriod = true;
                else a = c = fixed;
            } else if (r >= 0) {
                a = subjectOf(r);
                combined = m.RenkeHeban[r] > 0;
                // For a teacher a combined lesson lists all its classes; otherwise the other part
                // is the teacher in a class table and the class in a teacher table.
                c = kind == TableKind::Teacher && combined ? combinedClasses(r) : otherOf(r);
            }

            std::string line1, line2;
            bool mergeOnce = false;
            if (both) {
                if (kind == TableKind::Teacher) {
                    line1 = a;
                    // A combined class list is shown without brackets.
                    if (!c.empty()) line2 = combined ? c : "(" + c + ")";
                } else if (a != c) {
                    line1 = a;
                    if (!c.empty()) line2 = "(" + c + ")";
                } else if (!a.empty()) {
                    line1 = a;
                    mergeOnce = true;
                }
            } else if (o_.showFirst) {
                line1 = a;
            } else if (o_.showSecond) {
                line1 = c;
            }
            // Only class tables mark a combined lesson, on the first line even when that line
            // holds the teacher's name.
            if (kind == TableKind::Class && combined) line1 += "(合)";

            if (!split) {
                if (mergeOnce) pair.merge().setVAlign(VAlign::Center);
                first.setText(line1);
                if (!line2.empty()) second.setText(line2);
                // A class slot with nothing in it that is not a fixed free period shows blankText
                // as one merged cell.
                if (kind == TableKind::Class && a.empty() && c.empty() && !freePeriod && !o_.blankText.empty()) {
                    pair.merge().setVAlign(VAlign::Center);
                    first.setText(o_.blankText);
                }
                if (o_.coloured && colourOf(r) > 0) pair.setFill(Color::fromBgr(static_cast<uint32_t>(colourOf(r))));
            } else {
                // The frame may have merged the two rows; a split slot needs them apart, one half
                // per row.
                pair.unmerge();
                // A first half of kHalfFree leaves the top row empty; the second half defaults to
                // a space when r2 is not a lesson.
                first.setText(r == kHalfFree ? std::string() : line1 + line2);
                std::string half2 = " ";
                if (r2 >= 0) {
                    const std::string a2 = subjectOf(r2), c2 = otherOf(r2);
                    half2 = both ? a2 + "(" + c2 + ")" : o_.showFirst ? a2 : o_.showSecond ? c2 : std::string();
                }
                second.setText(half2);
                setFont(pair, o_.font2);
                pair.setVAlign(VAlign::Center).setShrink(true);
                // A hairline under the first half separates the two halves.
                first.setBorder(BorderIndex::EdgeBottom, LineStyle::Continuous, LineWeight::Hairline);
                if (o_.coloured) {
                    if (colourOf(r) > 0) pair.setFill(Color::fromBgr(static_cast<uint32_t>(colourOf(r))));
                    const int64_t c2 = colourOf(r2);
                    // The second row is filled afresh after the pair fill, with r2's colour or
                    // white, so it never keeps the first half's colour.
                    second.setFill(c2 > 0 ? Color::fromBgr(static_cast<uint32_t>(c2)) : spreadsheet::kWhite);
                }
            }
            setOverflow(pair, o_.bigFont);
        }
    }
}

namespace {

void nameSheet(Worksheet& ws, const std::string& name) {
    if (ws.setName(name)) return;
    // Renaming is best effort: a long name is cut, a refused one leaves the sheet's own.
    (void)ws.setName(utf8Left(name, spreadsheet::kMaxSheetNameLength));
}

}  // namespace

Result<ExportSummary> TimetableExport::build(spreadsheet::Workbook& book, const TimetableSelection& selection,
                                             const ExportProgress& progress) const {
    // Refusals come before any sheet is added: empty selection, unknown paper, then no days or
    // periods.
    if (selection.count() == 0) return refuse(kNoSelection);
    if (!paper_) return refuse("未知的纸张：" + o_.paper);
    if (D_ == 0 || N_ == 0) return refuse("请先设置上课的日子和节数。");
    ExportSummary summary;
    const bool twoPerSheet = paper_->tablesPerSheet == 2;
    const int total = selection.count();
    auto walk = [&](TableKind kind, const std::vector<int>& ids) -> bool {
        // The sheet is local to each kind, so classes, teachers and rooms never share a sheet.
        Worksheet* sheet = nullptr;
        std::string firstName;
        for (std::size_t n = 0; n < ids.size(); ++n) {
            const std::string name = tableName(kind, ids[n]);
            // On two-table papers odd positions go into the sheet opened for the previous table.
            // Example: three classes make two sheets, the second holding class 3 and an empty
            // copied frame; tables ends at 3, sheets at 2.
            const bool secondPosition = twoPerSheet && n % 2 == 1;
            if (!secondPosition) {
                sheet = &book.addSheet();
                ++summary.sheets;
                buildFrame(*sheet);
                if (twoPerSheet) copyFrame(*sheet);
                applyPageSetup(*sheet);
                fillTable(*sheet, {}, kind, ids[n]);
                firstName = name;
                nameSheet(*sheet, name);
            } else {
                fillTable(*sheet, secondOffset(), kind, ids[n]);
                // The sheet is renamed to both table names joined by ";".
                nameSheet(*sheet, firstName + ";" + name);
            }
            ++summary.tables;
            // A progress callback returning false stops the walk after this table; sheets already
            // added stay in the book.
            if (progress && !progress(summary.tables, total)) return false;
        }
        return true;
    };
    if (!walk(TableKind::Class, selection.classes) || !walk(TableKind::Teacher, selection.teachers) ||
        !walk(TableKind::Room, selection.rooms))
        return refuse(kCancelled, Severity::Information);
    return summary;
}

}  // namespace karvela::output
