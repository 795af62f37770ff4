/*
 * Builds one worksheet of a master timetable for chosen classes or teachers, in three layouts.
 * Format 1 puts two rows per object with days across the columns, format 2 swaps the axes, and
 * format 3 tiles small per-class tables four to a band. The constructor derives periods per day,
 * days and public entries from the model and, in template mode, overrides the options. build
 * validates the options, styles the table area, runs the format routine, then names the sheet and
 * sets up the page. Every layout fills its cells through cellTexts, which uses lessonText and the
 * subject filter in ticked; writtenTenths supplies teacher totals.
 */
#include "output/master_export.h"

#include <algorithm>
#include <cmath>

#include "common/text.h"
#include "spreadsheet/range.h"

namespace karvela::output {

using spreadsheet::BorderIndex;
using spreadsheet::HAlign;
using spreadsheet::LineStyle;
using spreadsheet::LineWeight;
using spreadsheet::Range;
using spreadsheet::VAlign;
using spreadsheet::Worksheet;
using timetable::kNone;

namespace {

// Indexed by DayEntry::block 1..3 for the noon labels; index 0 is unused.
const char* kNoonNames[] = {"", "上午", "下午", "晚习"};
const char* kFormatNames[] = {"", "(横行格式)", "(纵列格式)", "(小表格式)"};

void setFont(Range r, const FontChoice& f) {
    r.setFontName(f.name).setFontSize(f.size).setBold(f.bold).setItalic(f.italic);
}

// Thin lines are drawn outside and inside first, then the outline is redrawn in the requested
// style, so only the outer edge is heavier.
void frame(Range r, LineStyle outerStyle, LineWeight outerWeight) {
    r.setBorder(BorderIndex::Outline, LineStyle::Continuous, LineWeight::Thin)
        .setBorder(BorderIndex::Inside, LineStyle::Continuous, LineWeight::Thin)
        .setBorder(BorderIndex::Outline, outerStyle, outerWeight);
}

}  // namespace

// Returns the last column, then the last row. Format 1 uses one column per day entry plus the
// label column and, for teachers, a total column, and two rows per object under five heading rows
// plus a teachers' total row. With N 8, P 2, D 5 and 30 teachers that is column 52, row 66. Format
// 2 swaps the axes; format 3 counts bands of 2N + 3 rows, four tables of D + 2 columns each.
MasterExtent masterExtent(int format, MasterKind kind, int N, int P, int D, int T) {
    const int teacher = kind == MasterKind::Teachers ? 1 : 0;
    switch (format) {
        case 2: return {T + 3 + teacher, (2 * N + P) * D + 3 + teacher};
        case 3: return {4 * D + 8, (T / 4 + 1) * (2 * N + 3)};
        default: return {D * (P + N) + 1 + teacher, 2 * T + 5 + teacher};
    }
}

// Shortens "第3节" to "3" by removing the byte lengths of the two marks; names of any other shape,
// and every name in template mode, are returned unchanged.
std::string masterPeriodLabel(const std::string& name, bool templateMode) {
    if (templateMode || !startsWith(name, "第") || !endsWith(name, "节")) return name;
    const std::size_t head = std::string("第").size(), tail = std::string("节").size();
    if (name.size() < head + tail) return name;  // "第节" shares nothing to shorten
    return name.substr(head, name.size() - head - tail);
}

// Date and time numbers are not zero-padded; the format is clamped before indexing kFormatNames,
// so any format value selects a label.
std::string masterFileName(const MasterExportOptions& o, int year, int month, int day, int hour, int minute) {
    const std::string date = std::to_string(year) + "." + std::to_string(month) + "." + std::to_string(day) + "  " +
                             std::to_string(hour) + "." + std::to_string(minute) + ".xlsx";
    if (o.templateMode) return "总表表模 " + date;
    const int format = std::clamp(o.format, 1, 3);
    return std::string(o.kind == MasterKind::Teachers ? "总任课表 " : "总课程表 ") + kFormatNames[format] + date;
}

MasterExport::MasterExport(const timetable::TimetableState& state, MasterExportOptions options)
    : s_(state), o_(std::move(options)) {
    // N_ is periods per day, D_ teaching days and P_ the day entries that are public times rather
    // than periods; entries_ gives one day's column or row order and is reused for every day.
    const model::SchoolModel& m = s_.model();
    entries_ = dayEntries(m);
    N_ = m.PeriodsPerDay();
    D_ = m.theDay;
    P_ = static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [](const DayEntry& e) { return e.isPublic; }));
    // A template is always the class layout in format 1, with every class and no page setup,
    // whatever options were passed.
    if (o_.templateMode) {
        o_.kind = MasterKind::Classes;
        o_.format = 1;
        o_.pageSetup = false;
        o_.ids.clear();
        for (int b = 1; b <= s_.classes(); ++b) o_.ids.push_back(b);
    }
}

