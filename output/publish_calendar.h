// Calendar files of the published site: one iCalendar file per class and per
// teacher, one weekly repeating event per slot that holds a lesson (fixed
// activities stay on the pages), from the first date on or after the start with
// that weekday until the end of the last day. Times come from the period times
// of the week ("08:00～08:45"); a taught period without a readable time refuses
// the whole set before anything is built.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "output/ical.h"
#include "output/publish_site.h"

namespace karvela::timetable {
class TimetableState;
}

namespace karvela::output {

// Start and end of a period in minutes after midnight.
struct PeriodTime {
    int start = 0, end = 0;
    bool operator==(const PeriodTime&) const = default;
};

// Reads "08:00-08:45", "8:00～8:45", "08：00 — 08：45" and the like: two clock
// times H:MM or HH:MM (hours 0..23) joined by a dash, tilde or "至", the end
// after the start. nullopt for anything else.
std::optional<PeriodTime> parsePeriodTime(std::string_view text);

struct CalendarOptions {
    CivilDate from, to;                   // from <= to
    const TimeZoneRule* zone = nullptr;   // the zone the period times are in
    int64_t stamp = 0;                    // DTSTAMP, seconds since 1970 UTC
    std::string schoolName;               // in each calendar's name when not empty
};

// Every period that holds a lesson of some class must have a readable time;
// refused naming the first one that does not (name and the text found).
Status checkPeriodTimes(const timetable::TimetableState& s);

// ics/class-<id>.ics for every class and ics/teacher-<id>.ics for every teacher
// of the working state. A combined lesson is one event in its teacher's file; a
// split slot is one event naming both halves, each marked "（半节）". Refused as
// checkPeriodTimes refuses.
Result<std::vector<PublishedFile>> buildCalendars(const timetable::TimetableState& s, const CalendarOptions& options);

}  // namespace karvela::output
