// Fuzzes the spreadsheet reader. The first byte of an input picks the mode:
//  - even: the rest is a whole file (.xlsx, .xls or anything), read as imports
//    read files;
//  - odd: the rest is five XML parts separated by "\n#\n" (workbook, workbook
//    relationships, styles, shared strings, sheet), packed into a valid
//    uncompressed .xlsx first, so that mutations reach the XML handling instead
//    of stopping at the zip checksums.
// Run it (after `make fuzz`) with the fixtures as seeds:
//   tools/fuzz-seeds build-fuzz/seeds
//   build-fuzz/fuzz/spreadsheet_reader_fuzzer -timeout=5 build-fuzz/corpus build-fuzz/seeds
// To keep a finding as a test fixture (the file as the reader saw it):
//   KARVELA_FUZZ_SAVE=tests/data/spreadsheets/fuzz-regressions/NAME \
//     build-fuzz/fuzz/spreadsheet_reader_fuzzer crash-...
#include <zip.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "spreadsheet/sheet_reader.h"

namespace {

using karvela::spreadsheet::readFirstSheetFromBytes;

const char* const kPartNames[] = {"xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/styles.xml",
                                  "xl/sharedStrings.xml", "xl/worksheets/sheet1.xml"};

const char kRootRels[] =
    R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)";

// Packs the parts into an uncompressed zip in memory; "" when libzip refuses.
std::string pack(const std::vector<std::string_view>& parts) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!out) return {};
    zip_source_keep(out);
    zip_t* z = zip_open_from_source(out, ZIP_TRUNCATE, &error);
    zip_error_fini(&error);
    if (!z) {
        zip_source_free(out);
        return {};
    }
    const auto add = [z](const char* name, std::string_view content) {
        zip_source_t* s = zip_source_buffer(z, content.data(), content.size(), 0);
        const zip_int64_t i = s ? zip_file_add(z, name, s, 0) : -1;
        if (i >= 0) zip_set_file_compression(z, static_cast<zip_uint64_t>(i), ZIP_CM_STORE, 0);
        else if (s) zip_source_free(s);
    };
    add("_rels/.rels", kRootRels);
    for (std::size_t i = 0; i < parts.size() && i < 5; ++i) add(kPartNames[i], parts[i]);
    std::string bytes;
    if (zip_close(z) != 0) {
        zip_discard(z);
    } else if (zip_source_open(out) == 0) {
        char buffer[1 << 16];
        zip_int64_t n;
        while ((n = zip_source_read(out, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<std::size_t>(n));
        zip_source_close(out);
    }
    zip_source_free(out);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string file;
    if (data[0] % 2 == 0) {
        file.assign(rest);
    } else {
        std::vector<std::string_view> parts;
        std::size_t start = 0;
        while (parts.size() < 5) {
            const std::size_t sep = rest.find("\n#\n", start);
            parts.push_back(rest.substr(start, sep == std::string_view::npos ? std::string_view::npos : sep - start));
            if (sep == std::string_view::npos) break;
            start = sep + 3;
        }
        file = pack(parts);
    }
    if (const char* save = std::getenv("KARVELA_FUZZ_SAVE")) std::ofstream(save, std::ios::binary) << file;
    auto read = readFirstSheetFromBytes(file, "fuzz");
    if (read) {
        // Touch everything a caller would.
        std::size_t total = 0;
        for (const auto& c : read->cells()) total += karvela::spreadsheet::xlsVarToStr(c.value).size();
        for (const auto& m : read->merges()) total += m.a1().size();
        total += read->text(read->lastRow(), read->lastColumn()).size();
        if (total == SIZE_MAX) return 1;
    }
    return 0;
}
