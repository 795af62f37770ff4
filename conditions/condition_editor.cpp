/*
 * Reads, writes, lists and deletes the custom scheduling conditions stored across five kinds of
 * tables: counting rules in PaiOptJie and PaiOptDay, teacher pairs in teaman and teawife, and
 * subject pairs in KemuXorBd and KemuNearBd. Each stored condition is named by a key of a
 * three-letter prefix plus its id, which splitKey parses and which list, LoadPaiOpt, captionOf,
 * save and remove all pass around. A save runs validate (session permission, then checkForm, then
 * that the edited key still exists) before one transaction that deletes the edited condition and
 * inserts the new rows under the smallest free id. Captions are built from the session model's
 * name tables, and a missing name falls back to the id's digits.
 */
#include "conditions/condition_editor.h"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

#include "model/school_model.h"
#include "session/session.h"
#include "store/database.h"

namespace karvela::conditions {

namespace {

// Indexes 0..2 of a period rule's placeIndex; placeItems puts these before the period names, so
// combo index and placeIndex match.
constexpr const char* kHalfDays[3] = {"上午", "下午", "晚上"};
// Subject pair ids run 1..400, so freePairId offers odd ids 1..399 and finds at most 200 free
// pairs of each kind.
constexpr int kMaxPairId = 400;

// Index 0 and out-of-range ids fall back to the number, so a deleted or unnamed object still shows
// something in a caption.
std::string nameOf(const std::vector<std::string>& names, int id) {
    if (id >= 1 && id < static_cast<int>(names.size()) && !names[id].empty()) return names[id];
    return std::to_string(id);
}

// Example: ids {2, 5} with names "A" and "B" give "A、B"; an empty list gives "".
std::string joined(const std::vector<std::string>& names, const std::vector<int>& ids) {
    std::string s;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i) s += "、";
        s += nameOf(names, ids[i]);
    }
    return s;
}

// `unit` is "次" for period rules and "节" for day rules; Never ignores both n and unit.
std::string countText(CountKind kind, int n, const char* unit) {
    switch (kind) {
        case CountKind::Never: return "不排";
        case CountKind::AtMost: return "最多上" + std::to_string(n) + unit;
        case CountKind::Exact: return "固定上" + std::to_string(n) + unit;
        case CountKind::AtLeast: return "最少上" + std::to_string(n) + unit;
    }
    return {};
}

// placeIndex 0..2 (half days) are stored as theJie 101..103, and index i >= 3 as period i - 2.
// Examples: index 1 -> 102, index 4 -> period 2. placeIndexOf reverses it: 102 -> 1, 2 -> 4.
int theJieOf(int placeIndex) { return placeIndex < 3 ? 101 + placeIndex : placeIndex - 2; }
int placeIndexOf(int theJie) { return theJie > 100 ? theJie - 101 : theJie + 2; }

std::string placeText(const model::SchoolModel& m, int placeIndex, CountKind kind) {
    const bool never = kind == CountKind::Never;
    // A Never rule drops the "整个星期" prefix: "上午不排" against "整个星期上午最多上2次".
    if (placeIndex < 3) return (never ? std::string() : std::string("整个星期")) + kHalfDays[placeIndex];
    const int period = placeIndex - 2;
    // Period names already read "第n节" by default, so the place is "整个星期" + the name.
    const std::string name = period >= 1 && period <= model::kMaxPeriodsPerDay
                                 ? m.JieName[period]
                                 : "第" + std::to_string(period) + "节";
    return never ? name : "整个星期" + name;
}

std::string dayText(const model::SchoolModel& m, int weekday) {
    // Weekday 0, and any value outside 1..7, reads as "每天".
    return weekday >= 1 && weekday <= 7 ? m.WeekName[weekday] : std::string("每天");
}

void addUnique(std::vector<int>& ids, int id) {
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
}

