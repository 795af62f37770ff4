// SchoolBuilder: writes a small school into a fresh data file through the real
// store, for tests. Ids are given out 1..n in the order things are added.
//
//   SchoolBuilder b(home.path("s.kvx"));
//   b.weekdays({1,2,3,4,5}).periods(4, 3, 0).grade("初一", {"1班", "2班"});
//   std::string file = b.finish();   // closed and signed, ready to open
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "store/database.h"

namespace karvela::test {

class SchoolBuilder {
public:
    // Creates a fresh data file at `path` (base schema, upgraded) and keeps it open.
    explicit SchoolBuilder(std::string path);
    ~SchoolBuilder();

    SchoolBuilder& weekdays(const std::vector<int>& days);
    SchoolBuilder& periods(int mor, int aft, int nig);
    // Adds a grade with its classes; returns the builder. Class ids follow on.
    SchoolBuilder& grade(const std::string& name, const std::vector<std::string>& classes);
    // Adds a subject with the same weekly periods (tenths) in every class so far.
    SchoolBuilder& subject(const std::string& name, int tenthsPerClass, const std::string& shortName = "");
    SchoolBuilder& teacher(const std::string& name, const std::string& shortName = "");
    SchoolBuilder& assign(int teacher, int banid, int kemuid, int tenths, int heban = 0);
    SchoolBuilder& lesson(int weekday, int period, int banid, int teaid, int kemuid, int ishalf = 0);
    SchoolBuilder& fixedFree(int banid, int weekday, int period, const std::string& label);
    // Adds a user (type 1 operator, 2 viewer); the password is stored as its hash.
    SchoolBuilder& user(const std::string& name, const std::string& password, int type);
    // A subject preference; banid 0 stores the whole-school row (banid NULL).
    SchoolBuilder& subjectPreference(int kemuid, int banid, int weekday, int period, int level);
    SchoolBuilder& teacherPreference(int teaid, int weekday, int period, int level);
    // A shared room; ids follow on from 1.
    SchoolBuilder& room(const std::string& name, int count = 1, int size = 1);

    // The standard fixture: Monday to Friday, 4+3+0 periods, two grades of three
    // classes, 语文/数学/英语 with 5/5/4 periods, three teachers teaching them.
    SchoolBuilder& standardSchool();

    store::Database& db() { return *db_; }
    int classCount() const { return classes_; }
    // Closes the connection and signs the file; returns its path.
    std::string finish();
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::unique_ptr<store::Database> db_;
    int grades_ = 0, classes_ = 0, subjects_ = 0, teachers_ = 0, lessons_ = 0, users_ = 0, rooms_ = 0;
};

}  // namespace karvela::test
