/*
 * Loads the first worksheet of an Excel file, either from a path or from bytes in memory. The
 * leading bytes decide the route: a zip archive goes to reader::readXlsx, an OLE container goes to
 * reader::readXls unless it holds the encrypted-package stream, and anything else is refused. Each
 * refusal is built by refusal from a Failure. SheetData gathers cells through add, and because
 * value binary-searches the list, finish must sort it before any lookup.
 */
#include "spreadsheet/sheet_reader.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "spreadsheet/sheet_reader_parts.h"
#include "store/file_ops.h"

namespace karvela::spreadsheet {

namespace {

// A local file header and an end-of-central-directory record both mark a zip, so an empty archive
// is still handed to the .xlsx reader.
std::string_view kZipSignature("PK\x03\x04", 4);
std::string_view kEmptyZipSignature("PK\x05\x06", 4);
std::string_view kOleSignature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
// The stream a password-protected .xlsx keeps inside its OLE container, as the
// container's directory spells it (UTF-16LE).
std::string_view kEncryptedPackage("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32);

enum class Kind { Xlsx, Ole, Other };

// substr shortens the comparison for inputs shorter than a signature, so these compare unequal and
// very short input is Other.
Kind kindOf(std::string_view head) {
    if (head.substr(0, 4) == kZipSignature || head.substr(0, 4) == kEmptyZipSignature) return Kind::Xlsx;
    if (head.substr(0, 8) == kOleSignature) return Kind::Ole;
    return Kind::Other;
}

// Searches the whole file for the stream's name rather than reading the container directory, so
// the name anywhere in the bytes counts.
bool encryptedContainer(std::string_view bytes) {
    return std::search(bytes.begin(), bytes.end(), kEncryptedPackage.begin(), kEncryptedPackage.end()) !=
           bytes.end();
}

}  // namespace

namespace reader {

// Builds the Chinese message shown to the user, quoting the file name n; a non-empty detail is
// appended in full-width parentheses.
Refusal refusal(Failure f, const std::string& n, const std::string& detail) {
    std::string m;
    switch (f) {
        case Failure::Missing: m = "找不到文件“" + n + "”。"; break;
        case Failure::Unreadable: m = "无法读取文件“" + n + "”。"; break;
        case Failure::NotSpreadsheet: m = "“" + n + "”不是Excel表格文件（.xls或.xlsx），可能只是改了扩展名。"; break;
        case Failure::OpenDocument:
            m = "“" + n + "”是OpenDocument表格（.ods），请在表格软件中另存为.xlsx或.xls后再导入。";
            break;
        case Failure::Encrypted: m = "“" + n + "”设有密码，请在表格软件中去掉密码后再导入。"; break;
        case Failure::Damaged: m = "表格文件“" + n + "”已损坏或不完整，无法读取。"; break;
        case Failure::FileTooLarge: m = "表格文件“" + n + "”太大，拒绝读取。"; break;
        case Failure::Bomb: m = "表格文件“" + n + "”解压后的内容过大，可能是恶意构造的文件，拒绝读取。"; break;
        case Failure::TooManyEntries:
            m = "表格文件“" + n + "”包含的条目过多，可能是恶意构造的文件，拒绝读取。";
            break;
        case Failure::Doctype:
            m = "表格文件“" + n + "”含有不允许的DOCTYPE或实体声明，可能是恶意构造的文件，拒绝读取。";
            break;
        case Failure::TooManyCells: m = "表格文件“" + n + "”的第一个工作表太大，拒绝读取。"; break;
        case Failure::NoSheet: m = "表格文件“" + n + "”中没有工作表。"; break;
    }
    if (!detail.empty()) m += "（" + detail + "）";
    return Refusal{m};
}

}  // namespace reader

using reader::Failure;
using reader::refusal;

// Uses lower_bound over the (row, column) order that finish sets; a position with no cell gives an
// empty value.
CellValue SheetData::value(int row, int column) const {
    auto it = std::lower_bound(cells_.begin(), cells_.end(), std::make_pair(row, column),
                               [](const SheetCell& c, const std::pair<int, int>& p) {
                                   return std::make_pair(c.row, c.column) < p;
                               });
    if (it == cells_.end() || it->row != row || it->column != column) return {};
    return it->value;
}

// Goes through xlsVarToStr, so a date-time or truth value reads as "" and the number 2.5 reads as
// "2".
std::string SheetData::text(int row, int column) const { return xlsVarToStr(value(row, column)); }

void SheetData::add(int row, int column, CellValue v) {
    // textBytes_ adds every text that is added, including one that a later value for the same cell
    // replaces in finish.
    textBytes_ += static_cast<int64_t>(v.text().size());
    cells_.push_back(SheetCell{row, column, std::move(v)});
}

void SheetData::finish() {
    // stable_sort keeps the order of adding among values for one cell, which the pass below relies
    // on to keep the last of them.
    std::stable_sort(cells_.begin(), cells_.end(), [](const SheetCell& a, const SheetCell& b) {
        return std::make_pair(a.row, a.column) < std::make_pair(b.row, b.column);
    });
    // Of two values for one cell the later one stands.
    std::vector<SheetCell> unique;
    unique.reserve(cells_.size());
    for (auto& c : cells_) {
        if (!unique.empty() && unique.back().row == c.row && unique.back().column == c.column)
            unique.back() = std::move(c);
        else
            unique.push_back(std::move(c));
    }
    cells_ = std::move(unique);
    lastRow_ = lastColumn_ = 0;
    for (const auto& c : cells_) {
        lastRow_ = std::max(lastRow_, c.row);
        lastColumn_ = std::max(lastColumn_, c.column);
    }
}

Result<SheetData> readFirstSheet(const std::string& path, const ReaderLimits& limits) {
    const std::string shown = store::fileNameOf(path);
    struct stat st {};
    // Any stat failure is reported as Missing, and a non-regular file such as a directory is
    // reported as unreadable.
    if (::stat(path.c_str(), &st) != 0) return refusal(Failure::Missing, shown);
    if (!S_ISREG(st.st_mode)) return refusal(Failure::Unreadable, shown);
    // The size is checked before reading, so an oversized file is never loaded. maxFileBytes >> 20
    // shows whole MiB rounded down, so 25000000 is shown as 23.
    if (st.st_size > limits.maxFileBytes)
        return refusal(Failure::FileTooLarge, shown, "超过 " + std::to_string(limits.maxFileBytes >> 20) + " MB");
    std::ifstream in(path, std::ios::binary);
    if (!in) return refusal(Failure::Unreadable, shown);
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // The size is checked again after reading, because the file can grow between stat and the
    // read.
    if (static_cast<int64_t>(bytes.size()) > limits.maxFileBytes)
        return refusal(Failure::FileTooLarge, shown, "超过 " + std::to_string(limits.maxFileBytes >> 20) + " MB");
    switch (kindOf(bytes)) {
        case Kind::Xlsx: return reader::readXlsx(bytes, shown, limits);
        case Kind::Ole:
            if (encryptedContainer(bytes)) return refusal(Failure::Encrypted, shown);
            // The .xls route reads the file again by its path; the bytes read here only choose
            // that route.
            return reader::readXls(path, shown, limits);
        case Kind::Other: break;
    }
    return refusal(Failure::NotSpreadsheet, shown);
}

Result<SheetData> readFirstSheetFromBytes(std::string_view bytes, const std::string& shown,
                                          const ReaderLimits& limits) {
    if (static_cast<int64_t>(bytes.size()) > limits.maxFileBytes)
        return refusal(Failure::FileTooLarge, shown, "超过 " + std::to_string(limits.maxFileBytes >> 20) + " MB");
    switch (kindOf(bytes)) {
        case Kind::Xlsx: return reader::readXlsx(bytes, shown, limits);
        case Kind::Ole: {
            if (encryptedContainer(bytes)) return refusal(Failure::Encrypted, shown);
            // The .xls library opens files by name: hand it an anonymous in-memory file.
            const int fd = ::memfd_create("karvela-sheet", MFD_CLOEXEC);
            if (fd < 0) return refusal(Failure::Unreadable, shown);
            bool written = true;
            // write may take fewer bytes than asked, so the loop continues from done; a zero or
            // negative return gives up and reports the input as unreadable.
            for (std::size_t done = 0; done < bytes.size() && written;) {
                const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
                if (n <= 0) written = false;
                else done += static_cast<std::size_t>(n);
            }
            // /proc/self/fd/N gives the in-memory file a path the library can open; the descriptor
            // is closed only after readXls returns.
            Result<SheetData> result = written
                                           ? reader::readXls("/proc/self/fd/" + std::to_string(fd), shown, limits)
                                           : Result<SheetData>(refusal(Failure::Unreadable, shown));
            ::close(fd);
            return result;
        }
        case Kind::Other: break;
    }
    return refusal(Failure::NotSpreadsheet, shown);
}

}  // namespace karvela::spreadsheet
