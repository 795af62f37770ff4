// CustomConditions: the custom scheduling conditions turned into counting tables
// (LoadMyPaiOpt). The engine reads them at the start of every run; the manual
// adjustment checks read the same tables after a timetable load.
//
// Every table holds, for one subject in one class ([b][k][x]) or one teacher
// ([t][x]), a limit on the lessons in one place: a period of the day (x = period,
// over the whole week), a half-day (x = 1 morning, 2 afternoon, 3 evening) or a
// weekday (x = weekday number 1..7). 0 means no condition. In the exact (Fix)
// tables -1 means "never there", a hard restriction. Class 0 stands for every
// class and is already copied into classes 1..MaxBanID, replacing their own rows.
#pragma once

#include <cstdint>
#include <vector>

#include "model/grid.h"

namespace karvela::store {
class Database;
}

namespace karvela::model {
struct SchoolModel;
}

namespace karvela::conditions {

struct CustomConditions {
    int MaxBanID = 0, KemuOldNum = 0, TeaOldNum = 0, PeriodsPerDay = 0;

    // Subject in class, [b][k][x]: x = period 1..PeriodsPerDay, half-day 1..3, weekday 1..7.
    model::Grid<int32_t, 3> KeJieMin, KeJieMax, KeJieFix;
    model::Grid<int32_t, 3> KeNoonMin, KeNoonMax, KeNoonFix;
    model::Grid<int32_t, 3> KeDayMin, KeDayMax, KeDayFix;
    // Teacher, [t][x].
    model::Grid<int32_t, 2> TeaJieMin, TeaJieMax, TeaJieFix;
    model::Grid<int32_t, 2> TeaNoonMin, TeaNoonMax, TeaNoonFix;
    model::Grid<int32_t, 2> TeaDayMin, TeaDayMax, TeaDayFix;

    // TeaPair[t]: the teacher who must not teach in the same slot as t, or 0. Symmetric.
    std::vector<int> TeaPair;
    // Subject pairs (A, B) stored from index 1: A at odd, B at the following even
    // index. Xor: not on the same day of a class. Near: A not directly before B
    // in the same half-day. Trailing zero entries stand for groups whose partner
    // row is missing.
    std::vector<int> KemuXorPairs, KemuNearPairs;
};

// Builds every table from PaiOptJie, PaiOptDay, teaman/teawife, KemuXorBd and
// KemuNearBd for the dimensions of the loaded model. Rows naming neither a
// subject nor a teacher, rows of periods beyond the day length and rows whose ids
// fall outside the model are ignored. Throws store::DatabaseError.
CustomConditions LoadMyPaiOpt(store::Database& db, const model::SchoolModel& m);

}  // namespace karvela::conditions
