/*
 * Holds the plan's storage and counts, the calendar and clock helpers, and two quicksorts. Exams
 * sit in a flat grade × subject array, needs in grade rows of kMaxRooms + 1 bytes, and positions
 * in a map keyed by (grade, subject, room) that holds only non-empty cells. Counting functions
 * such as counts and positionCount read the exams, needs and cells together, so a stored cell only
 * counts while its grade still sits the exam and needs the room. Day numbers and minutes from the
 * date helpers feed examOrder's sort keys.
 */
#include "invigilation/invigilation_plan.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <ctime>

namespace karvela::invigilation {

InvigilationPlan::InvigilationPlan(int grades, int subjects, int teachers)
    : grades_(std::max(grades, 0)), subjects_(std::max(subjects, 0)), teachers_(std::max(teachers, 0)) {
    // Sizes carry one extra slot per dimension, so index 0 stays unused and ids can index
    // directly; negative sizes have already been raised to 0.
    exams_.assign(static_cast<std::size_t>(grades_ + 1) * (subjects_ + 1), Exam{});
    // Every grade row, including grade 0, reserves kMaxRooms + 1 slots, so rooms can be added up
    // to the limit without resizing.
    needs_.assign(static_cast<std::size_t>(grades_ + 1) * (kMaxRooms + 1), 0);
    preset.assign(teachers_ + 1, -1);
    isPai.assign(teachers_ + 1, 0);
    avoid.assign(subjects_ + 1, false);
}

int InvigilationPlan::examCount() const {
    int n = 0;
    for (int g = 1; g <= grades_; ++g)
        for (int k = 1; k <= subjects_; ++k) n += exam(g, k).has ? 1 : 0;
    return n;
}

std::vector<int> InvigilationPlan::examOrder(int grade) const {
    std::vector<int64_t> keys;
    std::vector<int> ids;
    for (int k = 1; k <= subjects_; ++k) {
        const Exam& e = exam(grade, k);
        if (!e.has) continue;
        const int64_t day = e.date == kNoDate ? 0 : e.date;
        const int from = e.from == kNoTime ? 0 : e.from;
        // The key packs date and start into one 64-bit number: day 20000 at 08:10 (490 minutes)
        // gives 20000 × 10000 + 8 × 100 + 10 = 200000810. An unset date or start counts as 0.
        keys.push_back(day * 10000 + (from / 60) * 100 + from % 60);
        ids.push_back(k);
    }
    // Sorting the keys moves the subject ids with them, so ids comes back in time order.
    if (keys.size() > 1) QuickSort(keys, ids, 0, static_cast<int>(keys.size()) - 1);
    return ids;
}

int InvigilationPlan::addRoom(const std::string& roomName, int defaultNeed) {
    // Returns 0 at the limit, and nothing changes.
    if (roomCount() >= kMaxRooms) return 0;
    rooms_.push_back(Room{roomName, std::clamp(defaultNeed, 0, kMaxNeed)});
    return roomCount();
}

void InvigilationPlan::removeRoom(int r) {
    assert(r >= 1 && r <= roomCount());
    const int n = roomCount();
    for (int g = 0; g <= grades_; ++g) {
        // Each grade's needs shift left past the removed room. The vacated last slot is zeroed, so
        // the next room appended starts with need 0 in every grade.
        uint8_t* row = &needs_[g * (kMaxRooms + 1)];
        for (int x = r; x < n; ++x) row[x] = row[x + 1];
        row[n] = 0;
    }
    // The cells are rebuilt under new keys. Removing room 2 drops (g, k, 2) and turns (g, k, 4)
    // into (g, k, 3).
    std::map<std::tuple<int, int, int>, Positions> moved;
    for (const auto& [key, p] : cells_) {
        auto [g, k, room] = key;
        if (room == r) continue;
        moved[{g, k, room > r ? room - 1 : room}] = p;
    }
    cells_ = std::move(moved);
    rooms_.erase(rooms_.begin() + (r - 1));
}

void InvigilationPlan::setNeed(int grade, int r, int n) {
    needs_[grade * (kMaxRooms + 1) + r] = static_cast<uint8_t>(std::clamp(n, 0, kMaxNeed));
}

bool InvigilationPlan::roomUsedByOtherGrade(int grade, int r) const {
    for (int g = 1; g <= grades_; ++g)
        if (g != grade && need(g, r) >= 1) return true;
    return false;
}

Positions InvigilationPlan::positions(int grade, int subject, int r) const {
    auto it = cells_.find({grade, subject, r});
    return it == cells_.end() ? Positions{0, 0, 0} : it->second;
}

void InvigilationPlan::setPositions(int grade, int subject, int r, const Positions& p) {
    // Storing all zeros erases the entry, so the map holds only cells with a teacher or a mark.
    if (p == Positions{0, 0, 0})
        cells_.erase({grade, subject, r});
    else
        cells_[{grade, subject, r}] = p;
}

void InvigilationPlan::clearCell(int grade, int subject, int r) {
    Positions p = positions(grade, subject, r);
    // Only positive ids are cleared. kMarked (-1) in position 0 survives, which is why clearing
    // keeps a mark.
    for (int& t : p)
        if (t > 0) t = 0;
    setPositions(grade, subject, r, p);
}

void InvigilationPlan::markCell(int grade, int subject, int r) { setPositions(grade, subject, r, {kMarked, 0, 0}); }

void InvigilationPlan::restoreCell(int grade, int subject, int r) { setPositions(grade, subject, r, {0, 0, 0}); }

std::vector<int> InvigilationPlan::counts() const {
    std::vector<int> c(teachers_ + 1, 0);
    for (const auto& [key, p] : cells_) {
        auto [g, k, r] = key;
        // Stored cells that are no longer cells, such as a dropped exam or a need lowered to 0,
        // are skipped, and so are marked cells.
        if (!isCell(g, k, r) || p[0] == kMarked) continue;
        const int w = need(g, r);
        // Only the first need positions count: with need 2 and positions {5, 7, 9}, teachers 5 and
        // 7 get one each and 9 gets none.
        for (int i = 0; i < w; ++i)
            if (p[i] >= 1 && p[i] <= teachers_) ++c[p[i]];
    }
    return c;
}

int InvigilationPlan::totalGiven() const {
    int n = 0;
    for (int c : counts()) n += c;
    return n;
}

int InvigilationPlan::positionCount() const {
    int n = 0;
    for (int g = 1; g <= grades_; ++g)
        for (int k = 1; k <= subjects_; ++k) {
            if (!exam(g, k).has) continue;
            for (int r = 1; r <= roomCount(); ++r)
                if (need(g, r) >= 1 && !isMarked(g, k, r)) n += need(g, r);
        }
    return n;
}

int InvigilationPlan::availableTeachers() const {
    int n = 0;
    // Any isPai value other than 1 counts as available.
    for (int t = 1; t <= teachers_; ++t) n += isPai[t] == 1 ? 0 : 1;
    return n;
}

// ---- dates and times ------------------------------------------------------

int dayNumber(int y, int m, int d) {
    // Years are shifted to start in March, which puts the leap day at the year's end. For
    // 1970-01-01, y = 1969, era 4, yoe 369, doy 306, doe 135080, and 4 × 146097 + 135080 − 719468
    // = 0.
    y -= m <= 2 ? 1 : 0;
    // This adjustment gives floor division for negative years, so the 400-year era is right before
    // year 0.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilDate(int z, int& y, int& m, int& d) {
    // This is the inverse of dayNumber: it shifts to a March-based epoch, then splits the count
    // into 400-year eras, years of era and day of year.
    z += 719468;
    const int era = (z >= 0 ? z : z - 146096) / 146097;
    const int doe = z - era * 146097;
    const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = yoe + era * 400 + (m <= 2 ? 1 : 0);
}

namespace {
bool digits(const std::string& s, std::size_t at, std::size_t n, int& out) {
    // Fails when fewer than n characters remain or any of them is not a digit.
    if (at + n > s.size()) return false;
    out = 0;
    for (std::size_t i = at; i < at + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        out = out * 10 + (s[i] - '0');
    }
    return true;
}
}  // namespace

int parseDate(const std::string& text) {
    int y = 0, m = 0, d = 0;
    if (!digits(text, 0, 4, y) || text.size() < 10 || text[4] != '-' || !digits(text, 5, 2, m) || text[7] != '-' ||
        !digits(text, 8, 2, d))
        return kNoDate;
    // Only the ranges 1..12 and 1..31 are checked before the day number is computed.
    if (m < 1 || m > 12 || d < 1 || d > 31) return kNoDate;
    return dayNumber(y, m, d);
}

int parseTimeOfDay(const std::string& text) {
    // The time follows the date when there is one.
    std::size_t at = 0;
    if (parseDate(text) != kNoDate) {
        // A date takes ten characters; spaces or a 'T' may follow before the time.
        at = 10;
        while (at < text.size() && (text[at] == ' ' || text[at] == 'T')) ++at;
        if (at >= text.size()) return 0;  // a date alone is its midnight
    }
    int h = 0, mi = 0;
    // The hour has one digit when a colon follows directly: "8:05" gives 8 × 60 + 5 = 485, and
    // "08:10:00" gives 490 with the seconds ignored.
    std::size_t hl = (at + 1 < text.size() && text[at + 1] == ':') ? 1 : 2;
    if (!digits(text, at, hl, h) || at + hl >= text.size() || text[at + hl] != ':' || !digits(text, at + hl + 1, 2, mi))
        return kNoTime;
    if (h > 23 || mi > 59) return kNoTime;
    return h * 60 + mi;
}

std::string dateText(int dayNo) {
    if (dayNo == kNoDate) return "";
    int y, m, d;
    civilDate(dayNo, y, m, d);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
    return buf;
}

std::string timeText(int minutes) {
    if (minutes == kNoTime) return "";
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d:%02d", minutes / 60, minutes % 60);
    return buf;
}

std::string monthDayText(int dayNo) {
    if (dayNo == kNoDate) return "";
    int y, m, d;
    civilDate(dayNo, y, m, d);
    // Month and day have no leading zeros, e.g. "12月5日".
    return std::to_string(m) + "月" + std::to_string(d) + "日";
}

int today() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    // localtime_r is the POSIX re-entrant form and fills tm with the local date.
    localtime_r(&now, &tm);
    return dayNumber(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

// ---- sorting --------------------------------------------------------------

template <typename T, typename Before>
static void partitionSort(std::vector<T>& a, std::vector<int>& ids, int low, int high, Before before) {
    int i = low, j = high;
    // The middle element is the pivot. Both indices skip elements already on their side, and swaps
    // move ids with values so each pair stays together.
    const T pivot = a[(low + high) / 2];
    do {
        while (before(a[i], pivot)) ++i;
        while (before(pivot, a[j])) --j;
        if (i <= j) {
            std::swap(a[i], a[j]);
            std::swap(ids[i], ids[j]);
            ++i;
            --j;
        }
    } while (i <= j);
    if (low < j) partitionSort(a, ids, low, j, before);
    if (i < high) partitionSort(a, ids, i, high, before);
}

void AQuickSort(std::vector<int>& values, std::vector<int>& ids, int low, int high) {
    if (low >= high) return;
    // A greater-than comparator sorts the values in descending order.
    partitionSort(values, ids, low, high, [](int x, int y) { return x > y; });
}

void QuickSort(std::vector<int64_t>& values, std::vector<int>& ids, int low, int high) {
    if (low >= high) return;
    partitionSort(values, ids, low, high, [](int64_t x, int64_t y) { return x < y; });
}

}  // namespace karvela::invigilation
