// The condition editor against a real data file: what each kind of condition
// stores, how the engine reads it back, the list captions, editing, deleting and
// the refusals that must leave the file as it was.
#include <gtest/gtest.h>

#include <functional>

#include "conditions/condition_editor.h"
#include "conditions/custom_conditions.h"
#include "engine/problem.h"
#include "model/school_loader.h"
#include "session/session.h"
#include "store/database.h"
#include "support/school_builder.h"
#include "support/scripted_prompter.h"
#include "support/table_dump.h"
#include "support/temp_home.h"

namespace karvela::conditions {
namespace {

using test::SchoolBuilder;
using test::TempHome;

// Every row of the five condition tables, NULL spelled out, in a fixed order.
std::string conditionRows(store::Database& db) {
    // Dumps every condition row as text so a test can compare all six tables in one string. Each
    // row starts with a table tag, then ':' and the remaining columns joined by ','; ';' ends a
    // row. For example, a whole-school subject rule appears as "Jie:1,1,NULL,NULL,101,1003;". The
    // ORDER BY in each query keeps the text the same however the rows were inserted.
    std::string out;
    const char* queries[] = {
        "SELECT 'Jie', OptId, KeId, BanId, TeaId, theJie, theNum FROM PaiOptJie ORDER BY OptId, KeId, BanId, TeaId",
        "SELECT 'Day', OptId, KeId, BanId, TeaId, theDay, theNum FROM PaiOptDay ORDER BY OptId, KeId, BanId, TeaId",
        "SELECT 'man', wmid, man FROM teaman ORDER BY wmid",
        "SELECT 'wife', wmid, wife FROM teawife ORDER BY wmid",
        "SELECT 'Xor', XorId, KemuId FROM KemuXorBd ORDER BY XorId",
        "SELECT 'Near', NearId, KemuId FROM KemuNearBd ORDER BY NearId",
    };
    for (const char* q : queries) {
        auto st = db.prepare(q);
        while (st.next()) {
            for (int c = 0; c < st.columnCount(); ++c) {
                if (c) out += c == 1 ? ":" : ",";
                out += st.isNull(c) ? std::string("NULL") : st.text(c);
            }
            out += ";";
        }
    }
    return out;
}

// The standard school (two grades of three classes "1班".."3班", Monday to
// Friday, 4 + 3 periods, 语文 数学 英语, teachers 王 李 张) with two more subjects.
class ConditionEditorTest : public ::testing::Test {
protected:
    void SetUp() override { open(); }
    // Closes any open file and builds a fresh one with the next number (c1.kvx, c2.kvx, ...), so
    // each call starts with no conditions stored. The optional callback can add to the school
    // before it is written.
    void open(const std::function<void(SchoolBuilder&)>& more = {}) {
        if (session) session->closeDataFile();
        SchoolBuilder b(home.path("c" + std::to_string(++files) + ".kvx"));
        b.standardSchool().subject("音乐", 10).subject("美术", 10);  // subjects 4 and 5
        if (more) more(b);
        path = b.finish();
        session = std::make_unique<session::Session>(prompter, home.dir());
        ASSERT_FALSE(session->loadDataFile(path).empty());
        // The model is loaded before the editor is built on the session. loaded() and problem()
        // read conditions through this same model.
        model::actLoadTeaDataExecute(*session->db(), session->model());
        editor = std::make_unique<ConditionEditor>(*session);
    }
    void TearDown() override {
        if (session) session->closeDataFile();
    }
    store::Database& db() { return *session->db(); }
    // Reads the stored conditions back the way the engine loads them, apart from the editor's own
    // list.
    CustomConditions loaded() { return LoadMyPaiOpt(db(), session->model()); }
    // Assembles the engine's problem from the file. A failure throws with its message, so the case
    // stops with a readable reason.
    engine::Problem problem() {
        auto p = engine::assembleProblem(db(), session->model(), {});
        if (!p) throw std::runtime_error(p.message());
        return std::move(*p);
    }
    // Records a failed save as a test failure and returns an empty key. The caller's own
    // comparison then fails too, but the test goes on.
    std::string saveOk(const ConditionForm& f) {
        auto key = editor->save(f);
        EXPECT_TRUE(key.isOk()) << key.message();
        return key.isOk() ? *key : std::string();
    }