// A negative r means no lesson. An empty subject list ticks every subject; otherwise the subject
// index must be in range and ticked.
bool MasterExport::ticked(int32_t r) const {
    if (r < 0) return false;
    const int k = s_.model().RenkeKe[r];
    return o_.subjects.empty() || (k >= 0 && k < static_cast<int>(o_.subjects.size()) && o_.subjects[k]);
}

std::string MasterExport::lessonText(int32_t r, bool subject, bool other) const {
    const model::SchoolModel& m = s_.model();
    if (!ticked(r)) return {};
    const int k = m.RenkeKe[r];
    // The short name is used unless the full name was asked for or the short name is empty;
    // teacher names in class tables follow the same rule.
    const std::string K = !o_.fullSubject && !m.KemuName2[k].empty() ? m.KemuName2[k] : m.KemuName[k];
    std::string T;
    if (o_.kind == MasterKind::Classes) {
        const int t = m.RenkeTea[r];
        T = !o_.fullOther && !m.TeaName2[t].empty() ? m.TeaName2[t] : m.TeaName[t];
    } else {
        T = m.BanName[m.RenkeBan[r]];  // a combined lesson names the teacher's own class
    }
    // With both parts the result is "subject other" on one line; with neither it is empty.
    if (subject && other) return K + " " + T;
    return subject ? K : other ? T : std::string();
}

MasterExport::Texts MasterExport::cellTexts(int id, int J) const {
    Texts t;
    // first and second go to the upper and lower row of the cell's row pair, and single asks for
    // the pair to be merged; template cells stay empty.
    if (o_.templateMode) return t;
    const bool classes = o_.kind == MasterKind::Classes;
    const int32_t r = classes ? s_.first(id, J) : s_.teacherFirst(id, J);
    const int32_t r2 = classes ? s_.second(id, J) : s_.teacherSecond(id, J);
    if (classes) {
        // A fixed entry of the class slot takes over the cell whether or not a lesson is placed
        // there; its text appears only when fixedTexts is set and the entry is not "无课".
        const std::string& fixed = s_.model().GudinKe(id, J);
        if (!fixed.empty()) {
            if (o_.fixedTexts && fixed != "无课") t.first = fixed;
            t.single = true;
            return t;
        }
    }
    // Two lessons in one slot go one per row, each showing every requested part.
    if (r2 != kNone) {
        t.first = lessonText(r, o_.showSubject, o_.showOther);
        t.second = lessonText(r2, o_.showSubject, o_.showOther);
        return t;
    }
    // An empty slot, or one whose subject is not ticked, becomes one merged blank.
    if (!ticked(r)) {
        t.single = true;
        return t;
    }
    // A single lesson with both parts is split: subject above, teacher or class below. With one
    // part the pair is merged.
    if (o_.showSubject && o_.showOther) {
        t.first = lessonText(r, true, false);
        t.second = lessonText(r, false, true);
    } else {
        t.first = lessonText(r, o_.showSubject, o_.showOther);
        t.single = true;
    }
    return t;
}

// Sums in tenths so half lessons add exactly: a slot with one ticked lesson counts 10, and each
// ticked lesson of a two-lesson slot counts 5. Twelve full slots plus two shared slots give 130,
// shown as 13.
int MasterExport::writtenTenths(int t) const {
    int tenths = 0;
    for (int J = 1; J <= s_.S(); ++J) {
        const int32_t a = s_.teacherFirst(t, J), c = s_.teacherSecond(t, J);
        if (c == kNone) {
            if (ticked(a)) tenths += 10;
        } else {
            if (ticked(a)) tenths += 5;
            if (ticked(c)) tenths += 5;
        }
    }
    return tenths;
}

