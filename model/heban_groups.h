// HebanGroups: the combined-class groups (loadHebanArr), read by the scheduling
// engine and by the repair that keeps groups and the timetable consistent.
// Group g (1..count) is one teacher teaching one subject to several classes at
// the same time; its tables come from the group's rows of renkebd.
#pragma once

#include <vector>

#include "model/grid.h"

namespace karvela::store {
class Database;
}

namespace karvela::model {

inline constexpr int kMaxHebanClasses = 50;

struct HebanGroups {
    int count = 0;                   // largest heban of renkebd
    std::vector<int> HebanTea;       // [g] teacher of the group's first row read, 0 = no such group
    std::vector<int> HebanKe;        // [g] subject of that row
    Grid<int, 2> HebanBan;           // [g][1..50] member classes in the order read; 0 ends the list
    Grid<int, 2> HebanJieshu;        // [g][1..50] weekly amount of each member row, tenths

    // Number of members of group g (entries before the first 0).
    int memberCount(int g) const;
    // True when (teacher, subject, class) is a member of a group of that teacher and subject.
    bool isMember(int teaid, int kemuid, int banid) const;
};

// Reads "select max(heban)" and every row with heban > 0 in table order. A group
// keeps at most 50 members; further rows are ignored. Throws store::DatabaseError.
HebanGroups loadHebanArr(store::Database& db);

}  // namespace karvela::model
