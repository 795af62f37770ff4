/*
 * Builds and formats typed cell values and converts between calendar dates and day serials, where
 * day 0 is 1899-12-30 and the fraction is the time of day. The CellValue factories fix each
 * value's kind when it is built, turning unusable input into Empty or Text. Dates go through
 * daysFromCivil and civilFromDays, offset by kSerialEpoch. parseDateTime reads text with
 * readNumber and readTime, checks the date with validDate and passes the parts to dateTimeSerial.
 */
#include "spreadsheet/cell_value.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <utility>

namespace karvela::spreadsheet {

namespace {
// Below 2^53 every whole double is exact, so only those values are marked Integer.
constexpr double kExactIntegerLimit = 9007199254740992.0;  // 2^53

// Days from 1970-01-01 of a proleptic Gregorian date (after H. Hinnant's
// days_from_civil).
int64_t daysFromCivil(int64_t y, int m, int d) {
    // Moving January and February to the end of the previous year puts the leap day last in the
    // counted year; 1970-01-01 gives 0, and 1899-12-30 gives -25569, the value of kSerialEpoch.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

const int64_t kSerialEpoch = daysFromCivil(1899, 12, 30);

bool validDate(int y, int m, int d) {
    // February has 29 days only in leap years, so 2000-02-29 passes and 1900-02-29 does not.
    if (y < 100 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= kDays[m - 1] + (m == 2 && leap ? 1 : 0);
}
}  // namespace

CellValue CellValue::text(std::string s) {
    CellValue v;
    if (s.empty()) return v;
    v.kind_ = ValueKind::Text;
    v.text_ = std::move(s);
    return v;
}

CellValue CellValue::number(double x) {
    CellValue v;
    if (!std::isfinite(x)) return v;
    // 3.0 becomes Integer, while 2.5 and 1e16 become Float; NaN and infinities stay Empty.
    v.kind_ = (std::trunc(x) == x && std::fabs(x) < kExactIntegerLimit) ? ValueKind::Integer : ValueKind::Float;
    v.number_ = x == 0 ? 0.0 : x;  // no negative zero
    return v;
}

CellValue CellValue::dateTime(double serial) {
    CellValue v;
    if (!std::isfinite(serial)) return v;
    v.kind_ = ValueKind::DateTime;
    v.number_ = serial;
    return v;
}

CellValue CellValue::boolean(bool b) {
    CellValue v;
    v.kind_ = ValueKind::Boolean;
    v.number_ = b ? 1 : 0;
    return v;
}

CellValue CellValue::formula(std::string s) {
    // Text without a leading '=' is kept as text, and an empty string ends up Empty through text.
    if (s.empty() || s[0] != '=') return text(std::move(s));
    CellValue v;
    v.kind_ = ValueKind::Formula;
    v.text_ = std::move(s);
    return v;
}

CellValue CellValue::error(std::string s) {
    CellValue v;
    v.kind_ = ValueKind::Error;
    v.text_ = std::move(s);
    return v;
}

std::string xlsVarToStr(const CellValue& v) {
    switch (v.kind()) {
        case ValueKind::Text: return v.text();
        case ValueKind::Integer:
        case ValueKind::Float: {
            // nearbyint follows the default rounding mode: to nearest, halves to even.
            const double r = std::nearbyint(v.number());
            // Rounded values below 9e18 fit an int64_t, and larger ones are printed with %.0f into
            // a buffer big enough for the largest double; 2.5 gives "2". Dates, booleans,
            // formulas, errors and Empty give "".
            if (std::fabs(r) < 9.0e18) return std::to_string(static_cast<int64_t>(r));
            char buf[400];
            std::snprintf(buf, sizeof buf, "%.0f", r);
            return buf;
        }
        default: return {};
    }
}

const char* valueKindName(ValueKind kind) {
    switch (kind) {
        case ValueKind::Empty: return "empty";
        case ValueKind::Text: return "text";
        case ValueKind::Integer: return "integer";
        case ValueKind::Float: return "float";
        case ValueKind::DateTime: return "datetime";
        case ValueKind::Boolean: return "boolean";
        case ValueKind::Formula: return "formula";
        case ValueKind::Error: return "error";
    }
    return "empty";
}

std::string formatNumber(double x) {
    char buf[64];
    // With no format given, to_chars writes the shortest text that reads back as the same double,
    // such as "0.1" or "1e+20".
    auto res = std::to_chars(buf, buf + sizeof buf, x);
    return std::string(buf, res.ptr);
}

double dateTimeSerial(const DateTimeParts& p) {
    const double days = static_cast<double>(daysFromCivil(p.year, p.month, p.day) - kSerialEpoch);
    // The parts are not checked here; 1970-01-01 06:00:00 gives 25569.25.
    return days + (p.hour * 3600.0 + p.minute * 60.0 + p.second) / 86400.0;
}

std::optional<DateTimeParts> splitDateTime(double serial) {
    if (!std::isfinite(serial)) return std::nullopt;
    // Rounding to whole seconds first lets a serial just under a day boundary roll over to the
    // next day instead of showing 23:59:59, and the 1e12-second cap keeps the int64_t conversion
    // in range.
    const double totalSeconds = std::round(serial * 86400.0);
    if (std::fabs(totalSeconds) > 1.0e12) return std::nullopt;
    const auto seconds = static_cast<int64_t>(totalSeconds);
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    // Division truncates toward zero, so a negative remainder moves into the previous day: -0.25
    // gives -21600 seconds, then rest 64800 and days -1, which is 1899-12-29 18:00:00.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    DateTimeParts p;
    civilFromDays(days + kSerialEpoch, p.year, p.month, p.day);
    if (p.year < 100 || p.year > 9999) return std::nullopt;
    p.hour = static_cast<int>(rest / 3600);
    p.minute = static_cast<int>(rest / 60 % 60);
    p.second = static_cast<int>(rest % 60);
    return p;
}

std::string formatDateTime(double serial) {
    const auto p = splitDateTime(serial);
    if (!p) return {};
    char buf[64];
    const bool hasTime = p->hour || p->minute || p->second;
    // Only a serial in [0, 1) with a time shows the time alone, so 0.5 gives "12:00:00"; serial 0
    // has no time and prints as the date 1899-12-30.
    if (serial >= 0 && serial < 1 && hasTime) {
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", p->hour, p->minute, p->second);
    } else if (hasTime) {
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p->year, p->month, p->day, p->hour,
                      p->minute, p->second);
    } else {
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", p->year, p->month, p->day);
    }
    return buf;
}

namespace {
// Reads minDigits..maxDigits decimal digits at s[i].
bool readNumber(std::string_view s, std::size_t& i, int minDigits, int maxDigits, int& out) {
    // Stops at maxDigits even when more digits follow, so "20245-1-1" reads the year 2024 and then
    // fails on the '5'. out is set even when the call returns false.
    int n = 0, count = 0;
    while (i < s.size() && count < maxDigits && s[i] >= '0' && s[i] <= '9') {
        n = n * 10 + (s[i] - '0');
        ++i;
        ++count;
    }
    out = n;
    return count >= minDigits;
}

bool readTime(std::string_view s, std::size_t& i, int& h, int& m, int& sec) {
    sec = 0;
    // Hours take one or two digits and minutes and seconds exactly two, so "8:5" fails; the range
    // check comes last and refuses "24:00".
    if (!readNumber(s, i, 1, 2, h) || i >= s.size() || s[i] != ':') return false;
    ++i;
    if (!readNumber(s, i, 2, 2, m)) return false;
    if (i < s.size() && s[i] == ':') {
        ++i;
        if (!readNumber(s, i, 2, 2, sec)) return false;
        if (i < s.size() && s[i] == '.') {  // fractions of a second are dropped
            ++i;
            while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
        }
    }
    return h <= 23 && m <= 59 && sec <= 59;
}
}  // namespace

std::optional<double> parseDateTime(std::string_view s) {
    std::size_t i = 0;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
    // A time alone: "8:10", "08:10:00".
    if (s.find('-') == std::string_view::npos) {
        if (!readTime(s, i, h, mi, sec) || i != s.size()) return std::nullopt;
        return (h * 3600.0 + mi * 60.0 + sec) / 86400.0;
    }
    if (!readNumber(s, i, 4, 4, y) || i >= s.size() || s[i] != '-') return std::nullopt;
    ++i;
    if (!readNumber(s, i, 1, 2, mo) || i >= s.size() || s[i] != '-') return std::nullopt;
    ++i;
    if (!readNumber(s, i, 1, 2, d)) return std::nullopt;
    if (!validDate(y, mo, d)) return std::nullopt;
    if (i < s.size()) {
        if (s[i] != ' ' && s[i] != 'T') return std::nullopt;
        ++i;
        if (!readTime(s, i, h, mi, sec)) return std::nullopt;
        // A trailing 'Z' is accepted and dropped with no change of offset; a date alone gives its
        // midnight serial.
        if (i < s.size() && s[i] == 'Z') ++i;
        if (i != s.size()) return std::nullopt;
    }
    return dateTimeSerial({y, mo, d, h, mi, sec});
}

}  // namespace karvela::spreadsheet