void MasterExport::title(Worksheet& ws, int lastColumn) const {
    std::string text = o_.templateMode ? kTemplateTitle
                                       : o_.schoolName + (o_.kind == MasterKind::Teachers ? "总任课表" : "总课程表");
    // The title is merged across every table column; the font from o_.kaiTiName is applied only
    // when a name is given.
    Range t = ws.range(1, 1, 1, lastColumn).merge().setText(text).setFontSize(20).setHAlign(HAlign::Center);
    if (!o_.kaiTiName.empty()) t.setFontName(o_.kaiTiName);
    // A merged row does not grow with its font in every spreadsheet program:
    // the title row is made high enough for size 20 itself.
    ws.setRowHeight(1, 27);
    ws.range(2, 1, 2, lastColumn)
        .merge()
        .setText(o_.templateMode ? kTemplateNote : o_.subtitle)
        .setVAlign(VAlign::Top);
}

void MasterExport::format1(Worksheet& ws, const std::vector<int>& ids, const ExportProgress& progress,
                           bool& cancelled) const {
    const model::SchoolModel& m = s_.model();
    const bool teachers = o_.kind == MasterKind::Teachers;
    const int T = static_cast<int>(ids.size());
    const MasterExtent ext = masterExtent(1, o_.kind, N_, P_, D_, T);
    const int perDay = N_ + P_;
    const int lastObjectRow = 2 * T + 5;
    // Day d, entry e sits after the label column: with 10 entries per day, entry 0 of day 2 is
    // column 12.
    auto col = [&](int d, std::size_t e) { return 2 + (d - 1) * perDay + static_cast<int>(e); };

    title(ws, ext.lastColumn);
    ws.range(3, 1, 5, 1)
        .merge()
        .setText(teachers ? "　 时间\n\n教师" : "　 时间\n\n班级")
        .setHAlign(HAlign::Left)
        .setWrap(true)
        .setBorder(BorderIndex::DiagonalDown, LineStyle::Continuous, LineWeight::Thin);
    for (int d = 1; d <= D_; ++d) {
        // Row 3 spans the day's entries; row 4 spans each noon block's entries and is labelled
        // only when that block has periods.
        ws.range(3, col(d, 0), 3, col(d, entries_.size() - 1)).merge().setText(m.WeekName[m.DayToWeek[d]]);
        for (int block = 1; block <= 3; ++block) {
            int c1 = 0, c2 = 0;
            for (std::size_t e = 0; e < entries_.size(); ++e)
                if (entries_[e].block == block) {
                    if (!c1) c1 = col(d, e);
                    c2 = col(d, e);
                }
            if (c1 && m.NoonJieshu[block] > 0) ws.range(4, c1, 4, c2).merge().setText(kNoonNames[block]);
        }
        for (std::size_t e = 0; e < entries_.size(); ++e) {
            const DayEntry& entry = entries_[e];
            const int c = col(d, e);
            if (entry.isPublic) {
                ws.cell(5, c).setText(m.PublicTime[entry.index]).setOrientation(spreadsheet::kOrientationStacked);
                // Each public time column is merged down all object rows, 6 to 2T + 5; with no
                // objects that range would run backwards, so the merge is skipped.
                if (T > 0) ws.range(6, c, lastObjectRow, c).merge();
            } else {
                ws.cell(5, c).setText(masterPeriodLabel(m.JieName[entry.index], o_.templateMode));
            }
        }
    }
    if (teachers) {
        ws.range(3, ext.lastColumn, 5, ext.lastColumn).merge().setText("节数\n合计").setWrap(true);
        ws.cell(ext.lastRow, 1).setText("合计");
    }

    int grand = 0;
    for (int n = 0; n < T && !cancelled; ++n) {
        const int id = ids[static_cast<std::size_t>(n)];
        const int row = 6 + 2 * n;
        ws.range(row, 1, row + 1, 1).merge().setText(teachers ? m.TeaName[id] : m.BanName[id]);
        setFont(ws.range(row, 2, row, ext.lastColumn), o_.font1);
        setFont(ws.range(row + 1, 2, row + 1, ext.lastColumn), o_.font2);
        for (int d = 1; d <= D_; ++d)
            for (std::size_t e = 0; e < entries_.size(); ++e) {
                if (entries_[e].isPublic) continue;
                // J numbers slots through the week: with 8 periods per day, period 3 of day 2 is
                // slot 11.
                const int J = (d - 1) * N_ + entries_[e].index, c = col(d, e);
                const Texts t = cellTexts(id, J);
                if (t.single) ws.range(row, c, row + 1, c).merge();
                if (!t.first.empty()) ws.cell(row, c).setText(t.first);
                if (!t.single && !t.second.empty()) ws.cell(row + 1, c).setText(t.second);
            }
        if (teachers) {
            const int tenths = writtenTenths(id);
            grand += tenths;
            ws.range(row, ext.lastColumn, row + 1, ext.lastColumn).merge().setNumber(tenths / 10.0);
        }
        // A progress callback returning false stops the loop after the current object, and build
        // reports the cancellation.
        if (progress && !progress(n + 1, T)) cancelled = true;
    }
    if (teachers) ws.cell(ext.lastRow, ext.lastColumn).setNumber(grand / 10.0);

    ws.setColumnWidth(1, 8);
    // The paper width is shared over all day entries, with public columns counting half: N 8, P 2,
    // D 5 on A3 gives 145 / 45 - 0.1 ≈ 3.12 per period and about 1.56 per public column.
    const double base = o_.paper == "A4" ? 87 : 145;
    const double width = base / ((N_ + P_ / 2.0) * D_) - 0.1;
    for (int d = 1; d <= D_; ++d)
        for (std::size_t e = 0; e < entries_.size(); ++e)
            ws.setColumnWidth(col(d, e), entries_[e].isPublic ? width / 2 : width);
    frame(ws.range(3, 1, ext.lastRow, ext.lastColumn), LineStyle::Continuous, LineWeight::Medium);
}

