/*
 * Keeps an in-memory copy of the renkebd assignments and their combined-class groups, so classes
 * of one teacher's subject can be grouped before anything is written. load fills the name tables,
 * entries, groups and course list. chooseCourse narrows candidates(), setTicked collects
 * candidates up to kMaxHebanClasses, check runs TestHeban on them, and combine turns the ticked
 * entries into a new group; dissolve takes one apart. Entries name their group by id in
 * Entry::group, groups list their entries by index, and every method that changes one side also
 * changes the other. store writes the groups in one transaction and then runs the combined-class
 * repair.
 */
#include "model/editors/heban_editor.h"

#include <algorithm>
#include <map>
#include <set>

#include "common/text.h"
#include "model/editors/combined_class_repair.h"
#include "model/editors/editor_save.h"
#include "store/database.h"

namespace karvela::model {

// Each test returns at its first failure, so the order decides which message wins. For example,
// two half-period entries of different teachers get the teacher message, not the half-period one.
std::string TestHeban(const std::vector<Assignment>& ticked) {
    // jieshu is in tenths, so 5 or 25 counts as a half period and 10 or 30 does not.
    auto half = [](const Assignment& a) { return a.jieshu % 10 != 0; };
    if (ticked.empty()) return "←勾选合班班级";
    // A single ticked entry never combines; a half-period one gets the message that names both
    // problems.
    if (ticked.size() == 1) return half(ticked.front()) ? "至少选择两个班\n半节课不能合班" : "←至少选两个班";
    const Assignment& first = ticked.front();
    auto any = [&](auto test) { return std::any_of(ticked.begin(), ticked.end(), test); };
    if (any([&](const Assignment& a) { return a.tea != first.tea; })) return "非同一教师";
    std::set<int> classes;
    // The set fills while any_of walks the entries, so the first repeated class id stops the walk.
    if (any([&](const Assignment& a) { return !classes.insert(a.ban).second; })) return "同班不需合班";
    if (any(half)) return "半节课不能合班";
    // Every entry has already passed the half check, so the values compared here are whole
    // periods, such as 20 and 30.
    if (any([&](const Assignment& a) { return a.jieshu != first.jieshu; })) return "节数不一致";
    return kHebanMayCombine;
}

namespace {

// Builds a table indexed by id, with slot 0 left empty. Ids outside 1..100000 are skipped, gaps
// stay as empty strings, and a repeated id keeps the text of the last row read.
std::vector<std::string> readNames(store::Database& db, const char* sql) {
    std::vector<std::string> names(1);
    auto st = db.prepare(sql);
    while (st.next()) {
        const int64_t id = st.integer(0);
        if (id < 1 || id > 100000) continue;
        // The table grows only when needed. For example, ids 1 and 5 give size 6, with slots 2..4
        // empty.
        if (names.size() <= static_cast<std::size_t>(id)) names.resize(static_cast<std::size_t>(id) + 1);
        names[static_cast<std::size_t>(id)] = st.text(1);
    }
    return names;
}

}  // namespace

void HebanEditor::load(store::Database& db) {
    *this = HebanEditor();
    teaNames_ = readNames(db, "SELECT teaid, teaname FROM teabd");
    banNames_ = readNames(db, "SELECT banid, banname FROM banbd");
    keNames_ = readNames(db, "SELECT kemuid, kemuname FROM kemubd");
    std::map<int, int> groupOf;  // heban -> index in groups_
    auto st = db.prepare("SELECT rowid, teaid, banid, keid, jieshu, heban FROM renkebd ORDER BY rowid");
    while (st.next()) {
        Entry e{st.integer(0), static_cast<int>(st.integer(1)), static_cast<int>(st.integer(2)),
                static_cast<int>(st.integer(3)), static_cast<int>(st.integer(4)), 0};
        // A row with any non-positive id or period count is left out, so group member indexes
        // refer only to kept rows.
        if (e.tea <= 0 || e.ban <= 0 || e.ke <= 0 || e.jieshu <= 0) continue;
        const int heban = static_cast<int>(st.integer(5));
        const int index = static_cast<int>(entries_.size());
        if (heban > 0) {
            // The first row with a given heban creates its group; later rows with the same number
            // join it through groupOf.
            auto [it, added] = groupOf.try_emplace(heban, static_cast<int>(groups_.size()));
            if (added) groups_.push_back({heban, false, {}});
            groups_[it->second].members.push_back(index);
            e.group = heban;
            // Keeps the ids that combine hands out above every loaded id. For example, heban
            // values 3 and 7 give a nextGroupId_ of 8.
            nextGroupId_ = std::max(nextGroupId_, heban + 1);
        }
        entries_.push_back(e);
    }
    // Groups are created in the order they first appear; sorting by id makes store number them in
    // heban order. After the sort the indexes in groupOf are stale, and they are not used again.
    std::sort(groups_.begin(), groups_.end(), [](const Group& a, const Group& b) { return a.id < b.id; });
    std::set<std::pair<int, int>> seen;
    for (const Entry& e : entries_)
        if (seen.insert({e.tea, e.ke}).second) courses_.push_back({e.tea, e.ke});
    std::sort(courses_.begin(), courses_.end(),
              [](const Course& a, const Course& b) { return std::pair(a.tea, a.ke) < std::pair(b.tea, b.ke); });
}

std::string HebanEditor::name(const std::vector<std::string>& names, int id) const {
    return id > 0 && id < static_cast<int>(names.size()) ? names[id] : std::string();
}

std::string HebanEditor::courseText(int course) const {
    const Course& c = courses_.at(course);
    return name(teaNames_, c.tea) + "：" + name(keNames_, c.ke);
}

void HebanEditor::chooseCourse(int course) {
    // Any course out of range counts as none. The ticks are dropped because they belong to the
    // previous course.
    course_ = course >= 0 && course < static_cast<int>(courses_.size()) ? course : -1;
    ticked_.clear();
}

std::vector<int> HebanEditor::candidates() const {
    std::vector<int> out;
    if (course_ < 0) return out;
    const Course& c = courses_[course_];
    for (int i = 0; i < static_cast<int>(entries_.size()); ++i)
        if (entries_[i].tea == c.tea && entries_[i].ke == c.ke && entries_[i].group == 0) out.push_back(i);
    return out;
}

std::string HebanEditor::entryText(int entry) const {
    const Entry& e = entries_.at(entry);
    return name(banNames_, e.ban) + "（" + formatTenths(e.jieshu) + "）";
}

Status HebanEditor::setTicked(int entry, bool ticked) {
    const std::vector<int> open = candidates();
    // Checked against candidates() on every call, so an entry index left over from a course change
    // or a combine is cancelled instead of ticked.
    if (std::find(open.begin(), open.end(), entry) == open.end()) return cancelledByUser();
    auto it = std::find(ticked_.begin(), ticked_.end(), entry);
    if (!ticked) {
        if (it != ticked_.end()) ticked_.erase(it);
        return Status::ok();
    }
    // Ticking an entry twice does nothing and does not count against the limit.
    if (it != ticked_.end()) return Status::ok();
    if (static_cast<int>(ticked_.size()) >= kMaxHebanClasses) return refuse(kHebanTooMany);
    ticked_.push_back(entry);
    return Status::ok();
}

bool HebanEditor::isTicked(int entry) const {
    return std::find(ticked_.begin(), ticked_.end(), entry) != ticked_.end();
}

std::string HebanEditor::check() const {
    std::vector<Assignment> ticked;
    for (int i : ticked_) {
        const Entry& e = entries_[i];
        ticked.push_back({e.tea, e.ban, e.ke, e.jieshu, 0});
    }
    return TestHeban(ticked);
}

Status HebanEditor::combine() {
    // check() runs again here, so the decision rests on the current ticks rather than on the
    // message last shown.
    if (const std::string text = check(); text != kHebanMayCombine) return refuse(text);
    // The member order is the tick order. The id comes from nextGroupId_, so it cannot clash with
    // a loaded heban.
    Group g{nextGroupId_++, true, ticked_};
    for (int i : g.members) entries_[i].group = g.id;
    groups_.push_back(std::move(g));
    ticked_.clear();
    modified_ = true;
    return Status::ok();
}

void HebanEditor::dissolve(int index) {
    if (index < 0 || index >= static_cast<int>(groups_.size())) return;
    // Clearing the members' group first makes them candidates again. Groups after this one shift
    // down by one index.
    for (int i : groups_[index].members) entries_[i].group = 0;
    groups_.erase(groups_.begin() + index);
    modified_ = true;
}

std::string HebanEditor::groupText(int index) const {
    const Group& g = groups_.at(index);
    // The teacher name comes from the first member. Every group has at least one member: combine
    // needs two, and load creates a group only while adding a member to it.
    std::string text = name(teaNames_, entries_[g.members.front()].tea) + "：";
    for (std::size_t m = 0; m < g.members.size(); ++m) {
        if (m > 0) text += "、";
        text += entryText(g.members[m]);
    }
    return text;
}

Result<bool> HebanEditor::store(store::Database& db) const {
    bool parked = false;
    const Status st = saveInTransaction(db, [&] {
        // Clearing every heban first means dissolved groups and single-member groups need no
        // statement of their own.
        db.exec("UPDATE renkebd SET heban=0");
        auto mark = db.prepare("UPDATE renkebd SET heban=?1 WHERE rowid=?2");
        auto unplace = db.prepare("DELETE FROM kechenbd WHERE thetea=?1 AND theban=?2 AND theke=?3");
        int number = 0;
        for (const Group& g : groups_) {
            if (g.members.size() < 2) continue;  // a lone member is a plain assignment
            // Stored numbers run 1..n over the written groups, not over the in-memory ids. For
            // example, groups 3, 7 and 8, where 7 has one member, are stored as 1 and 2.
            ++number;
            for (int i : g.members) {
                mark.bindAll(number, entries_[i].rowid).run();
                mark.reset();
            }
            // Only groups made since load delete their members' placed lessons; loaded groups keep
            // theirs.
            if (!g.isNew) continue;
            for (int i : g.members) {
                const Entry& e = entries_[i];
                unplace.bindAll(e.tea, e.ban, e.ke).run();
                if (db.changes() > 0) parked = true;
                unplace.reset();
            }
        }
        // The repair runs inside the same transaction, so a failure there also rolls back the
        // group writes.
        CheckHeban(db);
        if (ClearErrHeban(db)) parked = true;
    });
    if (!st) return st.refusal();
    return parked;
}

}  // namespace karvela::model
