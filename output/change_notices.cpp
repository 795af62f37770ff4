/*
 * Builds change notices by reducing two timetables to per-class cells of (teacher, subject) and
 * comparing them half by half. cellsOf, baseCellsOf and workingCellsOf all go through build, which
 * looks each assignment number up in the model, so the comparison does not depend on how
 * assignments are numbered. changeNoticeBlocks turns the differing halves into teacher and class
 * blocks, and fillChangeNotices lays them out on the first sheet. Both read base's class and slot
 * counts for the two cell sets, so base and now must be built with the same counts.
 */
#include "output/change_notices.h"

#include "model/school_model.h"
#include "spreadsheet/range.h"
#include "spreadsheet/workbook.h"
#include "spreadsheet/worksheet.h"
#include "timetable/timetable_state.h"

namespace karvela::output {

namespace {

using timetable::kNone;

CellLesson lessonOf(const model::SchoolModel& m, int32_t r) {
    // A negative number or one past the assignment arrays gives an empty lesson with teacher 0,
    // which the notices read as nothing in that half.
    if (r < 0 || r >= static_cast<int>(m.RenkeTea.size())) return {};
    return {m.RenkeTea[r], m.RenkeKe[r]};
}

template <typename Get>
ClassCells build(const model::SchoolModel& m, int classes, int S, Get get) {
    ClassCells c;
    c.classes = classes;
    c.S = S;
    // Each class, class 0 included, gets S + 2 slot entries of two halves each. Class 0 and slots
    // 0 and S + 1 stay empty, so at() can index by id directly.
    c.cells.resize(static_cast<std::size_t>(classes + 1) * (S + 2) * 2);
    for (int b = 1; b <= classes; ++b)
        for (int J = 1; J <= S; ++J) {
            const auto [r1, r2] = get(b, J);
            // Example: with S = 40, class 2, slot 5 starts at (2 * 42 + 5) * 2 = 178, and its
            // second half is at 179.
            const std::size_t at = (static_cast<std::size_t>(b) * (S + 2) + J) * 2;
            c.cells[at] = lessonOf(m, r1);
            c.cells[at + 1] = lessonOf(m, r2);
        }
    return c;
}

std::size_t characters(const std::string& s) {
    // Counts UTF-8 code points by skipping continuation bytes (10xxxxxx), so a Chinese character
    // counts once, not three times.
    std::size_t n = 0;
    for (unsigned char ch : s)
        if ((ch & 0xC0) != 0x80) ++n;
    return n;
}

std::string dropTrailingBreak(std::string s) {
    // Removes one trailing LF and then one CR, so a single "\n" or "\r\n" ending goes, but only
    // one line break.
    if (!s.empty() && s.back() == '\n') s.pop_back();
    if (!s.empty() && s.back() == '\r') s.pop_back();
    return s;
}

}  // namespace

ClassCells cellsOf(const model::SchoolModel& m, const timetable::TimetableArrays& a) {
    return build(m, m.MaxBanID, a.S, [&](int b, int J) {
        // The arrays are flat with a row stride of a.W, not the S + 2 stride of ClassCells.
        return std::pair{a.Renke_B[static_cast<std::size_t>(b) * a.W + J], a.Renke_B2[static_cast<std::size_t>(b) * a.W + J]};
    });
}

ClassCells baseCellsOf(const timetable::TimetableState& s) {
    return build(s.model(), s.classes(), s.S(), [&](int b, int J) { return std::pair{s.Renke_B(b, J), s.Renke_B2(b, J)}; });
}

ClassCells workingCellsOf(const timetable::TimetableState& s) {
    return build(s.model(), s.classes(), s.S(), [&](int b, int J) { return std::pair{s.first(b, J), s.second(b, J)}; });
}

bool sameSchoolShape(const model::SchoolModel& a, const model::SchoolModel& b) {
    // Compares the counts first, then the names by id up to those counts. DayToWeek is compared in
    // all eight entries.
    if (a.theDay != b.theDay || a.mor != b.mor || a.aft != b.aft || a.nig != b.nig || a.DayToWeek != b.DayToWeek)
        return false;
    if (a.MaxBanID != b.MaxBanID || a.TeaOldNum != b.TeaOldNum || a.KemuOldNum != b.KemuOldNum) return false;
    for (int i = 1; i <= a.MaxBanID; ++i)
        if (a.BanName[i] != b.BanName[i]) return false;
    for (int i = 1; i <= a.TeaOldNum; ++i)
        if (a.TeaName[i] != b.TeaName[i]) return false;
    for (int i = 1; i <= a.KemuOldNum; ++i)
        if (a.KemuName[i] != b.KemuName[i]) return false;
    return true;
}

double introRowHeight(const std::string& intro) {
    const std::string text = dropTrailingBreak(intro);
    std::size_t lines = 1;
    for (char c : text)
        if (c == '\n') ++lines;
    // Example: two lines with 80 characters give (2 + 80 / 38) * 15 = (2 + 2) * 15 = 60 points.
    // The division is integer.
    return static_cast<double>(lines + characters(text) / 38) * 15.0;
}

std::vector<NoticeBlock> changeNoticeBlocks(const model::SchoolModel& m, const ClassCells& base, const ClassCells& now,
                                            const NoticeSettings& settings) {
    std::vector<NoticeBlock> blocks;
    // Both timetables are walked with base's counts.
    const int S = base.S, classes = base.classes;
    // The time of a slot half: day name and period name; the second half of a
    // split slot says so, or its row could not be told from the first's.
    auto timeText = [&](int J, int half) {
        std::string t = m.WeekName[m.DayToWeek[m.JieToDay[J]]] + m.JieName[m.JieToPeriod[J]];
        return half == 1 ? t + "（后半节）" : t;
    };
    auto subject = [&](int k) { return k >= 0 && k < static_cast<int>(m.KemuName.size()) ? m.KemuName[k] : std::string(); };
    auto teacher = [&](int t) { return t >= 0 && t < static_cast<int>(m.TeaName.size()) ? m.TeaName[t] : std::string(); };

    if (settings.teachers) {
        // claimed marks an added lesson already paired with a gone one, so each new time fills at
        // most one row.
        struct Entry {
            int J, b, half, ke;
            bool claimed = false;
        };
        for (int t = 1; t <= m.TeaOldNum; ++t) {
            std::vector<Entry> gone, added;
            // The loop goes by slot, then class, then half. This order decides which added lesson
            // a gone lesson pairs with.
            for (int J = 1; J <= S; ++J)
                for (int b = 1; b <= classes; ++b)
                    for (int half = 0; half < 2; ++half) {
                        const CellLesson& o = base.at(b, J, half);
                        const CellLesson& n = now.at(b, J, half);
                        // Only changed halves count. A half that changes from one of this
                        // teacher's lessons to another lands in both lists.
                        if (o == n) continue;
                        if (o.tea == t) gone.push_back({J, b, half, o.ke});
                        if (n.tea == t) added.push_back({J, b, half, n.ke});
                    }
            if (gone.empty() && added.empty()) continue;
            NoticeBlock block;
            block.title = teacher(t) + "老师调代课通知";
            block.teacher = true;
            for (const Entry& g : gone) {
                std::string newTime;
                for (Entry& a : added)
                    if (!a.claimed && a.b == g.b && a.ke == g.ke) {
                        a.claimed = true;
                        newTime = timeText(a.J, a.half);
                        break;
                    }
                block.rows.push_back({m.BanName[g.b], subject(g.ke), timeText(g.J, g.half), newTime});
            }
            for (const Entry& a : added)
                if (!a.claimed) block.rows.push_back({m.BanName[a.b], subject(a.ke), "", timeText(a.J, a.half)});
            blocks.push_back(std::move(block));
        }
    }
    if (settings.classes) {
        for (int b = 1; b <= classes; ++b) {
            NoticeBlock block;
            block.title = m.BanName[b] + "调课通知";
            for (int J = 1; J <= S; ++J)
                for (int half = 0; half < 2; ++half) {
                    const CellLesson& o = base.at(b, J, half);
                    const CellLesson& n = now.at(b, J, half);
                    if (o == n) continue;
                    std::string text;
                    // Teacher 0 on the old side means a lesson was put into a free half, so only
                    // the new subject is shown.
                    if (o.tea == 0)
                        text = subject(n.ke);
                    else if (n.tea == 0)
                        text = subject(o.ke) + " 不上";
                    else if (o.ke == n.ke)
                        text = subject(o.ke) + "（不变）";
                    else
                        text = subject(o.ke) + "→" + subject(n.ke);
                    block.rows.push_back({timeText(J, half), text, o.tea ? teacher(o.tea) : "", n.tea ? teacher(n.tea) : ""});
                }
            // A class with no changed half gets no block, as a teacher with no changes is skipped
            // at the top of the teacher loop.
            if (!block.rows.empty()) blocks.push_back(std::move(block));
        }
    }
    return blocks;
}

Result<int> fillChangeNotices(spreadsheet::Workbook& book, const model::SchoolModel& m, const ClassCells& base,
                              const ClassCells& now, const NoticeSettings& settings) {
    // Refuses only when every cell is identical. With both settings off it writes nothing and
    // returns 0.
    if (base.cells == now.cells) return refuse(kNothingChanged);
    const auto blocks = changeNoticeBlocks(m, base, now, settings);
    auto& ws = book.sheetCount() > 0 ? book.sheet(0) : book.addSheet();
    (void)ws.setName("调课通知");
    const double widths[] = {15, 31, 15, 15};
    for (int c = 1; c <= 4; ++c) ws.setColumnWidth(c, widths[c - 1]);
    auto& page = ws.pageSetup();
    page.paperSize = spreadsheet::kPaperA4;
    page.centerHorizontally = true;
    page.topMargin = page.bottomMargin = 0.5;
    // The shown intro drops its trailing break. The row height is taken from the raw
    // settings.intro, which introRowHeight trims in the same way.
    const std::string intro = dropTrailingBreak(settings.intro);
    int row = 1;
    for (const NoticeBlock& block : blocks) {
        const bool teacherBlock = block.teacher;
        ws.range(row, 1, row, 4).merge().setHAlign(spreadsheet::HAlign::Center).setFontSize(18);
        ws.cell(row, 1).setText(block.title);
        ++row;
        ws.range(row, 1, row, 4).merge().setWrap(true).setVAlign(spreadsheet::VAlign::Top).setFontSize(12);
        ws.cell(row, 1).setText(intro);
        ws.setRowHeight(row, introRowHeight(settings.intro));
        ++row;
        // top marks the header row, so the bordered table covers the header and the data rows.
        const int top = row;
        const char* const teacherHeader[] = {"调代课班级", "调代课科目", "原上课时间", "现上课时间"};
        const char* const classHeader[] = {"上课时间", "科目", "原上课教师", "现上课教师"};
        for (int c = 0; c < 4; ++c) ws.cell(row, c + 1).setText(teacherBlock ? teacherHeader[c] : classHeader[c]);
        ++row;
        for (const NoticeRow& r : block.rows) {
            int c = 1;
            for (const std::string* v : {&r.a, &r.b, &r.c, &r.d}) {
                // Empty columns are left blank instead of being written as empty text.
                if (!v->empty()) ws.cell(row, c).setText(*v);
                ++c;
            }
            ++row;
        }
        auto table = ws.range(top, 1, row - 1, 4);
        table.setFontSize(12).setHAlign(spreadsheet::HAlign::Center);
        table.setBorder(spreadsheet::BorderIndex::Inside, spreadsheet::LineStyle::Continuous, spreadsheet::LineWeight::Thin);
        table.setBorder(spreadsheet::BorderIndex::Outline, spreadsheet::LineStyle::Continuous, spreadsheet::LineWeight::Thick);
        // Below the table: the period (when filled) and the signature, then the date.
        if (!settings.limit.empty()) ws.cell(row, 2).setText("期限:" + settings.limit).setFontSize(12);
        ws.cell(row, 4).setText(settings.signature).setFontSize(12);
        ++row;
        ws.cell(row, 4).setText(settings.date).setFontSize(12);
        // Leaves one blank row between blocks.
        row += 2;
    }
    // Returns the number of blocks written.
    return static_cast<int>(blocks.size());
}

}  // namespace karvela::output
