// The row writers of the school's basic data: the one place that knows the
// columns of daybd, jieshu, timebd, jibd, banbd, gudinbd, roombd, kemubd,
// kemujieshu, teabd, renkebd, teshuke, teshutea, kechenbd and setting. The
// sample-school generator, the editors' saves and the test builders all write
// through these, so a column added to one of these tables changes only here.
// Each writer runs one bound statement on the caller's connection, inside the
// caller's transaction when there is one; a failing statement throws
// DatabaseError (the caller's transaction then rolls the whole save back).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace karvela::store {

class Database;

// daybd: a weekday (1 = Monday .. 7 = Sunday) with its caption.
void insertDay(Database& db, int dayid, std::string_view dayname);

// jieshu: the morning, afternoon and evening period counts; the table keeps one
// row, so any row before is replaced.
void writePeriodCounts(Database& db, int mor, int aft, int nig);

// timebd: the time and name shown for period `jieid` ("" for none).
void insertPeriodTime(Database& db, int jieid, std::string_view jietime, std::string_view jieName);

// jibd: a grade.
void insertGrade(Database& db, int64_t jiid, std::string_view jiname);

// banbd: a class of grade `jiid`, not locked.
void insertClass(Database& db, int64_t banid, std::string_view banname, int64_t jiid);

// gudinbd: a fixed non-teaching period of one class, labelled `gudinname`.
struct FixedFreeRow {
    int64_t gudinid = 0;
    std::string_view gudinname;
    int theday = 0;
    int thejie = 0;
    int64_t theban = 0;
};
void insertFixedFree(Database& db, const FixedFreeRow& row);

// roombd: a kind of room, how many the school has and how many classes each holds.
void insertRoom(Database& db, int64_t roomid, std::string_view roomname, int roomnum, int roomsize);

// kemubd: a subject. `kemuqz` is its weight in tenths (10: weight 1).
struct SubjectRecord {
    int64_t kemuid = 0;
    std::string_view kemuname;
    std::string_view kemuname2;
    int maxjie = 0;
    int lianpai = 0;
    int roomid = 0;
    int kemuqz = 10;
    bool jdyz = false;
};
void insertSubject(Database& db, const SubjectRecord& row);

// kemujieshu: the weekly periods (tenths) of a subject in a class.
void insertWeeklyPeriods(Database& db, int64_t kemuid, int64_t banid, int jieshu);

// teabd: a teacher with a short name, not locked.
void insertTeacher(Database& db, int64_t teaid, std::string_view teaname, std::string_view teaname2);

// renkebd: a teacher teaching a subject in a class for `jieshu` tenths a week;
// `heban` names the combined-class group (0: none).
struct AssignmentRecord {
    int64_t difid = 0;
    int64_t teaid = 0;
    int64_t banid = 0;
    int64_t keid = 0;
    int jieshu = 0;
    int heban = 0;
};
void insertAssignment(Database& db, const AssignmentRecord& row);

// teshuke: a subject's preference level at a weekday and period, for one class
// or, with no class, for the whole school.
void insertSubjectPreference(Database& db, int64_t kemuid, std::optional<int64_t> banid, int theday, int thejie,
                             int teshu);

// teshutea: a teacher's preference level at a weekday and period.
void insertTeacherPreference(Database& db, int64_t teaid, int theday, int thejie, int teshu);

// kechenbd: one placed lesson. `ishalf`: none for a whole period, else which half.
struct LessonRecord {
    int64_t kechenid = 0;
    int theday = 0;
    int thejie = 0;
    int64_t theban = 0;
    int64_t thetea = 0;
    int64_t theke = 0;
    int teshu = 0;
    std::optional<int64_t> ishalf;
};
void insertLesson(Database& db, const LessonRecord& row);

// setting: the value stored under `setName`, replacing any before.
void writeSetting(Database& db, std::string_view setName, std::string_view setVar);

// The setting under which a stored run keeps its local time ("YYYY-MM-DD
// HH:MM:SS"); a file without it has never stored a run. A new file made from
// another one starts without it.
inline constexpr const char* kLastRunSetting = "上次排课";

}  // namespace karvela::store
