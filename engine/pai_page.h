// What the scheduling tab "5.自动排课" shows before a run, without its widgets:
// the class list ("全校" first, then every class by grade), the grades of the
// grade menu, the stored run options and the subjects that keep pace in a
// grade; and ClassChoice, the check boxes of the class list with their rules.
#pragma once

#include <string>
#include <vector>

#include "engine/run_options.h"

namespace karvela::store {
class Database;
}
namespace karvela::model {
struct SchoolModel;
}

namespace karvela::engine {

struct PaiPageClass {
    int banid = 0;
    int jiid = 0;
    std::string name;
};

struct PaiPageGrade {
    int jiid = 0;
    std::string name;
};

struct PaiPage {
    std::vector<PaiPageClass> classes;  // "select * from banbd order by jiid,banid"
    std::vector<PaiPageGrade> grades;   // by jiid
    RunOptions options;                 // the four modes of PaiOpt; no row: the first choice of its group
    int jdyzSubjects = 0;               // subjects with KemuJdyz set
};

// Reads the page from the file and the loaded model (subjects loaded). Throws
// store::DatabaseError.
PaiPage loadPaiPage(store::Database& db, const model::SchoolModel& m);

// The text of lblJdyz for `count` subjects that keep pace.
std::string jdyzLabel(int count);

// The check boxes of the class list: item 0 is "全校", items 1..n the classes
// in list order. Every item starts checked. Item 0 is checked exactly when
// every class item is.
class ClassChoice {
public:
    explicit ClassChoice(int classCount = 0);

    int size() const { return static_cast<int>(checks_.size()); }
    bool checked(int item) const { return checks_.at(static_cast<std::size_t>(item)); }
    // A click on the check box of `item`: toggles it; item 0 sets every item to
    // its new state. Out of range: nothing.
    void toggle(int item);
    void setAll(bool on);
    // Unchecks everything, then checks the class items listed (a grade entry).
    void checkOnly(const std::vector<int>& items);
    // The class items (1..n) that are checked, in order.
    std::vector<int> checkedItems() const;

private:
    void syncWholeSchool();
    std::vector<bool> checks_;
};

}  // namespace karvela::engine
