// The .xlsx half of the spreadsheet reader: a zip package read from memory
// with libzip, its XML parts parsed with pugixml. Only the parts the first
// worksheet needs are decompressed (relationships, workbook, styles, shared
// strings, the sheet), each counted byte by byte against the caps while it is
// inflated, so a zip bomb stops at the cap whatever its headers claim. The caps
// alone bound the memory a package can take; the compression ratio is no reason
// to refuse (a genuine sheet of a million cells deflates far beyond 200:1).
#include <zip.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <vector>

#include "spreadsheet/number_format.h"
#include "spreadsheet/sheet_reader_parts.h"

namespace karvela::spreadsheet::reader {

namespace {

// Assembles a little-endian 32-bit value from the four bytes at `at`, so the caller must ensure at
// + 4 <= b.size(); for example, bytes 01 02 00 00 give 0x0201 = 513.
uint32_t le32(std::string_view b, std::size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
           (static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8) |
           (static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24);
}
// Joins two le32 halves with the low word first, so eight bytes must be present at `at`.
uint64_t le64(std::string_view b, std::size_t at) {
    return static_cast<uint64_t>(le32(b, at)) | (static_cast<uint64_t>(le32(b, at + 4)) << 32);
}

// The entry count the end-of-central-directory record claims (zip64 included);
// -1 when there is no such record. Checked before libzip builds its entry table.
int64_t claimedEntries(std::string_view b) {
    // 22 bytes is the fixed size of an end-of-central-directory record, so a shorter buffer cannot
    // hold one.
    if (b.size() < 22) return -1;
    // The record may be followed by a comment of up to 65535 bytes, so its start lies no further
    // back than 22 + 65535 bytes from the end; for a 100-byte buffer the search reaches offset 0.
    const std::size_t lowest = b.size() > 22 + 65535 ? b.size() - 22 - 65535 : 0;
    // The scan runs backwards from size - 22, the last place a record could start, so the record
    // nearest the end wins. The "+1" with post-decrement lets `lowest` itself be tested without
    // unsigned underflow.
    for (std::size_t at = b.size() - 22 + 1; at-- > lowest;) {
        if (b.compare(at, 4, "PK\x05\x06") != 0) continue;
        // Bytes 10 and 11 hold the 16-bit total of central-directory entries.
        const uint32_t count = static_cast<uint32_t>(static_cast<unsigned char>(b[at + 10])) |
                               (static_cast<uint32_t>(static_cast<unsigned char>(b[at + 11])) << 8);
        // Only the marker value 0xFFFF sends the search to the zip64 locator, which sits 20 bytes
        // before the record; in every other case the 16-bit count is returned as found.
        if (count != 0xFFFF || at < 20 || b.compare(at - 20, 4, "PK\x06\x07") != 0) return count;
        // The locator stores the offset of the zip64 end record at its byte 8.
        const uint64_t record = le64(b, at - 20 + 8);
        // The zip64 record must start at a point that leaves 56 bytes within the buffer and must
        // carry its signature; otherwise the 16-bit marker 65535 is what gets reported.
        if (b.size() < 56 || record > b.size() - 56 || b.compare(record, 4, "PK\x06\x06") != 0) return count;
        // The zip64 entry total sits at byte 32 and is clamped so it fits the signed return type.
        const uint64_t count64 = le64(b, record + 32);
        return count64 > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(count64);
    }
    // No record was found, so read depends on the count libzip reports after it opens the archive.
    return -1;
}

// Drops a namespace prefix, so "x:row" becomes "row" and prefixed and unprefixed parts match
// alike.
std::string_view localName(const char* name) {
    std::string_view s(name);
    const auto colon = s.rfind(':');
    return colon == std::string_view::npos ? s : s.substr(colon + 1);
}

// Returns the first element child with that local name, or a null node. pugixml treats a null node
// as empty, so nested calls like child(child(root, "a"), "b") need no checks between them.
pugi::xml_node child(pugi::xml_node n, std::string_view name) {
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && localName(c.name()) == name) return c;
    return {};
}

// Matches by local name, so "id" finds "r:id"; the first matching attribute in document order
// wins, and a missing one gives nullptr.
const char* attribute(pugi::xml_node n, std::string_view name) {
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
        if (localName(a.name()) == name) return a.value();
    return nullptr;
}

// Only "1" and "true" count as true; null, "0", "false" and any other text are false.
bool asBool(const char* v) { return v && (std::strcmp(v, "1") == 0 || std::strcmp(v, "true") == 0); }

// Spaces and tabs are trimmed, and the whole remainder must be a decimal integer: " 12 " gives 12,
// while "12a", "", "+5" and out-of-range values fail.
bool asInt(const char* v, int64_t& out) {
    if (!v) return false;
    std::string_view s(v);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

// Also trims CR and LF and accepts one leading '+', which from_chars would reject; " +3.5\n" gives
// 3.5. Overflowing text such as "1e400" fails in from_chars, and any non-finite result becomes
// nullopt.
std::optional<double> asNumber(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
        s.remove_suffix(1);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    double x = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), x);
    if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(x)) return std::nullopt;
    return x;
}