// A refusal raised inside a save's transaction: rolls it back, its text is the message.
struct Refused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The key's kind and number: "Jie12" -> ("Jie", 12). False when malformed.
bool splitKey(const std::string& key, std::string& prefix, int& n) {
    // The shortest key is the three-letter prefix plus one digit, so the digit part is never empty
    // below.
    if (key.size() < 4) return false;
    prefix = key.substr(0, 3);
    const std::string digits = key.substr(3);
    // At most nine digits keeps std::stoi inside int range; signs and other characters are refused
    // here.
    if (digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    n = std::stoi(digits);
    // The number is parsed before the prefix is checked, so n is written even when the result is
    // false.
    return prefix == "Jie" || prefix == "Day" || prefix == "Tea" || prefix == "Kmd" || prefix == "Kmn";
}

// Names the table and id column of one subject pair kind, substituted into SQL patterns by sqlOf.
struct PairTable {
    const char* table;
    const char* idColumn;
};
constexpr PairTable kXor{"KemuXorBd", "XorId"};
constexpr PairTable kNear{"KemuNearBd", "NearId"};

std::string sqlOf(const PairTable& t, const std::string& pattern) {
    std::string s = pattern;
    // Every "{T}" and then every "{I}" is replaced, so a pattern may use each several times.
    for (std::size_t p; (p = s.find("{T}")) != std::string::npos;) s.replace(p, 3, t.table);
    for (std::size_t p; (p = s.find("{I}")) != std::string::npos;) s.replace(p, 3, t.idColumn);
    return s;
}

// The complete pairs the engine reads: first id (odd, <= 399) -> (subject at i, subject at i + 1).
std::map<int, std::pair<int, int>> readSubjectPairs(store::Database& db, const PairTable& t) {
    // Rows with a NULL subject are dropped before pairing, so their partner becomes unpaired and
    // the pair is not returned.
    std::map<int, int> byId;
    auto st = db.prepare(sqlOf(t, "SELECT {I}, KemuId FROM {T} WHERE {I} BETWEEN 1 AND 400 ORDER BY {I}"));
    while (st.next())
        if (!st.isNull(1)) byId[static_cast<int>(st.integer(0))] = static_cast<int>(st.integer(1));
    std::map<int, std::pair<int, int>> pairs;
    for (const auto& [id, k] : byId) {
        // Only odd ids start a pair. Example: rows 5 -> 3 and 6 -> 7 give pairs[5] = {3, 7}; a
        // lone row 9 gives nothing.
        if (id % 2 == 0) continue;
        auto partner = byId.find(id + 1);
        if (partner != byId.end() && k > 0 && partner->second > 0) pairs[id] = {k, partner->second};
    }
    return pairs;
}

struct StoredRule {
    bool found = false;
    int place = 0;  // theJie or theDay
    int theNum = 0;
    RuleObjects objects;
};

// Place and count come from the first row only; later rows of the same OptId add objects alone.
// Subject rows with a NULL BanId mark the rule whole-school; rows with neither subject nor teacher
// add nothing.
StoredRule readRule(store::Database& db, bool period, int optId) {
    StoredRule r;
    auto st = db.prepare(period ? "SELECT KeId, BanId, TeaId, theJie, theNum FROM PaiOptJie WHERE OptId=?1 "
                                  "ORDER BY KeId, BanId, TeaId"
                                : "SELECT KeId, BanId, TeaId, theDay, theNum FROM PaiOptDay WHERE OptId=?1 "
                                  "ORDER BY KeId, BanId, TeaId");
    st.bind(1, optId);
    while (st.next()) {
        if (!r.found) {
            r.found = true;
            r.place = static_cast<int>(st.integer(3));
            r.theNum = static_cast<int>(st.integer(4));
        }
        if (!st.isNull(0)) {
            addUnique(r.objects.subjects, static_cast<int>(st.integer(0)));
            if (st.isNull(1))
                r.objects.wholeSchool = true;
            else
                addUnique(r.objects.classes, static_cast<int>(st.integer(1)));
        } else if (!st.isNull(2)) {
            addUnique(r.objects.teachers, static_cast<int>(st.integer(2)));
        }
    }
    for (auto* ids : {&r.objects.classes, &r.objects.subjects, &r.objects.teachers}) std::sort(ids->begin(), ids->end());
    // A whole-school rule shows no classes even when some of its rows carry a BanId, matching what
    // pickedObjects produces.
    if (r.objects.wholeSchool) r.objects.classes.clear();
    return r;
}

// Returns the smallest positive id absent from the first column of `sql`. Example: used {1, 2, 4}
// gives 3; an empty table gives 1.
int smallestFree(store::Database& db, const char* sql) {
    std::set<int64_t> used;
    auto st = db.prepare(sql);
    while (st.next())
        if (!st.isNull(0)) used.insert(st.integer(0));
    int id = 1;
    while (used.count(id)) ++id;
    return id;
}

// The caption builders prefix the tab's title, so list entries of different kinds read apart.
std::string periodCaption(const model::SchoolModel& m, const RuleObjects& o, int placeIndex, CountKind kind, int n) {
    return "时段分布限制:" + objectText(m, o) + placeText(m, placeIndex, kind) + countText(kind, n, "次");
}
std::string dayCaption(const model::SchoolModel& m, const RuleObjects& o, int weekday, CountKind kind, int n) {
    return "各天节数限制:" + objectText(m, o) + dayText(m, weekday) + countText(kind, n, "节");
}
std::string teacherPairCaption(const model::SchoolModel& m, int a, int b) {
    return "教师互斥: \"" + nameOf(m.TeaName, a) + "\"与\"" + nameOf(m.TeaName, b) + "\"不在同一时间上课";
}
std::string sameDayCaption(const model::SchoolModel& m, int a, int b) {
    return "禁止两科排在同一天: \"" + nameOf(m.KemuName, a) + "\"与\"" + nameOf(m.KemuName, b) + "\"不排在同一天";
}
std::string notBeforeCaption(const model::SchoolModel& m, int a, int b) {
    return "禁止科目相邻: \"" + nameOf(m.KemuName, a) + "\"不排于\"" + nameOf(m.KemuName, b) + "\"前面";
}

// Deletes the stored condition `key` (nothing when it names nothing).
void deleteCondition(store::Database& db, const std::string& prefix, int n) {
    // A teacher pair is split over two tables sharing wmid, so both rows go.
    if (prefix == "Tea") {
        db.exec("DELETE FROM teaman WHERE wmid=?1", n);
        db.exec("DELETE FROM teawife WHERE wmid=?1", n);
    } else if (prefix == "Kmd" || prefix == "Kmn") {
        const PairTable& t = prefix == "Kmd" ? kXor : kNear;
        // A subject pair is deleted as both its rows, the odd id n and n + 1.
        db.exec(sqlOf(t, "DELETE FROM {T} WHERE {I}=?1 OR {I}=?2"), n, n + 1);
    } else if (prefix == "Jie") {
        db.exec("DELETE FROM PaiOptJie WHERE OptId=?1", n);
    } else if (prefix == "Day") {
        db.exec("DELETE FROM PaiOptDay WHERE OptId=?1", n);
    }
}

bool conditionExists(store::Database& db, const std::string& prefix, int n) {
    if (prefix == "Tea")
        return db.queryInt("SELECT count(*) FROM teaman, teawife WHERE teaman.wmid=?1 AND teawife.wmid=?1", n) > 0;
    // Uses the complete pairs only, so an id whose partner row is missing counts as absent.
    if (prefix == "Kmd" || prefix == "Kmn") return readSubjectPairs(db, prefix == "Kmd" ? kXor : kNear).count(n) > 0;
    if (prefix == "Jie") return db.queryInt("SELECT count(*) FROM PaiOptJie WHERE OptId=?1", n) > 0;
    if (prefix == "Day") return db.queryInt("SELECT count(*) FROM PaiOptDay WHERE OptId=?1", n) > 0;
    return false;
}

// Removes the rows whose partner id is missing, then returns the first odd id i
// with i and i + 1 both free (the next odd id after the largest when none).
int freePairId(store::Database& db, const PairTable& t) {
    std::set<int64_t> used;
    {
        auto st = db.prepare(sqlOf(t, "SELECT DISTINCT {I} FROM {T} WHERE {I} IS NOT NULL"));
        while (st.next()) used.insert(st.integer(0));
    }
    // Iterates over a copy because `used` is erased from inside the loop. The partner of an odd id
    // is id + 1, of an even id id - 1; ids below 1 are left alone.
    for (int64_t id : std::set<int64_t>(used)) {
        const int64_t partner = id % 2 != 0 ? id + 1 : id - 1;
        if (id >= 1 && !used.count(partner)) {
            db.exec(sqlOf(t, "DELETE FROM {T} WHERE {I}=?1"), id);
            used.erase(id);
        }
    }
    // Example: used {1, 2, 3, 6}. Rows 3 and 6 lack partners and are deleted, then 1 is taken and
    // 3 with 4 is free, so 3 is returned. -1 means all 200 pairs are in use; save turns that into
    // a refusal.
    for (int i = 1; i + 1 <= kMaxPairId; i += 2)
        if (!used.count(i) && !used.count(i + 1)) return i;
    return -1;
}

}  // namespace

