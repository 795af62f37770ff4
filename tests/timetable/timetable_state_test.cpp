// The timetable in memory: loading kechenbd (and what it refuses), clearing
// slots, the undo ring, and saving back what changed, once and whole.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

#include "store/database.h"
#include "timetable_fixture.h"

namespace karvela::timetable {
namespace {

using test::LoadedTimetable;

// Two classes of one grade, 5 days of 4+3 periods. 王老师 teaches 语文 to both,
// 李老师 数学 to class 1, 张老师 英语 to class 2; 书法 (half a period) and 心理
// (half) in class 1 by 赵老师 and 钱老师.
void smallSchool(test::SchoolBuilder& b) {
    b.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"1班", "2班"});
    b.subject("语文", 50).subject("数学", 50).subject("英语", 40).subject("书法", 5).subject("心理", 5);
    b.teacher("王老师").teacher("李老师").teacher("张老师").teacher("赵老师").teacher("钱老师");
    b.assign(1, 1, 1, 50).assign(1, 2, 1, 50).assign(2, 1, 2, 50).assign(3, 2, 3, 40);
    b.assign(4, 1, 4, 5).assign(5, 1, 5, 5);
}

// A row written with foreign keys off (ids the tables do not hold).
void rawLesson(test::SchoolBuilder& b, int w, int p, int ban, int tea, int ke, std::optional<int64_t> half) {
    b.db().setForeignKeys(false);
    b.db().exec("INSERT INTO kechenbd(kechenid, theday, thejie, theban, thetea, theke, ishalf) VALUES(0,?1,?2,?3,?4,?5,?6)",
                w, p, ban, tea, ke, half);
    b.db().setForeignKeys(true);
}

struct LoadCase {
    const char* name;
    std::function<void(test::SchoolBuilder&)> rows;
    int ignored;
    // Expected (class, weekday, period) -> {first, second} as (teacher, subject) pairs; 0,0 = -1, -2 = -2.
    std::function<void(LoadedTimetable&)> check;
};

