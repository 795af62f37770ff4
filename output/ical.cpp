/*
 * Computes civil dates and weekdays from day counts, parses ISO dates, and writes iCalendar
 * content: escaped TEXT values, content lines folded to 75 octets, and VTIMEZONE blocks for a
 * fixed table of zones. switchDay turns a zone's yearly switch rule into a concrete day.
 * utcOffsetAt uses it to decide which offset a wall-clock time has, and IcsWriter::timeZone uses
 * it for the first switch of 1970 as DTSTART. Every property IcsWriter emits passes through line,
 * which folds it, so text and timeZone append to one buffer in call order.
 */
#include "output/ical.h"

#include <cassert>
#include <cstdio>

namespace karvela::output {

namespace {

// True only for a non-empty run of ASCII digits; parseIsoDate checks this before number converts,
// so number never sees other characters.
bool digits(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return !s.empty();
}

// Decimal value of a string already checked by digits; the callers pass at most four digits, far
// inside int range.
int number(std::string_view s) {
    int n = 0;
    for (char c : s) n = n * 10 + (c - '0');
    return n;
}

bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1..12, since the table is indexed by m - 1 without a check.
int daysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leapYear(y) ? 29 : days[m - 1];
}

// The day a yearly switch falls on in `year`.
int64_t switchDay(const ZoneSwitch& sw, int year) {
    // A positive week counts forward from the 1st; weekdayOfDays % 7 turns ISO 7 (Sunday) into 0
    // to match ZoneSwitch. In March 2026 the 1st is a Sunday, so the offset is 0 and week 2 adds
    // 7, giving the US start on the 8th.
    if (sw.week > 0) {
        const int64_t first = daysFromCivil({year, sw.month, 1});
        const int firstWeekday = weekdayOfDays(first) % 7;  // 0 Sunday
        return first + (sw.weekday - firstWeekday + 7) % 7 + 7 * (sw.week - 1);
    }
    // Week -1 counts back from the month's last day: the 31st of March 2026 is a Tuesday (2), so
    // (2 - 0 + 7) % 7 = 2 days back gives Sunday the 29th.
    const int64_t last = daysFromCivil({year, sw.month, daysInMonth(year, sw.month)});
    const int lastWeekday = weekdayOfDays(last) % 7;
    return last - (lastWeekday - sw.weekday + 7) % 7;
}

// The sign is printed apart from the magnitude, so -300 becomes "-0500" and 0 becomes "+0000".
std::string offsetText(int minutes) {
    char buf[16];
    const int a = minutes < 0 ? -minutes : minutes;
    std::snprintf(buf, sizeof buf, "%c%02d%02d", minutes < 0 ? '-' : '+', a / 60, a % 60);
    return buf;
}

// Week -1 prints as "-1SU", the last Sunday; week 2 prints as "2SU".
std::string yearlyRule(const ZoneSwitch& sw) {
    static const char* const days[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
    return "FREQ=YEARLY;BYMONTH=" + std::to_string(sw.month) + ";BYDAY=" + std::to_string(sw.week) + days[sw.weekday];
}

// Placeholder switch for zones whose daylight flag is false; neither utcOffsetAt nor timeZone
// reads it then.
constexpr ZoneSwitch kNoSwitch{};
// Daylight time in the European Union and the United Kingdom: last Sunday of
// March to last Sunday of October, at 01:00 UTC.
constexpr ZoneSwitch euStart(int localHour) { return {3, -1, 0, localHour * 60}; }
// Both helpers take the wall hour before the switch: London passes 1 (01:00 GMT) and 2 (02:00
// BST), Berlin 2 and 3, and each of these is 01:00 UTC.
constexpr ZoneSwitch euEnd(int localHour) { return {10, -1, 0, localHour * 60}; }

// Each row holds the name, the standard offset in minutes east of UTC, the standard TZNAME, the
// daylight flag, the daylight offset and name, then the switch to daylight and the switch back;
// findTimeZone returns the first row whose name matches.
const TimeZoneRule kZones[] = {
    {"Asia/Shanghai", 480, "CST", false, 0, "", kNoSwitch, kNoSwitch},
    {"Asia/Urumqi", 360, "+06", false, 0, "", kNoSwitch, kNoSwitch},
    {"Asia/Hong_Kong", 480, "HKT", false, 0, "", kNoSwitch, kNoSwitch},
    {"Asia/Macau", 480, "CST", false, 0, "", kNoSwitch, kNoSwitch},
    {"Asia/Taipei", 480, "CST", false, 0, "", kNoSwitch, kNoSwitch},
    {"Asia/Singapore", 480, "+08", false, 0, "", kNoSwitch, kNoSwitch},
    {"Asia/Kuala_Lumpur", 480, "+08", false, 0, "", kNoSwitch, kNoSwitch},
    {"Asia/Manila", 480, "PST", false, 0, "", kNoSwitch, kNoSwitch},
    {"Asia/Tokyo", 540, "JST", false, 0, "", kNoSwitch, kNoSwitch},
    {"Asia/Seoul", 540, "KST", false, 0, "", kNoSwitch, kNoSwitch},
    {"Asia/Bangkok", 420, "+07", false, 0, "", kNoSwitch, kNoSwitch},
    {"Asia/Ho_Chi_Minh", 420, "+07", false, 0, "", kNoSwitch, kNoSwitch},
    {"Asia/Jakarta", 420, "WIB", false, 0, "", kNoSwitch, kNoSwitch},
    {"UTC", 0, "UTC", false, 0, "", kNoSwitch, kNoSwitch},
    {"Europe/London", 0, "GMT", true, 60, "BST", euStart(1), euEnd(2)},
    {"Europe/Berlin", 60, "CET", true, 120, "CEST", euStart(2), euEnd(3)},
    {"Europe/Paris", 60, "CET", true, 120, "CEST", euStart(2), euEnd(3)},
    // United States: second Sunday of March to first Sunday of November, 02:00 local.
    {"America/New_York", -300, "EST", true, -240, "EDT", {3, 2, 0, 120}, {11, 1, 0, 120}},
    {"America/Los_Angeles", -480, "PST", true, -420, "PDT", {3, 2, 0, 120}, {11, 1, 0, 120}},
    // Southern hemisphere: daylight time runs over the turn of the year.
    {"Australia/Sydney", 600, "AEST", true, 660, "AEDT", {10, 1, 0, 120}, {4, 1, 0, 180}},
};

}  // namespace

// Length and dash positions are checked first so the three substrings exist; the day is then
// checked against its month, so "2024-02-29" passes and "2023-02-29" fails.
std::optional<CivilDate> parseIsoDate(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    const std::string_view y = text.substr(0, 4), m = text.substr(5, 2), d = text.substr(8, 2);
    if (!digits(y) || !digits(m) || !digits(d)) return std::nullopt;
    CivilDate date{number(y), number(m), number(d)};
    if (date.year < 1 || date.month < 1 || date.month > 12 || date.day < 1 ||
        date.day > daysInMonth(date.year, date.month))
        return std::nullopt;
    return date;
}

// The civil-day algorithms of H. Hinnant (public domain), for any year.
int64_t daysFromCivil(const CivilDate& date) {
    // The year is shifted to start in March so the leap day falls last. For 1970-01-01 this gives
    // year 1969, era 4, year of era 369, day of year 306, day of era 135080, and 4 * 146097 +
    // 135080 - 719468 = 0.
    const int64_t y = date.year - (date.month <= 2 ? 1 : 0);
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t mp = (date.month + 9) % 12;
    const int64_t doy = (153 * mp + 2) / 5 + date.day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

CivilDate civilFromDays(int64_t z) {
    // Inverse of daysFromCivil: adding 719468 makes 0000-03-01 day 0, and the era division rounds
    // down for negative counts, so day -1 comes back as 1969-12-31.
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0)), m, d};
}