// Examples: Exact 3 -> 3, AtMost 3 -> -3, AtLeast 2 -> 1002, Never -> 1000 with n ignored.
int encodeCount(CountKind kind, int n) {
    switch (kind) {
        case CountKind::Exact: return n;
        case CountKind::AtMost: return -n;
        case CountKind::AtLeast: return 1000 + n;
        case CountKind::Never: return 1000;
    }
    return n;
}

void decodeCount(int theNum, CountKind& kind, int& n) {
    // 1000 is checked before the > 1000 branch, so "never" is not read as "at least 0".
    if (theNum == 1000) {
        kind = CountKind::Never;
        n = 0;
    } else if (theNum > 1000) {
        kind = CountKind::AtLeast;
        n = theNum - 1000;
    } else if (theNum < 0) {
        kind = CountKind::AtMost;
        n = -theNum;
    } else {
        kind = CountKind::Exact;
        n = theNum;
    }
}

// Example: classes {1, 2} and one subject give "<class 1>、<class 2>的<subject>"; a whole-school
// rule gives "各班的<subject>". Teachers follow after another "、".
std::string objectText(const model::SchoolModel& m, const RuleObjects& o) {
    std::string s;
    if (!o.subjects.empty()) {
        s = o.wholeSchool ? std::string("各班的") : joined(m.BanName, o.classes) + "的";
        s += joined(m.KemuName, o.subjects);
    }
    if (!o.teachers.empty()) {
        if (!s.empty()) s += "、";
        s += joined(m.TeaName, o.teachers);
    }
    return s;
}