    TempHome home;
    int files = 0;
    test::ScriptedPrompter prompter;
    std::string path;
    std::unique_ptr<session::Session> session;
    std::unique_ptr<ConditionEditor> editor;
};

ConditionForm periodRule(RuleObjects o, int placeIndex, CountKind kind, int n) {
    ConditionForm f;
    f.kind = ConditionKind::Period;
    f.objects = std::move(o);
    f.placeIndex = placeIndex;
    f.periodCount = kind;
    f.periodNum = n;
    return f;
}
ConditionForm dayRule(RuleObjects o, int weekday, CountKind kind, int n) {
    ConditionForm f;
    f.kind = ConditionKind::Day;
    f.objects = std::move(o);
    f.weekday = weekday;
    f.dayCount = kind;
    f.dayNum = n;
    return f;
}
// Chooses the field pair by kind: TeacherPair uses tea1/tea2, SameDay uses sameDay1/sameDay2, and
// any other kind, such as NotBefore, uses near1/near2.
ConditionForm pair(ConditionKind kind, int a, int b) {
    ConditionForm f;
    f.kind = kind;
    (kind == ConditionKind::TeacherPair ? f.tea1 : kind == ConditionKind::SameDay ? f.sameDay1 : f.near1) = a;
    (kind == ConditionKind::TeacherPair ? f.tea2 : kind == ConditionKind::SameDay ? f.sameDay2 : f.near2) = b;
    return f;
}
// RuleObjects holds, in order, the whole-school flag, the classes, the subjects and the teachers,
// as these helpers fill them.
RuleObjects wholeSchool(std::vector<int> subjects) { return RuleObjects{true, {}, std::move(subjects), {}}; }
RuleObjects inClasses(std::vector<int> classes, std::vector<int> subjects) {
    return RuleObjects{false, std::move(classes), std::move(subjects), {}};
}
RuleObjects teachers(std::vector<int> ids) { return RuleObjects{false, {}, {}, std::move(ids)}; }

// The slots of a weekday/period pair in a 5-day week of 7 periods.
int slot(int day, int period) { return (day - 1) * 7 + period; }

// One case: the form saved, the key and rows expected, the list caption, and checks on what the
// loaded conditions and the assembled problem make of it.
struct RoundTrip {
    const char* name;
    ConditionForm form;
    const char* key;
    const char* rows;
    const char* caption;
    std::function<void(const CustomConditions&, const engine::Problem&)> engineSees;
};

TEST_F(ConditionEditorTest, EachKindIsStoredReadByTheEngineListedAndReopenedUnchanged) {
    // Stored counts follow encodeCount: AtLeast 3 is 1003, AtMost 4 is −4, Never is 1000, and
    // Exact keeps its number. placeIndex 0, 1, 4 and 9 appear as 101, 102, 2 and 7 in the period
    // column, with captions 上午, 下午, 第2节 and 第7节. Weekday 0 is stored as a NULL day and captioned
    // 每天.
    const RoundTrip cases[] = {
        {"at least 3 in the morning for a subject in every class",
         periodRule(wholeSchool({1}), 0, CountKind::AtLeast, 3), "Jie1", "Jie:1,1,NULL,NULL,101,1003;",
         "时段分布限制:各班的语文整个星期上午最少上3次",
         [](const CustomConditions& c, const engine::Problem&) {
             // The whole-school row has a NULL class, yet the engine applies it to each of the six
             // classes. Subject 2 is left untouched.
             for (int b = 1; b <= 6; ++b) EXPECT_EQ(c.KeNoonMin(b, 1, 1), 3) << "class " << b;
             EXPECT_EQ(c.KeNoonMin(1, 2, 1), 0);
         }},
        {"never at period 2 for a subject in two classes",
         periodRule(inClasses({1, 2}, {2}), 4, CountKind::Never, 1), "Jie1",
         "Jie:1,2,1,NULL,2,1000;Jie:1,2,2,NULL,2,1000;", "时段分布限制:1班、2班的数学第2节不排",
         [](const CustomConditions& c, const engine::Problem& p) {
             // There is one row per chosen class, and each Never is read as −1; class 3 was not
             // chosen and stays 0.
             EXPECT_EQ(c.KeJieFix(1, 2, 2), -1);
             EXPECT_EQ(c.KeJieFix(2, 2, 2), -1);
             EXPECT_EQ(c.KeJieFix(3, 2, 2), 0);
             // The slot test: period 2 is closed to 数学 in class 1 on every day, open in class 3.
             for (int r = 0; r < p.RenKeNum; ++r) {
                 if (p.RenkeKe[r] != 2) continue;
                 for (int d = 1; d <= 5; ++d) {
                     if (p.RenkeBan[r] <= 2) {
                         EXPECT_TRUE(p.slotBlocked(r, slot(d, 2))) << "class " << p.RenkeBan[r];
                     }
                     if (p.RenkeBan[r] == 3) {
                         EXPECT_FALSE(p.slotBlocked(r, slot(d, 2)));
                     }
                     EXPECT_FALSE(p.slotBlocked(r, slot(d, 3)));
                 }
             }
         }},
        {"exactly 2 in the afternoon for a teacher", periodRule(teachers({2}), 1, CountKind::Exact, 2), "Jie1",
         "Jie:1,NULL,NULL,2,102,2;", "时段分布限制:李老师整个星期下午固定上2次",
         [](const CustomConditions& c, const engine::Problem&) {
             // Exact 2 is read back as 2 for teacher 2 only.
             EXPECT_EQ(c.TeaNoonFix(2, 2), 2);
             EXPECT_EQ(c.TeaNoonFix(1, 2), 0);
         }},
        {"at most 4 at period 7 for two subjects in the whole school",
         periodRule(wholeSchool({4, 5}), 9, CountKind::AtMost, 4), "Jie1",
         "Jie:1,4,NULL,NULL,7,-4;Jie:1,5,NULL,NULL,7,-4;", "时段分布限制:各班的音乐、美术整个星期第7节最多上4次",
         [](const CustomConditions& c, const engine::Problem&) {
             // Class 6, the last class, receives the whole-school limit for both subjects.
             EXPECT_EQ(c.KeJieMax(6, 4, 7), 4);
             EXPECT_EQ(c.KeJieMax(6, 5, 7), 4);
         }},
        {"at most 2 every day for a subject in every class", dayRule(wholeSchool({3}), 0, CountKind::AtMost, 2),
         "Day1", "Day:1,3,NULL,NULL,NULL,-2;", "各天节数限制:各班的英语每天最多上2节",
         [](const CustomConditions& c, const engine::Problem&) {
             // The NULL day is read as the same limit on all seven weekdays, not only the five
             // school days.
             for (int w = 1; w <= 7; ++w) EXPECT_EQ(c.KeDayMax(4, 3, w), 2) << "weekday " << w;
         }},
        {"never on Wednesday for two teachers", dayRule(teachers({1, 3}), 3, CountKind::Never, 1), "Day1",
         "Day:1,NULL,NULL,1,3,1000;Day:1,NULL,NULL,3,3,1000;", "各天节数限制:王老师、张老师星期三不排",
         [](const CustomConditions& c, const engine::Problem& p) {
             // Each chosen teacher gets its own row and −1 on Wednesday, while 李 and the other
             // days stay 0. Every lesson of 王 is blocked at Wednesday period 1, slot 15.
             EXPECT_EQ(c.TeaDayFix(1, 3), -1);
             EXPECT_EQ(c.TeaDayFix(3, 3), -1);
             EXPECT_EQ(c.TeaDayFix(2, 3), 0);
             EXPECT_EQ(c.TeaDayFix(1, 2), 0);
             for (int r = 0; r < p.RenKeNum; ++r) {
                 if (p.RenkeTea[r] == 1) {
                     EXPECT_TRUE(p.slotBlocked(r, slot(3, 1)));
                 }
             }
         }},
        {"exactly 1 on Monday for a subject in one class", dayRule(inClasses({4}, {1}), 1, CountKind::Exact, 1), "Day1",
         "Day:1,1,4,NULL,1,1;", "各天节数限制:1班的语文星期一固定上1节",
         [](const CustomConditions& c, const engine::Problem&) {
             // Class 4 is also named 1班, as the caption shows. Only class 4 gets the fixed count;
             // class 1 stays 0.
             EXPECT_EQ(c.KeDayFix(4, 1, 1), 1);
             EXPECT_EQ(c.KeDayFix(1, 1, 1), 0);
         }},
        {"a teacher pair", pair(ConditionKind::TeacherPair, 1, 3), "Tea1", "man:1,1;wife:1,3;",
         "教师互斥: \"王老师\"与\"张老师\"不在同一时间上课",
         [](const CustomConditions& c, const engine::Problem& p) {
             // The pair is read both ways, 1 → 3 and 3 → 1, in the loaded conditions and in the
             // problem alike.
             EXPECT_EQ(c.TeaPair[1], 3);
             EXPECT_EQ(c.TeaPair[3], 1);
             EXPECT_EQ(c.TeaPair[2], 0);
             EXPECT_EQ(p.conditions.TeaPair[3], 1);
         }},
        {"a same-day pair", pair(ConditionKind::SameDay, 1, 2), "Kmd1", "Xor:1,1;Xor:2,2;",
         "禁止两科排在同一天: \"语文\"与\"数学\"不排在同一天",
         [](const CustomConditions& c, const engine::Problem& p) {
             // The list is indexed by id with index 0 unused, so ids 1 and 2 hold subjects 1 and
             // 2. With no neighbour rows, that list is just {0}.
             EXPECT_EQ(c.KemuXorPairs, (std::vector<int>{0, 1, 2}));
             EXPECT_EQ(p.conditions.KemuXorPairs, c.KemuXorPairs);
             EXPECT_EQ(c.KemuNearPairs, (std::vector<int>{0}));
         }},
        {"a neighbour pair", pair(ConditionKind::NotBefore, 3, 1), "Kmn1", "Near:1,3;Near:2,1;",
         "禁止科目相邻: \"英语\"不排于\"语文\"前面",
         [](const CustomConditions& c, const engine::Problem&) {
             // Order is kept: the first subject (英语, 3) is the one not placed before the second
             // (语文, 1).
             EXPECT_EQ(c.KemuNearPairs, (std::vector<int>{0, 3, 1}));
         }},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh file, so every key is the first of its kind.
        open();
        EXPECT_EQ(saveOk(c.form), c.key);
        EXPECT_EQ(conditionRows(db()), c.rows);
        const std::vector<ConditionEntry> list = editor->list();
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].key, c.key);
        EXPECT_EQ(list[0].caption, c.caption);
        EXPECT_EQ(list[0].kind, c.form.kind);
        c.engineSees(loaded(), problem());

