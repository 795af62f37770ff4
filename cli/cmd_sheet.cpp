// karvela-cli sheet: prints the first worksheet of an .xlsx or .xls file as the
// importer's reader sees it (row, column, kind, value), so a school's IT person
// can see why an import reads what it reads.
#include <cstdio>
#include <string>

#include "cli/command.h"
#include "cli/json.h"
#include "spreadsheet/sheet_reader.h"

namespace karvela::cli {
namespace {

// Every format other than Xls is reported as "xlsx".
const char* formatName(spreadsheet::SpreadsheetFormat f) { return f == spreadsheet::SpreadsheetFormat::Xls ? "xls" : "xlsx"; }

// The value as one line of text: dates in ISO form, line breaks shown as "\n".
std::string shown(const spreadsheet::CellValue& v) {
    using spreadsheet::ValueKind;
    // Integer and Float share formatNumber. Booleans arrive as a number, and any nonzero value is
    // TRUE.
    switch (v.kind()) {
        case ValueKind::Integer:
        case ValueKind::Float: return spreadsheet::formatNumber(v.number());
        case ValueKind::DateTime: return spreadsheet::formatDateTime(v.number());
        case ValueKind::Boolean: return v.number() != 0 ? "TRUE" : "FALSE";
        case ValueKind::Empty: return {};
        // Text and any other kind: CR, LF and tab become two-character escapes so a cell never
        // breaks the tab-separated row, e.g. "a<tab>b" prints as a\tb.
        default: {
            std::string s;
            for (char c : v.text()) {
                if (c == '\n') s += "\\n";
                else if (c == '\r') s += "\\r";
                else if (c == '\t') s += "\\t";
                else s += c;
            }
            return s;
        }
    }
}

// Reads only the spreadsheet; no data file or session is involved. With --json the output is one
// JSON object, otherwise a summary, a header and one tab-separated line per cell.
int runSheet(const Args& args) {
    const char* usage = "usage: karvela-cli sheet FILE [--json]";
    if (Status st = args.checkOptions({}, {"--json"}); !st) return usageError(usage, st.message());
    const auto files = args.positional();
    if (files.size() != 1) return usageError(usage);
    const std::string path = absolutePath(files[0]);
    const bool json = args.has("--json");
    auto read = spreadsheet::readFirstSheet(path);
    if (!read) {
        std::fprintf(stderr, "%s\n", read.message().c_str());
        // Under --json a failed read also writes {file, error} to stdout, so a JSON reader still
        // gets one line.
        if (json) std::printf("%s\n", JsonObject().add("file", path).add("error", read.message()).str().c_str());
        return kExitBadInput;
    }
    const spreadsheet::SheetData& sheet = *read;
    if (json) {
        // The array is built by hand; a comma goes in whenever it already holds more than "[".
        std::string cells = "[";
        for (const auto& c : sheet.cells()) {
            JsonObject o;
            o.add("row", c.row).add("column", c.column).add("ref", spreadsheet::cellName(c.row, c.column));
            o.add("kind", spreadsheet::valueKindName(c.value.kind()));
            // "value" is typed by kind: a number, a boolean, or ISO text plus the raw "serial" for
            // dates. "text" is xlsVarToStr's form in every case.
            switch (c.value.kind()) {
                case spreadsheet::ValueKind::Integer:
                case spreadsheet::ValueKind::Float: o.addNumber("value", c.value.number()); break;
                case spreadsheet::ValueKind::Boolean: o.add("value", c.value.number() != 0); break;
                case spreadsheet::ValueKind::DateTime:
                    o.add("value", spreadsheet::formatDateTime(c.value.number()));
                    o.addNumber("serial", c.value.number());
                    break;
                default: o.add("value", c.value.text()); break;
            }
            o.add("text", spreadsheet::xlsVarToStr(c.value));
            cells += (cells.size() > 1 ? "," : "") + o.str();
        }
        cells += "]";
        std::string merges = "[";
        // Merged ranges appear as A1-style strings, with the same comma rule as the cells.
        for (const auto& m : sheet.merges()) merges += (merges.size() > 1 ? "," : "") + jsonString(m.a1());
        merges += "]";
        JsonObject out;
        out.add("file", path).add("format", formatName(sheet.format)).add("sheet", sheet.sheetName);
        // "rows" and "columns" are the last row and column the sheet reports, not counts of cells.
        out.add("rows", sheet.lastRow()).add("columns", sheet.lastColumn());
        out.addRaw("cells", cells).addRaw("merges", merges);
        std::printf("%s\n", out.str().c_str());
        return kExitOk;
    }
    std::printf("%s\nformat: %s\nsheet: %s\nrows: %d, columns: %d, cells: %zu\n", path.c_str(),
                formatName(sheet.format), sheet.sheetName.c_str(), sheet.lastRow(), sheet.lastColumn(),
                sheet.cells().size());
    std::printf("row\tcolumn\tcell\tkind\tvalue\n");
    for (const auto& c : sheet.cells())
        std::printf("%d\t%d\t%s\t%s\t%s\n", c.row, c.column, spreadsheet::cellName(c.row, c.column).c_str(),
                    spreadsheet::valueKindName(c.value.kind()), shown(c.value).c_str());
    // Merged ranges follow all cell lines, each tagged "merged".
    for (const auto& m : sheet.merges()) std::printf("merged\t%s\n", m.a1().c_str());
    return kExitOk;
}

CommandRegistration sheetCommand({"sheet", "sheet FILE [--json]",
                                  "print the first worksheet of an .xlsx/.xls file as the importer reads it",
                                  runSheet});

}  // namespace
}  // namespace karvela::cli