Result<RuleObjects> pickedObjects(bool teacherTab, bool wholeSchool, std::vector<int> classes,
                                  std::vector<int> subjects, std::vector<int> teachers) {
    // Sorts and drops repeats, so picking the same id twice stores one row for it.
    auto tidy = [](std::vector<int>& ids) {
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    };
    RuleObjects o;
    // On the teacher tab the class and subject arguments are ignored, so the result holds teachers
    // only.
    if (teacherTab) {
        if (teachers.empty()) return refuse("请选择教师");
        o.teachers = std::move(teachers);
        tidy(o.teachers);
        return o;
    }
    if (!wholeSchool && classes.empty()) return refuse("请选择班级");
    if (subjects.empty()) return refuse("请选择科目");
    o.wholeSchool = wholeSchool;
    // A whole-school pick keeps no classes even when some were checked.
    if (!wholeSchool) o.classes = std::move(classes);
    o.subjects = std::move(subjects);
    tidy(o.classes);
    tidy(o.subjects);
    return o;
}

std::string countWords(CountKind kind, int n, bool dayRule) { return countText(kind, n, dayRule ? "节" : "次"); }

std::vector<std::string> placeItems(const model::SchoolModel& m) {
    std::vector<std::string> items(std::begin(kHalfDays), std::end(kHalfDays));
    // One item per period of the day after the three half days, so item i is placeIndex i.
    for (int p = 1; p <= m.PeriodsPerDay(); ++p) items.push_back(m.JieName[p]);
    return items;
}
std::vector<std::string> periodCountItems() { return {"固定为", "最多为", "最少为", "不排"}; }
std::vector<std::string> dayCountItems() { return {"固定排", "最多排", "最少排", "不排"}; }
// Maps a day combo's index to its weekday: index 0 is 0 ("每天"), then only the weekdays DaySel
// marks as taught, in order.
std::vector<int> dayItemsWeekdays(const model::SchoolModel& m) {
    std::vector<int> days{0};
    for (int w = 1; w <= 7; ++w)
        if (m.DaySel[w]) days.push_back(w);
    return days;
}