        // "编辑" then "确定" unchanged: the same form, rows, key and caption.
        auto reopened = editor->LoadPaiOpt(c.key);
        ASSERT_TRUE(reopened.isOk()) << reopened.message();
        ConditionForm expected = c.form;
        expected.editing = c.key;
        EXPECT_EQ(*reopened, expected);
        EXPECT_EQ(saveOk(*reopened), c.key);
        EXPECT_EQ(conditionRows(db()), c.rows);
        EXPECT_EQ(editor->list(), list);
        session->closeDataFile();
    }
}

TEST_F(ConditionEditorTest, TheListRunsPairsFirstThenPeriodRulesThenDayRules) {
    const std::vector<ConditionForm> forms = {
        dayRule(teachers({1}), 2, CountKind::AtMost, 3),     periodRule(teachers({2}), 0, CountKind::AtMost, 1),
        pair(ConditionKind::NotBefore, 4, 5),                pair(ConditionKind::SameDay, 4, 5),
        pair(ConditionKind::TeacherPair, 2, 3),              periodRule(wholeSchool({2}), 1, CountKind::AtMost, 2),
        pair(ConditionKind::SameDay, 1, 3),
    };
    for (const ConditionForm& f : forms) saveOk(f);
    std::vector<std::string> keys;
    for (const ConditionEntry& e : editor->list()) keys.push_back(e.key);
    // Pairs come first (teacher, same-day, neighbour), then period rules, then day rules, each in
    // id order. The second same-day pair is Kmd3 because the first took ids 1 and 2.
    EXPECT_EQ(keys, (std::vector<std::string>{"Tea1", "Kmd1", "Kmd3", "Kmn1", "Jie1", "Jie2", "Day1"}));
}