TEST(TimetableLoad, RowsAreLoadedOrSkippedAsTheyDeserve) {
    const std::vector<LoadCase> cases = {
        {"a half lesson in the first half only", [](auto& b) { b.lesson(1, 1, 1, 4, 4, 1); }, 0,
         [](LoadedTimetable& t) {
             const int J = t.slot(1, 1), r = t.r(1, 4, 4);
             EXPECT_EQ(t.s->first(1, J), r);
             EXPECT_EQ(t.s->second(1, J), kHalfFree);
             EXPECT_EQ(t.s->teacherFirst(4, J), r);
             EXPECT_EQ(t.s->teacherSecond(4, J), kHalfFree);
             EXPECT_EQ(t.s->Paied(r), 5);
         }},
        {"two half lessons of two teachers share a slot",
         [](auto& b) { b.lesson(2, 3, 1, 4, 4, 1).lesson(2, 3, 1, 5, 5, 2); }, 0,
         [](LoadedTimetable& t) {
             const int J = t.slot(2, 3), r1 = t.r(1, 4, 4), r2 = t.r(1, 5, 5);
             EXPECT_EQ(t.s->first(1, J), r1);
             EXPECT_EQ(t.s->second(1, J), r2);
             EXPECT_EQ(t.s->teacherFirst(4, J), r1);
             EXPECT_EQ(t.s->teacherSecond(4, J), kHalfFree);
             EXPECT_EQ(t.s->teacherFirst(5, J), kHalfFree);
             EXPECT_EQ(t.s->teacherSecond(5, J), r2);
         }},
        {"a fixed free period hides the stored lesson",
         [](auto& b) { b.fixedFree(1, 1, 2, "无课").lesson(1, 2, 1, 1, 1); }, 1,
         [](LoadedTimetable& t) {
             EXPECT_EQ(t.s->first(1, t.slot(1, 2)), kNone);
             EXPECT_EQ(t.s->teacherFirst(1, t.slot(1, 2)), kNone);
             EXPECT_EQ(t.s->Paied(t.r(1, 1, 1)), 0);
         }},
        {"outside the week, unknown ids, unknown ishalf, no assignment",
         [](auto& b) {
             rawLesson(b, 6, 1, 1, 1, 1, std::nullopt);   // Saturday is not taught
             rawLesson(b, 1, 8, 1, 1, 1, std::nullopt);   // a day has 7 periods
             rawLesson(b, 1, 0, 1, 1, 1, std::nullopt);
             rawLesson(b, 9, 1, 1, 1, 1, std::nullopt);   // no such weekday
             rawLesson(b, 1, 1, 99, 1, 1, std::nullopt);  // no such class
             rawLesson(b, 1, 1, 1, 999, 1, std::nullopt); // no such teacher
             rawLesson(b, 1, 1, 1, 1, 77, std::nullopt);  // no such subject
             rawLesson(b, 1, 1, 1, 1, 1, 3);              // ishalf 3
             b.lesson(1, 1, 1, 2, 1);                     // 李老师 does not teach 语文
             b.lesson(1, 3, 1, 1, 1);                     // the one sound row
         },
         9,
         [](LoadedTimetable& t) {
             EXPECT_EQ(t.s->first(1, t.slot(1, 1)), kNone);
             EXPECT_EQ(t.s->first(1, t.slot(1, 3)), t.r(1, 1, 1));
             EXPECT_EQ(t.s->Paied(t.r(1, 1, 1)), 10);
         }},
        {"the first row for a class position wins",
         [](auto& b) {
             b.lesson(1, 1, 1, 1, 1).lesson(1, 1, 1, 2, 2);  // two full lessons
             b.lesson(1, 2, 1, 4, 4, 1).lesson(1, 2, 1, 2, 2);  // a full lesson onto a half
             b.lesson(1, 3, 1, 2, 2).lesson(1, 3, 1, 5, 5, 2);  // a half onto a full lesson
             b.lesson(1, 4, 1, 4, 4, 1).lesson(1, 4, 1, 5, 5, 1);  // two first halves
         },
         4,
         [](LoadedTimetable& t) {
             EXPECT_EQ(t.s->first(1, t.slot(1, 1)), t.r(1, 1, 1));
             EXPECT_EQ(t.s->teacherFirst(2, t.slot(1, 1)), kNone) << "the skipped row leaves no teacher entry";
             EXPECT_EQ(t.s->first(1, t.slot(1, 2)), t.r(1, 4, 4));
             EXPECT_EQ(t.s->second(1, t.slot(1, 3)), kNone);
             EXPECT_EQ(t.s->second(1, t.slot(1, 4)), kHalfFree);
             EXPECT_EQ(t.s->Paied(t.r(1, 2, 2)), 10);
             EXPECT_EQ(t.s->Paied(t.r(1, 5, 5)), 0);
         }},
        {"a teacher in two classes at once: the first wins",
         [](auto& b) { b.lesson(3, 1, 1, 1, 1).lesson(3, 1, 2, 1, 1); }, 1,
         [](LoadedTimetable& t) {
             EXPECT_EQ(t.s->first(1, t.slot(3, 1)), t.r(1, 1, 1));
             EXPECT_EQ(t.s->first(2, t.slot(3, 1)), kNone);
             EXPECT_EQ(t.s->teacherFirst(1, t.slot(3, 1)), t.r(1, 1, 1));
             EXPECT_EQ(t.s->Paied(t.r(2, 1, 1)), 0);
         }},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        LoadedTimetable t;
        smallSchool(t.b);
        c.rows(t.b);
        t.load();
        if (HasFatalFailure()) return;
        EXPECT_EQ(t.s->ignoredRows(), c.ignored);
        c.check(t);
        // The working position 0 and the saved copies start as the base.
        for (int b = 1; b <= t.s->classes(); ++b)
            for (int J = 0; J <= t.s->S() + 1; ++J) {
                EXPECT_EQ(t.s->first(b, J), t.s->Renke_B(b, J));
                EXPECT_EQ(t.s->Renke_B_Saved(b, J), t.s->Renke_B(b, J));
                EXPECT_EQ(t.s->Renke_B2_Saved(b, J), t.s->Renke_B2(b, J));
            }
    }
}

