// The spreadsheet reader: workbooks written by other programs, the corners of
// the .xlsx format, and hostile or foreign files, each refused with a message
// that says why.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <dirent.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "spreadsheet/sheet_reader.h"
#include "spreadsheet/workbook.h"
#include "support/temp_home.h"

namespace karvela::spreadsheet {
namespace {

using test::TempHome;

// Fixtures live under the directory the build passes in KARVELA_TEST_DATA_DIR.
const std::string kFixtures = std::string(KARVELA_TEST_DATA_DIR) + "/spreadsheets";

// Writes a zip file with the given entries (name, content), deflated.
void writeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries,
              bool store = false) {
    // ZIP_TRUNCATE lets a later call overwrite a file at the same path; store leaves entries
    // uncompressed, and level 9 applies only to deflate.
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    for (const auto& [name, content] : entries) {
        // libzip reads buffer sources only when zip_close runs, so every content string must stay
        // alive until then; the const reference to entries keeps them so.
        zip_source_t* s = zip_source_buffer(z, content.data(), content.size(), 0);
        ASSERT_NE(s, nullptr);
        const zip_int64_t i = zip_file_add(z, name.c_str(), s, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(i, 0) << name;
        zip_set_file_compression(z, static_cast<zip_uint64_t>(i), store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 9);
    }
    // An ASSERT here returns from this helper only, not from the calling test, which then goes on
    // to read whatever file was left.
    ASSERT_EQ(zip_close(z), 0) << zip_strerror(z);
}

const char* kContentTypes =
    R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)";
const char* kRootRels =
    R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)";
// The shared-strings target is absolute while the sheet and styles targets are relative to xl/, so
// both ways of naming a part are exercised.
const char* kWorkbookRels =
    R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="/xl/sharedStrings.xml"/><Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/></Relationships>)";

// The sheet is named 表一; with date1904 the workbook declares serials counted from 1904, which the
// 1904.xlsx case relies on.
std::string workbookXml(bool date1904 = false) {
    return std::string(R"(<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)") +
           (date1904 ? "<workbookPr date1904=\"1\"/>" : "") +
           R"(<sheets><sheet name="表一" sheetId="1" r:id="rId1"/></sheets></workbook>)";
}

// A cellXfs index maps to a number format: s=1 is built-in 14, s=2 the custom year-month-day
// format 164 with quoted characters, s=3 the custom 0.00 format 165 with a quoted suffix, s=4
// built-in 20; s=77 in the corners sheet lies past these five entries.
const char* kStyles =
    R"(<?xml version="1.0" encoding="UTF-8"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><numFmts count="2"><numFmt numFmtId="164" formatCode="yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;"/><numFmt numFmtId="165" formatCode="0.00&quot;节&quot;"/></numFmts><cellXfs count="5"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/><xf numFmtId="165"/><xf numFmtId="20"/></cellXfs></styleSheet>)";

// A package with our own parts; `sheet` is the content of <sheetData>.
std::vector<std::pair<std::string, std::string>> package(const std::string& sheetData, const std::string& strings,
                                                          bool date1904 = false, const std::string& tail = "") {
    // Tests swap parts by position, so this order is relied on: index 2 is the workbook, 5 the
    // shared strings and 6 the sheet.
    return {{"[Content_Types].xml", kContentTypes},
            {"_rels/.rels", kRootRels},
            {"xl/workbook.xml", workbookXml(date1904)},
            {"xl/_rels/workbook.xml.rels", kWorkbookRels},
            {"xl/styles.xml", kStyles},
            {"xl/sharedStrings.xml",
             R"(<?xml version="1.0" encoding="UTF-8"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)" +
                 strings + "</sst>"},
            {"xl/worksheets/sheet1.xml",
             R"(<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)" +
                 sheetData + "</sheetData>" + tail + "</worksheet>"}};
}