struct Refused {
    const char* name;
    ConditionForm form;
    const char* message;
};

TEST_F(ConditionEditorTest, ARefusedSaveKeepsTheEditedConditionAndWritesNothing) {
    // Marks a form as editing an existing key, so the check also covers that a refused edit keeps
    // the old condition.
    auto editOf = [](ConditionForm f, const char* key) {
        f.editing = key;
        return f;
    };
    // The limits follow the school: five subjects, counts of 1 to 25, seven periods a day, and
    // lessons only on weekdays 1 to 5.
    const Refused cases[] = {
        {"period rule without objects", editOf(periodRule({}, 0, CountKind::AtMost, 1), "Jie1"), kNoObject},
        {"day rule without objects", editOf(dayRule({}, 2, CountKind::AtMost, 1), "Day1"), kNoObject},
        {"never on every day", editOf(dayRule(teachers({1}), 0, CountKind::Never, 1), "Day1"), kEveryDayNever},
        {"one teacher of a pair", editOf(pair(ConditionKind::TeacherPair, 1, 0), "Tea1"), kChooseTwoTeachers},
        {"the same teacher twice", editOf(pair(ConditionKind::TeacherPair, 2, 2), "Tea1"), kSameTeacher},
        {"one subject of a same-day pair", editOf(pair(ConditionKind::SameDay, 0, 2), "Kmd1"), kChooseTwoSubjects},
        {"one subject of a neighbour pair", editOf(pair(ConditionKind::NotBefore, 3, 0), "Kmn1"), kChooseTwoSubjects},
        {"the same subject twice", editOf(pair(ConditionKind::NotBefore, 3, 3), "Kmn1"), kSameSubject},
        {"a subject the school does not have", periodRule(wholeSchool({6}), 0, CountKind::AtMost, 1),
         "没有编号为6的科目。"},
        {"a count above 25", periodRule(teachers({1}), 0, CountKind::AtMost, 26), "次数应为1～25次。"},
        {"more periods than a day has", dayRule(teachers({1}), 1, CountKind::AtLeast, 8), "节数应为1～7节。"},
        {"a weekday without lessons", dayRule(teachers({1}), 6, CountKind::AtMost, 1), "所选的日子不是上课日。"},
        {"a condition deleted meanwhile", editOf(pair(ConditionKind::SameDay, 1, 2), "Kmd9"), kConditionGone},
    };
    // Stores one condition of each kind, so the keys edited below (Jie1, Day1, Tea1, Kmd1, Kmn1)
    // exist; Kmd9 does not.
    saveOk(periodRule(wholeSchool({1}), 0, CountKind::AtMost, 2));
    saveOk(dayRule(teachers({1}), 2, CountKind::AtMost, 2));
    saveOk(pair(ConditionKind::TeacherPair, 1, 2));
    saveOk(pair(ConditionKind::SameDay, 4, 5));
    saveOk(pair(ConditionKind::NotBefore, 4, 5));
    const std::string before = test::dumpTables(db());
    const auto listBefore = editor->list();
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.name);
        // validate() and save() must give the same message, and a refused save may not touch any
        // table.
        EXPECT_EQ(editor->validate(c.form).message(), c.message);
        auto key = editor->save(c.form);
        ASSERT_FALSE(key.isOk());
        EXPECT_EQ(key.message(), c.message);
        EXPECT_EQ(test::dumpTables(db()), before);
    }
    EXPECT_EQ(editor->list(), listBefore);
}

