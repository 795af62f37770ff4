// Placement preferences from an edit to what the engine reads: the working copy,
// the click rule, the rows written (whole-school rows with banid NULL), the
// reloaded model and the assembled problem's PrefSlot/PrefLevel/SlotBlocked;
// one transaction per save; the subject tab's save and this writer agree; the
// preset log.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "conditions/pre_placement.h"
#include "conditions/preferences.h"
#include "conditions/preset_log.h"
#include "engine/engine_fixture.h"
#include "model/editors/subject_editor.h"
#include "model/editors/teacher_editor.h"
#include "support/scripted_prompter.h"

namespace karvela::conditions {
namespace {

using test::SchoolBuilder;
using test::TempHome;

// Reads every row of the query and joins its columns with commas, writing each column as an
// integer or the word NULL. A whole-school row therefore shows as NULL in its banid place. Only
// integer columns can be read this way.
std::vector<std::string> rowsOf(store::Database& db, const std::string& sql) {
    std::vector<std::string> out;
    auto st = db.prepare(sql);
    while (st.next()) {
        std::string row;
        for (int c = 0; c < st.columnCount(); ++c) {
            if (c > 0) row += ",";
            row += st.isNull(c) ? "NULL" : std::to_string(st.integer(c));
        }
        out.push_back(row);
    }
    return out;
}
std::vector<std::string> subjectRows(store::Database& db) {
    // Each string is kemuid, banid, day, period and level. banid is last in the ORDER BY, so rows
    // sort by subject and slot first; within one slot, SQLite puts a NULL banid before the class
    // rows.
    return rowsOf(db, "SELECT kemuid, banid, theday, thejie, teshu FROM teshuke ORDER BY kemuid, theday, thejie, banid");
}
// Each string is teaid, day, period and level; level 1 is 尽量排, 2 一定排 and 3 不排.
std::vector<std::string> teacherRows(store::Database& db) {
    return rowsOf(db, "SELECT teaid, theday, thejie, teshu FROM teshutea ORDER BY teaid, theday, thejie");
}

// What the engine should see for the assignment of (class, teacher, subject) at
// (weekday, period): the wish level (0 none) and whether the slot is blocked.
struct Expect {
    // An assignment is named by class b, teacher t and subject k. In the standard school t equals
    // k.
    int b, t, k, weekday, period;
    int pref;
    bool blocked;
};

// The levels of assignment r occupy PrefSlot and PrefLevel between PrefStart[r] and PrefStart[r +
// 1]. The scan returns the level stored for slot J, or 0 if J is not listed. PrefStart must have
// an entry at r + 1.
int prefAt(const engine::Problem& p, int r, int J) {
    for (int i = p.PrefStart[r]; i < p.PrefStart[r + 1]; ++i)
        if (p.PrefSlot[i] == J) return p.PrefLevel[i];
    return 0;
}

struct RoundTripCase {
    const char* name;
    std::function<void(PreferenceSet&, const model::SchoolModel&)> edit;
    std::vector<std::string> keRows, teaRows;
    std::vector<Expect> expect;
};

// standardSchool: Monday–Friday, 4 + 3 periods; grade 1 classes 1–3, grade 2
// classes 4–6; teacher t teaches subject t in every class.
TEST(Preferences, AnEditIsStoredAsTheEngineReadsIt) {
    // setSubjects takes subjects, classes, day, period and level. classesOfScope maps 0 to the
    // whole school, a negative number to that grade, and a positive number to that one class.
    const std::vector<RoundTripCase> cases = {
        {"一定排 for one subject in every class is one whole-school row",
         [](PreferenceSet& s, const model::SchoolModel& m) { s.setSubjects({1}, classesOfScope(m, 0), 1, 2, 2); },
         {"1,NULL,1,2,2"},
         {},
         {{1, 1, 1, 1, 2, 2, false}, {6, 1, 1, 1, 2, 2, false}, {6, 2, 2, 1, 2, 0, false}, {6, 1, 1, 1, 3, 0, false}}},
        {"不排 for a grade is one row per class and blocks only there",
         [](PreferenceSet& s, const model::SchoolModel& m) { s.setSubjects({2}, classesOfScope(m, -2), 2, 3, 3); },
         {"2,4,2,3,3", "2,5,2,3,3", "2,6,2,3,3"},
         {},
         {{4, 2, 2, 2, 3, 0, true}, {6, 2, 2, 2, 3, 0, true}, {3, 2, 2, 2, 3, 0, false}, {4, 1, 1, 2, 3, 0, false}}},
        {"尽量排 for one class",
         [](PreferenceSet& s, const model::SchoolModel& m) { s.setSubjects({3}, classesOfScope(m, 2), 3, 1, 1); },
         {"3,2,3,1,1"},
         {},
         {{2, 3, 3, 3, 1, 1, false}, {1, 3, 3, 3, 1, 0, false}}},
        {"不排 for a teacher blocks every class of that teacher",
         [](PreferenceSet& s, const model::SchoolModel&) { s.setTeachers({3}, 5, 7, 3); },
         {},
         {"3,5,7,3"},
         {{1, 3, 3, 5, 7, 0, true}, {6, 3, 3, 5, 7, 0, true}, {1, 2, 2, 5, 7, 0, false}}},
        {"一定排 of the subject outweighs 尽量排 of its teacher",
         [](PreferenceSet& s, const model::SchoolModel& m) {
             // Teacher 2 has 尽量排 on Thursday period 4. 一定排 of subject 2 covers class 1 only, so
             // class 1 reads 2 while class 2 keeps the teacher's 1.
             s.setTeachers({2}, 4, 4, 1);
             s.setSubjects({2}, classesOfScope(m, 1), 4, 4, 2);
         },
         {"2,1,4,4,2"},
         {"2,4,4,1"},
         {{1, 2, 2, 4, 4, 2, false}, {2, 2, 2, 4, 4, 1, false}}},
        {"one class differing from the rest turns the whole-school row into class rows",
         [](PreferenceSet& s, const model::SchoolModel& m) {
             // setSubject takes one subject and one class. Once class 3 differs, the stored rows
             // become six class rows instead of one NULL row.
             s.setSubjects({1}, classesOfScope(m, 0), 1, 1, 2);
             s.setSubject(1, 3, 1, 1, 1);
         },
         {"1,1,1,1,2", "1,2,1,1,2", "1,3,1,1,1", "1,4,1,1,2", "1,5,1,1,2", "1,6,1,1,2"},
         {},
         {{3, 1, 1, 1, 1, 1, false}, {4, 1, 1, 1, 1, 2, false}}},
        {"a level set back to 自动 leaves no row",
         [](PreferenceSet& s, const model::SchoolModel& m) {
             // Set and cleared again inside one edit, so the save has nothing left to write.
             s.setSubjects({1}, classesOfScope(m, 0), 2, 2, 3);
             s.setTeachers({1}, 2, 2, 3);
             s.clearSubjects({1}, classesOfScope(m, 0));
             s.clearTeachers({1});
         },
         {},
         {},
         {{1, 1, 1, 2, 2, 0, false}}},
        {"slots outside the week (Saturday, an 8th period) are not written",
         [](PreferenceSet& s, const model::SchoolModel& m) {
             // Saturday and period 8 lie outside the 5 × 7 week, so neither table gets a row and
             // there is nothing for the engine to check.
             s.setSubjects({1}, classesOfScope(m, 0), 6, 1, 2);
             s.setSubjects({1}, classesOfScope(m, 0), 1, 8, 2);
             s.setTeachers({1}, 1, 8, 3);
         },
         {},
         {},
         {}},
    };
    for (const RoundTripCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        SchoolBuilder b(home.path("p.kvx"));
        b.standardSchool();
        model::SchoolModel m = test::loadModel(b);
        // The working copy is built from the model's levels, not read from the database.
        PreferenceSet set = PreferenceSet::fromModel(m);
        c.edit(set, m);
        // The save also updates m, which is why a fresh working copy from m below shows the edit.
        ASSERT_TRUE(savePreferences(b.db(), m, set));
        EXPECT_EQ(subjectRows(b.db()), c.keRows);
        EXPECT_EQ(teacherRows(b.db()), c.teaRows);
        // The reloaded model gives back the same working copy (within the week).
        const PreferenceSet reloaded = PreferenceSet::fromModel(m);
        // ASSERT stops at the first mismatching cell, so one wrong level does not flood the output
        // with hundreds of failures.
        for (int d = 1; d <= m.theDay; ++d)
            for (int p = 1; p <= m.PeriodsPerDay(); ++p) {
                for (int k = 1; k <= 3; ++k)
                    for (int bn = 1; bn <= 6; ++bn)
                        ASSERT_EQ(reloaded.subject(k, bn, d, p), set.subject(k, bn, d, p)) << k << " " << bn << " " << d << " " << p;
                for (int t = 1; t <= 3; ++t) ASSERT_EQ(reloaded.teacher(t, d, p), set.teacher(t, d, p));
            }
        // The problem is built from the saved state, so the engine's view of each level reflects
        // the rows just written.
        const engine::Problem p = test::problemOf(b, m);
        for (const Expect& e : c.expect) {
            // A negative result means no such assignment exists, so the Expect would name a lesson
            // the school does not have.
            const int r = p.BTKtoRenkeid(e.b, e.t, e.k);
            ASSERT_GE(r, 0);
            // Maps weekday and period to the engine's slot index J.
            const int J = m.slotOf(e.weekday, e.period);
            EXPECT_EQ(prefAt(p, r, J), e.pref) << "class " << e.b << " subject " << e.k << " slot " << J;
            EXPECT_EQ(p.slotBlocked(r, J), e.blocked) << "class " << e.b << " subject " << e.k << " slot " << J;
        }
    }
}

TEST(Preferences, TheWorkingCopyCoversTheLoadedObjectsOnly) {
    TempHome home;
    SchoolBuilder b(home.path("p.kvx"));
    b.standardSchool();
    const model::SchoolModel m = test::loadModel(b);
    const PreferenceSet set = PreferenceSet::fromModel(m);
    // The standard school has 3 subjects, 6 classes and 3 teachers, and the working copy is sized
    // to them.
    EXPECT_EQ(set.subjectCount(), 3);
    EXPECT_EQ(set.classCount(), 6);
    EXPECT_EQ(set.teacherCount(), 3);
    // Objects outside it read as 自动 and take no level.
    PreferenceSet copy = set;
    // Subject 4, class 7 and teacher 4 lie outside those counts, and level 4 is beyond 不排. All
    // four calls are dropped, so the copy still equals the original.
    copy.setSubject(4, 1, 1, 1, 2);
    copy.setSubject(1, 7, 1, 1, 2);
    copy.setTeacher(4, 1, 1, 3);
    copy.setSubject(1, 1, 1, 1, 4);  // not a level
    EXPECT_EQ(copy, set);
    EXPECT_EQ(copy.subject(4, 1, 1, 1), 0);
}

TEST(Preferences, ClickRuleAndCommonCell) {
    struct ClickCase {
        CellLevel cell;
        uint8_t next;
    } clicks[] = {{{0, false}, 1}, {{1, false}, 2}, {{2, false}, 3}, {{3, false}, 0}, {{0, true}, 0}};
    for (const auto& c : clicks) EXPECT_EQ(clickedLevel(c.cell), c.next) << int(c.cell.level) << c.cell.differs;

    TempHome home;
    SchoolBuilder b(home.path("p.kvx"));
    b.standardSchool();
    const model::SchoolModel m = test::loadModel(b);
    PreferenceSet set = PreferenceSet::fromModel(m);
    // Subjects 1 and 2 in classes 1 and 2 are set to 一定排 on Monday period 1.
    set.setSubjects({1, 2}, {1, 2}, 1, 1, 2);
    EXPECT_EQ(set.subjectCell({1, 2}, {1, 2}, 1, 1), (CellLevel{2, false}));
    // Class 3 still reads 0, so the selection differs and the cell reports level 0 with differs
    // set.
    EXPECT_EQ(set.subjectCell({1, 2}, {1, 2, 3}, 1, 1), (CellLevel{0, true}));
    // With no subject selected there is nothing to differ, so the cell is 自动.
    EXPECT_EQ(set.subjectCell({}, {1}, 1, 1), (CellLevel{0, false}));
    set.setTeachers({1}, 2, 2, 3);
    EXPECT_EQ(set.teacherCell({1}, 2, 2), (CellLevel{3, false}));
    EXPECT_EQ(set.teacherCell({1, 2}, 2, 2), (CellLevel{0, true}));
}

// savePreferences must write both tables in one transaction, so a failure undoes all of it.
TEST(Preferences, AFailingSaveWritesNothingAndKeepsTheModel) {
    TempHome home;
    SchoolBuilder b(home.path("p.kvx"));
    b.standardSchool();
    b.subjectPreference(1, 1, 1, 1, 2).teacherPreference(2, 1, 1, 3);
    model::SchoolModel m = test::loadModel(b);
    // The teacher rows are written after the subject rows: a failure there must
    // take the subject rows back too.
    b.db().exec("CREATE TRIGGER refuse BEFORE INSERT ON teshutea BEGIN SELECT RAISE(ABORT, 'refused'); END");
    PreferenceSet set = PreferenceSet::fromModel(m);
    set.setSubjects({3}, classesOfScope(m, 0), 2, 2, 1);
    set.setTeachers({1}, 3, 3, 3);
    const Status st = savePreferences(b.db(), m, set);
    ASSERT_FALSE(st);
    EXPECT_NE(st.message().find("refused"), std::string::npos) << st.message();
    // The rows from before the save are still the only rows, so the subject rows already written
    // were rolled back.
    EXPECT_EQ(subjectRows(b.db()), (std::vector<std::string>{"1,1,1,1,2"}));
    EXPECT_EQ(teacherRows(b.db()), (std::vector<std::string>{"2,1,1,3"}));
    // Had the edit reached the model, subject 3 in class 1 on Tuesday period 2 would read 尽量排 (1).
    EXPECT_EQ(m.TeshuKe(3, 1, 2, 2), 0);
}

TEST(Preferences, ClearAllEmptiesBothTablesAndTheModel) {
    TempHome home;
    SchoolBuilder b(home.path("p.kvx"));
    b.standardSchool();
    b.subjectPreference(1, 2, 1, 1, 2).teacherPreference(2, 1, 1, 3);
    // This whole-school row (banid NULL) reaches every class, so class 5 reads 1 below.
    b.db().exec("INSERT INTO teshuke(kemuid, banid, theday, thejie, teshu) VALUES(2, NULL, 3, 3, 1)");
    model::SchoolModel m = test::loadModel(b);
    ASSERT_EQ(m.TeshuKe(2, 5, 3, 3), 1);
    ASSERT_TRUE(clearAllPreferences(b.db(), m));
    EXPECT_TRUE(subjectRows(b.db()).empty());
    EXPECT_TRUE(teacherRows(b.db()).empty());
    // After clearing, the model in memory matches a model reloaded from the emptied tables.
    EXPECT_EQ(PreferenceSet::fromModel(m), PreferenceSet::fromModel(test::loadModel(b)));
    EXPECT_EQ(m.TeshuKe(2, 5, 3, 3), 0);
    EXPECT_EQ(m.TeshuTea(2, 1, 1), 0);
}

// The subject tab stores its rows through its own save; the dialogs through
// savePreferences. Whatever one stores the other reads back and stores again
// unchanged.
TEST(Preferences, TheTabSavesAndTheDialogWriterAgree) {
    TempHome home;
    SchoolBuilder b(home.path("p.kvx"));
    b.standardSchool();
    model::SchoolModel m = test::loadModel(b);
    PreferenceSet set = PreferenceSet::fromModel(m);
    // classesOfScope(m, -1) is grade 1 (classes 1 to 3), and classesOfScope(m, 5) is class 5
    // alone. Teachers 1 and 3 get 不排 on Thursday period 2.
    set.setSubjects({1}, classesOfScope(m, 0), 1, 1, 2);     // whole school
    set.setSubjects({2}, classesOfScope(m, -1), 2, 3, 3);    // a grade
    set.setSubjects({3}, classesOfScope(m, 5), 5, 7, 1);     // a class
    set.setTeachers({1, 3}, 4, 2, 3);
    ASSERT_TRUE(savePreferences(b.db(), m, set));
    const std::vector<std::string> ke = subjectRows(b.db()), tea = teacherRows(b.db());

    test::ScriptedPrompter prompter;
    model::SubjectEditor subjects(prompter);
    subjects.load(b.db(), m);
    // The editor's preferences(r) holds subject r + 1 as a grid over class, day and period. Every
    // cell is compared against the dialog's working copy.
    for (int r = 0; r < 3; ++r)
        for (int bn = 1; bn <= 6; ++bn)
            for (int d = 1; d <= 5; ++d)
                for (int p = 1; p <= 7; ++p)
                    ASSERT_EQ(subjects.preferences(r)(bn, d, p), set.subject(r + 1, bn, d, p));
    // Saving through the tab must write the same rows the dialog writer produced, including the
    // NULL and per-grade rows.
    ASSERT_TRUE(subjects.SaveKe(b.db(), m));
    EXPECT_EQ(subjectRows(b.db()), ke);

    model::TeacherEditor teachers(prompter);
    teachers.load(b.db(), m);
    ASSERT_TRUE(teachers.btnSaveTeaClick(b.db(), m));
    EXPECT_EQ(teacherRows(b.db()), tea);

    // And back: the tab's rows give the dialog's working copy.
    EXPECT_EQ(PreferenceSet::fromModel(m), set);
}

TEST(PrePlacement, TheSlotSideOfTheSubjectPreferences) {
    TempHome home;
    SchoolBuilder b(home.path("p.kvx"));
    b.standardSchool();
    model::SchoolModel m = test::loadModel(b);
    // Pre-placement is allowed only once weekly periods exist; the refusal test below deletes
    // them.
    ASSERT_TRUE(canPrePlace(b.db()));
    PreferenceSet set = PreferenceSet::fromModel(m);
    const std::vector<int> school = classesOfScope(m, 0), grade2 = classesOfScope(m, -2), class5 = classesOfScope(m, 5);
    EXPECT_EQ(grade2, (std::vector<int>{4, 5, 6}));
    EXPECT_EQ(class5, (std::vector<int>{5}));
    EXPECT_TRUE(classesOfScope(m, 7).empty());

    // "设置..." for the whole school: 语文 一定排 and 英语 不排 at Monday period 1.
    ASSERT_TRUE(canSetSlot(set, school, 1, 1));
    // The levels vector is indexed by subject id, with index 0 unused. Here subject 1 gets 一定排,
    // subject 2 stays 自动 and subject 3 gets 不排.
    applySlot(set, school, 1, 1, {0, 2, 0, 3});
    // 多科预设 heads the text when more than one subject has a level in the slot. Class 5 reads the
    // same as the whole school.
    EXPECT_EQ(slotText(m, slotLevels(set, school, 1, 1)), "多科预设\n语文一定排\n英语不排");
    EXPECT_EQ(slotText(m, slotLevels(set, class5, 1, 1)), "多科预设\n语文一定排\n英语不排");
    // One class differs: the whole school and its grade read 各班不同 and refuse "设置...".
    applySlot(set, class5, 1, 1, {0, 1, 0, 0});
    EXPECT_EQ(slotText(m, slotLevels(set, class5, 1, 1)), "语文尽量排");
    EXPECT_EQ(slotText(m, slotLevels(set, grade2, 1, 1)), "各班不同");
    const Status refused = canSetSlot(set, school, 1, 1);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.message(), kSlotClassesDiffer);
    // Grade 1 still agrees class by class, so setting its slot is allowed.
    EXPECT_TRUE(canSetSlot(set, classesOfScope(m, -1), 1, 1));
    // "清空此节" for the school, then "粘贴至此" of a copied slot.
    clearSlot(set, school, 1, 1);
    EXPECT_EQ(slotText(m, slotLevels(set, school, 1, 1)), "");
    // Subject 2 (数学) is set to 一定排 in grade 2 on Tuesday period 2; that slot is then copied and
    // pasted onto Wednesday period 3.
    applySlot(set, grade2, 2, 2, {0, 0, 2, 0});
    const SlotLevels copied = slotLevels(set, grade2, 2, 2);
    applySlot(set, grade2, 3, 3, copied.levels);
    EXPECT_EQ(slotText(m, slotLevels(set, grade2, 3, 3)), "数学一定排");
    applySlot(set, school, 4, 1, {0, 2, 0, 0});

