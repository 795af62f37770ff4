/*
 * Builds and queries the combined-class groups. loadHebanArr fills per-group tables that heban
 * number g indexes directly. memberCount and isMember read them back and rely on a 0 entry ending
 * each member list.
 */
#include "model/heban_groups.h"

#include <algorithm>

#include "store/database.h"

namespace karvela::model {

int HebanGroups::memberCount(int g) const {
    if (g < 1 || g > count) return 0;
    int n = 0;
    while (n < kMaxHebanClasses && HebanBan(g, n + 1) > 0) ++n;
    return n;
}

bool HebanGroups::isMember(int teaid, int kemuid, int banid) const {
    for (int g = 1; g <= count; ++g) {
        if (HebanTea[g] != teaid || HebanKe[g] != kemuid) continue;
        for (int i = 1; i <= memberCount(g); ++i)
            if (HebanBan(g, i) == banid) return true;
    }
    return false;
}

HebanGroups loadHebanArr(store::Database& db) {
    HebanGroups h;
    h.count = std::max(0, static_cast<int>(db.queryInt("SELECT max(heban) FROM renkebd")));
    // One extra entry so heban g indexes directly; entry 0 stays unused.
    const std::size_t groups = static_cast<std::size_t>(h.count) + 1;
    h.HebanTea.assign(groups, 0);
    h.HebanKe.assign(groups, 0);
    h.HebanBan.resize({groups, kMaxHebanClasses + 2}, 0);
    h.HebanJieshu.resize({groups, kMaxHebanClasses + 2}, 0);
    std::vector<int> members(groups, 0);
    auto st = db.prepare("SELECT heban, teaid, banid, keid, jieshu FROM renkebd WHERE heban>0 ORDER BY rowid");
    while (st.next()) {
        const int g = static_cast<int>(st.integer(0));
        if (g < 1 || g > h.count) continue;
        // A 0 teacher marks a group not yet seen, so the first row read sets the group's teacher
        // and subject.
        if (h.HebanTea[g] == 0) {
            h.HebanTea[g] = static_cast<int>(st.integer(1));
            h.HebanKe[g] = static_cast<int>(st.integer(3));
        }
        if (members[g] >= kMaxHebanClasses) continue;
        const int i = ++members[g];
        h.HebanBan(g, i) = static_cast<int>(st.integer(2));
        h.HebanJieshu(g, i) = static_cast<int>(st.integer(4));
    }
    return h;
}

}  // namespace karvela::model
