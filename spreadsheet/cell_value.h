// CellValue: what a worksheet cell holds, written by the workbook model and
// returned by the spreadsheet reader, keeping its kind (text, whole or
// floating number, date-time, truth value ...). Dates are serial day numbers
// counted from 1899-12-30, the count spreadsheets use for every date from
// 1900-03-01 on; the time of day is the fraction.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace karvela::spreadsheet {

enum class ValueKind { Empty, Text, Integer, Float, DateTime, Boolean, Formula, Error };

class CellValue {
public:
    CellValue() = default;  // empty

    // Text as it is; the empty text is an empty value.
    static CellValue text(std::string s);
    // A number: Integer when it is whole and exactly representable (|x| < 2^53),
    // else Float. A value that is not finite gives an empty value.
    static CellValue number(double x);
    // A date-time as a serial day number (see the file comment); not finite: empty.
    static CellValue dateTime(double serial);
    static CellValue boolean(bool b);
    // A formula text beginning with "="; a text without it is taken as text.
    static CellValue formula(std::string s);
    // An error value as shown by spreadsheets ("#DIV/0!", "#N/A" ...).
    static CellValue error(std::string s);

    ValueKind kind() const { return kind_; }
    bool isEmpty() const { return kind_ == ValueKind::Empty; }
    bool isNumber() const { return kind_ == ValueKind::Integer || kind_ == ValueKind::Float; }
    // The text of a Text, Formula (with its "=") or Error value; "" otherwise.
    const std::string& text() const { return text_; }
    // The number of an Integer, Float or DateTime value, 1 or 0 for a Boolean; 0 otherwise.
    double number() const { return number_; }

    bool operator==(const CellValue&) const = default;

private:
    ValueKind kind_ = ValueKind::Empty;
    double number_ = 0;
    std::string text_;
};

// The text callers take from a cell: a Text value as it is, a number rounded to
// a whole number with halves to even (2.5 -> "2", 3.5 -> "4"), anything else
// (empty, date-time, truth value, formula, error) the empty text.
std::string xlsVarToStr(const CellValue& v);

// "empty", "text", "integer", "float", "datetime", "boolean", "formula", "error".
const char* valueKindName(ValueKind kind);

// Shortest decimal text that reads back as the same double ("0.1", "12.5", "3").
std::string formatNumber(double x);

struct DateTimeParts {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0;
};

// The serial day number of a calendar date and time. The date must be valid
// (year 100..9999); the time may be 0..23:59:59.
double dateTimeSerial(const DateTimeParts& p);
// The calendar date and time of a serial, rounded to the nearest second;
// nullopt outside years 100..9999 or when not finite.
std::optional<DateTimeParts> splitDateTime(double serial);
// "2024-09-01", "2024-09-01 08:10:00", or "08:10:00" for a time alone (serial in [0, 1));
// "" when the serial is out of range.
std::string formatDateTime(double serial);
// Parses "YYYY-MM-DD", "YYYY-MM-DD HH:MM[:SS]" (also with "T"), and "HH:MM[:SS]"
// (a time alone, serial in [0, 1)). nullopt for anything else or an invalid date.
std::optional<double> parseDateTime(std::string_view text);

}  // namespace karvela::spreadsheet