    ASSERT_TRUE(savePreferences(b.db(), m, set));
    // Monday period 1 was cleared and writes nothing. Thursday covers all six classes and becomes
    // one NULL row, while grade 2's two slots stay as class rows 4 to 6.
    EXPECT_EQ(subjectRows(b.db()), (std::vector<std::string>{"1,NULL,4,1,2", "2,4,2,2,2", "2,5,2,2,2", "2,6,2,2,2",
                                                             "2,4,3,3,2", "2,5,3,3,2", "2,6,3,3,2"}));
    // Another dialog opening now sees the same levels.
    EXPECT_EQ(PreferenceSet::fromModel(m), set);

    // "全部清空(&D)" of a scope, and its question.
    clearScope(set, grade2);
    EXPECT_EQ(slotText(m, slotLevels(set, grade2, 2, 2)), "");
    EXPECT_EQ(slotText(m, slotLevels(set, classesOfScope(m, -1), 4, 1)), "语文一定排");
    EXPECT_EQ(slotText(m, slotLevels(set, grade2, 4, 1)), "");
    // The question names the scope: 0 for the whole school, -2 for a grade, and 4 for class 4,
    // which is 初二1班.
    EXPECT_EQ(clearScopeQuestion(m, 0), "真的要清空【全校】所有的预设。");
    EXPECT_EQ(clearScopeQuestion(m, -2), "真的要清空【初二】的预设。");
    EXPECT_EQ(clearScopeQuestion(m, 4), "真的要清空【初二1班】的预设。");
}

TEST(PrePlacement, RefusedBeforeWeeklyPeriodsExist) {
    TempHome home;
    SchoolBuilder b(home.path("p.kvx"));
    // Building the school fills kemujieshu; deleting it removes the weekly periods that
    // pre-placement needs.
    b.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"1班"}).subject("语文", 0);
    b.db().exec("DELETE FROM kemujieshu");
    const Status st = canPrePlace(b.db());
    ASSERT_FALSE(st);
    EXPECT_EQ(st.message(), kPrePlacementNeedsPeriods);
}

