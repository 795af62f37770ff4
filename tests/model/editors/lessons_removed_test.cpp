// A save that would take placed lessons out of the timetable asks first, for
// every editor: the count in the question is what the save then removes, "取消"
// (the default) leaves the file and the editor's changes as they were.
#include <gtest/gtest.h>

#include <functional>

#include "model/editors/class_editor.h"
#include "model/editors/editor_save.h"
#include "model/editors/subject_editor.h"
#include "model/editors/week_editor.h"
#include "model/school_model.h"
#include "store/database.h"
#include "support/school_builder.h"
#include "support/scripted_prompter.h"
#include "support/table_dump.h"
#include "support/temp_home.h"

namespace karvela::model {
namespace {

using test::SchoolBuilder;
using test::ScriptedPrompter;
using test::TempHome;

// Monday to Friday, 4+3 periods; 初一 with 1班 and 2班, 初二 with 3班. Class c
// has 语文 in period c of each day and 数学 in period 4+c from Monday to
// Thursday (one teacher each, never in two classes at once): 27 placed lessons.
void placedSchool(SchoolBuilder& b) {
    // Each class has 5 语文 lessons (one a day, in period c) and 4 数学 lessons (Monday to Thursday,
    // in period 4+c). That is 9 per class and 27 in all; every removed count below is derived from
    // this layout.
    b.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"1班", "2班"}).grade("初二", {"3班"});
    b.subject("语文", 50).subject("数学", 40).teacher("王老师").teacher("李老师");
    for (int c = 1; c <= 3; ++c) {
        b.assign(1, c, 1, 50).assign(2, c, 2, 40);
        for (int d = 1; d <= 5; ++d) b.lesson(d, c, c, 1, 1);
        for (int d = 1; d <= 4; ++d) b.lesson(d, 4 + c, c, 2, 2);
    }
}

struct Editors {
    // The three editors share one prompter, so every question any save asks is recorded in one
    // place.
    explicit Editors(Prompter& p) : week(p), classes(p), subjects(p) {}
    WeekEditor week;
    ClassEditor classes;
    SubjectEditor subjects;
};

// One editing step and its save; `modified` tells whether the editor still holds changes.
struct Case {
    const char* what;
    std::function<void(Editors&, store::Database&, SchoolModel&)> edit;
    std::function<SaveOutcome(Editors&, store::Database&, SchoolModel&)> save;
    std::function<bool(Editors&)> modified;
    // A count of 0 means the save must not ask at all.
    int64_t removed;  // lessons the save takes out of the timetable
};

std::vector<Case> cases() {
    // The week and subjects helpers wrap a change into an edit that first loads that editor from
    // the database, so each change is made on loaded data.
    auto week = [](std::function<void(WeekEditor&)> change) {
        return [change](Editors& e, store::Database& db, SchoolModel&) {
            e.week.load(db);
            change(e.week);
        };
    };
    auto saveWeek = [](Editors& e, store::Database& db, SchoolModel& m) { return e.week.save(db, m); };
    auto weekModified = [](Editors& e) { return e.week.modified(); };
    auto subjects = [](std::function<void(SubjectEditor&)> change) {
        return [change](Editors& e, store::Database& db, SchoolModel& m) {
            e.subjects.load(db, m);
            change(e.subjects);
        };
    };
    auto saveSubjects = [](Editors& e, store::Database& db, SchoolModel& m) { return e.subjects.SaveKe(db, m); };
    auto subjectsModified = [](Editors& e) { return e.subjects.modified(); };
    auto saveClasses = [](Editors& e, store::Database& db, SchoolModel& m) { return e.classes.save(db, m); };
    auto classesModified = [](Editors& e) { return e.classes.modified(); };
    // Friday holds only 语文, one lesson per class, so unticking it removes 3. Dropping the
    // afternoon takes every 数学 lesson in periods 5 to 7, 3 classes × 4 days = 12. Two afternoon
    // periods lose only class 3's period 7, which is 4. Both changes together give 3 + 12 = 15,
    // because Friday has no 数学.
    return {
        {"Friday unticked", week([](WeekEditor& w) { w.setDay(5, false); }), saveWeek, weekModified, 3},
        {"no afternoon", week([](WeekEditor& w) { w.setPeriods(2, 0); }), saveWeek, weekModified, 12},
        {"afternoon of two periods", week([](WeekEditor& w) { w.setPeriods(2, 2); }), saveWeek, weekModified, 4},
        {"Friday unticked and no afternoon", week([](WeekEditor& w) {
             // Both changes are made in one edit, so the single save must ask once, naming their
             // sum.
             w.setDay(5, false);
             w.setPeriods(2, 0);
         }),
         saveWeek, weekModified, 15},
        {"Saturday added, a longer morning", week([](WeekEditor& w) {
             w.setDay(6, true);
             // A fifth morning period and a sixth day remove nothing, so this save must not ask.
             w.setPeriods(1, 5);
         }),
         saveWeek, weekModified, 0},
        {"class 2班 deleted",
         [](Editors& e, store::Database& db, SchoolModel&) {
             e.classes.load(db);
             // deleteClass takes {grade, class} by position; {0, 1} is 2班 of 初一, whose 9 lessons
             // go.
             e.classes.deleteClass({0, 1});
         },
         saveClasses, classesModified, 9},
        {"grade 初二 deleted",
         [](Editors& e, store::Database& db, SchoolModel&) {
             e.classes.load(db);
             // {1, 0} is 3班, the only class of 初二, so again 9 lessons go.
             e.classes.deleteClass({1, 0});
         },
         saveClasses, classesModified, 9},
        {"a class added",
         [](Editors& e, store::Database& db, SchoolModel&) {
             e.classes.load(db);
             // addClasses(0, 1) adds one class to 初一, which then sits at position 2 and is named
             // 4班; nothing placed is lost.
             e.classes.addClasses(0, 1);
             e.classes.renameClass({0, 2}, "4班");
         },
         saveClasses, classesModified, 0},
        {"数学 of 1班 down to 2", subjects([](SubjectEditor& s) { s.setClassPeriods(1, 1, "2"); }), saveSubjects,
         subjectsModified, 2},
        {"数学 of 初一 down to 1.5", subjects([](SubjectEditor& s) { s.InputJie("1.5", 1, 1); }), saveSubjects,
         subjectsModified, 4},
        {"语文 deleted", subjects([](SubjectEditor& s) { s.deleteSubject(0); }), saveSubjects, subjectsModified, 15},
        {"数学 up to 6", subjects([](SubjectEditor& s) { s.setClassPeriods(1, 3, "6"); }), saveSubjects,
         subjectsModified, 0},
    };
}

