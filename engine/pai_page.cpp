/*
 * Builds what the scheduling page shows from the database and the loaded model: the classes, the
 * grades, the stored options and a count of pace-keeping subjects. ClassChoice holds one flag per
 * list item and keeps item 0 equal to "every class checked".
 */
#include "engine/pai_page.h"

#include <algorithm>

#include "model/school_model.h"
#include "store/database.h"

namespace karvela::engine {

PaiPage loadPaiPage(store::Database& db, const model::SchoolModel& m) {
    PaiPage page;
    {
        // Sorted by grade, then by class id, so each grade's classes sit together.
        auto st = db.prepare("SELECT banid, jiid, banname FROM banbd ORDER BY jiid, banid");
        while (st.next())
            page.classes.push_back({static_cast<int>(st.integer(0)), static_cast<int>(st.integer(1)), st.text(2)});
    }
    // Grade 0 is skipped, and the bound stops at the end of JiName when MaxJiID runs past it.
    for (int j = 1; j <= m.MaxJiID && j < static_cast<int>(m.JiName.size()); ++j)
        page.grades.push_back({j, m.JiName[static_cast<std::size_t>(j)]});
    readPaiOpt(db, page.options);
    for (int k = 1; k <= m.KemuOldNum && k < static_cast<int>(m.KemuJdyz.size()); ++k)
        if (m.KemuJdyz[static_cast<std::size_t>(k)] != 0) ++page.jdyzSubjects;
    return page;
}

std::string jdyzLabel(int count) {
    if (count <= 0) return "科目\"同级进度一致\"（没有课程需一致）  设置...";
    return "科目\"同级进度一致\"（有" + std::to_string(count) + "个科目）  设置...";
}

// A negative count is treated as zero; the extra entry is item 0, and every item starts checked.
ClassChoice::ClassChoice(int classCount) : checks_(static_cast<std::size_t>(std::max(0, classCount)) + 1, true) {}

void ClassChoice::toggle(int item) {
    if (item < 0 || item >= size()) return;
    const bool on = !checks_[static_cast<std::size_t>(item)];
    // Item 0 sets every item to its own new state, so "全校" and all classes flip together.
    if (item == 0) return setAll(on);
    checks_[static_cast<std::size_t>(item)] = on;
    syncWholeSchool();
}

void ClassChoice::setAll(bool on) { std::fill(checks_.begin(), checks_.end(), on); }

void ClassChoice::checkOnly(const std::vector<int>& items) {
    setAll(false);
    for (int i : items)
        if (i >= 1 && i < size()) checks_[static_cast<std::size_t>(i)] = true;
    syncWholeSchool();
}

std::vector<int> ClassChoice::checkedItems() const {
    std::vector<int> items;
    for (int i = 1; i < size(); ++i)
        if (checks_[static_cast<std::size_t>(i)]) items.push_back(i);
    return items;
}

void ClassChoice::syncWholeSchool() {
    // With no classes at all, "全校" keeps its state.
    if (size() < 2) return;
    // Example: with three classes, unchecking class 2 also unchecks item 0, and checking it again
    // re-checks item 0.
    checks_[0] = std::all_of(checks_.begin() + 1, checks_.end(), [](bool b) { return b; });
}

}  // namespace karvela::engine
