/*
 * Checks a stored timetable for hard faults. The reference tables are read first: teaching days,
 * periods per half-day, names, assignments, fixed slots, never levels, and the custom rules that
 * rule a place out. Then each stored lesson is reported and set aside if it lies outside teaching
 * time, has an invalid half flag, or matches no assignment. Every other lesson is indexed by class
 * slot and teacher half-slot, summed per assignment, and tested against the ruled-out places.
 * Class clashes, teacher clashes, incomplete combined groups and amounts follow. The soft
 * condition check is appended last, and any exception becomes a refusal.
 */
#include "timetable/stored_timetable_check.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "store/database.h"

namespace karvela::timetable {

namespace {

// Indexed by dayid 1..7; slot 0 is an unused filler.
const char* const kWeekdays[] = {"", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期日"};

// Raw kechenbd values, which are validated only later, in the lesson loop.
struct Row {
    int day, period, ban, tea, ke, half;  // half: 0 full, 1 first, 2 second
};

// Amounts are stored in tenths of a lesson. For example, 45 prints as "4.5" and 40 as "4".
std::string tenthsText(int tenths) {
    std::string s = std::to_string(tenths / 10);
    if (tenths % 10) s += "." + std::to_string(tenths % 10);
    return s;
}

}  // namespace

Result<TimetableCheck> checkStoredTimetable(store::Database& db) {
    TimetableCheck out;
    try {
        std::set<int> weekdays;
        {
            auto st = db.prepare("SELECT dayid FROM daybd");
            while (st.next()) weekdays.insert(static_cast<int>(st.integer(0)));
        }
        // Only the first jieshu row is read. Without a row every count stays 0, so no period fits
        // and every lesson is reported as outside teaching time.
        int mor = 0, aft = 0, nig = 0;
        {
            auto st = db.prepare("SELECT mor, aft, nig FROM jieshu");
            if (st.next()) {
                mor = static_cast<int>(st.integer(0));
                aft = static_cast<int>(st.integer(1));
                nig = static_cast<int>(st.integer(2));
            }
        }
        const int perDay = mor + aft + nig;
        auto halfDayOf = [&](int period) { return period <= mor ? 1 : (period <= mor + aft ? 2 : 3); };

        std::map<int, std::string> classNames, teacherNames, subjectNames;
        for (auto [sql, names] : {std::pair{"SELECT banid, banname FROM banbd", &classNames},
                                  std::pair{"SELECT teaid, teaname FROM teabd", &teacherNames},
                                  std::pair{"SELECT kemuid, kemuname FROM kemubd", &subjectNames}}) {
            auto st = db.prepare(sql);
            while (st.next()) (*names)[static_cast<int>(st.integer(0))] = st.text(1);
        }
        // An id with no name is shown as "#" followed by the number.
        auto name = [](const std::map<int, std::string>& m, int id) {
            auto it = m.find(id);
            return it == m.end() ? "#" + std::to_string(id) : it->second;
        };

        // Assignments: weekly amount and combined group of (class, teacher, subject).
        using Key = std::tuple<int, int, int>;  // class, teacher, subject
        // weekly adds up jieshu across repeated rows for the same key, in the same tenths that
        // placed uses. A positive heban puts the key into that group, and a later row overrides an
        // earlier one.
        std::map<Key, int> weekly, group;
        {
            auto st = db.prepare("SELECT banid, teaid, keid, jieshu, heban FROM renkebd");
            while (st.next()) {
                const Key key{static_cast<int>(st.integer(0)), static_cast<int>(st.integer(1)),
                              static_cast<int>(st.integer(2))};
                weekly[key] += static_cast<int>(st.integer(3));
                if (st.integer(4) > 0) group[key] = static_cast<int>(st.integer(4));
            }
        }
        std::map<int, std::vector<Key>> groupMembers;
        for (const auto& [key, g] : group) groupMembers[g].push_back(key);

        // Where nothing may stand.
        std::set<std::tuple<int, int, int>> fixedSlots;  // class, weekday, period
        std::map<std::tuple<int, int, int>, std::string> fixedLabels;
        {
            auto st = db.prepare("SELECT theban, theday, thejie, gudinname FROM gudinbd");
            while (st.next()) {
                if (st.text(3).empty()) continue;
                const std::tuple<int, int, int> at{static_cast<int>(st.integer(0)), static_cast<int>(st.integer(1)),
                                                   static_cast<int>(st.integer(2))};
                fixedSlots.insert(at);
                fixedLabels[at] = st.text(3);
            }
        }
        // Subject levels per (subject, class, weekday, period); class 0 is the whole
        // school and replaces a class's own level where it has one.
        std::map<std::tuple<int, int, int, int>, int> subjectLevel;
        {
            auto st = db.prepare("SELECT kemuid, banid, theday, thejie, teshu FROM teshuke");
            while (st.next())
                subjectLevel[{static_cast<int>(st.integer(0)), st.isNull(1) ? 0 : static_cast<int>(st.integer(1)),
                              static_cast<int>(st.integer(2)), static_cast<int>(st.integer(3))}] =
                    static_cast<int>(st.integer(4));
        }
        // A non-zero school-wide level decides on its own. For example, school level 1 with class
        // level 3 is not ruled out. Only level 3 rules a place out.
        auto subjectNever = [&](int ke, int ban, int day, int period) {
            auto whole = subjectLevel.find({ke, 0, day, period});
            if (whole != subjectLevel.end() && whole->second != 0) return whole->second == 3;
            auto own = subjectLevel.find({ke, ban, day, period});
            return own != subjectLevel.end() && own->second == 3;
        };
        std::set<std::tuple<int, int, int>> teacherNever;  // teacher, weekday, period
        {
            auto st = db.prepare("SELECT teaid, theday, thejie FROM teshutea WHERE teshu=3");
            while (st.next())
                teacherNever.insert({static_cast<int>(st.integer(0)), static_cast<int>(st.integer(1)),
                                     static_cast<int>(st.integer(2))});
        }
        // Custom conditions that rule a place out ("不排": 1000). Places: 'P' period,
        // 'H' half-day, 'D' weekday (0 = every day). Objects: subject in a class
        // (class 0 = every class) or a teacher.
        struct Never {
            char place;
            int x, ke, ban, tea;
        };
        std::vector<Never> nevers;
        {
            auto st = db.prepare("SELECT KeId, BanId, TeaId, theJie FROM PaiOptJie WHERE theNum=1000");
            while (st.next()) {
                const int jie = static_cast<int>(st.integer(3));
                // theJie values above 99 encode a half-day as jie-100, so 102 means half-day 2.
                // NULL ids become 0.
                nevers.push_back({jie > 99 ? 'H' : 'P', jie > 99 ? jie - 100 : jie,
                                  st.isNull(0) ? 0 : static_cast<int>(st.integer(0)),
                                  st.isNull(1) ? 0 : static_cast<int>(st.integer(1)),
                                  st.isNull(2) ? 0 : static_cast<int>(st.integer(2))});
            }
            auto st2 = db.prepare("SELECT KeId, BanId, TeaId, theDay FROM PaiOptDay WHERE theNum=1000");
            while (st2.next())
                nevers.push_back({'D', st2.isNull(3) ? 0 : static_cast<int>(st2.integer(3)),
                                  st2.isNull(0) ? 0 : static_cast<int>(st2.integer(0)),
                                  st2.isNull(1) ? 0 : static_cast<int>(st2.integer(1)),
                                  st2.isNull(2) ? 0 : static_cast<int>(st2.integer(2))});
        }
        // A 'D' entry with day 0 matches every day. A subject entry applies to its class, or to
        // every class when the class is 0. A teacher entry applies only when no subject is set,
        // and an entry with neither set never matches.
        auto ruledOut = [&](const Row& r) {
            for (const Never& n : nevers) {
                const bool here = n.place == 'P'   ? n.x == r.period
                                  : n.place == 'H' ? n.x == halfDayOf(r.period)
                                                   : (n.x == 0 || n.x == r.day);
                if (!here) continue;
                if (n.ke > 0 && n.ke == r.ke && (n.ban == 0 || n.ban == r.ban)) return true;
                if (n.ke == 0 && n.tea > 0 && n.tea == r.tea) return true;
            }
            return false;
        };

        // The lessons.
        std::vector<Row> rows;
        {
            auto st = db.prepare("SELECT theday, thejie, theban, thetea, theke, ishalf FROM kechenbd");
            while (st.next()) {
                // Counts every stored row, including those that are later reported and set aside.
                ++out.lessons;
                rows.push_back({static_cast<int>(st.integer(0)), static_cast<int>(st.integer(1)),
                                static_cast<int>(st.integer(2)), static_cast<int>(st.integer(3)),
                                static_cast<int>(st.integer(4)), st.isNull(5) ? 0 : static_cast<int>(st.integer(5))});
            }
        }
        auto where = [&](const Row& r) {
            // A day outside 1..7 is shown by its number.
            const std::string day = r.day >= 1 && r.day <= 7 ? kWeekdays[r.day] : "第" + std::to_string(r.day) + "天";
            return day + "第" + std::to_string(r.period) + "节：";
        };
        auto what = [&](const Row& r) {
            return name(classNames, r.ban) + name(subjectNames, r.ke) + "(" + name(teacherNames, r.tea) + ")";
        };

        std::map<std::tuple<int, int, int>, std::vector<const Row*>> byClassSlot;           // class, day, period
        std::map<std::tuple<int, int, int, int>, std::vector<const Row*>> byTeacherSlot;    // teacher, day, period, half
        std::map<Key, int> placed, halves;
        for (const Row& r : rows) {
            // The first failed check reports the row and skips it. Rows skipped here stay out of
            // the slot maps and the amounts.
            if (!weekdays.count(r.day) || r.period < 1 || r.period > perDay) {
                out.hard.push_back(where(r) + what(r) + "不在教学时间内");
                continue;
            }
            if (r.half < 0 || r.half > 2) {
                out.hard.push_back(where(r) + what(r) + "的半节标记无效");
                continue;
            }
            const Key key{r.ban, r.tea, r.ke};
            if (!weekly.count(key)) {
                out.hard.push_back(where(r) + what(r) + "没有对应的任课");
                continue;
            }
            // The pointers stay valid because rows is not changed after it is filled.
            byClassSlot[{r.ban, r.day, r.period}].push_back(&r);
            // A full lesson enters both half keys of the teacher's slot, a first half enters only
            // key 1, and a second half only key 2.
            if (r.half != 2) byTeacherSlot[{r.tea, r.day, r.period, 1}].push_back(&r);
            if (r.half != 1) byTeacherSlot[{r.tea, r.day, r.period, 2}].push_back(&r);
            // Tenths again: a full lesson adds 10 and a half lesson adds 5.
            placed[key] += r.half == 0 ? 10 : 5;
            if (r.half != 0) halves[key] += 1;
            const std::tuple<int, int, int> at{r.ban, r.day, r.period};
            if (fixedSlots.count(at))
                out.hard.push_back(where(r) + what(r) + "排在固定不上课的时间（" + fixedLabels[at] + "）");
            if (subjectNever(r.ke, r.ban, r.day, r.period))
                out.hard.push_back(where(r) + what(r) + "排在科目“不排”的时间");
            if (teacherNever.count({r.tea, r.day, r.period}))
                out.hard.push_back(where(r) + what(r) + "排在教师“不排”的时间");
            if (ruledOut(r)) out.hard.push_back(where(r) + what(r) + "排在排课条件规定“不排”的位置");
        }

        // A class slot: one full lesson, or at most one lesson in each half.
        for (const auto& [at, list] : byClassSlot) {
            int full = 0, first = 0, second = 0;
            for (const Row* r : list) (r->half == 0 ? full : r->half == 1 ? first : second) += 1;
            // For example, a full lesson with a first half is a clash, while a first half with a
            // second half is not.
            if ((full > 0 && list.size() > 1) || first > 1 || second > 1)
                out.hard.push_back(where(*list.front()) + name(classNames, std::get<0>(at)) + "同一节排了" +
                                       std::to_string(list.size()) + "个课节");
        }
        // A teacher: one lesson per half of a slot, except one combined group
        // (a clash of full lessons fills both halves and is told once).
        std::set<std::tuple<int, int, int>> toldClash;
        // A clash of full lessons appears under both half keys. Half 1 sorts first and is recorded
        // in toldClash, so the half-2 entry is skipped.
        for (const auto& [at, list] : byTeacherSlot) {
            if (list.size() < 2) continue;
            if (toldClash.count({std::get<0>(at), std::get<1>(at), std::get<2>(at)})) continue;
            const Key k0{list[0]->ban, list[0]->tea, list[0]->ke};
            const int g0 = group.count(k0) ? group[k0] : 0;
            // The lessons are not a clash only if every one of them belongs to the same positive
            // group, for example one combined lesson given to several classes at once.
            bool oneGroup = g0 > 0;
            for (const Row* r : list) {
                const Key k{r->ban, r->tea, r->ke};
                if (!group.count(k) || group[k] != g0) oneGroup = false;
            }
            if (oneGroup) continue;
            std::string classes;
            for (const Row* r : list) classes += (classes.empty() ? "" : "、") + name(classNames, r->ban);
            out.hard.push_back(where(*list.front()) + "教师" + name(teacherNames, std::get<0>(at)) + "同时在" +
                                   classes + "上课");
            toldClash.insert({std::get<0>(at), std::get<1>(at), std::get<2>(at)});
        }
        // A combined group: the same slots in every member class.
        for (const auto& [g, members] : groupMembers) {
            // Scans every row, including those reported above, and counts the group's lessons in
            // each slot. For example, a 3-class group with 2 lessons in a slot is reported.
            std::map<std::pair<int, int>, int> slots;  // (day, period) -> members there
            for (const Row& r : rows) {
                const Key key{r.ban, r.tea, r.ke};
                auto it = group.find(key);
                if (it != group.end() && it->second == g) slots[{r.day, r.period}] += 1;
            }
            for (const auto& [slot, n] : slots)
                if (n != static_cast<int>(members.size())) {
                    const Key& first = members.front();
                    // A day outside 1..7 prints no day name.
                    out.hard.push_back(std::string(slot.first >= 1 && slot.first <= 7 ? kWeekdays[slot.first] : "") +
                                           "第" + std::to_string(slot.second) + "节：" +
                                           name(subjectNames, std::get<2>(first)) + "(" +
                                           name(teacherNames, std::get<1>(first)) + ")的合班课只在" +
                                           std::to_string(n) + "个班排了，合班共" + std::to_string(members.size()) +
                                           "个班");
                }
        }
        // Amounts and half lessons.
        for (const auto& [key, amount] : placed) {
            // For example, w=45 allows one half lesson and w=40 allows none. Only an excess over w
            // is reported; a shortfall is not.
            const int w = weekly[key];
            const std::string who = name(classNames, std::get<0>(key)) + name(subjectNames, std::get<2>(key)) + "(" +
                                    name(teacherNames, std::get<1>(key)) + ")";
            if (amount > w)
                out.hard.push_back(who + "排了" + tenthsText(amount) + "节，超过每周" + tenthsText(w) + "节");
            const int h = halves.count(key) ? halves.at(key) : 0;
            if (h > (w % 10 == 5 ? 1 : 0))
                out.hard.push_back(who + "有" + std::to_string(h) + "个半节课，每周节数" + tenthsText(w) + "节");
        }
        // Called inside the try, so a database error from the soft check also becomes a refusal.
        out.conditions = checkStoredConditions(db);
    } catch (const std::exception& e) {
        return refuse(e.what());
    }
    return out;
}

// Sums the engine units of all soft breaches.
int64_t TimetableCheck::conditionCount() const {
    int64_t n = 0;
    for (const ConditionBreach& c : conditions) n += c.count;
    return n;
}

}  // namespace karvela::timetable