void MasterExport::format2(Worksheet& ws, const std::vector<int>& ids, const ExportProgress& progress,
                           bool& cancelled) const {
    const model::SchoolModel& m = s_.model();
    const bool teachers = o_.kind == MasterKind::Teachers;
    const int T = static_cast<int>(ids.size());
    const MasterExtent ext = masterExtent(2, o_.kind, N_, P_, D_, T);
    const int firstObjectColumn = teachers ? 5 : 4;
    // Each day takes two rows per period and one row per public time.
    const int perDay = 2 * N_ + P_;

    title(ws, ext.lastColumn);
    ws.range(3, 1, 3, 3)
        .merge()
        .setText(teachers ? "　 教师\n\n时间" : "　 班级\n\n时间")
        .setHAlign(HAlign::Left)
        .setWrap(true)
        .setBorder(BorderIndex::DiagonalDown, LineStyle::Continuous, LineWeight::Thin);
    ws.setRowHeight(3, 67.5);
    // The entry rows of one day, from its first row.
    std::vector<int> entryRow(entries_.size());
    // Row offsets within one day: the entries public, period, period get 0, 1 and 3.
    for (std::size_t e = 0, r = 0; e < entries_.size(); ++e) {
        entryRow[e] = static_cast<int>(r);
        r += entries_[e].isPublic ? 1 : 2;
    }
    for (int d = 1; d <= D_; ++d) {
        const int top = 4 + (d - 1) * perDay;
        ws.range(top, 1, top + perDay - 1, 1)
            .merge()
            .setText(m.WeekName[m.DayToWeek[d]])
            .setOrientation(spreadsheet::kOrientationStacked);
        for (int block = 1; block <= 3; ++block) {
            int r1 = 0, r2 = 0;
            for (std::size_t e = 0; e < entries_.size(); ++e)
                if (entries_[e].block == block) {
                    if (!r1) r1 = top + entryRow[e];
                    r2 = top + entryRow[e] + (entries_[e].isPublic ? 0 : 1);
                }
            if (r1 && m.NoonJieshu[block] > 0)
                ws.range(r1, 2, r2, 2).merge().setText(kNoonNames[block]).setOrientation(spreadsheet::kOrientationStacked);
        }
        for (std::size_t e = 0; e < entries_.size(); ++e) {
            const int r = top + entryRow[e];
            if (entries_[e].isPublic) {
                ws.cell(r, 3).setText(m.PublicTime[entries_[e].index]);
                // The public row is merged across the object columns only when there are objects.
                if (T > 0) ws.range(r, firstObjectColumn, r, ext.lastColumn).merge();
            } else {
                ws.range(r, 3, r + 1, 3).merge().setText(masterPeriodLabel(m.JieName[entries_[e].index], o_.templateMode));
            }
        }
    }
    if (teachers) {
        // For teachers, column 4 holds the totals: "合计" heads it and the last row gets the grand
        // total.
        ws.cell(3, 4).setText("合计");
        ws.range(ext.lastRow, 1, ext.lastRow, 3).merge().setText("节数合计");
    }

    int grand = 0;
    for (int n = 0; n < T && !cancelled; ++n) {
        const int id = ids[static_cast<std::size_t>(n)];
        const int c = firstObjectColumn + n;
        ws.cell(3, c).setText(teachers ? m.TeaName[id] : m.BanName[id]).setWrap(true);
        for (int d = 1; d <= D_; ++d) {
            const int top = 4 + (d - 1) * perDay;
            for (std::size_t e = 0; e < entries_.size(); ++e) {
                if (entries_[e].isPublic) continue;
                const int r = top + entryRow[e];
                const int J = (d - 1) * N_ + entries_[e].index;
                setFont(ws.cell(r, c), o_.font1);
                setFont(ws.cell(r + 1, c), o_.font2);
                const Texts t = cellTexts(id, J);
                if (t.single) ws.range(r, c, r + 1, c).merge();
                if (!t.first.empty()) ws.cell(r, c).setText(t.first);
                if (!t.single && !t.second.empty()) ws.cell(r + 1, c).setText(t.second);
            }
        }
        if (teachers) {
            const int tenths = writtenTenths(id);
            grand += tenths;
            ws.cell(ext.lastRow, c).setNumber(tenths / 10.0);
        }
        if (progress && !progress(n + 1, T)) cancelled = true;
    }
    if (teachers) ws.cell(ext.lastRow, 4).setNumber(grand / 10.0);

    for (int c = 1; c <= 3; ++c) ws.setColumnWidth(c, 2);
    const double a3 = o_.paper != "A4";
    // The paper width is split evenly among the objects, with a floor of 3 on A3 and 2 on A4.
    const double width = std::max((a3 ? 145.0 : 87.0) / std::max(T, 1) - 0.1, a3 ? 3.0 : 2.0);
    if (teachers) ws.setColumnWidth(4, 4);
    for (int n = 0; n < T; ++n) ws.setColumnWidth(firstObjectColumn + n, width);
    frame(ws.range(3, 1, ext.lastRow, ext.lastColumn), LineStyle::Continuous, LineWeight::Medium);
}