int weekdayOfDays(int64_t days) {
    // 1970-01-01 was a Thursday (4).
    const int64_t w = ((days + 3) % 7 + 7) % 7;  // 0 Monday
    return static_cast<int>(w) + 1;
}

// Linear scan of the static table; the returned pointer stays valid for the life of the program.
const TimeZoneRule* findTimeZone(std::string_view name) {
    for (const TimeZoneRule& z : kZones)
        if (name == z.name) return &z;
    return nullptr;
}

std::vector<std::string> supportedTimeZones() {
    std::vector<std::string> out;
    for (const TimeZoneRule& z : kZones) out.emplace_back(z.name);
    return out;
}

// Wall-clock minutes since day 0 are compared with both switch instants of the same civil year.
// When start comes before end, as in northern zones, daylight time lies between them; otherwise,
// as for Sydney, it covers both ends of the year. In New York, wall times from 02:00 on the start
// day count as daylight, so the skipped hour gets the daylight offset.
int utcOffsetAt(const TimeZoneRule& zone, int64_t days, int minutesOfDay) {
    if (!zone.daylight) return zone.standardMinutes;
    const int year = civilFromDays(days).year;
    const int64_t wall = days * 1440 + minutesOfDay;
    const int64_t start = switchDay(zone.toDaylight, year) * 1440 + zone.toDaylight.minutes;
    // The switch back is given in daylight time; the hour before it repeats in
    // standard time and counts as daylight here.
    const int64_t end = switchDay(zone.toStandard, year) * 1440 + zone.toStandard.minutes;
    const bool inDaylight = start < end ? (wall >= start && wall < end) : (wall >= start || wall < end);
    return inDaylight ? zone.daylightMinutes : zone.standardMinutes;
}