struct LogCase {
    const char* name;
    std::function<void(SchoolBuilder&)> rows;
    bool hidePrefer;
    std::vector<std::string> lines;
};

// Each section opens with its header. Each group writes three lines (slot and level, classes or
// teachers, subjects or names) and then a " " line. An empty section writes 没有预设 and a full-width
// space line.
TEST(PresetLog, ListsEverySlotLineForLine) {
    const std::string ke = "————————科目预设————————", tea = "————————教师预设————————";
    const std::vector<LogCase> cases = {
        {"nothing preset", [](SchoolBuilder&) {}, false, {ke, "没有预设", "　", tea, "没有预设", "　"}},
        {"a whole-school row reads 全校; neighbouring subjects with the same classes share a group",
         [](SchoolBuilder& b) {
             // Subjects 1 and 3 are whole-school. Subject 2, in classes 4 and 5 only, lies between
             // them with different classes, so the three subjects form three groups.
             b.db().exec("INSERT INTO teshuke(kemuid, banid, theday, thejie, teshu) VALUES(1, NULL, 1, 1, 2)");
             b.db().exec("INSERT INTO teshuke(kemuid, banid, theday, thejie, teshu) VALUES(3, NULL, 1, 1, 2)");
             b.subjectPreference(2, 4, 1, 1, 2).subjectPreference(2, 5, 1, 1, 2);
         },
         false,
         {ke, "　预设：星期一 第1节设为“一定排”", "　班级：全校", "　科目：语文", " ", "　预设：星期一 第1节设为“一定排”",
          "　班级：初二1班、初二2班", "　科目：数学", " ", "　预设：星期一 第1节设为“一定排”", "　班级：全校",
          "　科目：英语", " ", tea, "没有预设", "　"}},
        {"subjects with the same classes merge, levels in order within a slot",
         [](SchoolBuilder& b) {
             // 语文 and 数学 are both 不排 in class 2 on Tuesday period 3, so they form one group. 英语's
             // 尽量排 is listed first because it is the lower level.
             b.subjectPreference(1, 2, 2, 3, 3).subjectPreference(2, 2, 2, 3, 3).subjectPreference(3, 1, 2, 3, 1);
         },
         false,
         {ke, "　预设：星期二 第3节设为“尽量排”", "　班级：初一1班", "　科目：英语", " ",
          "　预设：星期二 第3节设为“不排”", "　班级：初一2班", "　科目：语文、数学", " ", tea, "没有预设", "　"}},
        {"隐藏尽量排 leaves out the 尽量排 entries only",
         [](SchoolBuilder& b) {
             // Subject 3's 尽量排 and teacher 1's 尽量排 are hidden. The subject section then reads
             // 没有预设, while teacher 2's 不排 remains.
             b.subjectPreference(3, 1, 2, 3, 1).teacherPreference(1, 1, 1, 1).teacherPreference(2, 5, 7, 3);
         },
         true, {ke, "没有预设", "　", tea, "　预设：星期五 第7节设为“不排”", "　教师：李老师", " "}},
        {"teachers: every teacher reads 所有教师, slots in week order",
         [](SchoolBuilder& b) {
             // All three teachers share 尽量排 on Wednesday period 2, which reads 所有教师. Teachers 3
             // and 1 share 不排 on Monday period 4 and are listed by id; Monday comes first in week
             // order.
             b.teacherPreference(1, 3, 2, 1).teacherPreference(2, 3, 2, 1).teacherPreference(3, 3, 2, 1);
             b.teacherPreference(3, 1, 4, 3).teacherPreference(1, 1, 4, 3);
         },
         false,
         {ke, "没有预设", "　", tea, "　预设：星期一 第4节设为“不排”", "　教师：王老师、张老师", " ",
          "　预设：星期三 第2节设为“尽量排”", "　教师：所有教师", " "}},
    };
    for (const LogCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        SchoolBuilder b(home.path("p.kvx"));
        b.standardSchool();
        c.rows(b);
        const model::SchoolModel m = test::loadModel(b);
        // hidePrefer leaves 尽量排 entries out of the log.
        EXPECT_EQ(presetLog(m, c.hidePrefer), c.lines);
    }
}

}  // namespace
}  // namespace karvela::conditions
