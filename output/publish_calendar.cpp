/*
 * Turns the working timetable into iCalendar texts for the published site. parsePeriodTime reads
 * each period's clock range, and checkPeriodTimes must pass before anything is built, because
 * event() dereferences the parsed time without checking it. For each class and each teacher, a
 * CalendarBuilder writes the calendar header in its constructor, adds one weekly event per
 * occupied slot through event(), and closes the text in finish(). eventText merges the one or two
 * lessons of a slot into a single summary and location.
 */
#include "output/publish_calendar.h"

#include <array>

#include "common/text.h"
#include "common/version.h"
#include "timetable/timetable_state.h"
#include "timetable/timetable_view.h"

namespace karvela::output {

namespace {

using timetable::TimetableState;

// Reads H:MM or HH:MM at `pos` (either colon); moves `pos` past it.
std::optional<int> readClock(std::string_view s, std::size_t& pos) {
    // Takes one or two hour digits, then an ASCII colon (one byte) or the fullwidth colon (three
    // bytes in UTF-8), then exactly two minute digits. For example, "8:05" gives 485. On failure,
    // pos may already have moved.
    auto digit = [&](std::size_t i) { return i < s.size() && s[i] >= '0' && s[i] <= '9'; };
    if (!digit(pos)) return std::nullopt;
    int hours = s[pos++] - '0';
    if (digit(pos)) hours = hours * 10 + (s[pos++] - '0');
    if (s.substr(pos, 1) == ":")
        pos += 1;
    else if (s.substr(pos, 3) == "：")
        pos += 3;
    else
        return std::nullopt;
    if (!digit(pos) || !digit(pos + 1)) return std::nullopt;
    const int minutes = (s[pos] - '0') * 10 + (s[pos + 1] - '0');
    pos += 2;
    // The range is checked only after both parts are read, so "24:00" and "9:60" are rejected.
    if (hours > 23 || minutes > 59) return std::nullopt;
    return hours * 60 + minutes;
}

// Skips ASCII spaces, tabs and the three-byte ideographic space, in any mix.
void skipSpaces(std::string_view s, std::size_t& pos) {
    while (true) {
        if (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t')) {
            ++pos;
        } else if (s.substr(pos, 3) == "　") {
            pos += 3;
        } else {
            return;
        }
    }
}

std::string subjectOf(const model::SchoolModel& m, int r) { return m.KemuName[m.RenkeKe[r]]; }

// The room belongs to the lesson's subject. A subject or room id outside its table gives an empty
// string, and then the event gets no LOCATION.
std::string roomOf(const model::SchoolModel& m, int r) {
    const int k = m.RenkeKe[r];
    if (k < 1 || k >= static_cast<int>(m.KemuRoom.size())) return {};
    const int room = m.KemuRoom[k];
    return room >= 1 && room < static_cast<int>(m.RoomName.size()) ? m.RoomName[room] : std::string();
}

// What an event says about the lessons of one slot.
struct EventText {
    std::string summary, location;
};

// `other(r)` names the teacher (class calendar) or the classes (teacher calendar).
template <typename Other>
EventText eventText(const model::SchoolModel& m, int32_t a, int32_t c, Other other) {
    // When the second lesson c exists, both halves are marked as half lessons. A room is appended
    // only if its text does not already occur inside the location, so the two halves in one room
    // list it once.
    EventText e;
    auto add = [&](int32_t r, bool half) {
        if (r < 0) return;
        std::string part = subjectOf(m, r) + (m.RenkeHeban[r] != 0 ? "(合班)" : "") + (half ? "（半节）" : "") +
                           "（" + other(r) + "）";
        e.summary += (e.summary.empty() ? "" : " / ") + part;
        const std::string room = roomOf(m, r);
        if (!room.empty() && e.location.find(room) == std::string::npos)
            e.location += (e.location.empty() ? "" : " / ") + room;
    };
    // A negative first lesson is skipped by add, so a slot holding only a second half still
    // produces an event marked half.
    const bool split = c != timetable::kNone;
    add(a, split);
    add(c, split);
    return e;
}

class CalendarBuilder {
public:
    // Writes the calendar header and time-zone block at construction, so events can be added right
    // away. o.zone must be set, because it is dereferenced here.
    CalendarBuilder(const TimetableState& s, const CalendarOptions& o, const std::string& name) : s_(s), o_(o) {
        w_.line("BEGIN", "VCALENDAR");
        w_.line("VERSION", "2.0");
        w_.line("PRODID", std::string("-//Karvela//Karvela ") + kVersionText + "//ZH");
        w_.line("CALSCALE", "GREGORIAN");
        w_.line("METHOD", "PUBLISH");
        w_.text("X-WR-CALNAME", o.schoolName.empty() ? name : o.schoolName + " " + name);
        w_.line("X-WR-TIMEZONE", o.zone->name);
        w_.timeZone(*o.zone);
    }