void MasterExport::format3(Worksheet& ws, const std::vector<int>& ids, const ExportProgress& progress,
                           bool& cancelled) const {
    const model::SchoolModel& m = s_.model();
    const int T = static_cast<int>(ids.size());
    const MasterExtent ext = masterExtent(3, o_.kind, N_, P_, D_, T);
    for (int c = 1; c <= ext.lastColumn; ++c) ws.setColumnWidth(c, 7);
    for (int n = 0; n < T && !cancelled; ++n) {
        const int id = ids[static_cast<std::size_t>(n)];
        // Tables run four to a band, left to right. Each is D + 2 columns wide (label, days, a
        // gap) and 2N + 3 rows high (name, head, two rows per period, a gap), so object 5 starts
        // band 2 at row 2N + 4, column 1.
        const int top = (n / 4) * (2 * N_ + 3) + 1, left = (n % 4) * (D_ + 2) + 1;
        const int bottom = top + 2 * N_ + 1, right = left + D_;
        ws.range(top, left, top, right).merge().setText(m.BanName[id]);
        ws.cell(top + 1, left)
            .setText("　 星期\n节次")
            .setWrap(true)
            .setHAlign(HAlign::Left)
            .setBorder(BorderIndex::DiagonalDown, LineStyle::Continuous, LineWeight::Thin);
        for (int d = 1; d <= D_; ++d) ws.cell(top + 1, left + d).setText(m.WeekName[m.DayToWeek[d]]);
        for (int i = 1; i <= N_; ++i) {
            const int r = top + 2 + 2 * (i - 1);
            ws.range(r, left, r + 1, left).merge().setText(masterPeriodLabel(m.JieName[i], false));
            for (int d = 1; d <= D_; ++d) {
                const Texts t = cellTexts(id, (d - 1) * N_ + i);
                std::string text = t.first;
                // Both texts share one merged cell: a second lesson goes on a new line, while
                // subject and other of a single lesson are joined by a space.
                if (!t.single && !t.second.empty()) text += (text.empty() ? "" : (s_.second(id, (d - 1) * N_ + i) != kNone ? "\n" : " ")) + t.second;
                Range cell = ws.range(r, left + d, r + 1, left + d).merge();
                setFont(cell, o_.font1);
                if (!text.empty()) cell.setText(text);
            }
        }
        frame(ws.range(top, left, bottom, right), LineStyle::Double, LineWeight::Thick);
        if (progress && !progress(n + 1, T)) cancelled = true;
    }
}