TEST(TimetableLoad, LightLoadAgreesWithTheFullLoad) {
    LoadedTimetable t;
    smallSchool(t.b);
    t.b.lesson(1, 1, 1, 1, 1).lesson(1, 2, 1, 4, 4, 1).lesson(1, 2, 1, 5, 5, 2).lesson(1, 2, 1, 2, 2);
    t.b.db().exec("UPDATE kechenbd SET teshu=7 WHERE theke=1");
    t.load();
    auto light = TimetableState::LoadKechenMin(t.b.db(), t.m);
    ASSERT_TRUE(light) << light.message();
    EXPECT_EQ(light->ignored_rows, 1);
    for (int b = 1; b <= t.s->classes(); ++b)
        for (int J = 0; J <= t.s->S() + 1; ++J) {
            EXPECT_EQ(light->Renke_B[b * light->W + J], t.s->Renke_B(b, J));
            EXPECT_EQ(light->Renke_B2[b * light->W + J], t.s->Renke_B2(b, J));
            EXPECT_EQ(light->Teshu_B[b * light->W + J], t.s->Teshu_B(b, J));
        }
    for (int r = 0; r < t.m.RenKeNum; ++r) EXPECT_EQ(light->Paied[r], t.s->Paied(r));
    EXPECT_EQ(t.s->Teshu_B(1, t.slot(1, 1)), 7);
}

