// The .xls half of the spreadsheet reader, through libfreexl. The library is
// not safe on hostile input (fuzzing found out-of-bounds reads in its text
// conversion, and date cells cost it time in proportion to their value), so it
// never runs in our process: a forked child reads the file under CPU-time and
// memory limits and sends the cells back through a pipe. A child that crashes,
// hangs or runs out of memory ends in a "damaged file" refusal, never in ours.
#include <fcntl.h>
#include <freexl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>

#include "spreadsheet/sheet_reader_parts.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Defined when the build uses AddressSanitizer, detected by __has_feature under Clang or by
// __SANITIZE_ADDRESS__ under GCC.
#define KARVELA_XLS_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KARVELA_XLS_SANITIZED 1
#endif
#ifdef KARVELA_XLS_SANITIZED
extern "C" void __sanitizer_set_death_callback(void (*callback)(void));
#endif

namespace karvela::spreadsheet::reader {

namespace {

// The largest row and column counts an .xls sheet can have. They cap the child's read loops and
// are checked again on every cell decoded in the parent.
constexpr unsigned kXlsMaxRows = 65536;
constexpr unsigned kXlsMaxColumns = 256;
// CPU time is limited inside the child. Wall time is limited by the parent, which also covers a
// child that is blocked without using CPU.
constexpr int kChildCpuSeconds = 20;
constexpr int kChildWallSeconds = 30;

// Closes the library handle on every return path of readXlsHere, including the early refusals.
struct Handle {
    const void* h = nullptr;
    ~Handle() {
        if (h) freexl_close(h);
    }
};

// Reads the file with libfreexl in this process: only ever called in the child.
Result<SheetData> readXlsHere(const std::string& path, const std::string& shownName, const ReaderLimits& limits) {
    Handle handle;
    const int opened = freexl_open(path.c_str(), &handle.h);
    switch (opened) {
        case FREEXL_OK: break;
        case FREEXL_FILE_NOT_FOUND: return refusal(Failure::Missing, shownName);
        case FREEXL_INSUFFICIENT_MEMORY: return refusal(Failure::FileTooLarge, shownName, "读取所需内存超过上限");
        case FREEXL_INVALID_CFBF_HEADER:
        case FREEXL_BIFF_WORKBOOK_NOT_FOUND: return refusal(Failure::NotSpreadsheet, shownName, "文件中没有工作簿");
        default: return refusal(Failure::Damaged, shownName, ".xls文件结构无效，代码 " + std::to_string(opened));
    }
    unsigned info = 0;
    if (freexl_get_info(handle.h, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        return refusal(Failure::Encrypted, shownName);
    unsigned sheets = 0;
    if (freexl_get_info(handle.h, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0)
        return refusal(Failure::NoSheet, shownName);
    if (freexl_select_active_worksheet(handle.h, 0) != FREEXL_OK)
        return refusal(Failure::Damaged, shownName, "无法选中第一个工作表");

    SheetData data;
    data.format = SpreadsheetFormat::Xls;
    const char* sheetName = nullptr;
    if (freexl_get_worksheet_name(handle.h, 0, &sheetName) == FREEXL_OK && sheetName) data.sheetName = sheetName;

    unsigned rows = 0;
    unsigned short columns = 0;
    if (freexl_worksheet_dimensions(handle.h, &rows, &columns) != FREEXL_OK)
        return refusal(Failure::Damaged, shownName, "无法读取工作表大小");
    // The reported size is clamped before the loops. The library's rows and columns start at 0 and
    // are stored starting at 1.
    rows = std::min(rows, kXlsMaxRows);
    const unsigned lastColumn = std::min<unsigned>(columns, kXlsMaxColumns);
    for (unsigned r = 0; r < rows; ++r) {
        for (unsigned c = 0; c < lastColumn; ++c) {
            FreeXL_CellValue cell;
            if (freexl_get_cell_value(handle.h, r, static_cast<unsigned short>(c), &cell) != FREEXL_OK)
                return refusal(Failure::Damaged, shownName, "第" + std::to_string(r + 1) + "行无法读取");
            CellValue v;
            switch (cell.type) {
                case FREEXL_CELL_INT: v = CellValue::number(cell.value.int_value); break;
                case FREEXL_CELL_DOUBLE: v = CellValue::number(cell.value.double_value); break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                    if (cell.value.text_value) v = CellValue::text(cell.value.text_value);
                    break;
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    if (cell.value.text_value) {
                        if (auto serial = parseDateTime(cell.value.text_value)) v = CellValue::dateTime(*serial);
                        else v = CellValue::text(cell.value.text_value);
                    }
                    break;
                default: break;
            }
            if (v.isEmpty()) continue;
            // The cell cap is checked before adding; the text cap can only be checked after the
            // add has counted the new text.
            if (static_cast<int64_t>(data.size()) >= limits.maxCells) return refusal(Failure::TooManyCells, shownName);
            data.add(static_cast<int>(r) + 1, static_cast<int>(c) + 1, std::move(v));
            if (data.textBytes() > limits.maxTextBytes)
                return refusal(Failure::TooManyCells, shownName, "文字过多");
        }
    }
    data.finish();
    return data;
}

// The child's answer: "KVXL", then 0 and a message, or 1, the sheet name and
// the cells (row, column, kind, number, text), all little-endian as in memory.
void put(std::string& out, const void* p, std::size_t n) { out.append(static_cast<const char*>(p), n); }
void putText(std::string& out, const std::string& s) {
    const auto n = static_cast<uint32_t>(s.size());
    put(out, &n, sizeof n);
    out += s;
}

// A failure is sent as its message, so the parent passes on the child's own refusal instead of a
// generic one.
std::string encode(const Result<SheetData>& r) {
    std::string out = "KVXL";
    const uint8_t ok = r.isOk() ? 1 : 0;
    put(out, &ok, 1);
    if (!r) {
        putText(out, r.message());
        return out;
    }
    putText(out, r->sheetName);
    const auto count = static_cast<uint32_t>(r->cells().size());
    put(out, &count, sizeof count);
    for (const auto& c : r->cells()) {
        const int32_t row = c.row, column = c.column;
        const auto kind = static_cast<uint8_t>(c.value.kind());
        const double number = c.value.number();
        put(out, &row, sizeof row);
        put(out, &column, sizeof column);
        put(out, &kind, 1);
        put(out, &number, sizeof number);
        putText(out, c.value.text());
    }
    return out;
}

// Every read first compares what is left (size minus position), and the position never passes the
// size, so a short or garbled answer makes get and getText return false instead of reading past
// the end.
class Decoder {
public:
    explicit Decoder(std::string_view b) : b_(b) {}
    template <typename T>
    bool get(T& v) {
        if (b_.size() - at_ < sizeof v) return false;
        std::memcpy(&v, b_.data() + at_, sizeof v);
        at_ += sizeof v;
        return true;
    }
    bool getText(std::string& s) {
        uint32_t n = 0;
        if (!get(n) || b_.size() - at_ < n) return false;
        s.assign(b_.data() + at_, n);
        at_ += n;
        return true;
    }
    bool done() const { return at_ == b_.size(); }

private:
    std::string_view b_;
    std::size_t at_ = 0;
};

// Any malformed answer gives nullopt, which the parent reports as a damaged file. Only the four
// kinds readXlsHere produces are accepted.
std::optional<Result<SheetData>> decode(std::string_view bytes) {
    if (bytes.substr(0, 4) != "KVXL") return std::nullopt;
    Decoder d(bytes.substr(4));
    uint8_t ok = 0;
    if (!d.get(ok)) return std::nullopt;
    std::string text;
    if (!ok) {
        if (!d.getText(text) || !d.done()) return std::nullopt;
        return Result<SheetData>(Refusal{text});
    }
    SheetData data;
    data.format = SpreadsheetFormat::Xls;
    uint32_t count = 0;
    if (!d.getText(data.sheetName) || !d.get(count)) return std::nullopt;
    for (uint32_t i = 0; i < count; ++i) {
        int32_t row = 0, column = 0;
        uint8_t kind = 0;
        double number = 0;
        if (!d.get(row) || !d.get(column) || !d.get(kind) || !d.get(number) || !d.getText(text)) return std::nullopt;
        // Coordinates outside an .xls sheet are rejected, so a garbled answer cannot place cells
        // beyond the format's bounds.
        if (row < 1 || row > static_cast<int32_t>(kXlsMaxRows) || column < 1 ||
            column > static_cast<int32_t>(kXlsMaxColumns))
            return std::nullopt;
        CellValue v;
        switch (static_cast<ValueKind>(kind)) {
            case ValueKind::Text: v = CellValue::text(text); break;
            case ValueKind::Integer:
            case ValueKind::Float: v = CellValue::number(number); break;
            case ValueKind::DateTime: v = CellValue::dateTime(number); break;
            default: return std::nullopt;
        }
        data.add(row, column, std::move(v));
    }
    // Trailing bytes after the last cell also reject the answer.
    if (!d.done()) return std::nullopt;
    data.finish();
    return Result<SheetData>(std::move(data));
}

// Loops until every byte is written, retrying writes interrupted by a signal and continuing after
// partial writes.
bool writeAll(int fd, const std::string& s) {
    for (std::size_t done = 0; done < s.size();) {
        const ssize_t n = ::write(fd, s.data() + done, s.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The order matters: the output is silenced and the limits are set before the library touches the
// file. _exit ends the child without running destructors or atexit handlers copied from the
// parent, and exit code 1 means the answer could not be sent.
[[noreturn]] void runChild(int out, const std::string& path, const std::string& shownName, const ReaderLimits& limits) {
    // Whatever the library prints or a sanitizer reports stays out of the parent's output.
    const int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (devnull >= 0) ::dup2(devnull, STDERR_FILENO);
#ifdef KARVELA_XLS_SANITIZED
    // A sanitizer's report in the child is the child's end, not a finding of a fuzzer run.
    __sanitizer_set_death_callback(nullptr);
#else
    // Sanitizers reserve far more address space than this; only plain builds get the cap.
    constexpr rlim_t kChildMemoryBytes = rlim_t{1} << 30;
    const rlimit memory{kChildMemoryBytes, kChildMemoryBytes};
    ::setrlimit(RLIMIT_AS, &memory);
#endif
    // When the soft CPU limit is reached the child receives SIGXCPU, and a second later the hard
    // limit sends SIGKILL; the parent reports both as a timeout.
    const rlimit cpu{kChildCpuSeconds, kChildCpuSeconds + 1};
    ::setrlimit(RLIMIT_CPU, &cpu);
    const bool sent = writeAll(out, encode(readXlsHere(path, shownName, limits)));
    ::_exit(sent ? 0 : 1);
}

}  // namespace

Result<SheetData> readXls(const std::string& path, const std::string& shownName, const ReaderLimits& limits) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return refusal(Failure::Unreadable, shownName, std::strerror(errno));
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return refusal(Failure::Unreadable, shownName, std::strerror(errno));
    }
    if (child == 0) {
        ::close(fds[0]);
        // The child closes the read end. The parent closes its write end just after forking, so
        // its read returns 0 once the child has exited.
        runChild(fds[1], path, shownName, limits);
    }
    ::close(fds[1]);

    // The answer can hold every cell with its text, and no more.
    const auto cap = static_cast<std::size_t>(limits.maxTextBytes + limits.maxCells * 32 + (1 << 20));
    std::string answer;
    bool overflow = false, timedOut = false;
    // The deadline is fixed once, and each poll waits only for the time that remains.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kChildWallSeconds);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) {
            // poll returns 0 on timeout. Any other error ends reading without a timeout, and the
            // outcome is then decided by the child's exit status.
            timedOut = ready == 0;
            break;
        }
        char buffer[1 << 16];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // A return of 0 means the child closed its end, normally by exiting.
        if (n <= 0) break;
        answer.append(buffer, static_cast<std::size_t>(n));
        if (answer.size() > cap) {
            overflow = true;
            break;
        }
    }
    ::close(fds[0]);
    // The child is killed only when the parent stopped reading early. waitpid then reaps the child
    // in every case, so no zombie is left.
    if (timedOut || overflow) ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (timedOut) return refusal(Failure::Damaged, shownName, "读取超时");
    if (overflow) return refusal(Failure::TooManyCells, shownName, "文字过多");
    // Success requires both a clean exit and an answer that decodes. A refusal decoded from the
    // child is returned as it is.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        if (auto decoded = decode(answer)) return std::move(*decoded);
    // SIGKILL also comes from the parent's own kill and from the hard CPU limit.
    if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL))
        return refusal(Failure::Damaged, shownName, "读取超时");
    // Every other outcome ends here: a crash, memory exhaustion under the address-space limit, a
    // failed write, or an answer that does not decode.
    return refusal(Failure::Damaged, shownName, "无法解析.xls文件内容");
}

}  // namespace karvela::spreadsheet::reader
