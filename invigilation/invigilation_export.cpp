/*
 * Writes one of three worksheets of a plan into a workbook, chosen by writePlanExport. byGrade
 * writes one bordered table per grade, with exams down and rooms across. sideBySide puts every
 * grade's exams as columns side by side, with rooms as rows. teachers writes one row per
 * invigilator listing each duty. byGrade refuses with kNotFinished as information when no grade
 * has an exam in order, and sideBySide does the same when the plan has no room or no exam; the
 * teacher sheet always writes. Each returns an ExportShape with the last row and column used and a
 * count of tables, exam columns or teachers.
 */
#include "invigilation/invigilation_export.h"

#include <ctime>
#include <map>

#include "invigilation/exam_sheet.h"
#include "invigilation/plan_texts.h"
#include "model/school_model.h"

namespace karvela::invigilation {

using spreadsheet::BorderIndex;
using spreadsheet::Color;
using spreadsheet::HAlign;
using spreadsheet::LineStyle;
using spreadsheet::LineWeight;
using spreadsheet::VAlign;
using spreadsheet::Worksheet;

namespace {

std::string nameAt(const std::vector<std::string>& names, int id) {
    return id >= 0 && id < static_cast<int>(names.size()) ? names[id] : std::string();
}

constexpr const char* kSheetTitle = "监考安排表";
constexpr const char* kSheetNote = "注：由于监考表差异较大，打印前最好先调整或另制表模。";

void title(Worksheet& ws, const char* text) {
    ws.cell(1, 1).setText(text).setFontSize(20).setBold(true).setVAlign(VAlign::Top);
}

void thinInside(Worksheet& ws, int r1, int c1, int r2, int c2) {
    ws.range(r1, c1, r2, c2).setBorder(BorderIndex::Inside, LineStyle::Continuous, LineWeight::Thin);
}

// Every line of the range thick, then the inside lines thin.
void thickFrameThinInside(Worksheet& ws, int r1, int c1, int r2, int c2) {
    auto range = ws.range(r1, c1, r2, c2);
    range.setBorder(BorderIndex::Outline, LineStyle::Continuous, LineWeight::Thick);
    range.setBorder(BorderIndex::Inside, LineStyle::Continuous, LineWeight::Thick);
    thinInside(ws, r1, c1, r2, c2);
}

}  // namespace

// Two lines for an exam: the subject name, then its date text with the start and end times joined
// by ～.
std::string examLabelText(const InvigilationPlan& plan, const model::SchoolModel& m, int grade, int subject) {
    const Exam& e = plan.exam(grade, subject);
    return nameAt(m.KemuName, subject) + "\n" + monthDayText(e.date) + "   " + timeText(e.from) + "～" +
           timeText(e.to);
}

std::string exportFileName(PlanExport kind, int year, int month, int day, int hour, int minute) {
    // Fields are not zero-padded: 9:05 gives a time part of "9.5".
    const std::string when = std::to_string(year) + "." + std::to_string(month) + "." + std::to_string(day) + "  " +
                             std::to_string(hour) + "." + std::to_string(minute);
    switch (kind) {
        case PlanExport::ByGrade: return "监考总表（逐级分开格式）" + when + ".xlsx";
        case PlanExport::SideBySide: return "监考总表(多级合并格式) " + when + ".xlsx";
        case PlanExport::Teachers: break;
    }
    // Teachers, and any value the switch does not list, get the teacher sheet's name.
    return "教师分工明细表" + when + ".xlsx";
}

std::string exportFileName(PlanExport kind) {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    // localtime_r is the POSIX reentrant form; tm_year counts from 1900 and tm_mon from 0, hence
    // the additions.
    localtime_r(&now, &tm);
    return exportFileName(kind, tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min);
}

namespace {

Result<ExportShape> byGrade(spreadsheet::Workbook& book, const InvigilationPlan& plan, const model::SchoolModel& m) {
    bool anyExam = false;
    // Stops at the first grade with an exam; with none, no sheet is added to the book.
    for (int g = 1; g <= plan.grades() && !anyExam; ++g) anyExam = !plan.examOrder(g).empty();
    if (!anyExam) return refuse(kNotFinished, Severity::Information);
    Worksheet& ws = book.addSheet();
    ws.setGridlines(false);
    title(ws, kSheetTitle);
    ws.cell(2, 1).setText(kSheetNote);
    ExportShape shape;
    shape.lastColumn = 1;
    int r = 1;
    for (int g = 1; g <= plan.grades(); ++g) {
        const std::vector<int> exams = plan.examOrder(g);
        if (exams.empty()) continue;
        // Leaves one blank row between tables: r is the last row written, starting at 1, so the
        // first table's header lands on row 3, under the title and the note.
        r += 2;
        const int head = r;
        ws.cell(head, 1).setText(nameAt(m.JiName, g));
        std::vector<int> rooms;
        // Only rooms this grade uses get a column; rooms[i] records which room column i + 2
        // belongs to for the exam rows below.
        for (int k = 1; k <= plan.roomCount(); ++k)
            if (plan.need(g, k) >= 1) {
                rooms.push_back(k);
                ws.cell(head, static_cast<int>(rooms.size()) + 1).setText(plan.room(k).name);
            }
        for (int subject : exams) {
            ++r;
            ws.cell(r, 1).setText(examLabelText(plan, m, g, subject));
            for (std::size_t i = 0; i < rooms.size(); ++i)
                ws.cell(r, static_cast<int>(i) + 2).setText(cellText(plan, m, g, subject, rooms[i]));
        }
        const int lastColumn = static_cast<int>(rooms.size()) + 1;
        thickFrameThinInside(ws, head, 1, r, lastColumn);
        ws.range(head, 1, r, lastColumn).setHAlign(HAlign::Center).setVAlign(VAlign::Center).setWrap(true);
        // The sheet is as wide as its widest grade table; tables counts the grades written.
        shape.lastColumn = std::max(shape.lastColumn, lastColumn);
        ++shape.tables;
    }
    shape.lastRow = r;
    ws.rows(1, r).setRowHeight(55);
    ws.column(1).setColumnWidth(24);
    if (shape.lastColumn >= 2) ws.columns(2, shape.lastColumn).setColumnWidth(10);
    return shape;
}

Result<ExportShape> sideBySide(spreadsheet::Workbook& book, const InvigilationPlan& plan,
                               const model::SchoolModel& m) {
    if (plan.roomCount() < 1 || plan.examCount() < 1) return refuse(kNotFinished, Severity::Information);
    Worksheet& ws = book.addSheet();
    ws.setGridlines(false);
    const int rooms = plan.roomCount();
    // Fixed layout: rows 3 to 7 hold grade, subject, date, start and end for each exam column, and
    // row 7 + k holds room k.
    ws.row(5).setNumberFormat("mm月dd日");
    ws.rows(6, 7).setNumberFormat("h:mm");
    ws.rows(3, 7).setWrap(false).setShrink(true);
    title(ws, kSheetTitle);
    // The other rows keep their height; the title row is made high enough for
    // its size-20 title itself, as not every spreadsheet program grows it.
    ws.rows(1, 1).setRowHeight(27);
    ws.cell(2, 1).setText(kSheetNote);
    const char* heads[] = {"年级", "科目", "日期", "开考时间", "结束时间"};
    for (int i = 0; i < 5; ++i) ws.cell(3 + i, 1).setText(heads[i]);
    for (int k = 1; k <= rooms; ++k) ws.cell(7 + k, 1).setText(plan.room(k).name);
    // c is the last column written; each exam of each grade, in examOrder, takes the next one,
    // starting at column 2.
    int c = 1;
    for (int g = 1; g <= plan.grades(); ++g) {
        const std::vector<int> exams = plan.examOrder(g);
        int first = 0;
        for (int subject : exams) {
            ++c;
            if (first == 0) {
                first = c;
                ws.cell(3, c).setText(nameAt(m.JiName, g));
            } else {
                // From a grade's second exam on, its name in row 3 is centred across all of its
                // columns so far, ending over the whole group.
                ws.range(3, first, 3, c).setHAlign(HAlign::CenterAcrossSelection);
            }
            const Exam& e = plan.exam(g, subject);
            ws.cell(4, c).setText(nameAt(m.KemuName, subject));
            ws.cell(5, c).setDateTime(serialOf(e.date));
            // Start and end carry the exam's date as well; the h:mm format of rows 6 and 7 shows
            // only the time.
            ws.cell(6, c).setDateTime(serialOf(e.date, e.from));
            ws.cell(7, c).setDateTime(serialOf(e.date, e.to));
            for (int k = 1; k <= rooms; ++k) {
                // Rooms this grade does not use stay blank in its columns.
                if (plan.need(g, k) < 1) continue;
                const Positions p = plan.positions(g, subject, k);
                // A marked cell shows X; otherwise each needed position gets one line, with an
                // empty line for an unfilled later position.
                if (p[0] == kMarked) {
                    ws.cell(7 + k, c).setText("X");
                } else if (p[0] > 0) {
                    std::string names;
                    for (int i = 0; i < plan.need(g, k); ++i)
                        names += (i ? "\n" : "") + (p[i] > 0 ? nameAt(m.TeaName, p[i]) : std::string());
                    ws.cell(7 + k, c).setText(names);
                }
            }
        }
    }
    const int last = 7 + rooms;
    ws.range(1, 1, 1, c).setHAlign(HAlign::CenterAcrossSelection);
    auto table = ws.range(3, 1, last, c);
    // Everything is made thick first, then the lines inside the heading block (rows 3 to 7) and
    // the room block (rows 8 on) are turned thin, so thick lines stay around the table, between
    // the two blocks and after column 1.
    table.setBorder(BorderIndex::Outline, LineStyle::Continuous, LineWeight::Thick);
    table.setBorder(BorderIndex::Inside, LineStyle::Continuous, LineWeight::Thick);
    ws.range(3, 1, 7, 1).setBorder(BorderIndex::InsideHorizontal, LineStyle::Continuous, LineWeight::Thin);
    ws.range(8, 1, last, 1).setBorder(BorderIndex::InsideHorizontal, LineStyle::Continuous, LineWeight::Thin);
    thinInside(ws, 3, 2, 7, c);
    thinInside(ws, 8, 2, last, c);
    table.setVAlign(VAlign::Center);
    ws.cell(3, 1).setHAlign(HAlign::Center);
    ws.range(4, 1, last, c).setHAlign(HAlign::Center);
    ws.range(8, 2, last, c).setWrap(true);
    ExportShape shape;
    shape.lastRow = last;
    shape.lastColumn = c;
    // One per exam column, counted across all grades.
    shape.tables = c - 1;
    return shape;
}

ExportShape teachers(spreadsheet::Workbook& book, const InvigilationPlan& plan, const model::SchoolModel& m) {
    Worksheet& ws = book.addSheet();
    ws.setGridlines(false);
    title(ws, "教师分工明细表");
    ws.cell(1, 1).setFontColor(Color::fromBgr(10193664));
    ws.cell(2, 1).setText("教师");
    ws.cell(2, 2).setText("节数\n合计");
    ws.cell(2, 3).setText("监考时间\n合计(分)");
    // Per teacher: the sheet row, the column of the last duty written, and the running minutes.
    struct Duty {
        int row = 0, column = 0;
        int64_t minutes = 0;
    };
    std::map<int, Duty> duties;
    const std::vector<int> counts = plan.counts();
    // nextRow is the last teacher row (2 means only the header); rightmost is the widest column
    // used, at least the minutes column 3.
    int nextRow = 2, rightmost = 3;
    for (int g = 1; g <= plan.grades(); ++g)
        for (int k = 1; k <= plan.subjects(); ++k) {
            const Exam& e = plan.exam(g, k);
            if (!e.has) continue;
            for (int r = 1; r <= plan.roomCount(); ++r) {
                if (plan.need(g, r) < 1 || plan.isMarked(g, k, r)) continue;
                const Positions p = plan.positions(g, k, r);
                for (int i = 0; i < plan.need(g, r); ++i) {
                    const int t = p[i];
                    if (t < 1) continue;
                    // Teachers get rows in order of first appearance, walking grade, subject, room
                    // and position; each later duty moves one column right.
                    auto [it, fresh] = duties.try_emplace(t);
                    Duty& d = it->second;
                    if (fresh) {
                        d.row = ++nextRow;
                        d.column = 4;
                        ws.cell(d.row, 1).setText(nameAt(m.TeaName, t));
                        // counts()[t] is written once, when the row is made; an id beyond the
                        // vector writes 0.
                        ws.cell(d.row, 2).setNumber(t < static_cast<int>(counts.size()) ? counts[t] : 0);
                    } else {
                        ++d.column;
                    }
                    // Rewritten on each duty so the final value is the total: duties of 90 and 80
                    // minutes leave 170 in column 3, with their texts in columns 4 and 5.
                    d.minutes += e.toAbs() - e.fromAbs();
                    ws.cell(d.row, 3).setNumber(static_cast<double>(d.minutes));
                    ws.cell(d.row, d.column)
                        .setText(nameAt(m.JiName, g) + "\n" + nameAt(m.KemuName, k) + "\n" + monthDayText(e.date) +
                                 "\n" + timeText(e.from) + "～" + timeText(e.to));
                    rightmost = std::max(rightmost, d.column);
                }
            }
        }
    // With no duties, nextRow stays 2 and only the header row is framed.
    thickFrameThinInside(ws, 2, 1, nextRow, rightmost);
    ws.range(2, 1, nextRow, rightmost).setHAlign(HAlign::Center).setVAlign(VAlign::Center).setWrap(true);
    ws.rows(1, nextRow).setRowHeight(65);
    ws.column(1).setColumnWidth(10);
    ws.column(2).setColumnWidth(5);
    ws.column(3).setColumnWidth(11);
    if (rightmost >= 4) ws.columns(4, rightmost).setColumnWidth(14);
    // The heading note goes in the column after the last duty column, which is why lastColumn is
    // rightmost + 1.
    ws.cell(2, rightmost + 1).setText("教师监考分配表(注：由于监考分配表差异较大，打印前最好先调整或另制表模。)");
    ExportShape shape;
    shape.lastRow = nextRow;
    shape.lastColumn = rightmost + 1;
    shape.tables = static_cast<int>(duties.size());
    return shape;
}

}  // namespace

Result<ExportShape> writePlanExport(spreadsheet::Workbook& book, PlanExport kind, const InvigilationPlan& plan,
                                    const model::SchoolModel& m) {
    // Teachers and unlisted kinds fall through to the teacher sheet, which is never refused.
    switch (kind) {
        case PlanExport::ByGrade: return byGrade(book, plan, m);
        case PlanExport::SideBySide: return sideBySide(book, plan, m);
        case PlanExport::Teachers: break;
    }
    return teachers(book, plan, m);
}

}  // namespace karvela::invigilation