ConditionEditor::ConditionEditor(session::Session& session) : session_(session) {}

// Entries come in the order teacher pairs, same-day pairs, neighbour pairs, period rules, day
// rules, each ascending by id.
std::vector<ConditionEntry> ConditionEditor::list() const {
    store::Database& db = *session_.db();
    const model::SchoolModel& m = session_.model();
    std::vector<ConditionEntry> entries;
    {
        // Only wmids present in both tables are listed, matching conditionExists.
        auto st = db.prepare(
            "SELECT teaman.wmid, teaman.man, teawife.wife FROM teaman, teawife WHERE teaman.wmid=teawife.wmid "
            "ORDER BY teaman.wmid");
        while (st.next()) {
            const int id = static_cast<int>(st.integer(0));
            entries.push_back({teacherPairCaption(m, static_cast<int>(st.integer(1)), static_cast<int>(st.integer(2))),
                               "Tea" + std::to_string(id), ConditionKind::TeacherPair});
        }
    }
    for (const auto& [id, pair] : readSubjectPairs(db, kXor))
        entries.push_back({sameDayCaption(m, pair.first, pair.second), "Kmd" + std::to_string(id), ConditionKind::SameDay});
    for (const auto& [id, pair] : readSubjectPairs(db, kNear))
        entries.push_back(
            {notBeforeCaption(m, pair.first, pair.second), "Kmn" + std::to_string(id), ConditionKind::NotBefore});
    // Each distinct OptId becomes one entry, and its caption is built by reloading that rule
    // through captionOf.
    for (const bool period : {true, false}) {
        std::vector<int> ids;
        {
            auto st = db.prepare(period ? "SELECT DISTINCT OptId FROM PaiOptJie WHERE OptId IS NOT NULL ORDER BY OptId"
                                        : "SELECT DISTINCT OptId FROM PaiOptDay WHERE OptId IS NOT NULL ORDER BY OptId");
            while (st.next()) ids.push_back(static_cast<int>(st.integer(0)));
        }
        for (int id : ids) {
            const std::string key = (period ? "Jie" : "Day") + std::to_string(id);
            entries.push_back({captionOf(key), key, period ? ConditionKind::Period : ConditionKind::Day});
        }
    }
    return entries;
}

std::string ConditionEditor::captionOf(const std::string& key) const {
    auto form = LoadPaiOpt(key);
    // A key that names nothing, or that splitKey refuses, gives an empty caption rather than an
    // error.
    if (!form) return {};
    const ConditionForm& f = *form;
    const model::SchoolModel& m = session_.model();
    switch (f.kind) {
        case ConditionKind::Period: return periodCaption(m, f.objects, f.placeIndex, f.periodCount, f.periodNum);
        case ConditionKind::Day: return dayCaption(m, f.objects, f.weekday, f.dayCount, f.dayNum);
        case ConditionKind::TeacherPair: return teacherPairCaption(m, f.tea1, f.tea2);
        case ConditionKind::SameDay: return sameDayCaption(m, f.sameDay1, f.sameDay2);
        case ConditionKind::NotBefore: return notBeforeCaption(m, f.near1, f.near2);
    }
    return {};
}

