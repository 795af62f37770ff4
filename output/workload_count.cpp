/*
 * Counts teachers' planned and actual workload, in tenths of a period, over a date range. The date
 * helpers convert between text, days since the epoch and ISO weekdays through std::chrono.
 * readWeights and readRows fetch the subject weights and the dated change rows. count merges these
 * with the permanent timetable held by the model and arrays passed to the constructor. prepare
 * supplies those arrays. recompute reads and counts in one call and turns database exceptions into
 * refusals.
 */
#include "output/workload_count.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <exception>
#include <unordered_map>

#include "model/school_loader.h"
#include "model/school_model.h"
#include "store/database.h"
#include "timetable/timetable_state.h"

namespace karvela::output {

namespace {

namespace chr = std::chrono;

// Reads an unsigned decimal number at `pos`; false when there is none.
bool readNumber(const std::string& s, std::size_t& pos, int& out, std::size_t maxDigits) {
    // Stops at the first non-digit or after maxDigits digits, leaving pos there: "20261" with
    // maxDigits 4 reads 2026 and leaves pos at 4.
    std::size_t n = 0;
    out = 0;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9' && n < maxDigits) {
        out = out * 10 + (s[pos] - '0');
        ++pos;
        ++n;
    }
    return n > 0;
}

// What one class cell credits: the first position (a full lesson or a first
// half) and the second half. Teacher 0: nothing.
struct Credit {
    // w already holds the halved weight whenever full is false, as both permanent and the row
    // cases set it.
    int tea = 0, w = 0;
    bool full = false;
};
struct Cell {
    Credit first, second;
};

// A teacher's credits at one slot, counted once per half.
struct Acc {
    // -1 means nothing was seen on that position, so a weight of 0 still counts as present. Halves
    // of weights 7 and 4 give count 10 and weight 11. A full lesson of weight 10 wins over any
    // half: count 10, weight 10.
    int full = -1, h1 = -1, h2 = -1;
    // Keeps the highest weight per position, so a teacher in several classes on the same half is
    // credited once.
    void add(const Cell& c, int t) {
        if (c.first.tea == t) {
            if (c.first.full)
                full = std::max(full, c.first.w);
            else
                h1 = std::max(h1, c.first.w);
        }
        if (c.second.tea == t) h2 = std::max(h2, c.second.w);
    }
    int count() const { return full >= 0 ? 10 : (h1 >= 0 ? 5 : 0) + (h2 >= 0 ? 5 : 0); }
    int weight() const { return full >= 0 ? full : std::max(h1, 0) + std::max(h2, 0); }
};

}  // namespace

// The year must be exactly four digits. Month and day take one or two digits with the same
// separator. "2026/9/1 08:00" parses; "2026-09/01" and "26-9-1" do not; ymd.ok() rejects
// 2026-02-30.
bool parseDay(const std::string& text, Day& out) {
    std::size_t pos = 0;
    int y = 0, mo = 0, d = 0;
    if (!readNumber(text, pos, y, 4) || pos != 4) return false;
    if (pos >= text.size() || (text[pos] != '-' && text[pos] != '/')) return false;
    const char sep = text[pos++];
    if (!readNumber(text, pos, mo, 2)) return false;
    if (pos >= text.size() || text[pos] != sep) return false;
    ++pos;
    if (!readNumber(text, pos, d, 2)) return false;
    if (pos < text.size() && text[pos] != ' ' && text[pos] != 'T') return false;
    const chr::year_month_day ymd{chr::year(y), chr::month(static_cast<unsigned>(mo)), chr::day(static_cast<unsigned>(d))};
    if (!ymd.ok()) return false;
    out = static_cast<Day>(chr::sys_days(ymd).time_since_epoch().count());
    return true;
}

static chr::year_month_day ymdOf(Day d) { return chr::year_month_day(chr::sys_days(chr::days(d))); }

// Zero-padded: Day 0 gives "1970-01-01".
std::string dayText(Day d) {
    const auto ymd = ymdOf(d);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                  static_cast<unsigned>(ymd.day()));
    return buf;
}

