// SchoolModel: the school's data in memory, rebuilt from the data file by the
// loader chain (school_loader.h) after every open and every editor save. It
// holds the school only; how windows show it lives in session::ViewSettings.
//
// The one indexing rule: an array named after a kind of row ([banid], [teaid],
// [kemuid], [jiid], [roomid]) is indexed by the database id itself, so slot 0
// is unused (or, where noted, means "none" / "the whole school") and ids run
// 1..n after every save of their editor and after every open (the schema
// upgrade renumbers a file whose ids have gaps). Arrays are sized by the number
// of rows, never by the largest id. Nothing is indexed by id - 1.
// Slot-indexed arrays have theDay * PeriodsPerDay + 2 entries and use
// 1..theDay * PeriodsPerDay; assignment arrays ([r]) are indexed from 0.
// The field names are the system's own.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/grid.h"

namespace karvela::model {

inline constexpr int kMaxSubjects = 500;
inline constexpr int kMaxTeachers = 1000;
inline constexpr int kMaxDays = 7;
inline constexpr int kMaxPeriodsPerDay = 27;

// Preference levels of subjects and teachers per slot.
enum PreferenceLevel : uint8_t { kAuto = 0, kPrefer = 1, kMust = 2, kNever = 3 };

struct SchoolModel {
    SchoolModel();

    // ---- week -------------------------------------------------------------
    std::array<std::string, 28> TimeStr{};       // clock time of period n ("08:00～08:45")
    std::array<std::string, 28> JieName{};       // name of period n, default "第n节"
    std::array<std::string, 28> PublicTime{};    // public activity attached to period n
    std::array<std::string, 28> PublicTimeStr{};  // clock time of that activity
    int PublicNum = 0;
    std::array<bool, 8> DaySel{};       // weekday w (1..7) is a teaching day
    int theDay = 0;                     // number of teaching days
    std::array<int, 8> DayToWeek{};     // weekday of the d-th teaching day
    std::array<int, 8> WeektoDay{};     // ordinal of weekday w, 0 when not taught
    int mor = 0, aft = 0, nig = 0;      // periods per half-day
    std::array<int, 4> NoonJieshu{};    // [1..3] = mor, aft, nig
    std::array<std::string, 8> WeekName;
    std::array<std::string, 4> NoonName;

    int PeriodsPerDay() const { return mor + aft + nig; }
    int SlotCount() const { return theDay * PeriodsPerDay(); }
    // Slot index of a stored (weekday, period); 0 when the weekday is not taught.
    int slotOf(int weekday, int period) const;

    // Slot maps (JieAtWhere), each SlotCount() + 2 entries.
    std::vector<int> JieToDay, JieToPeriod, JieToNoon;

    // ---- grades and classes -----------------------------------------------
    int MaxBanID = 0;
    int MaxJiID = 0;
    std::vector<std::string> JiName;          // [jiid]
    std::vector<int> BanInJi;                 // [banid] = grade
    std::vector<std::string> BanName;         // [banid]
    Grid<int, 2> BanID;                       // [jiid][k] = k-th class of the grade, 0 after the last
    std::vector<int> GradeClassCount;         // [jiid]
    std::vector<bool> BanLocked, BanLockedLoaded;  // [banid]
    Grid<std::string, 2> GudinKe;             // [banid][J] fixed non-teaching label, "" = ordinary slot
    std::vector<int> ClassSlotsFree;          // [banid] teaching capacity in periods

    // ---- subjects ---------------------------------------------------------
    std::vector<std::string> KemuName, KemuName2;  // [1..500]
    int KemuOldNum = 0;
    Grid<int, 2> KemuJieshu;                  // [kemuid][banid] weekly periods, tenths
    std::vector<int> KemuMaxJie, KemuLianpai, KemuJdyz, KemuRoom;  // [1..500]
    Grid<uint8_t, 4> TeshuKe;                 // [kemuid][banid][day][period]; banid 0 = whole school
    bool UseRooms = false;
    int RoomCount = 0;
    std::vector<std::string> RoomName;        // [roomid]
    std::vector<int> RoomNum, RoomSize;       // [roomid]

    // ---- teachers and assignments -----------------------------------------
    std::vector<std::string> TeaName, TeaName2;  // [1..1000]
    int TeaOldNum = 0;
    std::vector<bool> TeaLocked, TeaLockedLoaded;  // [teaid], 1..1000
    std::vector<int> TeaJieshuSum;            // [teaid]
    Grid<int, 3> BTKtoRenkeid;                // [banid][teaid][kemuid], -1 = none
    int RenKeNum = 0;
    int RenkeMaxJieshu = 0;
    int RenkeMaxHeban = 0;
    std::vector<int> RenkeTea, RenkeBan, RenkeKe, RenkeJieshu, RenkeHeban, RenkeRoom;  // [r]
    Grid<uint8_t, 3> TeshuTea;                // [teaid][day][period]
};

// Rebuilds the three slot maps from theDay, mor, aft, nig.
void JieAtWhere(SchoolModel& m);

}  // namespace karvela::model