// One expected cell, compared by kind and by its shown text.
struct Expected {
    int row;
    int column;
    ValueKind kind;
    std::string shown;  // the text, the number, or the date as formatDateTime writes it
};

// Turns any value into one comparable string: numbers through formatNumber, dates through
// formatDateTime, booleans as TRUE or FALSE from a nonzero number, and all other kinds through
// text().
std::string shownValue(const CellValue& v) {
    switch (v.kind()) {
        case ValueKind::Integer:
        case ValueKind::Float: return formatNumber(v.number());
        case ValueKind::DateTime: return formatDateTime(v.number());
        case ValueKind::Boolean: return v.number() != 0 ? "TRUE" : "FALSE";
        default: return v.text();
    }
}

void expectCells(const SheetData& s, const std::vector<Expected>& cells, const std::string& what) {
    for (const auto& e : cells) {
        const CellValue v = s.value(e.row, e.column);
        // Both messages name the cell in A1 form, and the kind check also prints what was read, so
        // one failure shows both kind and content.
        EXPECT_EQ(v.kind(), e.kind) << what << " " << cellName(e.row, e.column) << " " << shownValue(v);
        EXPECT_EQ(shownValue(v), e.shown) << what << " " << cellName(e.row, e.column);
    }
}

// The fixtures hold one workbook saved by three programs (tools/make-spreadsheet-fixtures).
TEST(SheetReader, ReadsWorkbooksOtherProgramsWrote) {
    // Cells every fixture must read alike; A5 is blank, and B9, inside the merge A8:B9, must read
    // empty.
    const std::vector<Expected> common = {
        {1, 1, ValueKind::Text, "姓名"},
        {2, 1, ValueKind::Text, "张三"},
        {2, 2, ValueKind::Integer, "12"},
        {2, 3, ValueKind::DateTime, "2077-10-01"},
        {2, 4, ValueKind::DateTime, "08:10:00"},
        {3, 1, ValueKind::Text, "李四（语文）"},
        {3, 2, ValueKind::Float, "2.5"},
        {3, 3, ValueKind::DateTime, "2024-09-01 13:10:00"},
        {3, 4, ValueKind::DateTime, "2024-09-01"},
        {4, 1, ValueKind::Text, "007"},
        {4, 2, ValueKind::Float, "-3.5"},
        {4, 4, ValueKind::Float, "0.25"},
        {5, 1, ValueKind::Empty, ""},
        {6, 1, ValueKind::Text, "初一(1)班"},
        {7, 5, ValueKind::Text, "右下"},
        {8, 1, ValueKind::Text, "合并"},
        {9, 2, ValueKind::Empty, ""},
    };
    // Only C4 and B6 differ by writer: a truth value and a formula result.
    const struct {
        const char* file;
        SpreadsheetFormat format;
        std::vector<Expected> extra;
    } cases[] = {
        {"sample-libreoffice.xlsx", SpreadsheetFormat::Xlsx,
         {{4, 3, ValueKind::Boolean, "TRUE"}, {6, 2, ValueKind::Float, "14.5"}}},
        // Written without computed results: the formula cell reads empty.
        {"sample-openpyxl.xlsx", SpreadsheetFormat::Xlsx,
         {{4, 3, ValueKind::Boolean, "TRUE"}, {6, 2, ValueKind::Empty, ""}}},
        // The .xls library reports neither truth values nor formula results.
        {"sample-excel97.xls", SpreadsheetFormat::Xls, {{4, 3, ValueKind::Empty, ""}, {6, 2, ValueKind::Empty, ""}}},
    };
    for (const auto& c : cases) {
        auto read = readFirstSheet(kFixtures + "/" + c.file);
        ASSERT_TRUE(read) << c.file << ": " << read.message();
        EXPECT_EQ(read->format, c.format) << c.file;
        // The fixture's first sheet must be chosen even though the workbook holds another.
        EXPECT_EQ(read->sheetName, "导入数据") << c.file;  // the first sheet, not "其他"
        // lastRow is 8 even though the merge reaches row 9.
        EXPECT_EQ(read->lastRow(), 8) << c.file;
        EXPECT_EQ(read->lastColumn(), 5) << c.file;
        expectCells(*read, common, c.file);
        expectCells(*read, c.extra, c.file);
        // text() rounds half to even, so 2.5 gives 2 and -3.5 gives -4, and a date cell gives
        // empty text.
        EXPECT_EQ(read->text(3, 2), "2") << c.file;
        EXPECT_EQ(read->text(4, 2), "-4") << c.file;
        EXPECT_EQ(read->text(2, 3), "") << c.file;
        // Merges are checked only for .xlsx files.
        if (c.format == SpreadsheetFormat::Xlsx) {
            ASSERT_EQ(read->merges().size(), 1u) << c.file;
            EXPECT_EQ(read->merges()[0].a1(), "A8:B9");
        }
    }
    // The kind of file is told by its content, not its name.
    TempHome home;
    // .xls bytes under a .xlsx name must still be read as .xls, by content.
    test::writeFileBytes(home.path("其实是xls.xlsx"), test::readFileBytes(kFixtures + "/sample-excel97.xls"));
    auto renamed = readFirstSheet(home.path("其实是xls.xlsx"));
    ASSERT_TRUE(renamed) << renamed.message();
    EXPECT_EQ(renamed->format, SpreadsheetFormat::Xls);
    EXPECT_EQ(renamed->text(2, 1), "张三");
}

