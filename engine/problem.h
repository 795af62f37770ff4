// Problem: everything one scheduling run reads, assembled once at its start from
// the school model and the condition tables, in flat arrays indexed by id, slot
// and class cell. Nothing during the run goes back to the database or the model.
//
// Indices: slot J = 1..S (S = theDay * PeriodsPerDay), class b = 1..MaxBanID,
// cell C = (b - 1) * S + J = 1..NCells, assignment r = 0..RenKeNum - 1, teacher
// t = 1..TeaOldNum, subject k = 1..KemuOldNum. Amounts are tenths of a period.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/result.h"
#include "conditions/custom_conditions.h"
#include "model/heban_groups.h"
#include "engine/placement_state.h"
#include "model/grid.h"

namespace karvela::store {
class Database;
}

namespace karvela::model {
struct SchoolModel;
}

namespace karvela::engine {

// The condition tables are read in conditions/; the engine holds them as they are.
using CustomConditions = conditions::CustomConditions;

// The combined-class groups are the school model's (model/heban_groups.h).
using model::HebanGroups;
using model::kMaxHebanClasses;
using model::loadHebanArr;

struct Problem {
    // ---- week and cells ----------------------------------------------------
    int theDay = 0, mor = 0, aft = 0, nig = 0;
    int PeriodsPerDay = 0, S = 0, NCells = 0;
    std::array<int, 8> DayToWeek{}, WeektoDay{};
    std::vector<int> JieToDay, JieToPeriod, JieToNoon;  // [S + 2]
    std::vector<int16_t> CellToJ;                       // [NCells + 1]
    std::vector<int32_t> BanDayJieToCell;               // [b][d][p], see cellAt()

    int cellOf(int b, int J) const { return (b - 1) * S + J; }
    int classOfCell(int c) const { return (c - 1) / S + 1; }
    int cellAt(int b, int d, int p) const {
        return BanDayJieToCell[(static_cast<std::size_t>(b) * (theDay + 1) + d) * (PeriodsPerDay + 1) + p];
    }
    int slotOf(int d, int p) const { return (d - 1) * PeriodsPerDay + p; }

    // ---- classes -------------------------------------------------------------
    int MaxBanID = 0, MaxJiID = 0;
    std::vector<std::string> BanName;   // [b]
    std::vector<int> BanInJi;           // [b]
    model::Grid<int, 2> BanID;          // [g][i], 0 after the last class of the grade
    std::vector<int> GradeClassCount;   // [g]
    std::vector<uint8_t> BanNotPai;     // [b]: not scheduled in this run, lessons kept
    std::vector<uint8_t> CellFixed;     // [C]: GudinKe text, no lesson may stand there

    // ---- subjects and rooms ----------------------------------------------------
    int KemuOldNum = 0;
    std::vector<std::string> KemuName;                        // [k]
    std::vector<int> KemuMaxJie, KemuLianpai, KemuJdyz;       // [k]
    model::Grid<int, 2> KemuJieshu;                           // [k][b]
    bool UseRooms = false;
    int RoomCount = 0;                                        // largest room id in use
    std::vector<int> RoomCapacity;                            // [room] RoomNum * RoomSize

    // ---- teachers and assignments ----------------------------------------------
    int TeaOldNum = 0;
    std::vector<std::string> TeaName;   // [t]
    std::vector<int> TeaJieshuSum;      // [t]
    int RenKeNum = 0;
    std::vector<int> RenkeTea, RenkeBan, RenkeKe, RenkeJieshu, RenkeHeban, RenkeRoom;  // [r]
    model::Grid<int, 3> BTKtoRenkeid;   // [b][t][k], -1 = none
    // The classes in which teacher t has an assignment (a teacher's lessons stand
    // only there): TeaClassList[TeaClassStart[t] .. TeaClassStart[t + 1]).
    std::vector<int> TeaClassStart, TeaClassList;
    // The assignments of each class, in index order.
    std::vector<int> BanRenkeStart, BanRenkeList;

    // ---- preferences and hard restrictions ---------------------------------------
    // Per assignment, the slots with a wish: level 2 "一定排" (subject or teacher),
    // else 1 "尽量排". PrefSlot/PrefLevel[PrefStart[r] .. PrefStart[r + 1]).
    std::vector<int> PrefStart, PrefSlot;
    std::vector<uint8_t> PrefLevel;
    // [r * (S + 1) + J]: the fixed part of the slot test failed (class outside the
    // run, fixed free period, "不排" of subject or teacher, an exact condition of -1).
    std::vector<uint8_t> SlotBlocked;
    bool slotBlocked(int r, int J) const { return SlotBlocked[static_cast<std::size_t>(r) * (S + 1) + J] != 0; }

    // ---- conditions and combined groups ----------------------------------------
    CustomConditions conditions;
    HebanGroups heban;
    std::vector<uint8_t> HebanTouchesKept;  // [g]: a member class is outside the run

    // ---- start state and totals ------------------------------------------------
    PlacementState initial;        // kept lessons and combined lessons crossing the run boundary
    std::vector<int32_t> TeshuB;   // [b * (S + 2) + J]: teshu of the stored lesson at a class slot
    int64_t NeedTotal = 0;         // all assignments
    int64_t RunNeedTotal = 0;      // assignments of classes in the run
    int64_t SpaceTotal = 0;        // teaching capacity of all classes
    int64_t PlacedTotal = 0;       // placed in the start state

    bool inRun(int b) const { return b >= 1 && b <= MaxBanID && !BanNotPai[b]; }
    bool combined(int r) const { return RenkeHeban[r] != 0; }
    bool sameGroup(int r, int x) const { return x >= 0 && RenkeHeban[r] != 0 && RenkeHeban[r] == RenkeHeban[x]; }
};

// Assembles the problem of a run from the loaded school model (the full loader
// chain must have run) and the data file: the condition tables, the combined
// groups, the kept lessons of classes outside the run and the combined lessons
// that cross the run boundary. `runClasses` lists the class ids to schedule;
// when it names no class of the school, every class is scheduled. Fails with the
// database's message when a table cannot be read.
Result<Problem> assembleProblem(store::Database& db, const model::SchoolModel& m,
                                const std::vector<int>& runClasses);

// The same from parts already read, for callers that hold them (and for tests).
// `keptRows` are the stored lessons to keep: {theday, thejie, theban, thetea, theke, ishalf, teshu}.
struct StoredLesson {
    int theday = 0, thejie = 0, theban = 0, thetea = 0, theke = 0, ishalf = 0, teshu = 0;
};
Problem buildProblem(const model::SchoolModel& m, CustomConditions conditions, HebanGroups heban,
                     const std::vector<StoredLesson>& stored, const std::vector<int>& runClasses);

}  // namespace karvela::engine
