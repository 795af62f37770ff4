// What the editors publish: each editing command the exact changes its views
// need, undo the changes that take it back (and the state from before), redo
// the command's changes again (and the state it left). A load publishes a reset,
// also when it fails.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "model/editors/class_editor.h"
#include "model/editors/subject_editor.h"
#include "model/editors/week_editor.h"
#include "model/school_model.h"
#include "store/database.h"
#include "support/school_builder.h"
#include "support/scripted_prompter.h"
#include "support/temp_home.h"

namespace karvela::model {
namespace {

using test::SchoolBuilder;
using test::ScriptedPrompter;
using test::TempHome;
using Lines = std::vector<std::string>;

// What an editor published, one describe() line per change.
template <typename Editor>
struct Published {
    // Borrowed, not owned: the editor must outlive this object, because the destructor uses it to
    // unsubscribe.
    Editor& editor;
    Lines lines;
    // Handed back to unsubscribe in the destructor. Without that, the editor would keep calling a
    // lambda whose captured this no longer exists.
    ChangeNotifier<EditorChange>::Token token;
    // The subscription captures this, so describe() lines land in this very object. Copying or
    // moving a Published would leave the subscription pointing at the old one.
    explicit Published(Editor& e)
        : editor(e), token(e.changes().subscribe([this](const EditorChange& c) { lines.push_back(describe(c)); })) {}
    ~Published() { editor.changes().unsubscribe(token); }
    // Returns what was collected and leaves the list empty. Each check therefore sees only the
    // changes since the previous take().
    Lines take() { return std::exchange(lines, {}); }
};

template <typename Editor>
struct StepCase {
    const char* what;
    // Takes the prompter so a case can script an answer before a command that asks, as the grade
    // deletion does.
    std::function<void(Editor&, ScriptedPrompter&)> command;
    Lines done;    // what the command publishes, and redo again
    Lines undone;  // what undo publishes
};

// Runs every case on a freshly loaded editor: the command, its undo, its redo.
template <typename Editor>
void checkSteps(Editor& editor, ScriptedPrompter& prompter, const std::function<void()>& load,
                const std::function<std::string()>& state, const std::vector<StepCase<Editor>>& cases) {
    // Subscribed once for all cases. What each load publishes is thrown away by the take() right
    // after it.
    Published<Editor> published(editor);
    for (const auto& c : cases) {
        // Every case starts from the stored file again, so no case sees what an earlier one did.
        load();
        // Discards the load's own notifications, a reset pair as the failing-load test shows, so
        // done is compared only with the command's changes.
        published.take();
        const std::string before = state();
        c.command(editor, prompter);
        EXPECT_EQ(published.take(), c.done) << c.what;
        const std::string after = state();
        // Without this, a command that did nothing would pass the undo and redo checks trivially,
        // since before, after and the restored state would all be equal.
        EXPECT_NE(after, before) << c.what;
        // The step is handed over once: a second takeEdit() on the next lines must come back
        // empty.
        const auto edit = editor.takeEdit();
        // ASSERT returns from checkSteps, so the remaining cases are skipped rather than undoing
        // an empty step.
        ASSERT_FALSE(edit.empty()) << c.what;
        EXPECT_TRUE(editor.takeEdit().empty()) << c.what;

        // The state string includes ids and keys, so undo must restore the very items, not
        // equal-named copies.
        editor.undo(edit);
        EXPECT_EQ(state(), before) << c.what;
        EXPECT_EQ(published.take(), c.undone) << c.what;
        // Redo is held to the same done list as the original command, in the same order.
        editor.redo(edit);
        EXPECT_EQ(state(), after) << c.what;
        EXPECT_EQ(published.take(), c.done) << c.what;
        // Replaying records nothing.
        EXPECT_TRUE(editor.takeEdit().empty()) << c.what;
        // Each case must script any answer its command needs; an unscripted question fails the
        // case.
        EXPECT_EQ(prompter.unscripted(), 0) << c.what;
    }
}

TEST(EditorChanges, ClassCommandsPublishTheirChangesAndUndoTakesThemBack) {
    TempHome home;
    SchoolBuilder school(home.path("s.kvx"));
    // Grade 0 has classes A and B at 0 and 1, and grade 1 has only C at 0. The indices in the
    // cases refer to this layout.
    school.grade("初一", {"A", "B"}).grade("初二", {"C"});
    ScriptedPrompter prompter;
    ClassEditor editor(prompter);
    // Grades and classes with their ids and keys: undo must bring back the very items.
    auto state = [&] {
        std::ostringstream out;
        // Each grade ends with "|", so a class moving from one grade to another changes the string
        // even when names repeat.
        for (const auto& g : editor.grades()) {
            out << g.name << "#" << g.storedId << "/" << g.key << ":";
            for (const auto& c : g.classes) out << " " << c.name << "#" << c.storedId << "/" << c.key;
            out << "|";
        }
        return out.str();
    };
    // In the expected lines, -1 addresses the grade rows and another number is the grade whose
    // class rows change. Brackets give the row range, and before/after pairs wrap each structural
    // change. The first case traces this: class 1:0 moves to 0:0, both grade rows refresh, and
    // grade 1, now empty, is removed. Undo reverses the order: it inserts the grade first, then
    // moves the class back.
    const std::vector<StepCase<ClassEditor>> cases = {
        {"a class dropped on another grade, which is left empty and goes",
         [](ClassEditor& e, ScriptedPrompter&) { e.moveClass({1, 0}, 0, 0); },
         {"move 1:0 -> 0:0 before", "move 1:0 -> 0:0 after", "values -1 [1,1]", "values -1 [0,0]",
          "remove -1 [1,1] before", "remove -1 [1,1] after"},
         {"insert -1 [1,1] before", "insert -1 [1,1] after", "move 0:0 -> 1:0 before", "move 0:0 -> 1:0 after",
          "values -1 [0,0]", "values -1 [1,1]"}},
        {"a class dropped behind its neighbour",
         [](ClassEditor& e, ScriptedPrompter&) { e.moveClass({0, 0}, 0, 2); },
         {"move 0:0 -> 0:1 before", "move 0:0 -> 0:1 after"},
         {"move 0:1 -> 0:0 before", "move 0:1 -> 0:0 after"}},
        {"a class deleted", [](ClassEditor& e, ScriptedPrompter&) { e.deleteClass({0, 1}); },
         {"remove 0 [1,1] before", "remove 0 [1,1] after", "values -1 [0,0]"},
         {"insert 0 [1,1] before", "insert 0 [1,1] after", "values -1 [0,0]"}},
        {"the only class of a grade deleted", [](ClassEditor& e, ScriptedPrompter&) { e.deleteClass({1, 0}); },
         {"remove 1 [0,0] before", "remove 1 [0,0] after", "values -1 [1,1]", "remove -1 [1,1] before",
          "remove -1 [1,1] after"},
         {"insert -1 [1,1] before", "insert -1 [1,1] after", "insert 1 [0,0] before", "insert 1 [0,0] after",
          "values -1 [1,1]"}},
        {"a grade deleted after the question",
         [](ClassEditor& e, ScriptedPrompter& p) {
             // The answer is scripted before the call, because deleteGrade puts its question while
             // it runs.
             p.answer(Button::Ok);
             e.deleteGrade(0);
         },
         {"remove -1 [0,0] before", "remove -1 [0,0] after"},
         {"insert -1 [0,0] before", "insert -1 [0,0] after"}},
        {"two grades added", [](ClassEditor& e, ScriptedPrompter&) { e.addGrades(2); },
         {"insert -1 [2,2] before", "insert -1 [2,2] after", "insert -1 [3,3] before", "insert -1 [3,3] after"},
         {"remove -1 [3,3] before", "remove -1 [3,3] after", "remove -1 [2,2] before", "remove -1 [2,2] after"}},
        {"a class added", [](ClassEditor& e, ScriptedPrompter&) { e.addClasses(1, 1); },
         {"insert 1 [1,1] before", "insert 1 [1,1] after", "values -1 [1,1]"},
         {"remove 1 [1,1] before", "remove 1 [1,1] after", "values -1 [1,1]"}},
        {"a grade moved down", [](ClassEditor& e, ScriptedPrompter&) { e.moveGrade(0, +1); },
         {"move -1:0 -> -1:1 before", "move -1:0 -> -1:1 after"},
         {"move -1:1 -> -1:0 before", "move -1:1 -> -1:0 after"}},
        {"a class renamed", [](ClassEditor& e, ScriptedPrompter&) { e.renameClass({0, 1}, "X"); },
         {"values 0 [1,1]"}, {"values 0 [1,1]"}},
        {"a grade renamed", [](ClassEditor& e, ScriptedPrompter&) { e.renameGrade(1, "初三"); }, {"values -1 [1,1]"},
         {"values -1 [1,1]"}},
        {"names filled", [](ClassEditor& e, ScriptedPrompter&) { e.fillClassNames("(", ")班"); },
         {"values 0 [0,0]", "values 0 [1,1]", "values 1 [0,0]"},
         {"values 1 [0,0]", "values 0 [1,1]", "values 0 [0,0]"}},
    };
    checkSteps<ClassEditor>(editor, prompter, [&] { editor.load(school.db()); }, state, cases);
}

TEST(EditorChanges, TheFillsOwnUndoStillRestoresTheNamesAndIsAStepOfItsOwn) {
    TempHome home;
    SchoolBuilder school(home.path("s.kvx"));
    school.grade("初一", {"A", "B"});
    ScriptedPrompter prompter;
    ClassEditor editor(prompter);
    editor.load(school.db());
    // With prefix "" and suffix "班", class index 1 of 初一 becomes "初一2班": grade name, 1-based
    // number, suffix.
    editor.fillClassNames("", "班");
    const auto fill = editor.takeEdit();
    // The fill's own undo records a separate step, taken next. Undoing that step brings the filled
    // names back, and undoing the fill step then restores "A".
    ASSERT_TRUE(editor.undoFillClassNames());
    const auto back = editor.takeEdit();
    EXPECT_EQ(editor.grades()[0].classes[1].name, "B");
    editor.undo(back);
    EXPECT_EQ(editor.grades()[0].classes[1].name, "初一2班");
    editor.undo(fill);
    EXPECT_EQ(editor.grades()[0].classes[0].name, "A");
}

TEST(EditorChanges, AScopeChangeIsNoStepButEverySlotMayShowSomethingElse) {
    TempHome home;
    SchoolBuilder school(home.path("s.kvx"));
    school.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"1班", "2班"});
    ScriptedPrompter prompter;
    WeekEditor editor(prompter);
    editor.load(school.db());
    Published<WeekEditor> published(editor);
    // The second call, with the same scope, publishes nothing: only one values line is expected.
    editor.setScope({WeekScope::Class, 1});
    editor.setScope({WeekScope::Class, 1});
    EXPECT_EQ(published.take(), Lines{"values -1 [0,-1]"});
    // Changing scope is viewing, not editing, so no undo step is recorded.
    EXPECT_TRUE(editor.takeEdit().empty());
    // A step taken in one scope is undone for the classes it changed, whatever the scope is then.
    editor.clickCell(3, 5);
    const auto click = editor.takeEdit();
    editor.setScope({});
    EXPECT_EQ(editor.cellText(3, 5), WeekEditor::kDiffers);
    // Undo works on the classes the click changed, although the scope is now different, and the
    // cell agrees again.
    editor.undo(click);
    EXPECT_EQ(editor.cellText(3, 5), "");
}