TEST(SheetReader, ReadsTheCornersOfTheXlsxFormat) {
    TempHome home;
    // String 1 joins its two runs and drops the phonetic run; string 2 holds _x000D__x000A_ for
    // \r\n, and _x005F_ escapes the underscore itself, so _x0041_ survives as literal text; string
    // 3 is a single space kept by xml:space.
    const std::string strings =
        "<si><t>共享</t></si>"
        "<si><r><t>富</t></r><r><rPr><b/></rPr><t xml:space=\"preserve\">文本 </t></r><rPh><t>フリガナ</t></rPh></si>"
        "<si><t>行一_x000D__x000A_行二_x005F_x0041_</t></si>"
        "<si><t xml:space=\"preserve\"> </t></si>";
    // Row 2 has no r and follows row 1, its cells taking columns A to F in order as inline string,
    // plain number, cached formula string, boolean, error and ISO date. In row 5, F5 is trimmed
    // and read as 150, G5's non-numeric value becomes text, H5 has only a formula, I5 a string
    // type with no value, and A6 appears twice.
    const std::string cells =
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c><c r=\"C1\" t=\"s\"><v>2</v></c>"
        "<c r=\"D1\" t=\"s\"><v>3</v></c><c r=\"E1\" t=\"s\"><v>99</v></c></row>"
        // Cells without references follow on in the row, rows without them follow on too.
        "<row><c t=\"inlineStr\"><is><t>内联</t></is></c><c><v>7</v></c><c t=\"str\"><v>公式结果</v></c>"
        "<c t=\"b\"><v>0</v></c><c t=\"e\"><v>#DIV/0!</v></c><c t=\"d\"><v>2024-09-01T08:10:00</v></c></row>"
        "<row r=\"5\"><c r=\"A5\" s=\"1\"><v>45536</v></c><c r=\"B5\" s=\"2\"><v>45536.5</v></c>"
        "<c r=\"C5\" s=\"3\"><v>45536</v></c><c r=\"D5\" s=\"4\"><v>0.34027777777777779</v></c>"
        "<c r=\"E5\" s=\"77\"><v>3</v></c><c r=\"F5\"><v> 1.5E2 </v></c><c r=\"G5\"><v>abc</v></c>"
        "<c r=\"H5\"><f>SUM(A1)</f></c><c r=\"I5\" t=\"s\"/></row>"
        "<row r=\"6\"><c r=\"A6\"><v>1</v></c><c r=\"A6\"><v>2</v></c></row>";
    // Only A1:B1 is expected to survive: the single-cell merge and the unparsable reference are
    // both dropped.
    const std::string tail = "<mergeCells><mergeCell ref=\"A1:B1\"/><mergeCell ref=\"C3\"/><mergeCell ref=\"bad\"/></mergeCells>";
    writeZip(home.path("corners.xlsx"), package(cells, strings, false, tail));
    auto read = readFirstSheet(home.path("corners.xlsx"));
    ASSERT_TRUE(read) << read.message();
    EXPECT_EQ(read->sheetName, "表一");
    // D5 is 0.34027777777777779 of a day, 490 / 1440, hence 08:10:00; B5's .5 gives noon.
    expectCells(*read,
                {
                    {1, 1, ValueKind::Text, "共享"},
                    {1, 2, ValueKind::Text, "富文本 "},  // phonetic runs left out
                    {1, 3, ValueKind::Text, "行一\r\n行二_x0041_"},
                    {1, 4, ValueKind::Text, " "},
                    {1, 5, ValueKind::Empty, ""},  // a string index past the table
                    {2, 1, ValueKind::Text, "内联"},
                    {2, 2, ValueKind::Integer, "7"},
                    {2, 3, ValueKind::Text, "公式结果"},
                    {2, 4, ValueKind::Boolean, "FALSE"},
                    {2, 5, ValueKind::Error, "#DIV/0!"},
                    {2, 6, ValueKind::DateTime, "2024-09-01 08:10:00"},
                    {5, 1, ValueKind::DateTime, "2024-09-01"},
                    {5, 2, ValueKind::DateTime, "2024-09-01 12:00:00"},
                    {5, 3, ValueKind::Integer, "45536"},  // "0.00节" is no date format
                    {5, 4, ValueKind::DateTime, "08:10:00"},
                    {5, 5, ValueKind::Integer, "3"},  // a style past the table: plain number
                    {5, 6, ValueKind::Integer, "150"},
                    {5, 7, ValueKind::Text, "abc"},
                    {5, 8, ValueKind::Empty, ""},
                    {5, 9, ValueKind::Empty, ""},
                    {6, 1, ValueKind::Integer, "2"},  // the later of two values for one cell
                },
                "corners.xlsx");
    ASSERT_EQ(read->merges().size(), 1u);
    EXPECT_EQ(read->merges()[0].a1(), "A1:B1");

    // Dates of a workbook counted from 1904 come out on the same calendar day.
    writeZip(home.path("1904.xlsx"), package("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>44074</v></c></row>", "", true));
    // 44074 in the 1904 count must come back as 45536, 1462 days later, the 2024-09-01 serial of
    // the 1899-12-30 count.
    auto d1904 = readFirstSheet(home.path("1904.xlsx"));
    ASSERT_TRUE(d1904) << d1904.message();
    EXPECT_EQ(formatDateTime(d1904->value(1, 1).number()), "2024-09-01");

    // Element names with a namespace prefix, as some programs write them.
    auto prefixed = package("", "");
    // Only the sheet part is replaced; each element carries the x: prefix bound to the main
    // namespace.
    prefixed[6].second =
        R"(<?xml version="1.0"?><x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><x:sheetData><x:row r="2"><x:c r="B2" t="inlineStr"><x:is><x:t>前缀</x:t></x:is></x:c></x:row></x:sheetData></x:worksheet>)";
    writeZip(home.path("prefixed.xlsx"), prefixed);
    auto p = readFirstSheet(home.path("prefixed.xlsx"));
    ASSERT_TRUE(p) << p.message();
    EXPECT_EQ(p->text(2, 2), "前缀");
}

