/*
 * Builds a test school by writing each call straight into an open store database, so the rows
 * exist as soon as the call returns. The constructor creates a fresh data file, runs uncrypMDB on
 * it and keeps one connection in db_. Every adder writes through that connection, and per-kind
 * counters supply the next id. finish closes the connection and runs encrypMDB, and the destructor
 * calls it if the test did not. Order matters: subject() only gives weekly periods to classes that
 * already exist, so grades must come before subjects.
 */
#include "support/school_builder.h"

#include <stdexcept>

#include "store/data_file.h"
#include "store/password_hash.h"
#include "store/school_rows.h"

namespace karvela::test {

using store::Database;

SchoolBuilder::SchoolBuilder(std::string path) : path_(std::move(path)) {
    // Each setup step throws std::runtime_error with the store's message, so a broken fixture
    // fails at construction instead of inside the test body.
    if (Status st = store::createFreshDataFile(path_); !st) throw std::runtime_error(st.message());
    if (Status st = store::uncrypMDB(path_); !st) throw std::runtime_error(st.message());
    auto db = Database::open(path_);
    if (!db) throw std::runtime_error(db.message());
    db_ = std::move(*db);
    // Building a fixture needs no durability; the code under test opens its own connections.
    db_->execScript("PRAGMA synchronous=OFF");
}

// finish empties db_, so after an explicit finish the destructor does nothing and encrypMDB is not
// run a second time.
SchoolBuilder::~SchoolBuilder() {
    if (db_) finish();
}

SchoolBuilder& SchoolBuilder::weekdays(const std::vector<int>& days) {
    // Day numbers index the table directly: 1 gives 星期一 and 7 gives 星期日, and slot 0 is unused.
    static const char* names[] = {"", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期日"};
    for (int d : days) store::insertDay(*db_, d, names[d]);
    return *this;
}

SchoolBuilder& SchoolBuilder::periods(int mor, int aft, int nig) {
    store::writePeriodCounts(*db_, mor, aft, nig);
    return *this;
}

SchoolBuilder& SchoolBuilder::grade(const std::string& name, const std::vector<std::string>& classes) {
    // Grade and class ids run across calls: with grade("初一", 3 classes) then grade("初二", 3
    // classes), 初二 gets id 2 and its classes get ids 4..6.
    ++grades_;
    store::insertGrade(*db_, grades_, name);
    for (const auto& c : classes) {
        ++classes_;
        store::insertClass(*db_, classes_, c, grades_);
    }
    return *this;
}

SchoolBuilder& SchoolBuilder::subject(const std::string& name, int tenthsPerClass, const std::string& shortName) {
    ++subjects_;
    store::insertSubject(*db_, {.kemuid = subjects_, .kemuname = name, .kemuname2 = shortName});
    // Only classes added so far get a weekly-periods row; a class from a later grade() call gets
    // none for this subject.
    for (int b = 1; b <= classes_; ++b) store::insertWeeklyPeriods(*db_, subjects_, b, tenthsPerClass);
    return *this;
}

SchoolBuilder& SchoolBuilder::teacher(const std::string& name, const std::string& shortName) {
    ++teachers_;
    store::insertTeacher(*db_, teachers_, name, shortName);
    return *this;
}

SchoolBuilder& SchoolBuilder::assign(int teacher, int banid, int kemuid, int tenths, int heban) {
    // difid is the table's current row count, so on an empty renkebd the first assignment gets 0
    // and the next gets 1, unlike the other ids, which start at 1.
    const int64_t difid = db_->rowCount("renkebd");
    store::insertAssignment(
        *db_, {.difid = difid, .teaid = teacher, .banid = banid, .keid = kemuid, .jieshu = tenths, .heban = heban});
    return *this;
}

SchoolBuilder& SchoolBuilder::lesson(int weekday, int period, int banid, int teaid, int kemuid, int ishalf) {
    ++lessons_;
    store::insertLesson(*db_, {.kechenid = lessons_,
                               .theday = weekday,
                               .thejie = period,
                               .theban = banid,
                               .thetea = teaid,
                               .theke = kemuid,
                               .ishalf = ishalf});
    return *this;
}

SchoolBuilder& SchoolBuilder::fixedFree(int banid, int weekday, int period, const std::string& label) {
    // The id is the row count plus one, so it continues after whatever rows gudinbd already holds.
    store::insertFixedFree(*db_, {.gudinid = db_->rowCount("gudinbd") + 1,
                                  .gudinname = label,
                                  .theday = weekday,
                                  .thejie = period,
                                  .theban = banid});
    return *this;
}

SchoolBuilder& SchoolBuilder::user(const std::string& name, const std::string& password, int type) {
    ++users_;
    // Stored the way the program stores it: as a hash, never as typed.
    auto hash = store::hashPassword(password);
    if (!hash) throw std::runtime_error(hash.message());
    db_->exec("INSERT INTO userbd(userid, username, password, usertype) VALUES(?1, ?2, ?3, ?4)", users_, name, *hash,
              type);
    return *this;
}

SchoolBuilder& SchoolBuilder::subjectPreference(int kemuid, int banid, int weekday, int period, int level) {
    // A banid of 0 becomes an empty optional, stored as NULL for the whole-school row; any other
    // banid is stored as given.
    store::insertSubjectPreference(*db_, kemuid, banid == 0 ? std::optional<int64_t>() : std::optional<int64_t>(banid),
                                   weekday, period, level);
    return *this;
}

SchoolBuilder& SchoolBuilder::teacherPreference(int teaid, int weekday, int period, int level) {
    store::insertTeacherPreference(*db_, teaid, weekday, period, level);
    return *this;
}

SchoolBuilder& SchoolBuilder::room(const std::string& name, int count, int size) {
    ++rooms_;
    store::insertRoom(*db_, rooms_, name, count, size);
    return *this;
}

// Uses fixed ids: subjects 1..3, teachers 1..3 and classes 1..6. It therefore assumes a fresh
// builder, or the assignments would point at other rows.
SchoolBuilder& SchoolBuilder::standardSchool() {
    weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0);
    grade("初一", {"1班", "2班", "3班"}).grade("初二", {"1班", "2班", "3班"});
    subject("语文", 50, "语").subject("数学", 50, "数").subject("英语", 40, "英");
    teacher("王老师", "王").teacher("李老师", "李").teacher("张老师", "张");
    for (int b = 1; b <= 6; ++b) {
        assign(1, b, 1, 50);
        assign(2, b, 2, 50);
        assign(3, b, 3, 40);
    }
    return *this;
}

std::string SchoolBuilder::finish() {
    // The connection is closed before encrypMDB works on the file. After this, db() and the adders
    // must not be used, since db_ is empty.
    db_.reset();
    if (Status st = store::encrypMDB(path_); !st) throw std::runtime_error(st.message());
    return path_;
}

}  // namespace karvela::test