TEST(EditorChanges, ALoadThatFailsStillEndsItsResetWithAnEmptyList) {
    TempHome home;
    SchoolBuilder school(home.path("s.kvx"));
    school.grade("初一", {"A"});
    ScriptedPrompter prompter;
    ClassEditor editor(prompter);
    editor.load(school.db());
    Published<ClassEditor> published(editor);
    // The next load then throws part-way through reading.
    school.db().exec("DROP TABLE banbd");
    EXPECT_ANY_THROW(editor.load(school.db()));
    // The reset is still closed with its after notification, so views are never left inside an
    // unfinished reset.
    EXPECT_EQ(published.take(), (Lines{"reset before", "reset after"}));
    // A failed load leaves an empty list, not the grades loaded before.
    EXPECT_TRUE(editor.grades().empty());
}

TEST(EditorChanges, SubjectCommandsPublishTheirChangesAndUndoTakesThemBack) {
    TempHome home;
    SchoolBuilder school(home.path("s.kvx"));
    school.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"1班", "2班"}).grade("初二", {"3班"});
    school.subject("语文", 50).subject("数学", 40).subject("英语", 30);
    ScriptedPrompter prompter;
    SchoolModel model;
    SubjectEditor editor(prompter);
    // Covers the rooms/limits mode and every field of every row. Only non-zero preference levels
    // are written, with their flat index, so any changed level shows up.
    auto state = [&] {
        std::ostringstream out;
        out << (editor.useRooms() ? "rooms" : "limits");
        for (int r = 0; r < editor.rowCount(); ++r) {
            const auto& row = editor.row(r);
            out << "|" << row.id << row.name << "/" << row.shortName << " " << row.roomId << "," << row.maxJie << ","
                << row.lianpai << "," << row.jdyz << ":";
            for (int v : row.periods) out << v << ",";
            const auto& levels = row.teshu.flat();
            for (std::size_t i = 0; i < levels.size(); ++i)
                if (levels[i] != 0) out << " " << i << "=" << int(levels[i]);
        }
        return out.str();
    };
    using E = SubjectEditor;
    // The fields number differs per kind of edit: 1 for a name, 2 for short names, 4 for period
    // cells, 8 for the rooms/limits swap, 32 for same pace, 64 for preferences. Whole-table edits
    // cover rows [0,2].
    const std::vector<StepCase<SubjectEditor>> cases = {
        {"a row dropped at the top", [](E& e, ScriptedPrompter&) { e.moveRow(2, 0); },
         {"move -1:2 -> -1:0 before", "move -1:2 -> -1:0 after"},
         {"move -1:0 -> -1:2 before", "move -1:0 -> -1:2 after"}},
        {"a row deleted", [](E& e, ScriptedPrompter&) { e.deleteSubject(1); },
         {"remove -1 [1,1] before", "remove -1 [1,1] after"}, {"insert -1 [1,1] before", "insert -1 [1,1] after"}},
        {"a row added", [](E& e, ScriptedPrompter&) { e.addSubject(); },
         {"insert -1 [3,3] before", "insert -1 [3,3] after"}, {"remove -1 [3,3] before", "remove -1 [3,3] after"}},
        {"a grade cell typed", [](E& e, ScriptedPrompter&) { e.InputJie("4,5.5", 1, 0); },
         {"values -1 [0,0] fields=4 keys=1,2"}, {"values -1 [0,0] fields=4 keys=1,2"}},
        {"a class cell typed", [](E& e, ScriptedPrompter&) { e.setClassPeriods(2, 3, "2"); },
         {"values -1 [2,2] fields=4 keys=3"}, {"values -1 [2,2] fields=4 keys=3"}},
        {"a name typed", [](E& e, ScriptedPrompter&) { e.setName(1, "物理"); }, {"values -1 [1,1] fields=1"},
         {"values -1 [1,1] fields=1"}},
        {"short names filled", [](E& e, ScriptedPrompter&) { e.fillShortNames(ShortNameFill::Number); },
         {"values -1 [0,2] fields=2"}, {"values -1 [0,2] fields=2"}},
        {"rooms and limits swapped", [](E& e, ScriptedPrompter&) { e.setUseRooms(!e.useRooms()); },
         {"values -1 [0,2] fields=8"}, {"values -1 [0,2] fields=8"}},
        {"same pace toggled", [](E& e, ScriptedPrompter&) { e.toggleJdyz(0); }, {"values -1 [0,0] fields=32"},
         {"values -1 [0,0] fields=32"}},
        {"preferences changed in their window",
         [](E& e, ScriptedPrompter&) {
             // Copied before writing: preferencesChanged needs the old value so the step can
             // restore it.
             const auto before = e.row(1).teshu;
             // The write goes straight through preferences(1). The step and the published change
             // come from the call after it.
             e.preferences(1)(2, 3, 4) = kNever;
             e.preferencesChanged(1, before);
         },
         {"values -1 [1,1] fields=64"}, {"values -1 [1,1] fields=64"}},
    };
    checkSteps<SubjectEditor>(editor, prompter, [&] { editor.load(school.db(), model); }, state, cases);
}