// Writing a workbook the size of a big school's master timetable must not look
// like a bomb to the caps.
TEST(SheetReader, AcceptsALargeGenuineSheet) {
    TempHome home;
    Workbook book;
    Worksheet& ws = book.addSheet();
    // 1000 rows by 60 columns give 60,000 text cells; odd columns hold 语文, even ones 张老师 plus row
    // mod 50, so cell (1000, 60) is 张老师0.
    for (int r = 1; r <= 1000; ++r)
        for (int c = 1; c <= 60; ++c) ws.cell(r, c).setText(c % 2 ? "语文" : "张老师" + std::to_string(r % 50));
    ASSERT_TRUE(book.saveAs(home.path("big.xlsx")));
    auto read = readFirstSheet(home.path("big.xlsx"));
    ASSERT_TRUE(read) << read.message();
    EXPECT_EQ(read->cells().size(), 60000u);
    EXPECT_EQ(read->text(1000, 60), "张老师0");
}

// A sheet compresses far beyond 200:1 when its cells repeat; what bounds a
// package is the decompressed bytes of each part and of all parts, and the
// number of cells, never the ratio.
TEST(SheetReader, BoundsBytesAndCellsNotTheCompressionRatio) {
    TempHome home;
    // `rows` rows of 1000 numeric cells each, without cell references: 15 bytes a
    // cell, so a million cells stay under the 16 MB cap of one part.
    auto sheetOf = [](int rows) {
        // Each cell <c><v>7</v></c> is 15 bytes, so a row is 5 + 15,000 + 6 = 15,011 bytes and
        // 1000 rows come to about 15 MB.
        std::string row = "<row>";
        for (int c = 0; c < 1000; ++c) row += "<c><v>7</v></c>";
        row += "</row>";
        std::string data;
        // Reserving once avoids regrowing a string of up to 15 MB.
        data.reserve(row.size() * rows);
        for (int r = 0; r < rows; ++r) data += row;
        return data;
    };
    {
        const std::string file = home.path("million.xlsx");
        writeZip(file, package(sheetOf(1000), ""));
        const int64_t zipped = static_cast<int64_t>(test::readFileBytes(file).size());
        // 15 << 20 bytes over the zipped size must exceed 200, so the file is compressed further
        // than a 200:1 limit would allow.
        ASSERT_GT((15ll << 20) / zipped, 200) << "the sheet must compress beyond the old ratio limit";
        auto read = readFirstSheet(file);
        ASSERT_TRUE(read) << read.message();
        ASSERT_EQ(read->cells().size(), 1000000u);
        // Cells without references are numbered in order, so the millionth one is row 1000, column
        // 1000.
        EXPECT_EQ(read->cells().back().row, 1000);
        EXPECT_EQ(read->cells().back().column, 1000);
        EXPECT_EQ(shownValue(read->cells().back().value), "7");
    }
    // One cell more than the cap.
    {
        // 1,000,001 cells, one past the default cap.
        writeZip(home.path("cells.xlsx"), package(sheetOf(1000) + "<row><c><v>7</v></c></row>", ""));
        auto read = readFirstSheet(home.path("cells.xlsx"));
        ASSERT_FALSE(read);
        // rfind(prefix, 0) == 0 tests that the message starts with the prefix, leaving any
        // trailing detail free.
        EXPECT_EQ(read.message().rfind("表格文件“cells.xlsx”的第一个工作表太大，拒绝读取。", 0), 0u) << read.message();
    }
    // Every part within 16 MB, together past 48 MB: blanks in the workbook,
    // styles and shared strings (15 MB each) and a sheet of 5 MB.
    {
        // 330 rows come to 4,953,630 bytes; the shared strings hold 15 << 20 = 15,728,640 blanks,
        // and the workbook and styles get as many again, about 52 MB in all against a 48 MB total,
        // with each part under 16 MB.
        auto parts = package(sheetOf(330), std::string(15 << 20, ' '));
        // The blanks go before the last '<', the closing tag, so each part stays well-formed XML.
        for (auto& [name, content] : parts)
            if (name == "xl/workbook.xml" || name == "xl/styles.xml")
                content.insert(content.rfind('<'), std::string(15 << 20, ' '));
        writeZip(home.path("total.xlsx"), parts);
        auto read = readFirstSheet(home.path("total.xlsx"));
        ASSERT_FALSE(read);
        EXPECT_EQ(read.message().rfind("表格文件“total.xlsx”解压后的内容过大，可能是恶意构造的文件，拒绝读取。", 0), 0u)
            << read.message();
    }
}