Result<ConditionForm> ConditionEditor::LoadPaiOpt(const std::string& key) const {
    std::string prefix;
    int n = 0;
    // Malformed keys get the same message as vanished ones.
    if (!splitKey(key, prefix, n)) return refuse(kConditionGone);
    store::Database& db = *session_.db();
    ConditionForm f;
    f.editing = key;
    if (prefix == "Jie" || prefix == "Day") {
        const bool period = prefix == "Jie";
        const StoredRule r = readRule(db, period, n);
        if (!r.found) return refuse(kConditionGone);
        f.objects = r.objects;
        if (period) {
            f.kind = ConditionKind::Period;
            f.placeIndex = placeIndexOf(r.place);
            decodeCount(r.theNum, f.periodCount, f.periodNum);
            // A Never rule stores no number; 1 is shown instead so that switching the combo away
            // from "不排" still passes checkForm's range check.
            if (f.periodCount == CountKind::Never) f.periodNum = 1;
        } else {
            f.kind = ConditionKind::Day;
            f.weekday = r.place;
            decodeCount(r.theNum, f.dayCount, f.dayNum);
            if (f.dayCount == CountKind::Never) f.dayNum = 1;
        }
        return f;
    }
    if (prefix == "Tea") {
        auto st = db.prepare("SELECT teaman.man, teawife.wife FROM teaman, teawife WHERE teaman.wmid=?1 AND "
                             "teawife.wmid=?1");
        st.bind(1, n);
        // Only the first joined row is read when the wmid repeats.
        if (!st.next()) return refuse(kConditionGone);
        f.kind = ConditionKind::TeacherPair;
        f.tea1 = static_cast<int>(st.integer(0));
        f.tea2 = static_cast<int>(st.integer(1));
        return f;
    }
    // splitKey admits only five prefixes and three are handled above, so here the prefix is "Kmd"
    // or "Kmn".
    const bool xorPair = prefix == "Kmd";
    const auto pairs = readSubjectPairs(db, xorPair ? kXor : kNear);
    auto it = pairs.find(n);
    if (it == pairs.end()) return refuse(kConditionGone);
    f.kind = xorPair ? ConditionKind::SameDay : ConditionKind::NotBefore;
    (xorPair ? f.sameDay1 : f.near1) = it->second.first;
    (xorPair ? f.sameDay2 : f.near2) = it->second.second;
    return f;
}

Status ConditionEditor::validate(const ConditionForm& f) const {
    // Checks run in this order: permission, the form itself, then whether the edited key is still
    // stored.
    KARVELA_TRY(session_.canModify());
    KARVELA_TRY(checkForm(f));
    // The condition being edited must still be there: its rows are what the save replaces.
    if (!f.editing.empty()) {
        std::string prefix;
        int id = 0;
        if (!splitKey(f.editing, prefix, id) || !conditionExists(*session_.db(), prefix, id)) return refuse(kConditionGone);
    }
    return Status::ok();
}