TEST_F(ConditionEditorTest, EditingReplacesTheRowsUnderTheSmallestFreeId) {
    EXPECT_EQ(saveOk(periodRule(wholeSchool({1}), 0, CountKind::AtMost, 2)), "Jie1");
    EXPECT_EQ(saveOk(periodRule(teachers({3}), 3, CountKind::Never, 1)), "Jie2");
    EXPECT_EQ(saveOk(dayRule(teachers({2}), 1, CountKind::AtMost, 3)), "Day1");
    // Jie1 becomes a rule for two classes: its rows go, the new ones take id 1 again.
    ConditionForm f = *editor->LoadPaiOpt("Jie1");
    f.objects = inClasses({5, 6}, {1});
    f.periodCount = CountKind::AtLeast;
    f.periodNum = 1;
    EXPECT_EQ(saveOk(f), "Jie1");
    // The old whole-school row is gone, and both class rows store AtLeast 1 as 1001 under id 1.
    EXPECT_EQ(db().queryInt("SELECT count(*) FROM PaiOptJie WHERE OptId=1 AND BanId IS NULL"), 0);
    EXPECT_EQ(db().queryInt("SELECT count(*) FROM PaiOptJie WHERE OptId=1 AND theNum=1001"), 2);
    // A day rule edited into a period rule leaves PaiOptDay and takes the next free period id.
    f = *editor->LoadPaiOpt("Day1");
    // Changing the kind moves the condition to PaiOptJie. Ids 1 and 2 are taken there, so it
    // becomes Jie3.
    f.kind = ConditionKind::Period;
    f.objects = teachers({2});
    EXPECT_EQ(saveOk(f), "Jie3");
    EXPECT_EQ(db().rowCount("PaiOptDay"), 0);
    // After a delete the freed id is used first.
    ASSERT_TRUE(editor->remove({"Jie2"}).isOk());
    // With PaiOptDay empty, Day1 is free again, and Jie2, freed by the delete, is taken before any
    // higher id.
    EXPECT_EQ(saveOk(dayRule(wholeSchool({2}), 0, CountKind::AtLeast, 1)), "Day1");
    EXPECT_EQ(saveOk(periodRule(wholeSchool({2}), 2, CountKind::AtLeast, 1)), "Jie2");
}