// minutesOfDay must stay within 0..1439 for the hour field to be two digits; days may be negative.
std::string icsDateTime(int64_t days, int minutesOfDay, int seconds) {
    const CivilDate d = civilFromDays(days);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02dT%02d%02d%02d", d.year, d.month, d.day, minutesOfDay / 60,
                  minutesOfDay % 60, seconds);
    return buf;
}

std::string icsUtcDateTime(int64_t unixSeconds) {
    // C++ division truncates toward zero, so a negative remainder is moved into the previous day:
    // -1 becomes day -1 with 86399 seconds, printed as 19691231T235959Z.
    int64_t days = unixSeconds / 86400, rest = unixSeconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    return icsDateTime(days, static_cast<int>(rest / 60), static_cast<int>(rest % 60)) + "Z";
}

std::string icsEscapeText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
            case '\\': out += "\\\\"; break;
            case ';': out += "\\;"; break;
            case ',': out += "\\,"; break;
            // A CR followed by LF is consumed as one break, so CRLF and a lone LF each produce a
            // single backslash-n.
            case '\r':
                if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
                out += "\\n";
                break;
            case '\n': out += "\\n"; break;
            default: out += c;
        }
    }
    return out;
}

std::string icsFold(std::string_view line) {
    // The first piece holds 75 octets and later pieces hold 74, because the leading space counts
    // toward the same limit.
    constexpr std::size_t kOctets = 75;
    std::string out;
    std::size_t pos = 0;
    bool first = true;
    while (true) {
        const std::size_t room = first ? kOctets : kOctets - 1;
        // When the rest fits, it ends the line; an empty input still yields one CRLF.
        if (line.size() - pos <= room) {
            if (!first) out += ' ';
            out.append(line.substr(pos));
            out += "\r\n";
            return out;
        }
        // cut is the first byte of the next piece. Stepping back while it is a continuation byte
        // keeps multibyte characters whole: a three-byte character starting at byte index 74 moves
        // entirely to the next piece, and the current piece has 74 octets.
        std::size_t cut = pos + room;
        // Back to the start of the character that would be split: continuation
        // bytes are 10xxxxxx.
        while (cut > pos && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
        if (cut == pos) cut = pos + room;  // not UTF-8 at all: cut where the octets end
        if (!first) out += ' ';
        out.append(line.substr(pos, cut - pos));
        out += "\r\n";
        pos = cut;
        first = false;
    }
}

// Every property is built here as name:value and folded, so text and timeZone never bypass
// folding.
void IcsWriter::line(std::string_view name, std::string_view value) {
    std::string content(name);
    content += ':';
    content += value;
    out_ += icsFold(content);
}

void IcsWriter::text(std::string_view name, std::string_view value) { line(name, icsEscapeText(value)); }

// A zone without daylight time gets one STANDARD block from 1970 with equal from and to offsets. A
// daylight zone gets a DAYLIGHT and a STANDARD block whose RRULEs repeat the switches yearly, and
// each block's FROM offset is the one in force before that switch.
void IcsWriter::timeZone(const TimeZoneRule& zone) {
    line("BEGIN", "VTIMEZONE");
    line("TZID", zone.name);
    if (!zone.daylight) {
        line("BEGIN", "STANDARD");
        line("DTSTART", "19700101T000000");
        line("TZOFFSETFROM", offsetText(zone.standardMinutes));
        line("TZOFFSETTO", offsetText(zone.standardMinutes));
        line("TZNAME", zone.standardName);
        line("END", "STANDARD");
    } else {
        // Each rule starts at its first switch in 1970, as the rule itself gives it.
        line("BEGIN", "DAYLIGHT");
        line("DTSTART", icsDateTime(switchDay(zone.toDaylight, 1970), zone.toDaylight.minutes));
        line("RRULE", yearlyRule(zone.toDaylight));
        line("TZOFFSETFROM", offsetText(zone.standardMinutes));
        line("TZOFFSETTO", offsetText(zone.daylightMinutes));
        line("TZNAME", zone.daylightName);
        line("END", "DAYLIGHT");
        line("BEGIN", "STANDARD");
        line("DTSTART", icsDateTime(switchDay(zone.toStandard, 1970), zone.toStandard.minutes));
        line("RRULE", yearlyRule(zone.toStandard));
        line("TZOFFSETFROM", offsetText(zone.daylightMinutes));
        line("TZOFFSETTO", offsetText(zone.standardMinutes));
        line("TZNAME", zone.standardName);
        line("END", "STANDARD");
    }
    line("END", "VTIMEZONE");
}

}  // namespace karvela::output