TEST(EditorChanges, WeekCommandsPublishTheirChangesAndUndoTakesThemBack) {
    TempHome home;
    SchoolBuilder school(home.path("s.kvx"));
    school.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"1班", "2班"});
    ScriptedPrompter prompter;
    WeekEditor editor(prompter);
    // Loops run over fixed ranges wider than the loaded week (days 1..7, periods 1..9, names
    // 0..9). An added Saturday or fifth morning period therefore changes the string.
    auto state = [&] {
        std::ostringstream out;
        for (int w = 1; w <= 7; ++w) out << editor.daySelected(w);
        for (int noon = 1; noon <= 3; ++noon) out << "," << editor.periods(noon);
        out << (editor.daysAsRows() ? " rows" : " columns");
        for (int k = 0; k <= 9; ++k) out << "|" << editor.publicName(k) << editor.periodName(k) << editor.periodTime(k);
        for (int c = 0; c < static_cast<int>(editor.classes().size()); ++c)
            for (int w = 1; w <= 7; ++w)
                for (int p = 1; p <= 9; ++p) out << editor.label(c, w, p) << ";";
        return out.str();
    };
    using E = WeekEditor;
    // Cell edits publish a values line for the whole range with keys. Every layout edit publishes
    // a single "layout", the same for command, undo and redo.
    const std::vector<StepCase<WeekEditor>> cases = {
        {"a cell made free for the school",
         [](E& e, ScriptedPrompter&) {
             // SetGudin acts on the cell chosen here, so the selection must come first.
             e.selectCell(1, 2);
             e.SetGudin("自习");
         },
         {"values -1 [0,-1] keys=34"}, {"values -1 [0,-1] keys=34"}},
        {"a cell clicked", [](E& e, ScriptedPrompter&) { e.clickCell(3, 5); }, {"values -1 [0,-1] keys=101"},
         {"values -1 [0,-1] keys=101"}},
        {"Saturday added", [](E& e, ScriptedPrompter&) { e.setDay(6, true); }, {"layout"}, {"layout"}},
        {"a fifth morning period", [](E& e, ScriptedPrompter&) { e.setPeriods(1, 5); }, {"layout"}, {"layout"}},
        {"a public activity", [](E& e, ScriptedPrompter&) { e.setPublicTime(2, "课间操"); }, {"layout"}, {"layout"}},
        {"days as rows", [](E& e, ScriptedPrompter&) { e.setDaysAsRows(true); }, {"layout"}, {"layout"}},
    };
    checkSteps<WeekEditor>(editor, prompter, [&] { editor.load(school.db()); }, state, cases);
}

}  // namespace
}  // namespace karvela::model