Status ConditionEditor::checkForm(const ConditionForm& f) const {
    const model::SchoolModel& m = session_.model();
    // Ids count from 1, so 0 (unpicked) is refused as well as ids past the model's count.
    auto checkIds = [](const std::vector<int>& ids, int max, const char* word) -> Status {
        for (int id : ids)
            if (id < 1 || id > max) return refuse(std::string("没有编号为") + std::to_string(id) + "的" + word + "。");
        return Status::ok();
    };
    auto checkObjects = [&]() -> Status {
        if (f.objects.empty()) return refuse(kNoObject);
        if (!f.objects.subjects.empty() && !f.objects.wholeSchool && f.objects.classes.empty())
            return refuse("请选择班级");
        KARVELA_TRY(checkIds(f.objects.subjects, m.KemuOldNum, "科目"));
        if (!f.objects.wholeSchool) KARVELA_TRY(checkIds(f.objects.classes, m.MaxBanID, "班级"));
        KARVELA_TRY(checkIds(f.objects.teachers, m.TeaOldNum, "教师"));
        return Status::ok();
    };
    switch (f.kind) {
        case ConditionKind::Period: {
            // Valid indexes are 0..2 for the half days plus one per period. Example: 8 periods
            // allow 0..10.
            if (f.placeIndex < 0 || f.placeIndex >= 3 + m.PeriodsPerDay())
                return refuse("一天只有" + std::to_string(m.PeriodsPerDay()) + "节。");
            if (f.periodCount != CountKind::Never && (f.periodNum < 1 || f.periodNum > kMaxPeriodCount))
                return refuse("次数应为1～" + std::to_string(kMaxPeriodCount) + "次。");
            return checkObjects();
        }
        case ConditionKind::Day: {
            // "每天" with "不排" is refused first, before the weekday range check.
            if (f.weekday == 0 && f.dayCount == CountKind::Never) return refuse(kEveryDayNever);
            if (f.weekday < 0 || f.weekday > 7 || (f.weekday > 0 && !m.DaySel[f.weekday]))
                return refuse(std::string("所选的日子不是上课日。"));
            // A day rule cannot ask for more periods than a day has.
            if (f.dayCount != CountKind::Never && (f.dayNum < 1 || f.dayNum > m.PeriodsPerDay()))
                return refuse("节数应为1～" + std::to_string(m.PeriodsPerDay()) + "节。");
            return checkObjects();
        }
        case ConditionKind::TeacherPair: {
            if (f.tea1 == 0 || f.tea2 == 0) return refuse(kChooseTwoTeachers);
            if (f.tea1 == f.tea2) return refuse(kSameTeacher);
            KARVELA_TRY(checkIds({f.tea1, f.tea2}, m.TeaOldNum, "教师"));
            // The engine keeps one partner per teacher: a second pair would silently replace the first.
            std::string prefix;
            int editedId = -1;
            // editedId stays the wmid only when a teacher pair is being edited, so that pair's own
            // rows are not counted against its teachers; for any other edit nothing is skipped.
            if (!f.editing.empty() && splitKey(f.editing, prefix, editedId) && prefix != "Tea") editedId = -1;
            auto st = session_.db()->prepare(
                "SELECT teaman.wmid, teaman.man, teawife.wife FROM teaman, teawife WHERE teaman.wmid=teawife.wmid "
                "ORDER BY teaman.wmid");
            while (st.next()) {
                if (st.integer(0) == editedId) continue;
                const int a = static_cast<int>(st.integer(1)), b = static_cast<int>(st.integer(2));
                // Either chosen teacher appearing on either side of another pair refuses the form,
                // naming that pair's other teacher.
                for (int t : {f.tea1, f.tea2})
                    if (t == a || t == b)
                        return refuse("教师“" + nameOf(m.TeaName, t) + "”已与“" + nameOf(m.TeaName, t == a ? b : a) +
                                      "”互斥，一位教师只能设置一个互斥教师。");
            }
            return Status::ok();
        }
        case ConditionKind::SameDay:
        case ConditionKind::NotBefore: {
            const bool xorPair = f.kind == ConditionKind::SameDay;
            const int a = xorPair ? f.sameDay1 : f.near1, b = xorPair ? f.sameDay2 : f.near2;
            if (a == 0 || b == 0) return refuse(kChooseTwoSubjects);
            if (a == b) return refuse(kSameSubject);
            return checkIds({a, b}, m.KemuOldNum, "科目");
        }
    }
    return Status::ok();
}