TEST(LessonsRemovedBySave, TheQuestionNamesWhatTheSaveRemovesAndCancelKeepsEverything) {
    for (const Case& c : cases()) {
        for (const Button answer : {Button::Cancel, Button::Ok}) {
            const std::string what = std::string(c.what) + (answer == Button::Ok ? ", 确定" : ", 取消");
            // Every case and answer runs on a new school file, so one run's writes never reach the
            // next.
            TempHome home;
            SchoolBuilder school(home.path("s.kvx"));
            placedSchool(school);
            store::Database& db = school.db();
            ScriptedPrompter prompter;
            Editors editors(prompter);
            SchoolModel model;
            c.edit(editors, db, model);
            ASSERT_TRUE(c.modified(editors)) << what;
            const std::string before = test::dumpTables(db);
            // Placed lessons are counted before the save, so the difference afterwards is exactly
            // what the save removed.
            const int64_t placed = db.rowCount("kechenbd");
            // An answer is scripted only when a question is expected; any question without a
            // script is counted by unscripted().
            if (c.removed > 0) prompter.answer(answer);
            const SaveOutcome outcome = c.save(editors, db, model);
            EXPECT_EQ(prompter.unscripted(), 0) << what;

            const bool asked = c.removed > 0;
            ASSERT_EQ(prompter.records().size(), asked ? 1u : 0u) << what << ": " << prompter.last();
            if (asked) {
                const test::PromptRecord& q = prompter.records().front();
                EXPECT_EQ(q.title, kLessonsRemovedTitle) << what;
                EXPECT_EQ(q.text, lessonsRemovedQuestion(c.removed)) << what;
                EXPECT_EQ(q.buttons, (std::vector<Button>{Button::Ok, Button::Cancel})) << what;
                EXPECT_EQ(q.defaultButton, Button::Cancel) << what;
            }
            // Cancel must give a cancelled outcome, leave every table as dumped, keep the editor's
            // changes and leave no transaction open.
            if (asked && answer == Button::Cancel) {
                EXPECT_TRUE(outcome.cancelled()) << what << ": " << outcome.message();
                EXPECT_EQ(test::dumpTables(db), before) << what << ": a cancelled save writes nothing";
                EXPECT_TRUE(c.modified(editors)) << what << ": the changes stay in the editor";
                EXPECT_FALSE(db.inTransaction()) << what;
            } else {
                ASSERT_TRUE(outcome) << what << ": " << outcome.message();
                // With 确定, or when no question was asked, the rows lost from kechenbd must equal
                // the count the question named.
                EXPECT_EQ(placed - db.rowCount("kechenbd"), c.removed) << what;
            }
            // Without a question both answers behave alike, so the Ok run is skipped.
            if (!asked) break;  // nothing to answer: one run is enough
        }
    }
}

TEST(LessonsRemovedBySave, TheCountLeavesTheFileAsItWasAndAFailingStatementIsTheRefusal) {
    TempHome home;
    SchoolBuilder school(home.path("s.kvx"));
    placedSchool(school);
    store::Database& db = school.db();
    const std::string before = test::dumpTables(db);

    // lessonsRemovedBy runs the statements, counts the kechenbd rows they take away, and leaves
    // the file unchanged, as the dump compared afterwards shows.
    const Result<int64_t> fridays = lessonsRemovedBy(db, [&] { db.exec("DELETE FROM daybd WHERE dayid=5"); });
    ASSERT_TRUE(fridays) << fridays.message();
    EXPECT_EQ(*fridays, 3);  // through the relation daybd -> kechenbd
    EXPECT_EQ(test::dumpTables(db), before);

    // The first statement succeeds and the second fails, so the count fails and the earlier delete
    // must not remain.
    const Result<int64_t> failed = lessonsRemovedBy(db, [&] {
        db.exec("DELETE FROM kechenbd WHERE theban=1");
        db.exec("INSERT INTO no_such_table VALUES(1)");
    });
    ASSERT_FALSE(failed);
    // The message must begin with the fixed text and a new line opening with a parenthesis, which
    // is followed by the database's reason.
    EXPECT_EQ(failed.message().rfind("保存失败，数据没有改动。\n(", 0), 0u) << failed.message();
    EXPECT_EQ(test::dumpTables(db), before);
    // The failure also ends the transaction the count opened.
    EXPECT_FALSE(db.inTransaction());
}

}  // namespace
}  // namespace karvela::model
