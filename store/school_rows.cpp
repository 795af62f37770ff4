/*
 * Writes rows of school data into the data file's tables. Each function sends one parameterised
 * statement per row through Database::exec, binding its arguments in order to ?1, ?2 and so on.
 * Most functions only append a row, so inserting a key twice is left to the table's own
 * constraints. writePeriodCounts and writeSetting instead replace what is there, each deleting
 * first and then inserting as two separate statements.
 */
#include "store/school_rows.h"

#include "store/database.h"

namespace karvela::store {

void insertDay(Database& db, int dayid, std::string_view dayname) {
    db.exec("INSERT INTO daybd(dayid, dayname) VALUES(?1, ?2)", dayid, dayname);
}

// Deleting every row of jieshu first keeps the table at a single row holding the morning,
// afternoon and night counts. Repeated calls leave only the last counts.
void writePeriodCounts(Database& db, int mor, int aft, int nig) {
    db.exec("DELETE FROM jieshu");
    db.exec("INSERT INTO jieshu(mor, aft, nig) VALUES(?1, ?2, ?3)", mor, aft, nig);
}

void insertPeriodTime(Database& db, int jieid, std::string_view jietime, std::string_view jieName) {
    db.exec("INSERT INTO timebd(jieid, jietime, JieName) VALUES(?1, ?2, ?3)", jieid, jietime, jieName);
}

void insertGrade(Database& db, int64_t jiid, std::string_view jiname) {
    db.exec("INSERT INTO jibd(jiid, jiname) VALUES(?1, ?2)", jiid, jiname);
}

void insertClass(Database& db, int64_t banid, std::string_view banname, int64_t jiid) {
    // A new class is always stored unlocked, with islock set to 0. jiid is stored as given and
    // names its grade in jibd.
    db.exec("INSERT INTO banbd(banid, banname, jiid, islock) VALUES(?1, ?2, ?3, 0)", banid, banname, jiid);
}

void insertFixedFree(Database& db, const FixedFreeRow& row) {
    db.exec("INSERT INTO gudinbd(gudinid, gudinname, theday, thejie, theban) VALUES(?1, ?2, ?3, ?4, ?5)", row.gudinid,
            row.gudinname, row.theday, row.thejie, row.theban);
}

void insertRoom(Database& db, int64_t roomid, std::string_view roomname, int roomnum, int roomsize) {
    db.exec("INSERT INTO roombd(roomid, roomname, roomnum, roomsize) VALUES(?1, ?2, ?3, ?4)", roomid, roomname,
            roomnum, roomsize);
}

void insertSubject(Database& db, const SubjectRecord& row) {
    db.exec(
        "INSERT INTO kemubd(kemuid, kemuname, kemuname2, maxjie, lianpai, roomid, kemuqz, jdyz)"
        " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
        row.kemuid, row.kemuname, row.kemuname2, row.maxjie, row.lianpai, row.roomid, row.kemuqz, row.jdyz ? 1 : 0);
}

void insertWeeklyPeriods(Database& db, int64_t kemuid, int64_t banid, int jieshu) {
    db.exec("INSERT INTO kemujieshu(kemuid, banid, jieshu) VALUES(?1, ?2, ?3)", kemuid, banid, jieshu);
}

void insertTeacher(Database& db, int64_t teaid, std::string_view teaname, std::string_view teaname2) {
    // New teachers are always stored unlocked, with islock set to 0, as classes are.
    db.exec("INSERT INTO teabd(teaid, teaname, teaname2, islock) VALUES(?1, ?2, ?3, 0)", teaid, teaname, teaname2);
}

void insertAssignment(Database& db, const AssignmentRecord& row) {
    db.exec("INSERT INTO renkebd(difid, teaid, banid, keid, jieshu, heban) VALUES(?1, ?2, ?3, ?4, ?5, ?6)", row.difid,
            row.teaid, row.banid, row.keid, row.jieshu, row.heban);
}

void insertSubjectPreference(Database& db, int64_t kemuid, std::optional<int64_t> banid, int theday, int thejie,
                             int teshu) {
    db.exec("INSERT INTO teshuke(kemuid, banid, theday, thejie, teshu) VALUES(?1, ?2, ?3, ?4, ?5)", kemuid, banid,
            theday, thejie, teshu);
}

void insertTeacherPreference(Database& db, int64_t teaid, int theday, int thejie, int teshu) {
    db.exec("INSERT INTO teshutea(teaid, theday, thejie, teshu) VALUES(?1, ?2, ?3, ?4)", teaid, theday, thejie, teshu);
}

void insertLesson(Database& db, const LessonRecord& row) {
    db.exec(
        "INSERT INTO kechenbd(kechenid, theday, thejie, theban, thetea, theke, teshu, ishalf)"
        " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
        row.kechenid, row.theday, row.thejie, row.theban, row.thetea, row.theke, row.teshu, row.ishalf);
}

void writeSetting(Database& db, std::string_view setName, std::string_view setVar) {
    // Removing any row with this setName before inserting keeps one value per name. Writing the
    // same name twice leaves only the second value.
    db.exec("DELETE FROM setting WHERE setName=?1", setName);
    db.exec("INSERT INTO setting(setName, setVar) VALUES(?1, ?2)", setName, setVar);
}

}  // namespace karvela::store