TEST(SheetReader, RefusesHostileDamagedAndForeignFiles) {
    TempHome home;
    // A valid workbook to damage.
    Workbook good;
    // A one-cell workbook saved by Workbook; truncated.xlsx and the tightened caps below start
    // from it.
    good.addSheet().cell(1, 1).setText("好");
    ASSERT_TRUE(good.saveAs(home.path("good.xlsx")));
    const std::string goodBytes = test::readFileBytes(home.path("good.xlsx"));

    // A zip bomb: a sheet of 20 MB of blanks (past the 16 MB cap of a part), a few kilobytes compressed.
    writeZip(home.path("bomb.xlsx"), package(std::string(20 << 20, ' '), ""));
    // 100,000 entries.
    {
        // 100,000 empty stored entries plus the seven package parts make the 100007 the message
        // counts; bomb.xlsx above holds 20 << 20 = 20,971,520 blanks in one sheet, past the 16 MB
        // part cap.
        std::vector<std::pair<std::string, std::string>> many = package("", "");
        for (int i = 0; i < 100000; ++i) many.emplace_back("xl/media/x" + std::to_string(i), "");
        writeZip(home.path("entries.xlsx"), many, true);
    }
    // Billion laughs in the workbook part.
    {
        // Nine entity levels each repeat the previous one ten times; the expected message shows
        // the declaration itself is refused, naming the workbook part.
        auto laughs = package("", "");
        std::string dtd = "<!DOCTYPE workbook [<!ENTITY lol \"lol\">";
        for (int i = 1; i <= 9; ++i) {
            dtd += "<!ENTITY lol" + std::to_string(i) + " \"";
            // Level 1 refers to &lol;, each later level to the one before it.
            for (int j = 0; j < 10; ++j) dtd += "&lol" + (i > 1 ? std::to_string(i - 1) : std::string()) + ";";
            dtd += "\">";
        }
        dtd += "]>";
        // substr(38) drops workbookXml's 38-character XML declaration so the new declaration and
        // DOCTYPE come first.
        laughs[2].second = "<?xml version=\"1.0\"?>" + dtd + workbookXml().substr(38);
        writeZip(home.path("laughs.xlsx"), laughs);
    }
    // An external entity in the shared strings.
    {
        // A1 points at string 0, so the shared-strings part holding the SYSTEM entity is needed.
        auto xxe = package("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>", "");
        xxe[5].second =
            "<?xml version=\"1.0\"?><!DOCTYPE sst [<!ENTITY xxe SYSTEM \"file:///etc/passwd\">]>"
            "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>&xxe;</t></si></sst>";
        writeZip(home.path("xxe.xlsx"), xxe);
    }
    // The same declaration in UTF-16, which a byte search for "<!DOCTYPE" misses.
    {
        auto utf16 = package("", "");
        const std::string text =
            "<?xml version=\"1.0\" encoding=\"UTF-16\"?><!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
            "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"/>";
        // Each ASCII byte followed by a zero byte gives little-endian UTF-16 after the two-byte
        // prefix, so no run of bytes spells <!DOCTYPE.
        std::string wide("\xFF\xFE", 2);
        for (char ch : text) wide += std::string{ch, '\0'};
        utf16[5].second = wide;
        writeZip(home.path("utf16.xlsx"), utf16);
    }
    // Half of a valid zip: the central directory at its end is lost.
    test::writeFileBytes(home.path("truncated.xlsx"), goodBytes.substr(0, goodBytes.size() / 2));
    // Comma-separated text, an empty file, a zipped spreadsheet of another format and a zip
    // without a workbook must each get their own message.
    test::writeFileBytes(home.path("text.xlsx"), "姓名,节数\n张三,12\n");
    test::writeFileBytes(home.path("empty.xls"), "");
    writeZip(home.path("calc.ods"), {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                                     {"content.xml", "<office:document-content/>"}});
    writeZip(home.path("word.xlsx"), {{"[Content_Types].xml", kContentTypes}, {"word/document.xml", "<w:document/>"}});
    {
        // The <c> element is never closed, so the sheet is not well-formed XML; its message is
        // matched only up to the part name and colon.
        auto broken = package("<row r=\"1\"><c r=\"A1\"><v>1</v></row>", "");
        writeZip(home.path("broken.xlsx"), broken);
        // Row 0 does not exist, so A0 must be refused by name.
        auto badRef = package("<row r=\"1\"><c r=\"A0\"><v>1</v></c></row>", "");
        writeZip(home.path("badref.xlsx"), badRef);
        auto noSheets = package("", "");
        // An empty <sheets/> list, with no namespace.
        noSheets[2].second = "<workbook><sheets/></workbook>";
        writeZip(home.path("nosheets.xlsx"), noSheets);
    }
    {
        // locked.xlsx is the eight header bytes reused for junk-ole.xls, then padding and the
        // stream name EncryptedPackage in UTF-16, and must be reported as needing a password;
        // junk-ole.xls has the same header over 2000 filler bytes and must be refused as a damaged
        // .xls.
        std::string ole("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
        ole += std::string(504, '\0');
        ole += std::string("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32);
        ole += std::string(1024, '\0');
        test::writeFileBytes(home.path("locked.xlsx"), ole);
        test::writeFileBytes(home.path("junk-ole.xls"), std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) +
                                                            std::string(2000, '\x5A'));
    }
    ::mkdir(home.path("folder.xlsx").c_str(), 0755);

    // Messages are matched as prefixes; folder.xlsx is a directory made above and missing.xlsx is
    // never created, so each takes its own message.
    const struct {
        const char* file;
        const char* message;
    } cases[] = {
        {"bomb.xlsx", "表格文件“bomb.xlsx”解压后的内容过大，可能是恶意构造的文件，拒绝读取。（xl/worksheets/sheet1.xml）"},
        {"entries.xlsx", "表格文件“entries.xlsx”包含的条目过多，可能是恶意构造的文件，拒绝读取。（100007 个条目）"},
        {"laughs.xlsx", "表格文件“laughs.xlsx”含有不允许的DOCTYPE或实体声明，可能是恶意构造的文件，拒绝读取。（xl/workbook.xml）"},
        {"xxe.xlsx", "表格文件“xxe.xlsx”含有不允许的DOCTYPE或实体声明，可能是恶意构造的文件，拒绝读取。（xl/sharedStrings.xml）"},
        {"utf16.xlsx", "表格文件“utf16.xlsx”含有不允许的DOCTYPE或实体声明，可能是恶意构造的文件，拒绝读取。（xl/sharedStrings.xml）"},
        {"truncated.xlsx", "表格文件“truncated.xlsx”已损坏或不完整，无法读取。"},
        {"text.xlsx", "“text.xlsx”不是Excel表格文件（.xls或.xlsx），可能只是改了扩展名。"},
        {"empty.xls", "“empty.xls”不是Excel表格文件（.xls或.xlsx），可能只是改了扩展名。"},
        {"calc.ods", "“calc.ods”是OpenDocument表格（.ods），请在表格软件中另存为.xlsx或.xls后再导入。"},
        {"word.xlsx", "“word.xlsx”不是Excel表格文件（.xls或.xlsx），可能只是改了扩展名。（压缩包中没有工作簿）"},
        {"broken.xlsx", "表格文件“broken.xlsx”已损坏或不完整，无法读取。（xl/worksheets/sheet1.xml："},
        {"badref.xlsx", "表格文件“badref.xlsx”已损坏或不完整，无法读取。（xl/worksheets/sheet1.xml：单元格“A0”无效）"},
        {"nosheets.xlsx", "表格文件“nosheets.xlsx”中没有工作表。"},
        {"locked.xlsx", "“locked.xlsx”设有密码，请在表格软件中去掉密码后再导入。"},
        {"junk-ole.xls", "表格文件“junk-ole.xls”已损坏或不完整，无法读取。（.xls文件结构无效"},
        {"folder.xlsx", "无法读取文件“folder.xlsx”。"},
        {"missing.xlsx", "找不到文件“missing.xlsx”。"},
    };
    for (const auto& c : cases) {
        auto read = readFirstSheet(home.path(c.file));
        ASSERT_FALSE(read) << c.file;
        EXPECT_EQ(read.message().rfind(c.message, 0), 0u) << c.file << ": " << read.message();
    }

    // The caps themselves, tightened.
    const struct {
        // Designated initializers set one cap and leave the others at their defaults; maxCells = 0
        // refuses even a single cell.
        ReaderLimits limits;
        const char* message;
    } capped[] = {
        {{.maxFileBytes = 1000}, "表格文件“good.xlsx”太大，拒绝读取。"},
        {{.maxPartBytes = 100}, "表格文件“good.xlsx”解压后的内容过大"},
        {{.maxTotalBytes = 2000}, "表格文件“good.xlsx”解压后的内容过大"},
        {{.maxEntries = 3}, "表格文件“good.xlsx”包含的条目过多"},
        {{.maxCells = 0}, "表格文件“good.xlsx”的第一个工作表太大，拒绝读取。"},
    };
    for (const auto& c : capped) {
        auto read = readFirstSheet(home.path("good.xlsx"), c.limits);
        ASSERT_FALSE(read) << c.message;
        EXPECT_EQ(read.message().rfind(c.message, 0), 0u) << read.message();
    }
    // The same file still reads under the default limits.
    auto fine = readFirstSheet(home.path("good.xlsx"));
    ASSERT_TRUE(fine) << fine.message();
    EXPECT_EQ(fine->text(1, 1), "好");
}

// Inputs the fuzzer found troublesome once: each must end in a value or a
// refusal, never in a crash or a hang.
TEST(SheetReader, SurvivesEveryFuzzRegression) {
    const std::string dir = kFixtures + "/fuzz-regressions";
    DIR* d = ::opendir(dir.c_str());
    // Without the directory the test is skipped instead of failing.
    if (!d) GTEST_SKIP() << "no fuzz regressions recorded";
    std::vector<std::string> names;
    // Names starting with '.' are skipped, which drops . and .. as well as hidden files.
    while (dirent* e = ::readdir(d))
        if (e->d_name[0] != '.') names.push_back(e->d_name);
    ::closedir(d);
    for (const auto& name : names) {
#if defined(__SANITIZE_ADDRESS__)
        // The .xls child's memory cap cannot coexist with a sanitizer's address
        // space, and these files make the library allocate gigabytes.
        if (name.find("huge-allocation") != std::string::npos) {
            std::printf("skipped under the address sanitizer: %s\n", name.c_str());
            continue;
        }
#endif
        const std::string bytes = test::readFileBytes(dir + "/" + name);
        // The file name is passed so a refusal can name it; bytes are read here, not by path.
        auto read = readFirstSheetFromBytes(bytes, name);
        // Success must stay within the default cell cap; a refusal must quote the name between the
        // same quotation marks the messages use.
        if (read) {
            EXPECT_LE(read->cells().size(), static_cast<std::size_t>(ReaderLimits{}.maxCells)) << name;
        } else {
            // A refusal that names the file.
            EXPECT_NE(read.message().find("“" + name + "”"), std::string::npos) << read.message();
        }
    }
}

}  // namespace
}  // namespace karvela::spreadsheet
