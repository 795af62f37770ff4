#include "support/school_builder.h"

#include <stdexcept>

#include "store/data_file.h"
#include "store/password_hash.h"

namespace karvela::test {

using store::Database;

SchoolBuilder::SchoolBuilder(std::string path) : path_(std::move(path)) {
    if (Status st = store::createFreshDataFile(path_); !st) throw std::runtime_error(st.message());
    if (Status st = store::uncrypMDB(path_); !st) throw std::runtime_error(st.message());
    auto db = Database::open(path_);
    if (!db) throw std::runtime_error(db.message());
    db_ = std::move(*db);
    // Building a fixture needs no durability; the code under test opens its own connections.
    db_->execScript("PRAGMA synchronous=OFF");
}

SchoolBuilder::~SchoolBuilder() {
    if (db_) finish();
}

SchoolBuilder& SchoolBuilder::weekdays(const std::vector<int>& days) {
    static const char* names[] = {"", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期日"};
    for (int d : days) db_->exec("INSERT INTO daybd(dayid, dayname) VALUES(?1, ?2)", d, names[d]);
    return *this;
}

SchoolBuilder& SchoolBuilder::periods(int mor, int aft, int nig) {
    db_->exec("DELETE FROM jieshu");
    db_->exec("INSERT INTO jieshu(mor, aft, nig) VALUES(?1, ?2, ?3)", mor, aft, nig);
    return *this;
}

SchoolBuilder& SchoolBuilder::grade(const std::string& name, const std::vector<std::string>& classes) {
    ++grades_;
    db_->exec("INSERT INTO jibd(jiid, jiname) VALUES(?1, ?2)", grades_, name);
    for (const auto& c : classes) {
        ++classes_;
        db_->exec("INSERT INTO banbd(banid, banname, jiid, islock) VALUES(?1, ?2, ?3, 0)", classes_, c, grades_);
    }
    return *this;
}

SchoolBuilder& SchoolBuilder::subject(const std::string& name, int tenthsPerClass, const std::string& shortName) {
    ++subjects_;
    db_->exec(
        "INSERT INTO kemubd(kemuid, kemuname, kemuname2, maxjie, lianpai, roomid, kemuqz, jdyz)"
        " VALUES(?1, ?2, ?3, 0, 0, 0, 10, 0)",
        subjects_, name, shortName);
    for (int b = 1; b <= classes_; ++b)
        db_->exec("INSERT INTO kemujieshu(kemuid, banid, jieshu) VALUES(?1, ?2, ?3)", subjects_, b, tenthsPerClass);
    return *this;
}

SchoolBuilder& SchoolBuilder::teacher(const std::string& name, const std::string& shortName) {
    ++teachers_;
    db_->exec("INSERT INTO teabd(teaid, teaname, teaname2, islock) VALUES(?1, ?2, ?3, 0)", teachers_, name,
              shortName);
    return *this;
}

SchoolBuilder& SchoolBuilder::assign(int teacher, int banid, int kemuid, int tenths, int heban) {
    const int64_t difid = db_->rowCount("renkebd");
    db_->exec("INSERT INTO renkebd(difid, teaid, banid, keid, jieshu, heban) VALUES(?1, ?2, ?3, ?4, ?5, ?6)", difid,
              teacher, banid, kemuid, tenths, heban);
    return *this;
}

SchoolBuilder& SchoolBuilder::lesson(int weekday, int period, int banid, int teaid, int kemuid, int ishalf) {
    ++lessons_;
    db_->exec(
        "INSERT INTO kechenbd(kechenid, theday, thejie, theban, thetea, theke, teshu, ishalf)"
        " VALUES(?1, ?2, ?3, ?4, ?5, ?6, 0, ?7)",
        lessons_, weekday, period, banid, teaid, kemuid, ishalf);
    return *this;
}

SchoolBuilder& SchoolBuilder::fixedFree(int banid, int weekday, int period, const std::string& label) {
    db_->exec("INSERT INTO gudinbd(gudinid, gudinname, theday, thejie, theban) VALUES(?1, ?2, ?3, ?4, ?5)",
              db_->rowCount("gudinbd") + 1, label, weekday, period, banid);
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
    db_->exec("INSERT INTO teshuke(kemuid, banid, theday, thejie, teshu) VALUES(?1, ?2, ?3, ?4, ?5)", kemuid,
              banid == 0 ? std::optional<int64_t>() : std::optional<int64_t>(banid), weekday, period, level);
    return *this;
}

SchoolBuilder& SchoolBuilder::teacherPreference(int teaid, int weekday, int period, int level) {
    db_->exec("INSERT INTO teshutea(teaid, theday, thejie, teshu) VALUES(?1, ?2, ?3, ?4)", teaid, weekday, period,
              level);
    return *this;
}

SchoolBuilder& SchoolBuilder::room(const std::string& name, int count, int size) {
    ++rooms_;
    db_->exec("INSERT INTO roombd(roomid, roomname, roomnum, roomsize) VALUES(?1, ?2, ?3, ?4)", rooms_, name, count,
              size);
    return *this;
}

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
    db_.reset();
    if (Status st = store::encrypMDB(path_); !st) throw std::runtime_error(st.message());
    return path_;
}

}  // namespace karvela::test