// Not padded: a date in September gives "2026.9.1".
std::string dayDotted(Day d, char sep) {
    const auto ymd = ymdOf(d);
    return std::to_string(static_cast<int>(ymd.year())) + sep + std::to_string(static_cast<unsigned>(ymd.month())) +
           sep + std::to_string(static_cast<unsigned>(ymd.day()));
}

// iso_encoding maps Monday to 1 and Sunday to 7; Day 0, a Thursday, gives 4.
int weekdayOf(Day d) { return static_cast<int>(chr::weekday(chr::sys_days(chr::days(d))).iso_encoding()); }

// Uses the local calendar day from localtime_r, not the UTC one.
Day today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const chr::year_month_day ymd{chr::year(local.tm_year + 1900), chr::month(static_cast<unsigned>(local.tm_mon + 1)),
                                  chr::day(static_cast<unsigned>(local.tm_mday))};
    return static_cast<Day>(chr::sys_days(ymd).time_since_epoch().count());
}

WorkloadCount::WorkloadCount(const model::SchoolModel& m, const timetable::TimetableArrays& a) : m_(m), a_(a) {}

std::vector<int> WorkloadCount::readWeights(store::Database& db, int subjects) {
    // Index 0 and every subject without a row or with a NULL weight keep 10.
    std::vector<int> qz(static_cast<std::size_t>(std::max(subjects, 0)) + 1, 10);
    auto st = db.prepare("SELECT kemuid, kemuqz FROM kemubd");
    while (st.next()) {
        const int64_t k = st.integer(0);
        if (k < 1 || k > subjects || st.isNull(1)) continue;
        const int64_t w = st.integer(1);
        // The clamp keeps the weight non-negative and well inside int.
        qz[static_cast<std::size_t>(k)] = static_cast<int>(std::clamp<int64_t>(w, 0, 1000000));
    }
    return qz;
}

std::vector<WorkloadRow> WorkloadCount::readRows(store::Database& db, Day from, Day to) {
    struct Keyed {
        WorkloadRow row;
        int64_t task, order;
    };
    std::vector<Keyed> rows;
    auto st = db.prepare(
        "SELECT l.begintime, l.endtime, l.tmpkbid, t.rowid, t.theday, t.thejie, t.theban, t.thetea, t.theke, t.ishalf"
        " FROM kechenbd_list l JOIN kechenbd_tmp t ON t.tmpkbid = l.tmpkbid"
        " WHERE ifnull(l.begintime, '') <> '' AND ifnull(l.endtime, '') <> ''");
    // A value no id can have reads as -1: such a row is skipped by count().
    auto small = [&](int col) {
        // NULL reads as 0. A null teacher or subject therefore makes a clearing row, and a null
        // ishalf replaces the whole cell. Values out of any id range become -1.
        if (st.isNull(col)) return 0;
        const int64_t v = st.integer(col);
        return v < -1000000 || v > 1000000 ? -1 : static_cast<int>(v);
    };
    while (st.next()) {
        WorkloadRow r;
        if (!parseDay(st.text(0), r.begin) || !parseDay(st.text(1), r.end)) continue;
        // Keeps rows whose period overlaps [from, to]: a task from 09-01 to 09-30 stays for a
        // range from 09-20 to 10-10.
        if (r.begin > to || r.end < from) continue;
        r.theday = small(4);
        r.thejie = small(5);
        r.theban = small(6);
        r.thetea = small(7);
        r.theke = small(8);
        r.ishalf = small(9);
        rows.push_back({r, st.integer(2), st.integer(3)});
    }
    // The order is begin date, then task id, then rowid. count applies rows in this order, so a
    // later-starting task overwrites an earlier one on shared dates.
    std::stable_sort(rows.begin(), rows.end(), [](const Keyed& x, const Keyed& y) {
        if (x.row.begin != y.row.begin) return x.row.begin < y.row.begin;
        if (x.task != y.task) return x.task < y.task;
        return x.order < y.order;
    });
    std::vector<WorkloadRow> out;
    out.reserve(rows.size());
    for (auto& k : rows) out.push_back(k.row);
    return out;
}