    // One weekly event at slot J; nothing when the range holds no such weekday.
    void event(const std::string& uidStem, int J, const EventText& text) {
        const model::SchoolModel& m = s_.model();
        const int weekday = m.DayToWeek[m.JieToDay[J]], period = m.JieToPeriod[J];
        const int64_t fromDays = daysFromCivil(o_.from), toDays = daysFromCivil(o_.to);
        // Moves forward to the first date on or after `from` with the slot's weekday. For example,
        // if `from` falls on weekday 3 and the slot is on weekday 1, (1 - 3 + 7) % 7 = 5 days
        // later. If that date is past `to`, no event is written.
        const int64_t day = fromDays + (weekday - weekdayOfDays(fromDays) + 7) % 7;
        if (day > toDays) return;
        // Relies on checkPeriodTimes having accepted this period; buildCalendars runs that check
        // before any builder exists.
        const PeriodTime time = *parsePeriodTime(m.TimeStr[period]);
        const std::string zone = std::string(";TZID=") + o_.zone->name;
        // The last instant of the last day, in UTC.
        const int64_t untilLocal = toDays * 86400 + 86399;
        // UNTIL is the last second of `to` in local time, converted to UTC with the zone's offset
        // at minute 1439 of that day. For example, an offset of +480 minutes subtracts 28800
        // seconds.
        const int64_t until = untilLocal - static_cast<int64_t>(utcOffsetAt(*o_.zone, toDays, 1439)) * 60;
        static const char* const kByDay[] = {"", "MO", "TU", "WE", "TH", "FR", "SA", "SU"};
        w_.line("BEGIN", "VEVENT");
        // The UID joins the start date (the first 8 characters, YYYYMMDD), the object stem, the
        // weekday and the period. This keeps it distinct for each object and weekly slot within
        // one range.
        w_.line("UID", icsDateTime(fromDays, 0).substr(0, 8) + "-" + uidStem + "-" + std::to_string(weekday) + "-" +
                           std::to_string(period) + "@karvela");
        w_.line("DTSTAMP", icsUtcDateTime(o_.stamp));
        w_.line("DTSTART" + zone, icsDateTime(day, time.start));
        w_.line("DTEND" + zone, icsDateTime(day, time.end));
        w_.line("RRULE", std::string("FREQ=WEEKLY;BYDAY=") + kByDay[weekday] + ";UNTIL=" + icsUtcDateTime(until));
        w_.text("SUMMARY", text.summary);
        if (!text.location.empty()) w_.text("LOCATION", text.location);
        w_.text("DESCRIPTION", m.WeekName[weekday] + " " + m.JieName[period] + " " + m.TimeStr[period]);
        w_.line("END", "VEVENT");
    }