TEST_F(ConditionEditorTest, WholeSchoolRowsAreNullAndOutliveADeletedClass) {
    saveOk(dayRule(wholeSchool({1, 2}), 4, CountKind::AtMost, 2));
    saveOk(periodRule(wholeSchool({3}), 5, CountKind::Never, 1));
    // Whole-school rows store NULL for the class, never 0.
    EXPECT_EQ(db().queryInt("SELECT count(*) FROM PaiOptDay WHERE BanId=0 OR BanId IS NOT NULL"), 0);
    EXPECT_EQ(db().queryInt("SELECT count(*) FROM PaiOptJie WHERE BanId=0 OR BanId IS NOT NULL"), 0);
    // Deleting a class cascades through the relations; whole-school rows have no class to lose.
    db().exec("DELETE FROM banbd WHERE banid=1");
    EXPECT_EQ(db().rowCount("PaiOptDay"), 2);
    EXPECT_EQ(db().rowCount("PaiOptJie"), 1);
}

struct PairSlot {
    const char* name;
    std::vector<std::pair<int, int>> before;  // (id, subject) rows already stored
    int firstId;                              // where the new pair goes
    std::vector<int> engineReads;             // the pair list after the save
};

TEST_F(ConditionEditorTest, SubjectPairsTakeAnOddIdAfterLonePartnersAreRemoved) {
    // A pair occupies an odd id and the even id after it. A row without its partner is removed
    // before the save, and the new pair takes the smallest free odd id; with ids 1, 2, 5 and 6
    // held, that is 3.
    const PairSlot cases[] = {
        {"empty table", {}, 1, {0, 4, 5}},
        {"after one pair", {{1, 1}, {2, 2}}, 3, {0, 1, 2, 4, 5}},
        // A lone row at 3 would have made the largest id plus one land on 4, which is never read.
        {"a lone first row at the end", {{1, 1}, {2, 2}, {3, 3}}, 3, {0, 1, 2, 4, 5}},
        {"a lone second row in the middle", {{1, 1}, {2, 2}, {4, 3}, {5, 1}, {6, 3}}, 3, {0, 1, 2, 4, 5, 1, 3}},
        {"a gap between pairs", {{1, 1}, {2, 2}, {5, 1}, {6, 3}}, 3, {0, 1, 2, 4, 5, 1, 3}},
    };
    for (const ConditionKind kind : {ConditionKind::SameDay, ConditionKind::NotBefore}) {
        const bool xorPair = kind == ConditionKind::SameDay;
        for (const PairSlot& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (xorPair ? " (same day)" : " (neighbours)"));
            open();
            // Rows are inserted directly so the tables can hold states the editor would not write,
            // such as lone rows.
            for (auto [id, k] : c.before)
                db().exec(xorPair ? "INSERT INTO KemuXorBd(XorId, KemuId) VALUES(?1, ?2)"
                                  : "INSERT INTO KemuNearBd(NearId, KemuId) VALUES(?1, ?2)",
                          id, k);
            EXPECT_EQ(saveOk(pair(kind, 4, 5)), (xorPair ? "Kmd" : "Kmn") + std::to_string(c.firstId));
            const CustomConditions cc = loaded();
            const std::vector<int>& read = xorPair ? cc.KemuXorPairs : cc.KemuNearPairs;
            // The engine's list is in id order and may end in zeros for nothing; compare the pairs it holds.
            std::vector<int> held(read.begin(), read.begin() + std::min(read.size(), c.engineReads.size()));
            EXPECT_EQ(held, c.engineReads);
            EXPECT_EQ(std::count(read.begin() + static_cast<long>(held.size()), read.end(), 0),
                      static_cast<long>(read.size() - held.size()));
            session->closeDataFile();
        }
    }
}

