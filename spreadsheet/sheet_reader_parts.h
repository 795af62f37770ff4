// The two halves of the spreadsheet reader and the refusals they share.
// Internal to the spreadsheet layer: callers use sheet_reader.h.
#pragma once

#include <string>
#include <string_view>

#include "spreadsheet/sheet_reader.h"

namespace karvela::spreadsheet::reader {

enum class Failure {
    Missing,
    Unreadable,
    NotSpreadsheet,
    OpenDocument,
    Encrypted,
    Damaged,
    FileTooLarge,
    Bomb,
    TooManyEntries,
    Doctype,
    TooManyCells,
    NoSheet
};

// The message for a failure, naming the file; `detail` (may be empty) is added
// in brackets for whoever looks into it.
Refusal refusal(Failure f, const std::string& shownName, const std::string& detail = {});

// The first worksheet of an .xlsx package held in memory.
Result<SheetData> readXlsx(std::string_view bytes, const std::string& shownName, const ReaderLimits& limits);

// The first worksheet of an .xls file (a path libfreexl can open).
Result<SheetData> readXls(const std::string& path, const std::string& shownName, const ReaderLimits& limits);

}  // namespace karvela::spreadsheet::reader