// ClearJie on class and teacher slots: the cells, the mirror and the amounts.
TEST(TimetableEdit, ClearJieKeepsMirrorMarkersAndAmounts) {
    struct Case {
        const char* name;
        int kbType, id, weekday, period, halfVar;
        // Remaining (class 1) first/second after clearing, and the amounts of 书法, 心理.
        int32_t first, second;
        int shufa, xinli;
    };
    // Slot (1,1): 书法 | 心理 split. Class 1 at (1,2): 语文 full.
    const std::vector<Case> cases = {
        {"class, both halves of a split slot", 1, 1, 1, 1, 0, kNone, kNone, 0, 0},
        {"class, first half only", 1, 1, 1, 1, 1, kHalfFree, -100, 0, 5},
        {"class, second half only", 1, 1, 1, 1, 2, -101, kHalfFree, 5, 0},
        {"teacher of the first half", 2, 4, 1, 1, 0, kHalfFree, -100, 0, 5},
        {"teacher of the second half", 2, 5, 1, 1, 0, -101, kHalfFree, 5, 0},
        {"second half of a full lesson: nothing", 1, 1, 1, 2, 2, -102, kNone, 5, 5},
        {"a teacher with nothing there: nothing", 2, 3, 1, 1, 0, -101, -100, 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadedTimetable t;
        smallSchool(t.b);
        t.b.lesson(1, 1, 1, 4, 4, 1).lesson(1, 1, 1, 5, 5, 2).lesson(1, 2, 1, 1, 1);
        t.load();
        if (HasFatalFailure()) return;
        const int shufa = t.r(1, 4, 4), xinli = t.r(1, 5, 5), yuwen = t.r(1, 1, 1);
        auto expected = [&](int32_t v) { return v == -100 ? xinli : v == -101 ? shufa : v == -102 ? yuwen : v; };
        t.s->undoStep(kClassCode + 1);
        const int J = t.slot(c.weekday, c.period);
        t.s->ClearJie(c.kbType, c.id, J, c.halfVar);
        EXPECT_EQ(t.s->first(1, J), expected(c.first));
        EXPECT_EQ(t.s->second(1, J), expected(c.second));
        EXPECT_EQ(t.s->placed(shufa), c.shufa);
        EXPECT_EQ(t.s->placed(xinli), c.xinli);
        EXPECT_EQ(t.s->checkInvariants(), "");
        EXPECT_EQ(t.s->UndoLast(), t.s->AtdoNum());
        // The base state is untouched.
        EXPECT_EQ(t.s->Paied(shufa), 5);
    }
}

TEST(TimetableEdit, ClearingACombinedLessonFromTheTeacherEmptiesEveryClassOfTheGroup) {
    LoadedTimetable t;
    t.b.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"1班", "2班", "3班"});
    t.b.subject("体育", 20).teacher("孙老师");
    t.b.assign(1, 1, 1, 20, 1).assign(1, 2, 1, 20, 1).assign(1, 3, 1, 20, 0);
    t.b.lesson(1, 1, 1, 1, 1).lesson(1, 1, 2, 1, 1);
    t.load();
    const int J = t.slot(1, 1);
    // Clearing one class keeps the teacher's entry for the class still there.
    t.s->undoStep(kClassCode + 1);
    t.s->ClearJie(1, 1, J, 0);
    EXPECT_EQ(t.s->teacherFirst(1, J), t.r(2, 1, 1));
    EXPECT_EQ(t.s->checkInvariants(), "");
    ASSERT_EQ(t.s->undo(), kClassCode + 1);
    t.s->undoStep(kTeacherCode + 1);
    t.s->ClearJie(2, 1, J, 0);
    EXPECT_EQ(t.s->first(1, J), kNone);
    EXPECT_EQ(t.s->first(2, J), kNone);
    EXPECT_EQ(t.s->teacherFirst(1, J), kNone);
    EXPECT_EQ(t.s->placed(t.r(1, 1, 1)), 0);
    EXPECT_EQ(t.s->placed(t.r(2, 1, 1)), 0);
    EXPECT_EQ(t.s->checkInvariants(), "");
}

TEST(TimetableUndo, RingKeepsTheLastHundredStepsAcrossWraps) {
    LoadedTimetable t;
    smallSchool(t.b);
    t.load();
    EXPECT_FALSE(t.s->canUndo());
    EXPECT_FALSE(t.s->canRedo());
    EXPECT_EQ(t.s->UndoKbId(0), kClassCode + 1);
    const int yuwen = t.r(1, 1, 1);
    // 250 edits, each placing or clearing 语文 at slot 1 and recording its view.
    for (int i = 1; i <= 250; ++i) {
        t.s->undoStep(kClassCode + (i % 2) + 1);
        if (i % 2)
            ASSERT_TRUE(t.s->placeLesson(yuwen, 1, 0));
        else
            t.s->ClearJie(1, 1, 1, 0);
    }
    EXPECT_EQ(t.s->AtdoNum(), 250 % kUndoStates);
    int undone = 0;
    int expectedCode = kClassCode + 1;  // the view of the last (250th, even) step
    while (t.s->canUndo()) {
        ASSERT_EQ(t.s->undo(), expectedCode);
        expectedCode = expectedCode == kClassCode + 1 ? kClassCode + 2 : kClassCode + 1;
        ++undone;
        ASSERT_EQ(t.s->checkInvariants(), "");
    }
    EXPECT_EQ(undone, 100) << "only the last 100 steps can be undone";
    EXPECT_EQ(t.s->undo(), 0);
    // The state after step 150, an even step: 语文 cleared again.
    EXPECT_EQ(t.s->first(1, 1), kNone);
    // Redo walks forward to the newest state and stops there.
    int redone = 0;
    while (t.s->canRedo()) {
        ASSERT_NE(t.s->redo(), 0);
        ++redone;
    }
    EXPECT_EQ(redone, 100);
    EXPECT_EQ(t.s->AtdoNum(), t.s->UndoLast());
    // Undo twice, then a new edit: redo is gone.
    t.s->undo();
    t.s->undo();
    EXPECT_TRUE(t.s->canRedo());
    t.s->undoStep(kTeacherCode + 3);
    EXPECT_FALSE(t.s->canRedo());
    EXPECT_TRUE(t.s->canUndo());
}