TEST_F(ConditionEditorTest, ThePairAt399IsReadAndA201stPairIsRefused) {
    // Inserts 199 pairs at ids 1 to 398 in one transaction, with subjects alternating 2, 1 by 1 +
    // id % 2.
    ASSERT_TRUE(db().transaction([&] {
                        for (int id = 1; id <= 398; ++id)
                            db().exec("INSERT INTO KemuXorBd(XorId, KemuId) VALUES(?1, ?2)", id, 1 + id % 2);
                    }).isOk());
    // The 200th pair takes ids 399 and 400, and the engine reads it at those same indexes.
    EXPECT_EQ(saveOk(pair(ConditionKind::SameDay, 4, 5)), "Kmd399");
    const CustomConditions cc = loaded();
    ASSERT_GE(cc.KemuXorPairs.size(), 401u);
    EXPECT_EQ(cc.KemuXorPairs[399], 4);
    EXPECT_EQ(cc.KemuXorPairs[400], 5);
    EXPECT_EQ(editor->list().size(), 200u);

    const std::string before = test::dumpTables(db());
    // A 201st same-day pair is refused and writes nothing.
    auto refused = editor->save(pair(ConditionKind::SameDay, 3, 4));
    ASSERT_FALSE(refused.isOk());
    EXPECT_EQ(refused.message(), "科目互斥条件最多200组，不能再添加。");
    EXPECT_EQ(test::dumpTables(db()), before);
    // The neighbour table is counted on its own.
    EXPECT_EQ(saveOk(pair(ConditionKind::NotBefore, 3, 4)), "Kmn1");
}

TEST_F(ConditionEditorTest, ATeacherHasOnePartnerAndTheRefusalNamesIt) {
    // A teacher may be in only one pair. The refusal names the teacher already paired and that
    // teacher's partner, whichever side of the new pair the teacher is on.
    EXPECT_EQ(saveOk(pair(ConditionKind::TeacherPair, 1, 2)), "Tea1");
    const std::string before = test::dumpTables(db());
    const Refused cases[] = {
        {"second teacher already paired", pair(ConditionKind::TeacherPair, 3, 2),
         "教师“李老师”已与“王老师”互斥，一位教师只能设置一个互斥教师。"},
        {"first teacher already paired", pair(ConditionKind::TeacherPair, 1, 3),
         "教师“王老师”已与“李老师”互斥，一位教师只能设置一个互斥教师。"},
        {"the same pair again, reversed", pair(ConditionKind::TeacherPair, 2, 1),
         "教师“李老师”已与“王老师”互斥，一位教师只能设置一个互斥教师。"},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.name);
        auto key = editor->save(c.form);
        ASSERT_FALSE(key.isOk());
        EXPECT_EQ(key.message(), c.message);
        EXPECT_EQ(test::dumpTables(db()), before);
    }
    // The pair's own edit is no conflict with itself.
    ConditionForm f = *editor->LoadPaiOpt("Tea1");
    f.tea2 = 3;
    EXPECT_EQ(saveOk(f), "Tea1");
    const CustomConditions cc = loaded();
    EXPECT_EQ(cc.TeaPair[1], 3);
    EXPECT_EQ(cc.TeaPair[2], 0);
}