// Excel writes characters XML cannot carry as "_xHHHH_" (and a literal "_x" as "_x005F_x").
std::string decodeEscapes(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        // An escape needs '_', 'x', four hex digits and a closing '_'; "i + 6 < size" guarantees
        // that closing byte exists. For example, "_x000D_" becomes the single byte 13.
        if (s[i] == '_' && i + 6 < s.size() && s[i + 1] == 'x' && s[i + 6] == '_') {
            unsigned code = 0;
            auto [p, ec] = std::from_chars(s.data() + i + 2, s.data() + i + 6, code, 16);
            if (ec == std::errc() && p == s.data() + i + 6) {
                // Surrogate code points cannot stand alone in UTF-8, so they become U+FFFD.
                if (code >= 0xD800 && code <= 0xDFFF) code = 0xFFFD;
                if (code < 0x80) {
                    out += static_cast<char>(code);
                } else if (code < 0x800) {
                    out += static_cast<char>(0xC0 | (code >> 6));
                    out += static_cast<char>(0x80 | (code & 0x3F));
                } else {
                    out += static_cast<char>(0xE0 | (code >> 12));
                    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                    out += static_cast<char>(0x80 | (code & 0x3F));
                }
                // The loop's ++i then consumes the closing underscore, so all seven bytes are
                // used.
                i += 6;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// The text of a string item (<si> or <is>): its own <t>, or the <t> of every
// rich-text run; phonetic runs (<rPh>) are left out.
std::string itemText(pugi::xml_node item) {
    // Runs are concatenated first and decoded once at the end, so the result is decoded text
    // whether it came from one <t> or many runs.
    std::string text;
    for (pugi::xml_node c = item.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        const auto name = localName(c.name());
        if (name == "t") text += c.child_value();
        else if (name == "r") text += child(c, "t").child_value();
    }
    return decodeEscapes(text);
}

// "AB12" -> row 12, column 28; false for anything else or beyond the sheet.
bool parseCellRef(const char* s, int& row, int& column) {
    // Letters form a base-26 number with no zero digit, so "AB" gives 1*26 + 2 = 28. Only
    // uppercase letters count. The limits of three letters and seven digits keep the ints from
    // overflowing before the range checks below.
    int c = 0, r = 0, letters = 0, digits = 0;
    for (; *s >= 'A' && *s <= 'Z'; ++s) {
        c = c * 26 + (*s - 'A' + 1);
        if (++letters > 3) return false;
    }
    for (; *s >= '0' && *s <= '9'; ++s) {
        r = r * 10 + (*s - '0');
        if (++digits > 7) return false;
    }
    // Trailing characters, a missing letter or digit part, or row 0 are all refused; leading zeros
    // are accepted, so "A01" means row 1.
    if (*s || letters == 0 || digits == 0 || r < 1 || r > kMaxRows || c > kMaxColumns) return false;
    row = r;
    column = c;
    return true;
}

struct Relationship {
    std::string type;
    std::string target;  // resolved to a package path
};

// A package path from a relationship target, relative to the folder of the part
// that holds the relationship (or absolute when it begins with "/").
std::string resolvePath(const std::string& baseDir, std::string target) {
    // Backslashes become slashes first, so "..\x.xml" is split like "../x.xml".
    for (char& ch : target)
        if (ch == '\\') ch = '/';
    // baseDir is empty or ends in '/', so plain concatenation forms the path. A leading '/' means
    // the target is relative to the package root.
    std::string joined = !target.empty() && target[0] == '/' ? target.substr(1) : baseDir + target;
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The path is split on '/'. Empty and "." segments are dropped, and ".." pops the previous
    // segment but never goes above the root: with baseDir "xl/", "../docProps/app.xml" becomes
    // "docProps/app.xml".
    while (start <= joined.size()) {
        // A missing slash is clamped to size, and the "<=" bound gives one last pass for the final
        // segment.
        const std::size_t slash = std::min(joined.find('/', start), joined.size());
        const std::string part = joined.substr(start, slash - start);
        start = slash + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : "/") + p;
    return out;
}

// Keeps the trailing slash, so "xl/workbook.xml" gives "xl/"; a path with no slash gives "", the
// root.
std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool endsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Only `hay` is folded to uppercase, so `needle` must already be uppercase, as it is in parse.
bool containsNoCase(std::string_view hay, std::string_view needle) {
    if (needle.size() > hay.size()) return false;
    for (std::size_t i = 0; i + needle.size() <= hay.size(); ++i) {
        std::size_t j = 0;
        for (; j < needle.size(); ++j) {
            char c = hay[i + j];
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            if (c != needle[j]) break;
        }
        if (j == needle.size()) return true;
    }
    return false;
}

// One parsed XML part; the document points into `text`.
struct XmlPart {
    std::string text;
    pugi::xml_document doc;
};

// Reads one package. zip_ is opened in read and closed by the destructor. total_ adds up every
// inflated part, and readStyles and readStrings fill dateStyle_ and strings_, which cellValue
// later reads.
class XlsxReader {
public:
    XlsxReader(const std::string& shownName, const ReaderLimits& limits) : name_(shownName), limits_(limits) {}
    ~XlsxReader() {
        if (zip_) zip_discard(zip_);
    }
    // A copy would share zip_ and discard it twice.
    XlsxReader(const XlsxReader&) = delete;
    XlsxReader& operator=(const XlsxReader&) = delete;

    Result<SheetData> read(std::string_view bytes) {
        // The raw count is checked before libzip opens the archive, so a header claiming a huge
        // number of entries is refused before libzip builds a table for them.
        if (const int64_t claimed = claimedEntries(bytes); claimed > limits_.maxEntries)
            return refusal(Failure::TooManyEntries, name_, std::to_string(claimed) + " 个条目");
        zip_error_t error;
        zip_error_init(&error);
        // freep is 0, so libzip does not take ownership of `bytes`; the caller's buffer must stay
        // alive as long as zip_ reads from it.
        zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
        if (!source) {
            zip_error_fini(&error);
            return refusal(Failure::Damaged, name_, "无法读取压缩包");
        }
        zip_ = zip_open_from_source(source, ZIP_RDONLY, &error);
        if (!zip_) {
            // When opening fails, the source still belongs to this code and is freed here; after a
            // successful open, zip_ owns it.
            zip_source_free(source);
            const std::string why = zip_error_strerror(&error);
            zip_error_fini(&error);
            return refusal(Failure::Damaged, name_, "压缩包不完整或已损坏：" + why);
        }
        zip_error_fini(&error);
        // The count is checked again with libzip's own figure, which also covers the case where
        // the raw scan found no record.
        const zip_int64_t entries = zip_get_num_entries(zip_, 0);
        if (entries > limits_.maxEntries)
            return refusal(Failure::TooManyEntries, name_, std::to_string(entries) + " 个条目");

        // The package's root relationships name the workbook part.
        std::string workbookPath = "xl/workbook.xml";
        if (has("_rels/.rels")) {
            auto rels = relationships("_rels/.rels", "");
            if (!rels) return Refusal{rels.message()};
            // Types are matched by suffix; if several relationships qualify, the last in Id order
            // wins, because the map is ordered by Id.
            for (const auto& [id, rel] : *rels)
                if (endsWith(rel.type, "/officeDocument")) workbookPath = rel.target;
        }
        // A package with no workbook is checked for an OpenDocument mimetype before it is called
        // not a spreadsheet.
        if (!has(workbookPath)) return notAWorkbook();

        auto workbook = parse(workbookPath);
        if (!workbook) return Refusal{workbook.message()};
        const pugi::xml_node wbRoot = (*workbook)->doc.document_element();
        const bool date1904 = asBool(attribute(child(wbRoot, "workbookPr"), "date1904"));
        std::vector<std::pair<std::string, std::string>> sheets;  // name, relationship id
        // Each `sheet` is stored in workbook order. "id" matches the prefixed r:id attribute, and
        // a missing name or id is stored as an empty string.
        for (pugi::xml_node s = child(child(wbRoot, "sheets"), "sheet"); s; s = s.next_sibling()) {
            if (s.type() != pugi::node_element || localName(s.name()) != "sheet") continue;
            const char* rid = attribute(s, "id");
            const char* sheetName = attribute(s, "name");
            sheets.emplace_back(sheetName ? sheetName : "", rid ? rid : "");
        }
        // Frees the workbook tree and its text early; only the sheet list and the date1904 flag
        // are kept.
        workbook->reset();

        const std::string wbDir = folderOf(workbookPath);
        // For "xl/workbook.xml" this gives "xl/_rels/workbook.xml.rels".
        const std::string wbRels = wbDir + "_rels/" + workbookPath.substr(wbDir.size()) + ".rels";
        std::map<std::string, Relationship> rels;
        if (has(wbRels)) {
            auto r = relationships(wbRels, wbDir);
            if (!r) return Refusal{r.message()};
            rels = std::move(*r);
        }
        // The conventional paths beside the workbook apply unless a relationship names the part.
        std::string sheetPath, sheetName, stringsPath = wbDir + "sharedStrings.xml", stylesPath = wbDir + "styles.xml";
        for (const auto& [id, rel] : rels) {
            if (endsWith(rel.type, "/sharedStrings")) stringsPath = rel.target;
            if (endsWith(rel.type, "/styles")) stylesPath = rel.target;
        }
        // Takes the first sheet in workbook order whose relationship type ends in "/worksheet";
        // entries with other relationship types are passed over.
        for (const auto& [name, rid] : sheets) {
            auto it = rels.find(rid);
            if (it != rels.end() && endsWith(it->second.type, "/worksheet")) {
                sheetPath = it->second.target;
                sheetName = name;
                break;
            }
        }
        // The fixed sheet1 path is tried only when the workbook has no relationships at all.
        if (sheetPath.empty() && rels.empty() && has(wbDir + "worksheets/sheet1.xml")) {
            sheetPath = wbDir + "worksheets/sheet1.xml";
            sheetName = sheets.empty() ? "" : sheets.front().first;
        }
        if (sheetPath.empty()) return refusal(Failure::NoSheet, name_);
        if (!has(sheetPath)) return refusal(Failure::Damaged, name_, "缺少 " + sheetPath);

        // Styles and shared strings are loaded before the sheet because cellValue consults
        // dateStyle_ and strings_. Every part inflated here also adds to total_.
        if (has(stylesPath)) {
            if (Status st = readStyles(stylesPath); !st) return Refusal{st.message()};
        }
        if (has(stringsPath)) {
            if (Status st = readStrings(stringsPath); !st) return Refusal{st.message()};
        }
        SheetData data;
        data.format = SpreadsheetFormat::Xlsx;
        data.sheetName = sheetName;
        if (Status st = readSheet(sheetPath, date1904, data); !st) return Refusal{st.message()};
        data.finish();
        return data;
    }

private:
    // Case-insensitive, with the same flag inflate uses, so any path found here is also found by
    // inflate.
    bool has(const std::string& path) { return zip_name_locate(zip_, path.c_str(), ZIP_FL_NOCASE) >= 0; }

    Refusal notAWorkbook() {
        // A failed read of mimetype, such as one refused by the caps, falls through to
        // NotSpreadsheet.
        if (has("mimetype")) {
            auto mime = inflate("mimetype");
            if (mime && mime->rfind("application/vnd.oasis.opendocument", 0) == 0)
                return refusal(Failure::OpenDocument, name_);
        }
        return refusal(Failure::NotSpreadsheet, name_, "压缩包中没有工作簿");
    }

    // The decompressed bytes of a part, counted against the caps as they come.
    Result<std::string> inflate(const std::string& path) {
        const zip_int64_t index = zip_name_locate(zip_, path.c_str(), ZIP_FL_NOCASE);
        if (index < 0) return refusal(Failure::Damaged, name_, "缺少 " + path);
        // A part whose header already declares more than the caps allow is refused
        // before anything is inflated; the count below holds whatever the header says.
        zip_stat_t st;
        zip_stat_init(&st);
        // The declared size is used only when libzip marks it valid. It is clamped to INT64_MAX /
        // 2 before being added to total_, so the sum stays within int64_t while total_ is no
        // larger than that.
        if (zip_stat_index(zip_, static_cast<zip_uint64_t>(index), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) &&
            (st.size > static_cast<zip_uint64_t>(limits_.maxPartBytes) ||
             total_ + static_cast<int64_t>(std::min<zip_uint64_t>(st.size, INT64_MAX / 2)) > limits_.maxTotalBytes))
            return refusal(Failure::Bomb, name_, path);
        zip_file_t* file = zip_fopen_index(zip_, static_cast<zip_uint64_t>(index), 0);
        if (!file) {
            const int code = zip_error_code_zip(zip_get_error(zip_));
            // Password and encryption errors are reported as Encrypted rather than Damaged.
            if (code == ZIP_ER_NOPASSWD || code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_ENCRNOTSUPP)
                return refusal(Failure::Encrypted, name_);
            return refusal(Failure::Damaged, name_, path + "：" + zip_strerror(zip_));
        }
        std::string out;
        // The caps are checked after each chunk of up to 64 KiB, so at most one chunk beyond the
        // cap is held before the refusal.
        char buffer[1 << 16];
        for (;;) {
            const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
            if (n < 0) {
                const std::string why = zip_error_strerror(zip_file_get_error(file));
                zip_fclose(file);
                return refusal(Failure::Damaged, name_, path + "：" + why);
            }
            if (n == 0) break;
            out.append(buffer, static_cast<std::size_t>(n));
            // total_ keeps counting across parts, so the cap applies to the package as a whole and
            // not per part.
            total_ += n;
            if (static_cast<int64_t>(out.size()) > limits_.maxPartBytes || total_ > limits_.maxTotalBytes) {
                zip_fclose(file);
                return refusal(Failure::Bomb, name_, path);
            }
        }
        zip_fclose(file);
        return out;
    }

    Result<std::unique_ptr<XmlPart>> parse(const std::string& path) {
        auto bytes = inflate(path);
        if (!bytes) return Refusal{bytes.message()};
        // Any DOCTYPE or ENTITY text, in any letter case, refuses the part before pugixml sees it.
        if (containsNoCase(*bytes, "<!DOCTYPE") || containsNoCase(*bytes, "<!ENTITY"))
            return refusal(Failure::Doctype, name_, path);
        auto part = std::make_unique<XmlPart>();
        part->text = std::move(*bytes);
        const pugi::xml_parse_result result =
            part->doc.load_buffer_inplace(part->text.data(), part->text.size(),
                                          pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_doctype,
                                          pugi::encoding_auto);
        if (!result)
            return refusal(Failure::Damaged, name_,
                           path + "：" + result.description() + "（位置 " + std::to_string(result.offset) + "）");
        // Text in another encoding escapes the byte scan above; the parsed tree does not.
        for (pugi::xml_node n = part->doc.first_child(); n; n = n.next_sibling())
            if (n.type() == pugi::node_doctype) return refusal(Failure::Doctype, name_, path);
        // A part with no root element, such as one holding only a comment, is treated as damaged.
        if (!part->doc.document_element()) return refusal(Failure::Damaged, name_, path + "：没有内容");
        return part;
    }

    // Maps relationship Id to type and resolved path. Entries lacking Id, Type or Target, and
    // External targets, are skipped; for a duplicate Id, emplace keeps the first.
    Result<std::map<std::string, Relationship>> relationships(const std::string& path, const std::string& baseDir) {
        auto part = parse(path);
        if (!part) return Refusal{part.message()};
        std::map<std::string, Relationship> rels;
        for (pugi::xml_node r = (*part)->doc.document_element().first_child(); r; r = r.next_sibling()) {
            if (r.type() != pugi::node_element || localName(r.name()) != "Relationship") continue;
            const char* id = attribute(r, "Id");
            const char* type = attribute(r, "Type");
            const char* target = attribute(r, "Target");
            const char* mode = attribute(r, "TargetMode");
            if (!id || !type || !target || (mode && std::strcmp(mode, "External") == 0)) continue;
            rels.emplace(id, Relationship{type, resolvePath(baseDir, target)});
        }
        return rels;
    }

    // dateStyle_ is indexed by the position of each <xf> in cellXfs, which is the number a cell's
    // "s" attribute gives. A custom numFmt code is used in place of the built-in meaning of its
    // id; ids without one are checked as built-ins only below 1000.
    Status readStyles(const std::string& path) {
        auto part = parse(path);
        if (!part) return Refusal{part.message()};
        const pugi::xml_node root = (*part)->doc.document_element();
        std::map<int64_t, std::string> custom;
        for (pugi::xml_node f = child(child(root, "numFmts"), "numFmt"); f; f = f.next_sibling()) {
            int64_t id = 0;
            const char* code = attribute(f, "formatCode");
            // A later numFmt with the same id replaces an earlier one.
            if (asInt(attribute(f, "numFmtId"), id) && code) custom[id] = code;
        }
        for (pugi::xml_node xf = child(child(root, "cellXfs"), "xf"); xf; xf = xf.next_sibling()) {
            if (xf.type() != pugi::node_element || localName(xf.name()) != "xf") continue;
            int64_t id = 0;
            bool date = false;
            if (asInt(attribute(xf, "numFmtId"), id)) {
                auto it = custom.find(id);
                date = it != custom.end() ? isDateTimeFormat(static_cast<int>(id), it->second)
                                          : id >= 0 && id < 1000 && isDateTimeFormat(static_cast<int>(id), {});
            }
            // An entry is pushed for every xf, even one with no usable numFmtId, so positions stay
            // aligned with "s" values.
            dateStyle_.push_back(date);
        }
        return Status::ok();
    }

    // Each <si> is appended in order, so an "s" cell value n refers to strings_[n].
    Status readStrings(const std::string& path) {
        auto part = parse(path);
        if (!part) return Refusal{part.message()};
        for (pugi::xml_node si = (*part)->doc.document_element().first_child(); si; si = si.next_sibling())
            if (si.type() == pugi::node_element && localName(si.name()) == "si") strings_.push_back(itemText(si));
        return Status::ok();
    }

    // Rows without "r" follow the previous row number (after row 5 comes 6), and cells without "r"
    // follow the previous column in the same row; columnNumber resets for each row.
    Status readSheet(const std::string& path, bool date1904, SheetData& data) {
        auto part = parse(path);
        if (!part) return Refusal{part.message()};
        const pugi::xml_node root = (*part)->doc.document_element();
        int rowNumber = 0;
        for (pugi::xml_node row = child(child(root, "sheetData"), "row"); row; row = row.next_sibling()) {
            if (row.type() != pugi::node_element || localName(row.name()) != "row") continue;
            int64_t r = 0;
            if (const char* ra = attribute(row, "r")) {
                if (!asInt(ra, r) || r < 1 || r > kMaxRows)
                    return refusal(Failure::Damaged, name_, path + "：行号“" + ra + "”无效");
                rowNumber = static_cast<int>(r);
            } else if (++rowNumber > kMaxRows) {
                return refusal(Failure::Damaged, name_, path + "：行数超过上限");
            }
            int columnNumber = 0;
            for (pugi::xml_node c = row.first_child(); c; c = c.next_sibling()) {
                if (c.type() != pugi::node_element || localName(c.name()) != "c") continue;
                // A cell reference can name a row other than its <row>, and the reference wins.
                int cr = rowNumber, cc = 0;
                if (const char* ref = attribute(c, "r")) {
                    if (!parseCellRef(ref, cr, cc))
                        return refusal(Failure::Damaged, name_, path + "：单元格“" + ref + "”无效");
                } else {
                    cc = columnNumber + 1;
                    if (cc > kMaxColumns) return refusal(Failure::Damaged, name_, path + "：列数超过上限");
                }
                columnNumber = cc;
                CellValue v = cellValue(c, date1904);
                // Empty cells are skipped before the limit check, so they never count against
                // maxCells.
                if (v.isEmpty()) continue;
                // The check comes before add, so data never holds more than maxCells cells.
                if (static_cast<int64_t>(data.size()) >= limits_.maxCells)
                    return refusal(Failure::TooManyCells, name_);
                data.add(cr, cc, std::move(v));
                if (data.textBytes() > limits_.maxTextBytes)
                    return refusal(Failure::TooManyCells, name_, "文字过多");
            }
        }
        // Every mergeCell counts toward maxMerges, including invalid and single-cell ones, so the
        // loop is bounded whatever the refs hold.
        int64_t merges = 0;
        for (pugi::xml_node m = child(child(root, "mergeCells"), "mergeCell"); m; m = m.next_sibling()) {
            if (m.type() != pugi::node_element || localName(m.name()) != "mergeCell") continue;
            if (++merges > limits_.maxMerges) return refusal(Failure::TooManyCells, name_, "合并区域过多");
            if (auto r = CellRange::parse(attribute(m, "ref") ? attribute(m, "ref") : "");
                r && !r->isSingleCell())
                data.addMerge(*r);
        }
        return Status::ok();
    }

    // The type defaults to "n". inlineStr is handled before the <v> test because inline strings
    // carry <is> rather than <v>.
    CellValue cellValue(pugi::xml_node c, bool date1904) const {
        const char* t = attribute(c, "t");
        const std::string_view type = t ? t : "n";
        const pugi::xml_node v = child(c, "v");
        const std::string_view text = v.child_value();
        if (type == "inlineStr") return CellValue::text(itemText(child(c, "is")));
        if (!v) return {};
        if (type == "s") {
            int64_t index = -1;
            // A malformed or out-of-range index gives an empty value, which readSheet then skips.
            if (!asInt(v.child_value(), index) || index < 0 || index >= static_cast<int64_t>(strings_.size()))
                return {};
            return CellValue::text(strings_[static_cast<std::size_t>(index)]);
        }
        if (type == "str") return CellValue::text(decodeEscapes(text));
        if (type == "b") return CellValue::boolean(text == "1" || text == "true");
        if (type == "e") return CellValue::error(std::string(text));
        // Date text that parseDateTime cannot read is kept as text rather than dropped.
        if (type == "d") {
            if (auto serial = parseDateTime(text)) return CellValue::dateTime(*serial);
            return CellValue::text(std::string(text));
        }
        const auto x = asNumber(text);
        // A numeric cell whose text is not a finite number is kept as text.
        if (!x) return CellValue::text(std::string(text));
        int64_t style = 0;
        // Only numeric cells whose style index points at a date format in dateStyle_ become
        // date-times; a missing or out-of-range "s" leaves a plain number.
        if (asInt(attribute(c, "s"), style) && style >= 0 && style < static_cast<int64_t>(dateStyle_.size()) &&
            dateStyle_[static_cast<std::size_t>(style)])
            return CellValue::dateTime(date1904 ? *x + 1462 : *x);
        return CellValue::number(*x);
    }

    std::string name_;
    // Only a reference is held, so the limits must outlive the reader.
    const ReaderLimits& limits_;
    zip_t* zip_ = nullptr;
    // The running total of inflated bytes across every part of this package.
    int64_t total_ = 0;
    std::vector<bool> dateStyle_;
    std::vector<std::string> strings_;
};

}  // namespace

// Each call uses a fresh reader, so total_, dateStyle_ and strings_ start empty for every package.
Result<SheetData> readXlsx(std::string_view bytes, const std::string& shownName, const ReaderLimits& limits) {
    XlsxReader reader(shownName, limits);
    return reader.read(bytes);
}

}  // namespace karvela::spreadsheet::reader