TEST(TimetableUndo, UndoRestoresAmountsAndTheBaseStaysAsLoaded) {
    LoadedTimetable t;
    smallSchool(t.b);
    t.b.lesson(1, 1, 1, 1, 1);
    t.load();
    const std::string loaded = test::workingDump(*t.s);
    t.s->undoStep(kClassCode + 1);
    t.s->ClearJie(1, 1, t.slot(1, 1), 0);
    ASSERT_TRUE(t.s->placeLesson(t.r(1, 2, 2), t.slot(1, 1), 0));
    ASSERT_TRUE(t.s->placeLesson(t.r(1, 1, 1), t.slot(2, 1), 0));
    EXPECT_TRUE(t.s->modified());
    EXPECT_EQ(t.s->changedClasses(), std::vector<int>{1});
    EXPECT_EQ(t.s->changedTeachers(), (std::vector<int>{1, 2}));
    EXPECT_EQ(t.s->undo(), kClassCode + 1);
    EXPECT_EQ(test::workingDump(*t.s), loaded);
    EXPECT_TRUE(t.s->changedClasses().empty());
    EXPECT_EQ(t.s->redo(), kClassCode + 1);
    EXPECT_EQ(t.s->placed(t.r(1, 2, 2)), 10);
    EXPECT_EQ(t.s->Paied(t.r(1, 2, 2)), 0);
}

TEST(TimetableEdit, ChangesArePublishedWithTheClassesAndTeachersTouched) {
    LoadedTimetable t;
    smallSchool(t.b);
    t.b.lesson(1, 1, 1, 4, 4, 1).lesson(1, 1, 1, 5, 5, 2).lesson(1, 2, 2, 1, 1);
    t.load();
    std::vector<std::string> seen;
    auto ids = [](const std::vector<int>& v) {
        std::string out;
        for (int x : v) out += std::to_string(x) + ".";
        return out;
    };
    t.s->changes().subscribe([&](const TimetableChange& e) {
        seen.push_back(std::to_string(static_cast<int>(e.kind)) + " J" + std::to_string(e.J) + " B" + ids(e.classes) +
                       " T" + ids(e.teachers));
    });
    t.s->undoStep(kClassCode + 1);
    t.s->ClearJie(1, 1, t.slot(1, 1), 2);                            // 心理 out of class 1
    EXPECT_FALSE(t.s->placeLesson(t.r(2, 1, 1), t.slot(1, 2), 0));  // taken: no event
    ASSERT_TRUE(t.s->placeLesson(t.r(2, 1, 1), t.slot(1, 3), 0));
    t.s->setTeaLocked(3, true);
    t.s->undo();
    ASSERT_TRUE(t.s->actSaveKbExecute(t.b.db()));
    using K = TimetableChange::Kind;
    auto code = [](K k) { return std::to_string(static_cast<int>(k)); };
    EXPECT_EQ(seen, (std::vector<std::string>{
                        code(K::Stepped) + " J0 B T",
                        code(K::Edited) + " J" + std::to_string(t.slot(1, 1)) + " B1. T5.",
                        code(K::Edited) + " J" + std::to_string(t.slot(1, 3)) + " B2. T1.",
                        code(K::Locks) + " J0 B T3.",
                        code(K::Stepped) + " J0 B T",
                        code(K::Saved) + " J0 B T",
                    }));
}

// ---- saving ---------------------------------------------------------------------------

