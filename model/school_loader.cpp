/*
 * Reads the week, class tree, subjects, rooms, teachers and assignments into SchoolModel through
 * three chained loaders: actLoadTeaDataExecute runs actLoadKemuDataExecute first, which runs
 * LoadDayBanJi first. Later steps index by values earlier ones set (MaxBanID, the period count per
 * day, WeektoDay, KemuRoom), so that order is required. Rows whose ids, weekdays or periods fall
 * outside the loaded ranges are skipped silently rather than rejected.
 */
#include "model/school_loader.h"

#include <algorithm>

#include "common/text.h"
#include "model/school_model.h"
#include "store/database.h"

namespace karvela::model {

using store::Database;

namespace {
// Both bounds are inclusive.
bool inRange(int64_t v, int64_t lo, int64_t hi) { return v >= lo && v <= hi; }
}  // namespace

void LoadDayBanJi(Database& db, SchoolModel& m) {
    // 1. Teaching days.
    m.DaySel.fill(false);
    m.DayToWeek.fill(0);
    m.WeektoDay.fill(0);
    {
        auto st = db.prepare("SELECT dayid FROM daybd ORDER BY dayid");
        // i counts the days accepted so far. With dayids 1, 2, 3, 5 this gives DayToWeek[1..4] =
        // 1, 2, 3, 5 and WeektoDay[5] = 4, while WeektoDay of an untaught weekday stays 0.
        int i = 0;
        while (st.next()) {
            int w = static_cast<int>(st.integer(0));
            if (!inRange(w, 1, 7) || i >= 7) continue;
            ++i;
            m.DaySel[w] = true;
            m.DayToWeek[i] = w;
            m.WeektoDay[w] = i;
        }
        m.theDay = i;
    }
    // 2. Periods per half-day; an empty table keeps the values there are.
    {
        auto st = db.prepare("SELECT mor, aft, nig FROM jieshu");
        if (st.next()) {
            // Out-of-range counts are clamped rather than skipped: 12 becomes 9 and -1 becomes 0.
            m.mor = std::clamp(static_cast<int>(st.integer(0)), 0, 9);
            m.aft = std::clamp(static_cast<int>(st.integer(1)), 0, 9);
            m.nig = std::clamp(static_cast<int>(st.integer(2)), 0, 9);
        }
        // Indexed by half-day 1..3; entry 0 is a placeholder.
        m.NoonJieshu = {0, m.mor, m.aft, m.nig};
    }
    // Taken after the counts are read, because it bounds the public activities and fixed periods
    // below.
    const int perDay = m.PeriodsPerDay();
    // 3. Public activities.
    m.PublicTime.fill("");
    m.PublicTimeStr.fill("");
    m.PublicNum = 0;
    {
        auto st = db.prepare("SELECT beforjie, timestr, timetxt FROM publictimebd");
        while (st.next()) {
            int64_t p = st.integer(0);
            // Gap k lies after period k (0 is before period 1), so valid gaps run 0..perDay.
            if (!inRange(p, 0, perDay)) continue;
            m.PublicTime[p] = st.text(1);
            m.PublicTimeStr[p] = st.text(2);
            ++m.PublicNum;
        }
    }
    // 4. Period times and names.
    m.TimeStr.fill("");
    // Defaults are set for every period number, so a timebd row with an empty name keeps "第n节".
    for (int n = 0; n <= kMaxPeriodsPerDay; ++n) m.JieName[n] = "第" + std::to_string(n) + "节";
    {
        auto st = db.prepare("SELECT jieid, jietime, JieName FROM timebd");
        while (st.next()) {
            int64_t n = st.integer(0);
            // Bounded by the maximum period number, not by perDay, so times and names beyond the
            // current day length are still loaded.
            if (!inRange(n, 0, kMaxPeriodsPerDay)) continue;
            m.TimeStr[n] = st.text(1);
            std::string name = st.text(2);
            if (!name.empty()) m.JieName[n] = name;
        }
    }
    for (auto& t : m.TimeStr) {
        if (t.empty()) continue;
        // "——" is replaced before "—", otherwise a double dash would become "～～". For example
        // "8:00-8:45" becomes "8:00～8:45".
        for (const char* dash : {"——", "—", "-", "~"}) t = replaceAll(t, dash, "～");
    }
    // 5, 6. Grades.
    // Sized by the number of rows, never by the largest id: the open renumbers
    // ids to run 1..n (store/schema.h), and a row outside 1..n is not loaded.
    m.MaxBanID = static_cast<int>(db.queryInt("SELECT count(*) FROM banbd"));
    m.MaxJiID = static_cast<int>(db.queryInt("SELECT count(*) FROM jibd"));
    // One entry more than the count so ids 1..MaxJiID index directly.
    m.JiName.assign(m.MaxJiID + 1, "");
    {
        auto st = db.prepare("SELECT jiid, jiname FROM jibd");
        while (st.next())
            if (inRange(st.integer(0), 1, m.MaxJiID)) m.JiName[st.integer(0)] = st.text(1);
    }
    m.BanName.assign(m.MaxBanID + 1, "");
    m.BanInJi.assign(m.MaxBanID + 1, 0);
    m.BanLocked.assign(m.MaxBanID + 1, false);
    // BanID(g, n) is the n-th class of grade g, n from 1; MaxBanID + 1 columns leave room for a
    // grade holding every class.
    m.BanID.resize({static_cast<std::size_t>(m.MaxJiID + 1), static_cast<std::size_t>(m.MaxBanID + 1)}, 0);
    m.GradeClassCount.assign(m.MaxJiID + 1, 0);
    // 7. Classes.
    {
        auto st = db.prepare("SELECT banid, banname, jiid, islock FROM banbd ORDER BY banid");
        while (st.next()) {
            int64_t b = st.integer(0), g = st.integer(2);
            // Grade 0 is accepted, so classes with jiid 0 are listed in row 0 of BanID.
            if (!inRange(b, 1, m.MaxBanID) || !inRange(g, 0, m.MaxJiID)) continue;
            m.BanName[b] = st.text(1);
            m.BanInJi[b] = static_cast<int>(g);
            m.GradeClassCount[g] += 1;
            // Reading ordered by banid lists each grade's classes in id order.
            m.BanID(g, m.GradeClassCount[g]) = static_cast<int>(b);
            // Only the value 1 counts as locked.
            m.BanLocked[b] = st.integer(3) == 1;
        }
    }
    // Keeps the lock flags as they were read, beside the working copy in BanLocked.
    m.BanLockedLoaded = m.BanLocked;
    // 8. Fixed non-teaching periods.
    const int slots = m.theDay * perDay;
    m.GudinKe.resize({static_cast<std::size_t>(m.MaxBanID + 1), static_cast<std::size_t>(slots + 2)});
    {
        auto st = db.prepare("SELECT gudinname, theday, thejie, theban FROM gudinbd");
        while (st.next()) {
            int64_t w = st.integer(1), p = st.integer(2), b = st.integer(3);
            // Labels on untaught weekdays or beyond the current day length are skipped here; class
            // 0 is accepted as its own row.
            if (!inRange(p, 1, perDay) || !inRange(w, 1, 7) || m.WeektoDay[w] == 0 || !inRange(b, 0, m.MaxBanID))
                continue;
            m.GudinKe(b, (m.WeektoDay[w] - 1) * perDay + p) = st.text(0);
        }
    }
    // 9. Teaching capacity per class.
    m.ClassSlotsFree.assign(m.MaxBanID + 1, 0);
    for (int b = 1; b <= m.MaxBanID; ++b) {
        // Capacity is the slot count minus the slots holding a label: 5 days of 8 periods with 3
        // labels leaves 37. Row 0 is not counted.
        int free = slots;
        for (int j = 1; j <= slots; ++j)
            if (!m.GudinKe(b, j).empty()) --free;
        m.ClassSlotsFree[b] = free;
    }
    // The slot maps follow the week just read.
    JieAtWhere(m);
}

void actLoadKemuDataExecute(Database& db, SchoolModel& m) {
    // Everything below depends on the class count and the day mapping set there.
    LoadDayBanJi(db, m);
    std::fill(m.KemuName.begin(), m.KemuName.end(), "");
    std::fill(m.KemuName2.begin(), m.KemuName2.end(), "");
    std::fill(m.KemuMaxJie.begin(), m.KemuMaxJie.end(), 0);
    std::fill(m.KemuLianpai.begin(), m.KemuLianpai.end(), 0);
    std::fill(m.KemuJdyz.begin(), m.KemuJdyz.end(), 0);
    std::fill(m.KemuRoom.begin(), m.KemuRoom.end(), 0);
    m.KemuJieshu.resize({kMaxSubjects + 1, static_cast<std::size_t>(m.MaxBanID + 1)}, 0);

    // Only the exact value "显示" enables rooms; a missing setting reads as "" and leaves UseRooms
    // false.
    m.UseRooms = db.queryText("SELECT setVar FROM setting WHERE setName=?1", "场室").value_or("") == "显示";

    m.KemuOldNum = 0;
    {
        auto st = db.prepare("SELECT kemuid, kemuname, kemuname2, maxjie, lianpai, roomid, jdyz FROM kemubd");
        while (st.next()) {
            // Counts every row, including ids that are skipped; the loops below use it, capped at
            // kMaxSubjects, as the subject bound.
            ++m.KemuOldNum;
            int64_t k = st.integer(0);
            if (!inRange(k, 1, kMaxSubjects)) continue;
            m.KemuName[k] = st.text(1);
            m.KemuName2[k] = st.text(2);
            m.KemuMaxJie[k] = static_cast<int>(st.integer(3));
            m.KemuLianpai[k] = static_cast<int>(st.integer(4));
            m.KemuRoom[k] = static_cast<int>(st.integer(5));
            // Any positive jdyz becomes 1, anything else 0.
            m.KemuJdyz[k] = st.integer(6) > 0 ? 1 : 0;
        }
    }
    {
        auto st = db.prepare("SELECT kemuid, banid, jieshu FROM kemujieshu");
        while (st.next()) {
            int64_t k = st.integer(0), b = st.integer(1);
            if (inRange(k, 1, kMaxSubjects) && inRange(b, 0, m.MaxBanID))
                m.KemuJieshu(k, b) = static_cast<int>(st.integer(2));
        }
    }
    m.TeshuKe.resize({kMaxSubjects + 1, static_cast<std::size_t>(m.MaxBanID + 1), 8, 28}, 0);
    {
        auto st = db.prepare("SELECT kemuid, banid, theday, thejie, teshu FROM teshuke");
        while (st.next()) {
            // A NULL banid becomes class 0, the whole-school entry. The weekday is stored by its
            // day index, so an untaught weekday lands on day 0, which the copy loop below never
            // reads.
            int64_t k = st.integer(0), b = st.isNull(1) ? 0 : st.integer(1), w = st.integer(2), p = st.integer(3);
            if (!inRange(k, 1, kMaxSubjects) || !inRange(b, 0, m.MaxBanID) || !inRange(w, 1, 7) ||
                !inRange(p, 0, kMaxPeriodsPerDay))
                continue;
            m.TeshuKe(k, b, m.WeektoDay[w], p) = static_cast<uint8_t>(st.integer(4));
        }
    }
    // A whole-school entry overrides every class's own entry for that period.
    const int perDay = m.PeriodsPerDay();
    for (int k = 1; k <= std::min(m.KemuOldNum, kMaxSubjects); ++k)
        for (int d = 1; d <= m.theDay; ++d)
            for (int p = 1; p <= perDay; ++p) {
                // The class-0 value is copied into every class for the same subject, day and
                // period; a 0 there leaves each class's own entry.
                uint8_t whole = m.TeshuKe(k, 0, d, p);
                if (whole == 0) continue;
                for (int b = 1; b <= m.MaxBanID; ++b) m.TeshuKe(k, b, d, p) = whole;
            }
    // Rooms.
    {
        m.RoomCount = static_cast<int>(db.queryInt("SELECT count(*) FROM roombd"));
        int maxId = static_cast<int>(db.queryInt("SELECT max(roomid) FROM roombd"));
        // Sized by the larger of row count and largest id, so sparse ids still fit: ids 1, 2, 7
        // give size 8.
        std::size_t size = static_cast<std::size_t>(std::max(m.RoomCount, maxId) + 1);
        m.RoomName.assign(size, "");
        m.RoomNum.assign(size, 0);
        m.RoomSize.assign(size, 0);
        auto st = db.prepare("SELECT roomid, roomname, roomnum, roomsize FROM roombd ORDER BY roomid");
        while (st.next()) {
            int64_t r = st.integer(0);
            // Still needed for negative ids.
            if (!inRange(r, 0, static_cast<int64_t>(size) - 1)) continue;
            m.RoomName[r] = st.text(1);
            m.RoomNum[r] = static_cast<int>(st.integer(2));
            m.RoomSize[r] = static_cast<int>(st.integer(3));
        }
    }
}

void actLoadTeaDataExecute(Database& db, SchoolModel& m, bool temporaryTimetableOpen) {
    actLoadKemuDataExecute(db, m);
    std::fill(m.TeaName.begin(), m.TeaName.end(), "");
    std::fill(m.TeaName2.begin(), m.TeaName2.end(), "");
    std::fill(m.TeaLocked.begin(), m.TeaLocked.end(), false);

    m.TeaOldNum = 0;
    {
        auto st = db.prepare("SELECT teaid, teaname, teaname2, islock FROM teabd");
        while (st.next()) {
            // Counts every row, including skipped ids; with kMaxTeachers it bounds which teacher
            // ids an assignment may use.
            ++m.TeaOldNum;
            int64_t t = st.integer(0);
            if (!inRange(t, 1, kMaxTeachers)) continue;
            m.TeaName[t] = st.text(1);
            m.TeaName2[t] = st.text(2);
            m.TeaLocked[t] = st.integer(3) == 1;
        }
    }
    m.TeaLockedLoaded = m.TeaLocked;

    const int teachers = std::min(m.TeaOldNum, kMaxTeachers);
    const int subjects = std::min(m.KemuOldNum, kMaxSubjects);
    m.TeaJieshuSum.assign(teachers + 1, 0);
    // Indexed (class, teacher, subject); -1 means no assignment.
    m.BTKtoRenkeid.resize({static_cast<std::size_t>(m.MaxBanID + 1), static_cast<std::size_t>(teachers + 1),
                           static_cast<std::size_t>(subjects + 1)},
                          -1);

    const int rows = static_cast<int>(db.queryInt("SELECT count(*) FROM renkebd"));
    // Twice the row count when a temporary timetable is open, otherwise the row count; the rows
    // loaded never exceed the row count.
    const std::size_t capacity = static_cast<std::size_t>(temporaryTimetableOpen ? 2 * rows : rows);
    for (auto* v : {&m.RenkeTea, &m.RenkeBan, &m.RenkeKe, &m.RenkeJieshu, &m.RenkeHeban, &m.RenkeRoom})
        v->assign(capacity, 0);
    m.RenkeMaxJieshu = 0;
    m.RenkeMaxHeban = 0;

    int r = 0;
    // The ordering puts rows of the same teacher, class and subject next to each other, which lets
    // the merge below compare only with the previous row.
    auto st = db.prepare("SELECT teaid, banid, keid, jieshu, heban FROM renkebd ORDER BY keid, teaid, banid");
    while (st.next()) {
        int t = static_cast<int>(st.integer(0)), b = static_cast<int>(st.integer(1)),
            k = static_cast<int>(st.integer(2)), jieshu = static_cast<int>(st.integer(3)),
            heban = static_cast<int>(st.integer(4));
        if (!inRange(t, 1, teachers) || !inRange(b, 1, m.MaxBanID) || !inRange(k, 1, subjects)) continue;
        // Both sums use the single row's amount, so RenkeMaxJieshu is the largest row, not the
        // largest merged assignment.
        m.TeaJieshuSum[t] += jieshu;
        m.RenkeMaxJieshu = std::max(m.RenkeMaxJieshu, jieshu);
        m.RenkeMaxHeban = std::max(m.RenkeMaxHeban, heban);
        if (r > 0 && m.RenkeTea[r - 1] == t && m.RenkeBan[r - 1] == b && m.RenkeKe[r - 1] == k &&
            m.RenkeHeban[r - 1] == heban) {
            // A duplicate row of the same assignment: one assignment with the summed periods.
            m.RenkeJieshu[r - 1] += jieshu;
            m.BTKtoRenkeid(b, t, k) = r - 1;
            continue;
        }
        m.RenkeTea[r] = t;
        m.RenkeBan[r] = b;
        m.RenkeKe[r] = k;
        m.RenkeJieshu[r] = jieshu;
        m.RenkeHeban[r] = heban;
        // Each assignment starts in its subject's room.
        m.RenkeRoom[r] = m.KemuRoom[k];
        m.BTKtoRenkeid(b, t, k) = r;
        ++r;
    }
    // The number of distinct assignments after merging duplicates.
    m.RenKeNum = r;

    m.TeshuTea.resize({kMaxTeachers + 1, 8, 28}, 0);
    auto pref = db.prepare("SELECT teaid, theday, thejie, teshu FROM teshutea");
    while (pref.next()) {
        int64_t t = pref.integer(0), w = pref.integer(1), p = pref.integer(2);
        if (!inRange(t, 1, kMaxTeachers) || !inRange(w, 1, 7) || !inRange(p, 0, kMaxPeriodsPerDay)) continue;
        // Weekdays map to day indices as in the subject preferences, an untaught weekday to day 0.
        m.TeshuTea(t, m.WeektoDay[w], p) = static_cast<uint8_t>(pref.integer(3));
    }
}

}  // namespace karvela::model