WorkloadFigures WorkloadCount::count(const std::vector<int>& qz, const std::vector<WorkloadRow>& rows, Day from,
                                     Day to) const {
    WorkloadFigures f;
    f.from = from;
    f.to = to;
    const int T = std::min(m_.TeaOldNum, model::kMaxTeachers);
    const int B = m_.MaxBanID;
    const int W = a_.W, S = a_.S;
    const int ppd = m_.PeriodsPerDay();
    const int assignments = static_cast<int>(m_.RenkeTea.size());
    // Subjects beyond qz weigh 10. lessonOk accepts only valid assignment indices, so no marker
    // value in the arrays ever indexes RenkeKe.
    auto weightOf = [&](int k) { return k >= 1 && k < static_cast<int>(qz.size()) ? qz[k] : 10; };
    auto lessonOk = [&](int32_t r) { return r >= 0 && r < assignments; };

    // 1. The weekly pattern, from the teacher arrays of the permanent timetable.
    std::vector<Weekly> weekly(static_cast<std::size_t>(T) + 1);
    // Renke_T holds a teacher's first position and Renke_T2 the second. Four pairs count: a whole
    // lesson, two halves of different assignments (10, with halved weights), and one half beside a
    // free half (5). Any other pair adds nothing.
    for (int t = 1; t <= T; ++t)
        for (int J = 1; J <= S; ++J) {
            const int32_t r1 = a_.Renke_T[static_cast<std::size_t>(t) * W + J];
            const int32_t r2 = a_.Renke_T2[static_cast<std::size_t>(t) * W + J];
            const int w = m_.DayToWeek[m_.JieToDay[J]];
            Weekly& wk = weekly[t];
            if (lessonOk(r1) && r2 == timetable::kNone) {
                wk.count[w] += 10;
                wk.weight[w] += weightOf(m_.RenkeKe[r1]);
            } else if (lessonOk(r1) && lessonOk(r2)) {
                wk.count[w] += 10;
                wk.weight[w] += halfWeight(weightOf(m_.RenkeKe[r1])) + halfWeight(weightOf(m_.RenkeKe[r2]));
            } else if (lessonOk(r1) && r2 == timetable::kHalfFree) {
                wk.count[w] += 5;
                wk.weight[w] += halfWeight(weightOf(m_.RenkeKe[r1]));
            } else if (r1 == timetable::kHalfFree && lessonOk(r2)) {
                wk.count[w] += 5;
                wk.weight[w] += halfWeight(weightOf(m_.RenkeKe[r2]));
            }
        }

    // 2. Planned: each weekday of the range times its weekly figures.
    int64_t days[8] = {};
    // Counts each weekday in the range. From a Wednesday over 10 days, Wednesday to Friday occur
    // twice and Saturday to Tuesday once: (10 - i + 6) / 7 for i = 0..6.
    const int64_t total = static_cast<int64_t>(to) - from + 1;
    const int firstWeekday = weekdayOf(from);
    for (int i = 0; i < 7; ++i) {
        const int w = (firstWeekday - 1 + i) % 7 + 1;
        days[w] = total > i ? (total - i + 6) / 7 : 0;
    }
    f.teachers.resize(static_cast<std::size_t>(T));
    for (int t = 1; t <= T; ++t) {
        TeacherWorkload& tw = f.teachers[t - 1];
        tw.id = t;
        int64_t p = 0, pw = 0;
        for (int w = 1; w <= 7; ++w) {
            p += days[w] * weekly[t].count[w];
            pw += days[w] * weekly[t].weight[w];
        }
        // Actual starts as planned; step 4 adds only the differences the rows make.
        tw.planned = tw.actual = static_cast<int>(p);
        tw.plannedW = tw.actualW = static_cast<int>(pw);
    }

    // 3. The dated rows, applied to records of (date, class, slot).
    auto permanent = [&](int b, int J) {
        Cell c;
        const int32_t r1 = a_.Renke_B[static_cast<std::size_t>(b) * W + J];
        const int32_t r2 = a_.Renke_B2[static_cast<std::size_t>(b) * W + J];
        if (lessonOk(r1)) {
            const int w = weightOf(m_.RenkeKe[r1]);
            c.first = r2 == timetable::kNone ? Credit{m_.RenkeTea[r1], w, true} : Credit{m_.RenkeTea[r1], halfWeight(w), false};
        }
        if (lessonOk(r2)) c.second = Credit{m_.RenkeTea[r2], halfWeight(weightOf(m_.RenkeKe[r2])), false};
        return c;
    };
    // Keys pack (date offset, slot, class) as ((d - from) * W + J) * (B + 1) + class. With W 40, B
    // 30, offset 2, J 5 and class 7 this gives 2642; 2642 / 31 = 85, 85 % 40 = 5 and 2642 % 31 =
    // 7.
    const uint64_t classStride = static_cast<uint64_t>(B) + 1;
    std::unordered_map<uint64_t, Cell> records;
    for (const WorkloadRow& row : rows) {
        // Catches weekdays no longer taught (WeektoDay 0) and periods beyond the day.
        const bool inWeek = row.theday >= 1 && row.theday <= 7 && m_.WeektoDay[row.theday] > 0 && row.thejie >= 1 &&
                            row.thejie <= ppd;
        if (!inWeek || row.theban < 1 || row.theban > B || row.ishalf < 0 || row.ishalf > 2) {
            ++f.rowsSkipped;
            continue;
        }
        // With 8 periods a day, WeektoDay 3 and thejie 2, J = (3 - 1) * 8 + 2 = 18.
        const int J = (m_.WeektoDay[row.theday] - 1) * ppd + row.thejie;
        if (J > S) {
            ++f.rowsSkipped;
            continue;
        }
        // A row without a valid teacher or subject only clears the positions it targets.
        const bool credits = row.thetea >= 1 && row.thetea <= T && row.theke >= 1 && row.theke <= m_.KemuOldNum;
        const int w = credits ? weightOf(row.theke) : 0;
        const Day start = std::max(row.begin, from), stop = std::min(row.end, to);
        // A row wholly outside [from, to] counts neither as applied nor as skipped.
        if (start > stop) continue;
        bool applied = false;
        // Steps to the first date on or after start with the row's weekday. From a Wednesday (3)
        // with theday 1 that is 5 days later, then every 7 days.
        for (Day d = start + (row.theday - weekdayOf(start) + 7) % 7; d <= stop; d += 7) {
            applied = true;
            const uint64_t key = (static_cast<uint64_t>(d - from) * W + J) * classStride + row.theban;
            auto [it, fresh] = records.try_emplace(key);
            Cell& c = it->second;
            // A new record starts from the permanent cell, so a half change keeps the other
            // permanent half, and later rows stack on earlier ones.
            if (fresh) c = permanent(row.theban, J);
            switch (row.ishalf) {
                case 0:
                    c.first = credits ? Credit{row.thetea, w, true} : Credit{};
                    c.second = {};
                    break;
                case 1:
                    c.first = credits ? Credit{row.thetea, halfWeight(w), false} : Credit{};
                    break;
                case 2:
                    // A full lesson fills both halves, so changing the second half drops the first
                    // entirely.
                    if (c.first.full) c.first = {};
                    c.second = credits ? Credit{row.thetea, halfWeight(w), false} : Credit{};
                    break;
            }
        }
        // Counted once per row, however many dates it touched.
        if (applied) ++f.rowsApplied;
    }
    f.records = records.size();

    // 4. Per (date, slot): each teacher concerned, before and after, once per half.
    std::vector<std::pair<uint64_t, const Cell*>> keyed;
    keyed.reserve(records.size());
    for (const auto& [key, cell] : records) keyed.emplace_back(key, &cell);
    // The map's order is unspecified. Sorting makes each (date, slot) group contiguous, with its
    // classes in ascending order, which the walk with next relies on.
    std::sort(keyed.begin(), keyed.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    // stamp holds the group that last reset a teacher, so before and after are cleared only for
    // the teachers concerned, not for all T in every group.
    std::vector<int> stamp(static_cast<std::size_t>(T) + 1, -1);
    std::vector<Acc> before(static_cast<std::size_t>(T) + 1), after(static_cast<std::size_t>(T) + 1);
    std::vector<int> concerned;
    int group = 0;
    for (std::size_t i = 0; i < keyed.size(); ++group) {
        const uint64_t slotKey = keyed[i].first / classStride;
        const int J = static_cast<int>(slotKey % static_cast<uint64_t>(W));
        std::size_t end = i;
        while (end < keyed.size() && keyed[end].first / classStride == slotKey) ++end;
        concerned.clear();
        auto mark = [&](int t) {
            if (t < 1 || t > T || stamp[t] == group) return;
            stamp[t] = group;
            before[t] = after[t] = {};
            concerned.push_back(t);
        };
        // Only teachers in the permanent or the changed cells of the touched classes can change,
        // so only they are marked.
        for (std::size_t k = i; k < end; ++k) {
            const int b = static_cast<int>(keyed[k].first % classStride);
            const Cell p = permanent(b, J);
            mark(p.first.tea);
            mark(p.second.tea);
            mark(keyed[k].second->first.tea);
            mark(keyed[k].second->second.tea);
        }
        std::size_t next = i;
        // Every class is scanned, and untouched ones give the same cell to before and after. A
        // concerned teacher who still teaches another class of a combined lesson therefore keeps
        // the period.
        for (int b = 1; b <= B; ++b) {
            const Cell p = permanent(b, J);
            const Cell* now = &p;
            if (next < end && static_cast<int>(keyed[next].first % classStride) == b) now = keyed[next++].second;
            for (int t : {p.first.tea, p.second.tea})
                if (t >= 1 && t <= T && stamp[t] == group) before[t].add(p, t);
            for (int t : {now->first.tea, now->second.tea})
                if (t >= 1 && t <= T && stamp[t] == group) after[t].add(*now, t);
        }
        for (int t : concerned) {
            TeacherWorkload& tw = f.teachers[t - 1];
            // A teacher whose full lesson of weight 10 goes to another gets before 10 and after 0,
            // so actual falls by 10 and actualW by 10.
            tw.actual += after[t].count() - before[t].count();
            tw.actualW += after[t].weight() - before[t].weight();
        }
        i = end;
    }
    for (const auto& tw : f.teachers) {
        f.planned += tw.planned;
        f.actual += tw.actual;
    }
    return f;
}

Result<timetable::TimetableArrays> WorkloadCount::prepare(store::Database& db, model::SchoolModel& m) {
    try {
        // With kechenbd empty nothing is loaded, and exceptions from reloading the teachers become
        // Error refusals.
        if (db.rowCount("kechenbd") == 0) return refuse(kNoTimetableForWorkload);
        model::actLoadTeaDataExecute(db, m);
    } catch (const std::exception& e) {
        return refuse(e.what(), Severity::Error);
    }
    return timetable::TimetableState::LoadKechenMin(db, m);
}

Result<WorkloadFigures> WorkloadCount::recompute(store::Database& db, Day from, Day to) const {
    try {
        // The subject count is capped at kMaxSubjects. Any exception from reading or counting
        // becomes a refusal, so no partial figures are returned.
        const auto qz = readWeights(db, std::min(m_.KemuOldNum, model::kMaxSubjects));
        const auto rows = readRows(db, from, to);
        return count(qz, rows, from, to);
    } catch (const std::exception& e) {
        return refuse(e.what(), Severity::Error);
    }
}

}  // namespace karvela::output