TEST_F(ConditionEditorTest, DeletingSeveralIsOneStepAndAnUnknownKeyRemovesNothing) {
    const std::vector<std::string> keys = {
        saveOk(pair(ConditionKind::TeacherPair, 1, 2)), saveOk(pair(ConditionKind::SameDay, 1, 2)),
        saveOk(pair(ConditionKind::NotBefore, 1, 2)),   saveOk(periodRule(wholeSchool({1}), 0, CountKind::AtMost, 1)),
        saveOk(dayRule(teachers({3}), 5, CountKind::Never, 1)),
    };
    const std::string before = test::dumpTables(db());
    // Each list holds one key that is not stored (Jie7, Xyz1, Kmn2) beside stored ones. The whole
    // removal fails and nothing is deleted.
    for (const std::vector<std::string>& bad : {std::vector<std::string>{"Tea1", "Jie7"},
                                                std::vector<std::string>{"Kmd1", "Xyz1"},
                                                std::vector<std::string>{"Kmn2", "Day1"}}) {
        const Status st = editor->remove(bad);
        EXPECT_FALSE(st.isOk());
        EXPECT_EQ(test::dumpTables(db()), before);
    }
    // Removing several keys at once removes all their rows: the teacher pair, the neighbour pair
    // and the day rule. The same-day pair and the period rule are left.
    ASSERT_TRUE(editor->remove({keys[0], keys[2], keys[4]}).isOk());
    std::vector<std::string> left;
    for (const ConditionEntry& e : editor->list()) left.push_back(e.key);
    EXPECT_EQ(left, (std::vector<std::string>{keys[1], keys[3]}));
    EXPECT_EQ(db().rowCount("teawife"), 0);
    EXPECT_EQ(db().rowCount("KemuNearBd"), 0);
    const CustomConditions cc = loaded();
    EXPECT_EQ(cc.TeaPair[1], 0);
    EXPECT_EQ(cc.TeaDayFix(3, 5), 0);
    // The remaining period rule, at most 1 in the morning for 语文, still reaches class 2.
    EXPECT_EQ(cc.KeNoonMax(2, 1, 1), 1);
}

TEST_F(ConditionEditorTest, ViewersAreRefusedEveryChange) {
    const std::string key = saveOk(pair(ConditionKind::SameDay, 1, 2));
    // Only the user type changes. For a viewer, save and remove both fail with the viewer message,
    // including the resave of an existing key.
    session->user.type = session::UserType::Viewer;
    const std::string before = test::dumpTables(db());
    for (const ConditionForm& f : {periodRule(wholeSchool({1}), 0, CountKind::AtMost, 1),
                                   pair(ConditionKind::TeacherPair, 1, 2), *editor->LoadPaiOpt(key)}) {
        auto saved = editor->save(f);
        ASSERT_FALSE(saved.isOk());
        EXPECT_EQ(saved.message(), session::kViewerRefusal);
    }
    EXPECT_EQ(editor->remove({key}).message(), session::kViewerRefusal);
    EXPECT_EQ(test::dumpTables(db()), before);
    // Reading stays open to them.
    EXPECT_EQ(editor->list().size(), 1u);
}

TEST(ConditionCounts, EncodeAndDecodeAgree) {
    struct Case {
        CountKind kind;
        int n, stored;
    };
    // Exact n is stored as n, AtMost n as −n, AtLeast n as 1000 + n, and Never as 1000, which
    // decodes with a count of 0.
    const Case cases[] = {{CountKind::Exact, 2, 2},     {CountKind::AtMost, 1, -1},  {CountKind::AtMost, 25, -25},
                          {CountKind::AtLeast, 3, 1003}, {CountKind::AtLeast, 1, 1001}, {CountKind::Never, 0, 1000}};
    for (const Case& c : cases) {
        EXPECT_EQ(encodeCount(c.kind, c.n), c.stored);
        CountKind kind;
        int n = -1;
        decodeCount(c.stored, kind, n);
        EXPECT_EQ(kind, c.kind) << c.stored;
        EXPECT_EQ(n, c.n) << c.stored;
    }
}

}  // namespace
}  // namespace karvela::conditions