std::map<int64_t, std::string> rowsById(store::Database& db) {
    std::map<int64_t, std::string> rows;
    auto st = db.prepare(
        "SELECT difid, theday || ',' || thejie || ',' || theban || ',' || thetea || ',' || theke || ',' ||"
        " ifnull(ishalf, '-') || ',' || ifnull(teshu, '-') FROM kechenbd");
    while (st.next()) rows[st.integer(0)] = st.text(1);
    return rows;
}

// Fills every class greedily through the state itself and saves it: a whole
// timetable written by the save, the starting point of the differential tests.
void fillAndSave(LoadedTimetable& t) {
    t.s->undoStep(kClassCode + 1);
    for (int r = 0; r < t.m.RenKeNum; ++r)
        for (int J = 1; J <= t.s->S() && t.s->placed(r) < t.m.RenkeJieshu[r]; ++J) {
            const int left = t.m.RenkeJieshu[r] - t.s->placed(r);
            t.s->placeLesson(r, J, left >= 10 ? 0 : 1);
        }
    auto saved = t.s->actSaveKbExecute(t.b.db());
    ASSERT_TRUE(saved) << saved.message();
    EXPECT_EQ(*saved, "保存完成。");
}

TEST(TimetableSave, SaveThenLoadGivesTheWorkingStateAndUntouchedRowsStay) {
    LoadedTimetable t;
    smallSchool(t.b);
    t.load();
    fillAndSave(t);
    // A fresh load of the saved file equals what was saved.
    {
        const std::string written = test::workingDump(*t.s);
        t.load();
        EXPECT_EQ(t.s->ignoredRows(), 0);
        EXPECT_EQ(test::workingDump(*t.s), written);
    }
    const auto before = rowsById(t.b.db());
    // Edits over several undo steps: clear a full lesson, a half, a teacher's
    // slot; put lessons back elsewhere; undo one step and make another.
    const int yuwen1 = t.r(1, 1, 1), shufa = t.r(1, 4, 4);
    int shufaSlot = 0;
    for (int J = 1; J <= t.s->S(); ++J)
        if (t.s->first(1, J) == shufa) shufaSlot = J;
    ASSERT_GT(shufaSlot, 0);
    t.s->undoStep(kClassCode + 1);
    t.s->ClearJie(1, 1, 1, 0);
    t.s->undoStep(kClassCode + 1);
    t.s->ClearJie(1, 1, shufaSlot, 1);
    t.s->undoStep(kTeacherCode + 3);
    t.s->ClearJie(2, 3, 2, 0);
    t.s->undoStep(kClassCode + 1);
    int freeSlot = 0;
    for (int J = t.s->S(); J >= 1 && !freeSlot; --J)
        if (t.s->first(1, J) == kNone && t.s->teacherFirst(1, J) == kNone) freeSlot = J;
    ASSERT_GT(freeSlot, 0);
    ASSERT_TRUE(t.s->placeLesson(yuwen1, freeSlot, 0));
    EXPECT_EQ(t.s->undo(), kClassCode + 1);
    t.s->undoStep(kClassCode + 1);
    ASSERT_TRUE(t.s->placeLesson(shufa, freeSlot, 2));
    ASSERT_EQ(t.s->checkInvariants(), "");

    const std::string working = test::workingDump(*t.s);
    std::vector<std::pair<int, int>> touched;  // class slots changed since the save
    for (int b = 1; b <= t.s->classes(); ++b)
        for (int J = 1; J <= t.s->S(); ++J)
            if (t.s->slotChangedSinceSave(b, J)) touched.emplace_back(b, J);
    // Class 1 at slot 1, 书法's slot and freeSlot; class 2 where 张老师 was cleared.
    EXPECT_EQ(touched.size(), 4u);
    auto saved = t.s->actSaveKbExecute(t.b.db());
    ASSERT_TRUE(saved) << saved.message();
    EXPECT_FALSE(t.s->modified());
    for (auto [b, J] : touched) EXPECT_FALSE(t.s->slotChangedSinceSave(b, J));

    const auto after = rowsById(t.b.db());
    // Every row of an untouched slot keeps its difid and content.
    int kept = 0;
    for (const auto& [difid, row] : before) {
        int w, p, b;
        ASSERT_EQ(std::sscanf(row.c_str(), "%d,%d,%d", &w, &p, &b), 3);
        const bool isTouched =
            std::find(touched.begin(), touched.end(), std::pair{b, t.m.slotOf(w, p)}) != touched.end();
        if (isTouched) {
            EXPECT_EQ(after.count(difid), 0u) << row;
        } else {
            ASSERT_EQ(after.count(difid), 1u) << row;
            EXPECT_EQ(after.at(difid), row);
            ++kept;
        }
    }
    EXPECT_EQ(kept, static_cast<int>(before.size()) - 3) << "three stored rows stood in touched slots";
    // New rows are numbered on from the count before the save.
    EXPECT_EQ(t.b.db().queryInt("SELECT min(kechenid) FROM kechenbd WHERE difid>?1", before.rbegin()->first),
              static_cast<int64_t>(before.size()) + 1);
    t.load();
    EXPECT_EQ(t.s->ignoredRows(), 0);
    EXPECT_EQ(test::workingDump(*t.s), working);
}

