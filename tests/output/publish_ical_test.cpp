// The iCalendar pieces of the published calendars: folding never splits a
// character and unfolds to the original, TEXT escaping, civil dates against the
// C library, the zones' offsets against the system's time zone database, and
// the period times the calendars read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "common/text.h"
#include "output/ical.h"
#include "output/publish_calendar.h"

namespace karvela::output {
namespace {

// Splits folded text into lines that each must end in CRLF. Trailing bytes without CRLF are
// reported as a failure and dropped.
std::vector<std::string> physicalLines(const std::string& folded) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < folded.size()) {
        const std::size_t end = folded.find("\r\n", pos);
        if (end == std::string::npos) {
            ADD_FAILURE() << "a line without CRLF: " << folded.substr(pos);
            break;
        }
        lines.push_back(folded.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Each folded line is split, and every piece must be at most 75 octets and valid UTF-8. Every
// continuation must start with a space followed by at least one octet. Unfolding must restore the
// input. For example, 76 'a's fold into 75 octets plus " a".
TEST(PublishIcs, FoldingKeepsEveryLineWithin75OctetsAndWholeCharacters) {
    const std::vector<std::string> lines = {
        "SUMMARY:short",
        repeat("a", 75),                                   // exactly the limit: one line
        repeat("a", 76),                                   // one octet over
        repeat("b", 74 + 74 + 74 + 5),                     // several continuations
        "SUMMARY:" + repeat("语文", 40),                    // three-octet characters from the start
        "SUMMARY:ab" + repeat("数", 40),                    // a character straddles octet 75
        "X:" + repeat("😀", 30),                            // four-octet characters
        "DESCRIPTION:" + repeat("a", 62) + "汉" + "x",     // the character ends exactly at octet 75
        "DESCRIPTION:" + repeat("a", 63) + "汉" + "x",     // the character would end at octet 76
    };
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        const std::string folded = icsFold(line);
        const auto pieces = physicalLines(folded);
        ASSERT_FALSE(pieces.empty());
        std::string unfolded;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_LE(pieces[i].size(), 75u) << "piece " << i;
            EXPECT_TRUE(isValidUtf8(pieces[i])) << "piece " << i << " splits a character";
            if (i > 0) {
                ASSERT_EQ(pieces[i][0], ' ') << "piece " << i;
                EXPECT_GT(pieces[i].size(), 1u) << "an empty continuation";
                unfolded += pieces[i].substr(1);
            } else {
                unfolded += pieces[i];
            }
        }
        EXPECT_EQ(unfolded, line);
        // Folding fills lines: no piece but the last is shorter than it must be.
        for (std::size_t i = 0; i + 1 < pieces.size(); ++i)
            EXPECT_GE(pieces[i].size(), 72u) << "piece " << i << " was cut early";
        // The line is folded exactly when it is longer than 75 octets.
        EXPECT_EQ(pieces.size() == 1, line.size() <= 75);
    }
}

// Backslash, comma and semicolon get a backslash. LF, CRLF and a lone CR each become \n. Colons
// and full-width parentheses pass unchanged. A literal backslash-n in the input becomes \\n, so it
// cannot be read back as a newline.
TEST(PublishIcs, TextEscaping) {
    struct Case {
        const char* in;
        const char* out;
    };
    for (const Case& c : std::vector<Case>{
             {"语文（张三）", "语文（张三）"},
             {"a,b;c", "a\\,b\\;c"},
             {"back\\slash", "back\\\\slash"},
             {"two\nlines", "two\\nlines"},
             {"crlf\r\nline", "crlf\\nline"},
             {"lone\rcr", "lone\\ncr"},
             {"\\n stays text", "\\\\n stays text"},
             {"colon: is fine", "colon: is fine"},
         }) {
        EXPECT_EQ(icsEscapeText(c.in), c.out) << c.in;
    }
}

// Only YYYY-MM-DD with a two-digit month and day and no surrounding spaces is accepted. The
// Gregorian leap rule and month lengths also apply: 1900 is not a leap year, while 2000 is.
TEST(PublishIcs, DatesAreReadStrictly) {
    struct Case {
        const char* text;
        bool valid;
    };
    for (const Case& c : std::vector<Case>{
             {"2026-09-01", true},
             {"2028-02-29", true},   // leap year
             {"2000-02-29", true},   // divisible by 400
             {"1900-02-29", false},  // divisible by 100
             {"2026-02-29", false},
             {"2026-04-31", false},
             {"2026-13-01", false},
             {"2026-00-10", false},
             {"2026-9-1", false},
             {"2026/09/01", false},
             {" 2026-09-01", false},
             {"2026-09-01 ", false},
             {"2026-09-0a", false},
             {"", false},
         }) {
        const auto d = parseIsoDate(c.text);
        EXPECT_EQ(d.has_value(), c.valid) << c.text;
    }
    const auto d = parseIsoDate("2026-09-01");
    ASSERT_TRUE(d);
    EXPECT_EQ(*d, (CivilDate{2026, 9, 1}));
}

// Every 13th day from 800 days before 1970-01-01 is compared against gmtime_r on days·86400
// seconds. civilFromDays must agree and round-trip through daysFromCivil. weekdayOfDays runs 1–7
// with Sunday as 7, where tm_wday gives 0.
TEST(PublishIcs, CivilDaysAndWeekdaysAgreeWithTheCLibrary) {
    for (int64_t days = -800; days < 30000; days += 13) {
        const std::time_t t = static_cast<std::time_t>(days) * 86400;
        std::tm tm{};
        ASSERT_NE(gmtime_r(&t, &tm), nullptr);
        const CivilDate d = civilFromDays(days);
        ASSERT_EQ(d, (CivilDate{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday})) << days;
        ASSERT_EQ(daysFromCivil(d), days);
        ASSERT_EQ(weekdayOfDays(days), tm.tm_wday == 0 ? 7 : tm.tm_wday) << days;
    }
}

// Sets TZ for the life of the object.
class ZoneEnvironment {
public:
    // tzset makes the following mktime calls use the new TZ.
    explicit ZoneEnvironment(const std::string& zone) {
        if (const char* old = std::getenv("TZ")) previous_ = old, had_ = true;
        ::setenv("TZ", zone.c_str(), 1);
        ::tzset();
    }
    // Restores the earlier TZ, or removes it if none was set, so later cases see the environment
    // they started with.
    ~ZoneEnvironment() {
        if (had_)
            ::setenv("TZ", previous_.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::string previous_;
    bool had_ = false;
};

// For each zone, mktime converts the wall time to UTC with tm_isdst = -1 so that it picks daylight
// saving itself. The system offset is (wall − utc) / 60 minutes. At UTC+8, for example, 08:00 wall
// is 00:00 UTC, which gives 480.
TEST(PublishIcs, EveryZoneAgreesWithTheSystemTimeZoneDatabase) {
    ASSERT_FALSE(supportedTimeZones().empty());
    for (const std::string& name : supportedTimeZones()) {
        SCOPED_TRACE(name);
        const TimeZoneRule* zone = findTimeZone(name);
        ASSERT_NE(zone, nullptr);
        ZoneEnvironment env(name);
        // Starting previous at -100000 makes the first offset seen count as a switch.
        int switches = 0, previous = -100000;
        // Every day of 2025..2028 at the start of school and at the last minute of the day.
        for (int64_t days = daysFromCivil({2025, 1, 1}); days < daysFromCivil({2029, 1, 1}); ++days) {
            for (int minutes : {8 * 60, 23 * 60 + 59}) {
                const CivilDate d = civilFromDays(days);
                std::tm tm{};
                tm.tm_year = d.year - 1900;
                tm.tm_mon = d.month - 1;
                tm.tm_mday = d.day;
                tm.tm_hour = minutes / 60;
                tm.tm_min = minutes % 60;
                tm.tm_isdst = -1;
                const std::time_t utc = std::mktime(&tm);
                ASSERT_NE(utc, static_cast<std::time_t>(-1));
                const int64_t wall = days * 86400 + minutes * 60;
                const int systemOffset = static_cast<int>((wall - utc) / 60);
                const int ours = utcOffsetAt(*zone, days, minutes);
                ASSERT_EQ(ours, systemOffset) << d.year << "-" << d.month << "-" << d.day << " " << minutes;
                // tm_zone is filled by mktime and must match the zone's standard or daylight name
                // for the offset found.
                ASSERT_STREQ(tm.tm_zone, ours == zone->standardMinutes ? zone->standardName : zone->daylightName);
                if (ours != previous) ++switches;
                previous = ours;
            }
        }
        // Four years give eight switches (and the first offset counts once).
        EXPECT_EQ(switches, zone->daylight ? 9 : 1);
    }
    // Lookup is by exact name: an unknown name, a lowercase name and an empty name all give null.
    EXPECT_EQ(findTimeZone("Mars/Olympus"), nullptr);
    EXPECT_EQ(findTimeZone("asia/shanghai"), nullptr);
    EXPECT_EQ(findTimeZone(""), nullptr);
}

// Results are minutes after midnight, so 14:30–15:15 gives 870–915. Accepted: an hour of one or
// two digits, two-digit minutes, an ASCII or full-width colon, any of the separators shown, and
// spaces at the ends or around the separator. Rejected: an end not after the start, hour 24,
// minute 60, a missing colon or separator, and trailing text.
TEST(PublishIcs, PeriodTimesAreReadInTheFormsTheWeekStores) {
    struct Case {
        const char* text;
        int start, end;  // -1: not readable
    };
    for (const Case& c : std::vector<Case>{
             {"08:00-08:45", 480, 525},
             {"8:00～8:45", 480, 525},
             {"08：00～08：45", 480, 525},
             {" 14:30 - 15:15 ", 870, 915},
             {"7:05—7:50", 425, 470},
             {"19:00——19:40", 1140, 1180},
             {"10:00~10:40", 600, 640},
             {"10:00至10:40", 600, 640},
             {"23:15-23:59", 1395, 1439},
             {"", -1, -1},
             {"上午", -1, -1},
             {"08:00", -1, -1},
             {"08:45-08:00", -1, -1},  // ends before it starts
             {"08:00-08:00", -1, -1},
             {"24:00-24:40", -1, -1},
             {"08:60-09:10", -1, -1},
             {"0800-0845", -1, -1},
             {"08:00 08:45", -1, -1},
             {"08:00-08:45 第一节", -1, -1},
             {"8:5-9:00", -1, -1},
         }) {
        const auto t = parsePeriodTime(c.text);
        if (c.start < 0) {
            EXPECT_FALSE(t.has_value()) << c.text;
        } else {
            ASSERT_TRUE(t.has_value()) << c.text;
            EXPECT_EQ(*t, (PeriodTime{c.start, c.end})) << c.text;
        }
    }
}

}  // namespace
}  // namespace karvela::output
