// The small school of the export tests: two days, 2+2 periods, two classes of
// one grade, a combined lesson, a split slot with an empty second half, a
// fixed activity and a fixed free period, a subject taught in a shared room,
// and one subject colour; loaded through the real loader chain.
#pragma once

#include <string>

#include "../timetable/timetable_fixture.h"
#include "spreadsheet/workbook.h"

namespace karvela::test {

// Subjects 1 语文, 2 数学 (combined in both classes), 3 体育 (room 1), 4 美术.
// Teachers 1 王, 2 李, 3 赵, 4 钱. Classes 1 一班, 2 二班.
//   Monday  1: class 1 语文 (王)          Monday  2: classes 1+2 数学 (李, combined)
//   Monday  3: class 1 体育 first half (赵), second half empty
//   Monday  4: class 1 美术 first half (钱) and 体育 second half (赵)
//   Tuesday 1: class 1 fixed "班会"       Tuesday 2: class 1 fixed "无课"
//   Tuesday 3, 4: class 1 empty
inline void buildExportSchool(SchoolBuilder& b) {
    b.weekdays({1, 2}).periods(2, 2, 0).grade("初一", {"一班", "二班"});
    b.subject("语文", 10).subject("数学", 10).subject("体育", 10).subject("美术", 5);
    b.teacher("王").teacher("李").teacher("赵").teacher("钱");
    b.assign(1, 1, 1, 10).assign(2, 1, 2, 10, 1).assign(2, 2, 2, 10, 1).assign(3, 1, 3, 10).assign(4, 1, 4, 5);
    b.lesson(1, 1, 1, 1, 1).lesson(1, 2, 1, 2, 2).lesson(1, 2, 2, 2, 2);
    b.lesson(1, 3, 1, 3, 3, 1);
    b.lesson(1, 4, 1, 4, 4, 1).lesson(1, 4, 1, 3, 3, 2);
    b.fixedFree(1, 2, 1, "班会").fixedFree(1, 2, 2, "无课");
    b.room("操场");
    b.db().exec("UPDATE kemubd SET roomid=1 WHERE kemuid=3");
    b.db().exec("INSERT INTO KemuColor(KemuId, KemuColor) VALUES(1, 255)");  // 语文 red, as BGR
}

// The text of a cell of a built workbook.
inline std::string textAt(const spreadsheet::Worksheet& ws, int row, int column) {
    const spreadsheet::CellValue v = ws.value(row, column);
    return v.isNumber() ? spreadsheet::formatNumber(v.number()) : v.text();
}

inline bool mergedExactly(const spreadsheet::Worksheet& ws, int r1, int c1, int r2, int c2) {
    const auto area = ws.mergedArea(r1, c1);
    return area && area->firstRow == r1 && area->firstColumn == c1 && area->lastRow == r2 && area->lastColumn == c2;
}

// A 2 x 3 pixel PNG, enough for the writer to place and size.
inline std::string tinyPng() {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    png += std::string("\0\0\0\x0dIHDR\0\0\0\x02\0\0\0\x03\x08\x02\0\0\0", 21) + std::string(4, '\0');
    png += std::string("\0\0\0\0IEND\xae\x42\x60\x82", 12);
    return png;
}

}  // namespace karvela::test