TEST(TimetableSave, FixedPeriodRowsGoAndLocksAreWrittenWhenTheyChanged) {
    LoadedTimetable t;
    smallSchool(t.b);
    t.b.fixedFree(2, 1, 1, "班会").lesson(1, 1, 2, 1, 1).lesson(2, 1, 2, 1, 1);
    t.load();
    // Another program locked class 1 meanwhile: the state did not change that lock.
    t.b.db().exec("UPDATE banbd SET islock=1 WHERE banid=1");
    t.s->setBanLocked(2, true);
    t.s->setTeaLocked(3, true);
    auto saved = t.s->actSaveKbExecute(t.b.db());
    ASSERT_TRUE(saved) << saved.message();
    auto& db = t.b.db();
    EXPECT_EQ(db.queryInt("SELECT count(*) FROM kechenbd WHERE theday=1 AND thejie=1"), 0);
    EXPECT_EQ(db.queryInt("SELECT count(*) FROM kechenbd WHERE theday=2 AND thejie=1"), 1);
    EXPECT_EQ(db.queryInt("SELECT islock FROM banbd WHERE banid=1"), 1);
    EXPECT_EQ(db.queryInt("SELECT islock FROM banbd WHERE banid=2"), 1);
    EXPECT_EQ(db.queryInt("SELECT islock FROM teabd WHERE teaid=3"), 1);
    EXPECT_EQ(db.queryInt("SELECT count(*) FROM teabd WHERE islock=1"), 1);
    EXPECT_TRUE(t.s->BanLocked_Saved(2));
    // Unlocking is a change too.
    t.s->setTeaLocked(3, false);
    ASSERT_TRUE(t.s->actSaveKbExecute(db));
    EXPECT_EQ(db.queryInt("SELECT islock FROM teabd WHERE teaid=3"), 0);
}

