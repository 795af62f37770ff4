// The pieces of an iCalendar file (RFC 5545) that the published calendars need:
// civil dates, the time zones we can describe with a VTIMEZONE, TEXT escaping
// and content lines folded at 75 octets with CRLF. Plain C++; no calendar
// library. The one invariant: every line IcsWriter emits is at most 75 octets
// before its CRLF, and folding never splits a UTF-8 character.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace karvela::output {

// A day of the proleptic Gregorian calendar.
struct CivilDate {
    int year = 1970, month = 1, day = 1;
    bool operator==(const CivilDate&) const = default;
};

// "YYYY-MM-DD", exactly four, two and two digits naming a day that exists;
// nullopt for anything else ("2026-2-1", "2026-02-30", " 2026-02-01").
std::optional<CivilDate> parseIsoDate(std::string_view text);
// Days since 1970-01-01 (negative before) and back.
int64_t daysFromCivil(const CivilDate& d);
CivilDate civilFromDays(int64_t days);
// ISO weekday of a day count: 1 Monday .. 7 Sunday (the numbers daybd stores).
int weekdayOfDays(int64_t days);

// A yearly switch between standard and daylight time: the `week`-th (1..4, or
// -1 for the last) `weekday` (0 Sunday .. 6 Saturday) of `month`, at `minutes`
// after midnight of the wall clock in force before the switch.
struct ZoneSwitch {
    int month = 0, week = 0, weekday = 0, minutes = 0;
};

// A time zone by its tz database name, with today's rules.
struct TimeZoneRule {
    const char* name;
    int standardMinutes;        // offset from UTC
    const char* standardName;   // TZNAME
    bool daylight;              // false: the offset never changes
    int daylightMinutes;
    const char* daylightName;
    ZoneSwitch toDaylight, toStandard;
};

// The zones the calendars can be written for; nullptr for any other name.
const TimeZoneRule* findTimeZone(std::string_view name);
std::vector<std::string> supportedTimeZones();

// The offset from UTC (minutes) in force at a wall-clock time of the zone. In
// the repeated hour after a switch back the daylight offset is taken.
int utcOffsetAt(const TimeZoneRule& zone, int64_t days, int minutesOfDay);

// "20260901T080000" for a wall-clock time; "20260901T080000Z" for UTC.
std::string icsDateTime(int64_t days, int minutesOfDay, int seconds = 0);
std::string icsUtcDateTime(int64_t unixSeconds);

// TEXT escaping: "\" ";" "," are escaped by a backslash, a line break (LF, CR
// or CRLF) becomes "\n".
std::string icsEscapeText(std::string_view text);

// One content line folded for the wire: pieces of at most 75 octets, each
// ended by CRLF, every piece after the first starting with one space. Breaks
// fall only between UTF-8 characters.
std::string icsFold(std::string_view line);

// Writes an iCalendar stream line by line.
class IcsWriter {
public:
    // `value` is written as given (already escaped where it is TEXT).
    void line(std::string_view name, std::string_view value);
    // A TEXT property: the value is escaped.
    void text(std::string_view name, std::string_view value);
    // BEGIN:VTIMEZONE .. END:VTIMEZONE for the zone.
    void timeZone(const TimeZoneRule& zone);
    const std::string& str() const { return out_; }

private:
    std::string out_;
};

}  // namespace karvela::output
