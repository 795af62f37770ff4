// Tells from a cell's number format whether its number is a date or a time:
// an .xlsx file stores dates as plain numbers, and only the format says so.
#pragma once

#include <string_view>

namespace karvela::spreadsheet {

// True when the built-in format `numFmtId` or the custom format code shows a
// date or a time. Built-in ids count by their meaning in every locale, the
// Chinese date formats (27..36, 50..58) included; a custom code counts when its
// first section, outside quoted text, escapes and colour or locale brackets,
// holds y, m, d, h or s (or an elapsed-time bracket such as [h]).
bool isDateTimeFormat(int numFmtId, std::string_view formatCode);

}  // namespace karvela::spreadsheet
