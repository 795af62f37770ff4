// Cell values, the text callers take from them, dates and number formats.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "spreadsheet/cell_value.h"
#include "spreadsheet/number_format.h"

namespace karvela::spreadsheet {
namespace {

// A whole value such as 3 or -0.0 is Integer, but 1e300, whole yet beyond exactly representable
// integers, stays Float; NaN, infinity and empty text all give an empty value.
TEST(CellValue, NumbersKeepTheirKind) {
    EXPECT_EQ(CellValue::number(3).kind(), ValueKind::Integer);
    EXPECT_EQ(CellValue::number(-0.0).kind(), ValueKind::Integer);
    EXPECT_EQ(CellValue::number(2.5).kind(), ValueKind::Float);
    EXPECT_EQ(CellValue::number(1e300).kind(), ValueKind::Float);  // whole, but beyond exact integers
    EXPECT_TRUE(CellValue::number(std::numeric_limits<double>::quiet_NaN()).isEmpty());
    EXPECT_TRUE(CellValue::number(std::numeric_limits<double>::infinity()).isEmpty());
    EXPECT_TRUE(CellValue::text("").isEmpty());
    EXPECT_EQ(CellValue::formula("SUM(A1)").kind(), ValueKind::Text);  // no "=": plain text
    EXPECT_EQ(CellValue::formula("=SUM(A1)").kind(), ValueKind::Formula);
}

// Rounding goes half to even: 0.5 → 0, 1.5 → 2, 2.5 → 2, 3.5 → 4, -2.5 → -2, and -0.4 shows as 0
// with no sign; 1e20 is written in full, and dates, booleans, formulas, errors and the empty value
// give empty text.
TEST(CellValue, TextOfAValueRoundsHalvesToEven) {
    const struct {
        CellValue value;
        const char* text;
    } cases[] = {
        {CellValue::text("初一(1)班"), "初一(1)班"},
        {CellValue::text(" 3 "), " 3 "},  // text stays as it is
        {CellValue::number(12), "12"},
        {CellValue::number(0.5), "0"},
        {CellValue::number(1.5), "2"},
        {CellValue::number(2.5), "2"},
        {CellValue::number(3.5), "4"},
        {CellValue::number(-2.5), "-2"},
        {CellValue::number(-0.4), "0"},
        {CellValue::number(2.4999), "2"},
        {CellValue::number(1e20), "100000000000000000000"},
        {CellValue::dateTime(45536), ""},
        {CellValue::boolean(true), ""},
        {CellValue::formula("=1+1"), ""},
        {CellValue::error("#N/A"), ""},
        {CellValue(), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(xlsVarToStr(c.value), c.text) << valueKindName(c.value.kind());
}

// The last case pins day 0 to 1899-12-30, so a time alone is just a fraction of a day: 13:10 is
// 790 / 1440 ≈ 0.5486.
TEST(CellValue, DateSerialsMatchTheSpreadsheetCount) {
    // Serial numbers as spreadsheets show them for these dates.
    const struct {
        DateTimeParts parts;
        double serial;
    } cases[] = {
        {{1900, 3, 1}, 61},
        {{1970, 1, 1}, 25569},
        {{2000, 2, 29}, 36585},
        {{2024, 9, 1, 8, 10, 0}, 45536 + (8 * 60 + 10) / 1440.0},
        {{1899, 12, 30, 13, 10, 0}, (13 * 60 + 10) / 1440.0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(dateTimeSerial(c.parts), c.serial);
        // Each serial is split back and must match the parts down to the minute.
        const auto back = splitDateTime(c.serial);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->year, c.parts.year);
        EXPECT_EQ(back->month, c.parts.month);
        EXPECT_EQ(back->day, c.parts.day);
        EXPECT_EQ(back->hour, c.parts.hour);
        EXPECT_EQ(back->minute, c.parts.minute);
    }
    // A time just short of the next minute rounds to it, not to 59.99 seconds.
    const auto p = splitDateTime(45536 + (8 * 60 + 10) / 1440.0 - 1e-9);
    // 1e-9 of a day is about 86 microseconds, so the split must round up to 08:10:00 rather than
    // land on 08:09:59.
    EXPECT_EQ(p->minute, 10);
    EXPECT_EQ(p->second, 0);
    // A serial of 1e12 days, billions of years out, and NaN both yield no parts.
    EXPECT_FALSE(splitDateTime(1e12));
    EXPECT_FALSE(splitDateTime(std::nan("")));
}

// The accepted texts show what parsing tolerates: one-digit month, day or hour, a T separator with
// a trailing Z, and a time alone; formatting pads to two digits and adds :00 seconds when missing.
// Refused are 29 February of a common year, month 13, hour 24, a one-digit minute, trailing
// characters, empty and non-numeric text.
TEST(CellValue, DateTextsParseAndFormat) {
    const struct {
        const char* text;
        const char* formatted;  // nullptr: refused
    } cases[] = {
        {"2024-09-01", "2024-09-01"},
        {"2024-9-1", "2024-09-01"},
        {"2024-09-01 08:10:00", "2024-09-01 08:10:00"},
        {"2024-09-01T08:10:05Z", "2024-09-01 08:10:05"},
        {"2024-09-01 8:10", "2024-09-01 08:10:00"},
        {"08:10:00", "08:10:00"},
        {"13:10", "13:10:00"},
        {"2023-02-29", nullptr},
        {"2024-13-01", nullptr},
        {"24:00", nullptr},
        {"8:1", nullptr},
        {"2024-09-01x", nullptr},
        {"", nullptr},
        {"八点十分", nullptr},
    };
    for (const auto& c : cases) {
        const auto serial = parseDateTime(c.text);
        // A null expected text marks an input that must be refused.
        if (!c.formatted) {
            EXPECT_FALSE(serial) << c.text;
            continue;
        }
        ASSERT_TRUE(serial) << c.text;
        EXPECT_EQ(formatDateTime(*serial), c.formatted) << c.text;
    }
}

// Ids with an empty code are judged by id alone; for custom id 164 the code decides, and the test
// expects date letters to count only outside quoted text, backslash escapes and brackets, and not
// when they appear only in the second section (0;yyyy), while [h] and a [DBNum1][$-804] prefix
// still leave a date.
TEST(NumberFormat, DatesAreToldFromTheirFormats) {
    const struct {
        int id;
        const char* code;
        bool date;
    } cases[] = {
        {0, "", false},          {1, "", false},         {14, "", true},        {22, "", true},
        {31, "", true},          {57, "", true},         {49, "", false},       {164, "yyyy-m-d", true},
        {164, "h:mm", true},     {164, "[h]:mm:ss", true}, {164, "yyyy\"年\"m\"月\"d\"日\"", true},
        {164, "[$-804]aaaa", false}, {164, "0.00", false}, {164, "#,##0;[Red]-#,##0", false},
        {164, "General", false}, {164, "@", false},      {164, "0.0E+00", false},
        {164, "\"day\"0", false}, {164, "[Red]0.0", false}, {164, "0;yyyy", false},
        {164, "\\d0", false},    {164, "[DBNum1][$-804]yyyy\"年\"m\"月\"", true},
    };
    for (const auto& c : cases) EXPECT_EQ(isDateTimeFormat(c.id, c.code), c.date) << c.id << " " << c.code;
}

// Numbers print in their shortest form, so 0.1 shows as 0.1 rather than a longer binary expansion.
TEST(CellValue, NumbersFormatShortest) {
    EXPECT_EQ(formatNumber(3), "3");
    EXPECT_EQ(formatNumber(12.5), "12.5");
    EXPECT_EQ(formatNumber(0.1), "0.1");
    EXPECT_EQ(formatNumber(-7.25), "-7.25");
}

}  // namespace
}  // namespace karvela::spreadsheet