Result<ExportSummary> MasterExport::build(spreadsheet::Workbook& book, const ExportProgress& progress) const {
    const model::SchoolModel& m = s_.model();
    // All checks run before a sheet is added, so a refusal leaves the workbook as it was.
    if (o_.ids.empty()) return refuse(kNoObjects);
    if (!o_.subjects.empty() && std::none_of(o_.subjects.begin(), o_.subjects.end(), [](bool b) { return b; }))
        return refuse(kNoSubjects);
    if (o_.format < 1 || o_.format > 3) return refuse("未知的格式：" + std::to_string(o_.format));
    if (o_.format == 3 && o_.kind == MasterKind::Teachers) return refuse("小表格式只用于总课程表。");
    if (o_.paper != "A3" && o_.paper != "A4") return refuse("未知的纸张：" + o_.paper);
    if (D_ == 0 || N_ == 0) return refuse("请先设置上课的日子和节数。");
    // Ids are 1-based and bounded by the class or teacher count.
    const int limit = o_.kind == MasterKind::Classes ? s_.classes() : s_.teachers();
    for (int id : o_.ids)
        if (id < 1 || id > limit) return refuse("没有编号为 " + std::to_string(id) + " 的" + (o_.kind == MasterKind::Classes ? "班级。" : "教师。"));

    Worksheet& ws = book.addSheet();
    const MasterExtent ext = masterExtent(o_.format, o_.kind, N_, P_, D_, static_cast<int>(o_.ids.size()));
    // The whole table area: 黑体 10, centred, overflow as chosen; the parts narrow it.
    Range area = ws.range(2, 1, ext.lastRow, ext.lastColumn);
    area.setFontName("黑体").setFontSize(10).setHAlign(HAlign::Center).setVAlign(VAlign::Center);
    // bigFont 2 wraps overflowing text, 1 shrinks it, and any other value does neither.
    area.setWrap(o_.bigFont == 2).setShrink(o_.bigFont == 1);
    // Small tables have no title row, so the same base style also covers row 1.
    if (o_.format == 3) ws.range(1, 1, ext.lastRow, ext.lastColumn).setFontName("黑体").setFontSize(10).setHAlign(HAlign::Center).setVAlign(VAlign::Center);

    bool cancelled = false;
    if (o_.format == 1) format1(ws, o_.ids, progress, cancelled);
    else if (o_.format == 2) format2(ws, o_.ids, progress, cancelled);
    else format3(ws, o_.ids, progress, cancelled);
    // The cancel is reported as information; the partly filled sheet stays in the book.
    if (cancelled) return refuse(kCancelled, Severity::Information);

    (void)ws.setName(o_.templateMode ? "总表表模" : o_.kind == MasterKind::Teachers ? "总任课表" : "总课程表");
    (void)m;
    if (o_.pageSetup && !o_.templateMode) {
        spreadsheet::PageSetup& p = ws.pageSetup();
        p.paperSize = o_.paper == "A4" ? spreadsheet::kPaperA4 : spreadsheet::kPaperA3;
        p.orientation = spreadsheet::Orientation::Landscape;
        p.centerHorizontally = true;
        // Small tables get narrow margins of 0.3, the other formats 1.0.
        const double margin = o_.format == 3 ? 0.3 : 1.0;
        p.leftMargin = p.rightMargin = p.topMargin = p.bottomMargin = p.headerMargin = p.footerMargin = margin;
    }
    return ExportSummary{1, static_cast<int>(o_.ids.size())};
}

}  // namespace karvela::output