// "全部锁定" locks every class and leaves teachers as they are; "全部解锁" clears
// both; each is one published change naming everything it touched, and the
// save writes exactly the locks that differ from the file.
TEST(TimetableLocks, LockAllAndUnlockAllReachEveryClassAndTeacher) {
    LoadedTimetable t;
    smallSchool(t.b);
    t.b.db().exec("UPDATE teabd SET islock=1 WHERE teaid=4");
    t.load();
    ASSERT_TRUE(t.s->TeaLocked(4));
    std::vector<TimetableChange> seen;
    t.s->changes().subscribe([&](const TimetableChange& e) { seen.push_back(e); });
    t.s->setTeaLocked(2, true);
    t.s->lockAllClasses();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].kind, TimetableChange::Kind::Locks);
    EXPECT_EQ(seen[1].classes, (std::vector<int>{1, 2}));
    EXPECT_TRUE(seen[1].teachers.empty());
    EXPECT_TRUE(t.s->BanLocked(1) && t.s->BanLocked(2));
    EXPECT_TRUE(t.s->TeaLocked(2) && t.s->TeaLocked(4));
    EXPECT_TRUE(t.s->modified());
    ASSERT_TRUE(t.s->actSaveKbExecute(t.b.db()));
    auto& db = t.b.db();
    EXPECT_EQ(db.queryInt("SELECT count(*) FROM banbd WHERE islock=1"), 2);
    EXPECT_EQ(db.queryText("SELECT group_concat(teaid) FROM (SELECT teaid FROM teabd WHERE islock=1 ORDER BY teaid)"),
              std::optional<std::string>("2,4"));
    t.s->unlockAll();
    ASSERT_EQ(seen.size(), 4u);  // the save, then the unlock
    EXPECT_EQ(seen[3].classes, (std::vector<int>{1, 2}));
    EXPECT_EQ(seen[3].teachers, (std::vector<int>{1, 2, 3, 4, 5}));
    for (int b = 1; b <= t.s->classes(); ++b) EXPECT_FALSE(t.s->BanLocked(b)) << b;
    for (int k = 1; k <= t.s->teachers(); ++k) EXPECT_FALSE(t.s->TeaLocked(k)) << k;
    ASSERT_TRUE(t.s->actSaveKbExecute(db));
    EXPECT_EQ(db.queryInt("SELECT count(*) FROM banbd WHERE islock=1"), 0);
    EXPECT_EQ(db.queryInt("SELECT count(*) FROM teabd WHERE islock=1"), 0);
}

TEST(TimetableSave, AFailedSaveWritesNothingAndKeepsTheChangeFlag) {
    LoadedTimetable t;
    smallSchool(t.b);
    t.b.lesson(1, 1, 1, 1, 1).lesson(1, 2, 1, 2, 2);
    t.load();
    t.b.db().execScript(
        "CREATE TRIGGER refuse_lessons BEFORE INSERT ON kechenbd BEGIN SELECT RAISE(ABORT, 'no room for lessons'); END;");
    const auto before = rowsById(t.b.db());
    t.s->undoStep(kClassCode + 1);
    t.s->ClearJie(1, 1, 1, 0);
    ASSERT_TRUE(t.s->placeLesson(t.r(1, 1, 1), 3, 0));
    t.s->setBanLocked(1, true);
    auto saved = t.s->actSaveKbExecute(t.b.db());
    ASSERT_FALSE(saved);
    EXPECT_NE(saved.message().find("no room for lessons"), std::string::npos) << saved.message();
    EXPECT_EQ(rowsById(t.b.db()), before);
    EXPECT_EQ(t.b.db().queryInt("SELECT count(*) FROM banbd WHERE islock=1"), 0);
    EXPECT_TRUE(t.s->modified());
    EXPECT_TRUE(t.s->slotChangedSinceSave(1, 1));
    EXPECT_TRUE(t.s->slotChangedSinceSave(1, 3));
    EXPECT_FALSE(t.s->BanLocked_Saved(1));
    // Once the cause is gone the same save goes through.
    t.b.db().execScript("DROP TRIGGER refuse_lessons;");
    ASSERT_TRUE(t.s->actSaveKbExecute(t.b.db()));
    EXPECT_EQ(t.b.db().queryInt("SELECT count(*) FROM kechenbd WHERE theday=1 AND thejie=3"), 1);
    EXPECT_EQ(t.b.db().queryInt("SELECT count(*) FROM kechenbd WHERE theday=1 AND thejie=1"), 0);
}

}  // namespace
}  // namespace karvela::timetable