    // Closes the calendar and returns the text. Call it once, after the last event.
    std::string finish() {
        w_.line("END", "VCALENDAR");
        return w_.str();
    }

private:
    const TimetableState& s_;
    // Held by reference, so the options must outlive the builder.
    const CalendarOptions& o_;
    IcsWriter w_;
};

}  // namespace

// Whitespace is allowed around both times and the joiner. The whole text must be consumed, and the
// end must come after the start. For example, "08:00～08:45" gives {480, 525}, while "08:45-08:00"
// gives nullopt.
std::optional<PeriodTime> parsePeriodTime(std::string_view text) {
    std::size_t pos = 0;
    skipSpaces(text, pos);
    const auto start = readClock(text, pos);
    if (!start) return std::nullopt;
    skipSpaces(text, pos);
    static const std::array<std::string_view, 9> kDashes = {"-", "~", "～", "—", "–", "－", "至", "到", "―"};
    bool joined = false;
    // Keeps consuming joiners until none matches, so runs such as "--" or "～～" are accepted as one
    // joiner.
    for (bool more = true; more;) {
        more = false;
        for (std::string_view dash : kDashes)
            if (text.substr(pos, dash.size()) == dash) {
                pos += dash.size();
                joined = more = true;
                break;
            }
    }
    if (!joined) return std::nullopt;
    skipSpaces(text, pos);
    const auto end = readClock(text, pos);
    if (!end) return std::nullopt;
    skipSpaces(text, pos);
    if (pos != text.size() || *end <= *start) return std::nullopt;
    return PeriodTime{*start, *end};
}

// A period counts as taught when, on any day, some class has no fixed activity at that slot and
// holds a lesson there. Periods nobody teaches may keep unreadable times. Slot J = (d-1)·perDay +
// period; for example, day 2, period 3 of an 8-period day gives J = 11.
Status checkPeriodTimes(const TimetableState& s) {
    const model::SchoolModel& m = s.model();
    for (int period = 1; period <= m.PeriodsPerDay(); ++period) {
        bool taught = false;
        for (int d = 1; d <= m.theDay && !taught; ++d) {
            const int J = (d - 1) * m.PeriodsPerDay() + period;
            for (int b = 1; b <= s.classes() && !taught; ++b)
                taught = m.GudinKe(b, J).empty() && (s.first(b, J) >= 0 || s.second(b, J) >= 0);
        }
        if (taught && !parsePeriodTime(m.TimeStr[period]))
            return refuse("“" + m.JieName[period] + "”的时间“" + m.TimeStr[period] +
                          "”无法读出，不能生成日历（时间应写成“08:00-08:45”）。");
    }
    return Status::ok();
}

// Produces all class files first, then all teacher files, each named by its numeric id to match
// the links written by the site pages.
Result<std::vector<PublishedFile>> buildCalendars(const TimetableState& s, const CalendarOptions& options) {
    if (Status st = checkPeriodTimes(s); !st) return st.refusal();
    const model::SchoolModel& m = s.model();
    std::vector<PublishedFile> files;
    for (int b = 1; b <= s.classes(); ++b) {
        CalendarBuilder cal(s, options, m.BanName[b] + " 课程表");
        const std::string stem = "class-" + std::to_string(b);
        for (int J = 1; J <= s.S(); ++J) {
            // Slots holding a fixed activity produce no class event, even if a lesson is also
            // recorded there.
            if (!m.GudinKe(b, J).empty()) continue;
            const int32_t a = s.first(b, J), c = s.second(b, J);
            if (a < 0 && c < 0) continue;
            cal.event(stem, J, eventText(m, a, c, [&](int32_t r) { return m.TeaName[m.RenkeTea[r]]; }));
        }
        files.push_back({"ics/" + stem + ".ics", cal.finish()});
    }
    for (int t = 1; t <= s.teachers(); ++t) {
        CalendarBuilder cal(s, options, m.TeaName[t] + " 课程表");
        const std::string stem = "teacher-" + std::to_string(t);
        for (int J = 1; J <= s.S(); ++J) {
            // The teacher loop has no fixed-activity check; it uses the teacher's own lessons. The
            // other side of each event lists the classes the lesson joins at this slot.
            const int32_t a = s.teacherFirst(t, J), c = s.teacherSecond(t, J);
            if (a < 0 && c < 0) continue;
            cal.event(stem, J, eventText(m, a, c, [&](int32_t r) { return timetable::combinedClassList(s, r, J); }));
        }
        files.push_back({"ics/" + stem + ".ics", cal.finish()});
    }
    return files;
}

}  // namespace karvela::output