Result<std::string> ConditionEditor::save(const ConditionForm& f) {
    try {
        // validate may throw on database errors; those become an Error-severity refusal instead of
        // escaping.
        KARVELA_TRY(validate(f));
    } catch (const std::exception& e) {
        return refuse(e.what(), Severity::Error);
    }
    store::Database& db = *session_.db();
    std::string oldPrefix;
    int oldId = 0;
    // The key passed validate, so splitKey succeeds here.
    if (!f.editing.empty()) splitKey(f.editing, oldPrefix, oldId);
    std::string key;
    const Status st = db.transaction([&] {
        // Deleting first lets the new rule reuse its old id: editing Jie2 with ids {1, 2, 3}
        // deletes 2, and smallestFree then picks 2 again.
        if (!f.editing.empty()) deleteCondition(db, oldPrefix, oldId);
        switch (f.kind) {
            case ConditionKind::Period:
            case ConditionKind::Day: {
                const bool period = f.kind == ConditionKind::Period;
                const int optId = smallestFree(db, period ? "SELECT DISTINCT OptId FROM PaiOptJie"
                                                          : "SELECT DISTINCT OptId FROM PaiOptDay");
                const int place = period ? theJieOf(f.placeIndex) : f.weekday;
                const int theNum = period ? encodeCount(f.periodCount, f.periodNum) : encodeCount(f.dayCount, f.dayNum);
                auto ins = db.prepare(period ? "INSERT INTO PaiOptJie(OptId, KeId, BanId, TeaId, theJie, theNum) "
                                               "VALUES(?1, ?2, ?3, ?4, ?5, ?6)"
                                             : "INSERT INTO PaiOptDay(OptId, KeId, BanId, TeaId, theDay, theNum) "
                                               "VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
                // One row per object; the statement is reset before each rebind so the prepared
                // insert can be reused.
                auto row = [&](std::optional<int64_t> k, std::optional<int64_t> b, std::optional<int64_t> t) {
                    ins.reset();
                    ins.bind(1, optId).bind(2, k).bind(3, b).bind(4, t);
                    // Every day is stored as an empty day.
                    ins.bind(5, !period && place == 0 ? std::optional<int64_t>() : std::optional<int64_t>(place));
                    ins.bind(6, theNum);
                    ins.run();
                };
                // Rows are subjects times classes. Example: 2 subjects in 3 classes give 6 rows;
                // whole-school gives one row per subject with BanId NULL, and each teacher adds
                // one row.
                for (int k : f.objects.subjects) {
                    if (f.objects.wholeSchool)
                        row(k, std::nullopt, std::nullopt);
                    else
                        for (int b : f.objects.classes) row(k, b, std::nullopt);
                }
                for (int t : f.objects.teachers) row(std::nullopt, std::nullopt, t);
                key = (period ? "Jie" : "Day") + std::to_string(optId);
                break;
            }
            case ConditionKind::TeacherPair: {
                const int wmid = smallestFree(db, "SELECT DISTINCT wmid FROM teaman");
                db.exec("INSERT INTO teaman(wmid, man) VALUES(?1, ?2)", wmid, f.tea1);
                db.exec("INSERT INTO teawife(wmid, wife) VALUES(?1, ?2)", wmid, f.tea2);
                key = "Tea" + std::to_string(wmid);
                break;
            }
            case ConditionKind::SameDay:
            case ConditionKind::NotBefore: {
                const bool xorPair = f.kind == ConditionKind::SameDay;
                const PairTable& t = xorPair ? kXor : kNear;
                // freePairId deletes unpaired rows inside this transaction, so a refusal rolls
                // that cleanup back with everything else.
                const int i = freePairId(db, t);
                if (i < 0)
                    throw Refused(std::string(xorPair ? "科目互斥" : "禁止科目相邻") + "条件最多" +
                                  std::to_string(kMaxSubjectPairs) + "组，不能再添加。");
                // The first picked subject goes to odd id i and the second to i + 1;
                // readSubjectPairs reads them back in that order.
                db.exec(sqlOf(t, "INSERT INTO {T}(KemuId, {I}) VALUES(?1, ?2)"), xorPair ? f.sameDay1 : f.near1, i);
                db.exec(sqlOf(t, "INSERT INTO {T}(KemuId, {I}) VALUES(?1, ?2)"), xorPair ? f.sameDay2 : f.near2,
                        i + 1);
                key = (xorPair ? "Kmd" : "Kmn") + std::to_string(i);
                break;
            }
        }
    });
    // On a refusal no key is returned, and the transaction has written nothing.
    if (!st) return st.refusal();
    return key;
}

Status ConditionEditor::remove(const std::vector<std::string>& keys) {
    KARVELA_TRY(session_.canModify());
    store::Database& db = *session_.db();
    std::vector<std::pair<std::string, int>> parsed;
    try {
        // Every key is checked before anything is deleted, so one unknown key leaves all
        // conditions in place.
        for (const std::string& key : keys) {
            std::string prefix;
            int n = 0;
            if (!splitKey(key, prefix, n) || !conditionExists(db, prefix, n))
                return refuse("没有排课条件“" + key + "”。");
            parsed.emplace_back(prefix, n);
        }
    } catch (const std::exception& e) {
        return refuse(e.what(), Severity::Error);
    }
    // From the last to the first, as the list deletes its selected entries.
    return db.transaction([&] {
        // Reverse order; each key deletes only its own rows, so the order does not change the
        // result.
        for (auto it = parsed.rbegin(); it != parsed.rend(); ++it) deleteCondition(db, it->first, it->second);
    });
}

}  // namespace karvela::conditions
