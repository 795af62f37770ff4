#include "model/editors/combined_class_repair.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "store/database.h"

namespace karvela::model {

bool CheckHeban(store::Database& db) {
    std::map<int64_t, int> members;  // heban -> rows
    {
        auto st = db.prepare("SELECT heban, banid FROM renkebd WHERE heban>0 ORDER BY heban, banid");
        while (st.next()) ++members[st.integer(0)];
    }
    bool changed = false;
    for (const auto& [heban, count] : members)
        if (count == 1) {
            db.exec("UPDATE renkebd SET heban=0 WHERE heban=?1", heban);
            changed = true;
        }
    return changed;
}

bool ClearErrHeban(store::Database& db) {
    bool changed = false;

    // 1. A member stays only when more of the others agree with its periods than
    // disagree, and its periods are whole. All members are judged on the groups as
    // read, then the leavers are released together.
    {
        const HebanGroups g = loadHebanArr(db);
        auto release = db.prepare("UPDATE renkebd SET heban=0 WHERE heban=?1 AND teaid=?2 AND banid=?3");
        for (int h = 1; h <= g.count; ++h) {
            const int members = g.memberCount(h);
            std::vector<int> leaving;
            for (int m = 1; m <= members; ++m) {
                int equal = 0, different = 0;
                for (int o = 1; o <= members; ++o) {
                    if (o == m) continue;
                    (g.HebanJieshu(h, o) == g.HebanJieshu(h, m) ? equal : different) += 1;
                }
                const bool whole = g.HebanJieshu(h, m) % 10 != 5;
                if (!(different < equal && whole)) leaving.push_back(g.HebanBan(h, m));
            }
            for (int banid : leaving) {
                release.bindAll(h, g.HebanTea[h], banid).run();
                if (db.changes() > 0) changed = true;
                release.reset();
            }
        }
    }

    // 2-4. Two lessons of one teacher in one slot (day, period, half) may only
    // both stay when they belong to a group of that teacher and subject.
    const HebanGroups g = loadHebanArr(db);
    struct Lesson {
        int64_t difid;
        int tea, ke, ban;
    };
    std::map<std::tuple<int, int, int, int>, std::vector<Lesson>> bySlotAndTeacher;
    {
        auto st = db.prepare("SELECT difid, thetea, theke, theban, theday, thejie, ishalf FROM kechenbd");
        while (st.next()) {
            const int tea = static_cast<int>(st.integer(1));
            const int half = static_cast<int>(st.integer(6) % 10);
            bySlotAndTeacher[{static_cast<int>(st.integer(4)), static_cast<int>(st.integer(5)), half, tea}].push_back(
                {st.integer(0), tea, static_cast<int>(st.integer(2)), static_cast<int>(st.integer(3))});
        }
    }
    std::vector<int64_t> marked;
    for (const auto& [key, lessons] : bySlotAndTeacher) {
        if (lessons.size() < 2) continue;
        for (const auto& l : lessons)
            if (!g.isMember(l.tea, l.ke, l.ban)) marked.push_back(l.difid);
    }
    auto del = db.prepare("DELETE FROM kechenbd WHERE difid=?1");
    for (int64_t difid : marked) {
        del.bind(1, difid).run();
        del.reset();
        changed = true;
    }
    return changed;
}

}  // namespace karvela::model
