// Manual adjustment on generated schools: random drags, takes-out and chips put
// back, mixed with undo and redo, through the one drop entry point. Whatever is
// accepted keeps the design notes of the timetable state (so no teacher ever
// holds two lessons at once), undo leads back to the loaded state, and a save
// followed by a load gives the working state back.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/engine_fixture.h"
#include "sample/sample_school.h"
#include "store/database.h"
#include "timetable/manual_adjust.h"
#include "timetable/stored_timetable_check.h"
#include "timetable/timetable_view.h"
#include "timetable_fixture.h"

namespace karvela::timetable {
namespace {

struct Sample {
    test::TempHome home;
    test::LoadedSchool school;
    std::unique_ptr<TimetableState> state;

    Sample(sample::SampleSize size, uint64_t seed) {
        auto made = sample::createSampleSchool(home.path("s.kvx"), size, seed);
        if (!made) throw std::runtime_error(made.message());
        school = test::openSchool(home.path("s.kvx"));
        store::Database& db = *school.db;
        Status st = db.transaction([&] {
            for (const sample::SampleLesson& l : made->witness)
                db.exec("INSERT INTO kechenbd(theday, thejie, theban, thetea, theke, teshu, ishalf) "
                        "VALUES(?1, ?2, ?3, ?4, ?5, 0, ?6)",
                        l.theday, l.thejie, l.theban, l.thetea, l.theke,
                        l.ishalf ? std::optional<int64_t>(l.ishalf) : std::nullopt);
        });
        if (!st) throw std::runtime_error(st.message());
        load();
    }
    void load() {
        school.reload();
        state = std::make_unique<TimetableState>(school.model);
        Status st = state->LoadKeChenData(*school.db);
        if (!st) throw std::runtime_error(st.message());
    }
};

// What the random actions applied: drags of class cards, of teacher cards, chips put back, takes-out.
struct Applied {
    int classCards = 0, teacherCards = 0, chips = 0, takenOut = 0;
};

// One random user action. Returns true when it changed the working position.
bool randomAction(std::mt19937& rng, TimetableState& s, ManualAdjust& adj, bool onlyWithoutWarnings,
                  Applied& applied) {
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const int action = pick(20);
    if (!onlyWithoutWarnings && action == 0) return adj.undo() != 0;
    if (!onlyWithoutWarnings && action == 1) return adj.redo() != 0;
    DragSource src;
    int toJ = 1 + pick(s.S());
    if (action < 12) {
        src = {DragSource::Kind::ClassCell, 1 + pick(s.classes()), 1 + pick(s.S())};
    } else if (action < 16) {
        src = {DragSource::Kind::TeacherCell, 1 + pick(s.teachers()), 1 + pick(s.S())};
    } else {
        // A chip of a random class, or a card taken out.
        const int b = 1 + pick(s.classes());
        const TimetableView v = ShowKeBiao_B(s, b, {});
        if (v.chips.empty() || onlyWithoutWarnings) {
            src = {DragSource::Kind::ClassCell, b, 1 + pick(s.S())};
            if (!onlyWithoutWarnings) toJ = 0;
        } else {
            const ChipView& c = v.chips[pick(static_cast<int>(v.chips.size()))];
            src = {DragSource::Kind::ClassChip, b, 0, c.r, c.half};
        }
    }
    const int before = s.AtdoNum();
    const DropOutcome o = adj.drop(src, toJ, !onlyWithoutWarnings);
    if (o.result != DropOutcome::Result::Applied) return false;
    if (onlyWithoutWarnings) { EXPECT_EQ(o.status, 1); }
    if (toJ == 0) ++applied.takenOut;
    else if (src.kind == DragSource::Kind::ClassChip) ++applied.chips;
    else if (src.kind == DragSource::Kind::TeacherCell) ++applied.teacherCards;
    else ++applied.classCards;
    return s.AtdoNum() != before;
}

struct SampleCase {
    sample::SampleSize size;
    uint64_t seed;
};

class ManualAdjustOnSamples : public ::testing::TestWithParam<SampleCase> {};

TEST_P(ManualAdjustOnSamples, AcceptedEditsKeepTheStateSound) {
    Sample sample(GetParam().size, GetParam().seed);
    TimetableState& s = *sample.state;
    ManualAdjust adj(s);
    const std::string start = test::workingDump(s);
    std::mt19937 rng(static_cast<unsigned>(GetParam().seed));
    int applied = 0;
    Applied kinds;
    for (int i = 0; i < 600 && applied < 90; ++i) {
        if (randomAction(rng, s, adj, false, kinds)) ++applied;
        ASSERT_EQ(s.checkInvariants(), "") << "after action " << i;
    }
    ASSERT_GT(applied, 30) << "too few edits were accepted to say anything";
    EXPECT_GT(kinds.classCards, 0);
    EXPECT_GT(kinds.teacherCards, 0);
    EXPECT_GT(kinds.chips, 0);
    EXPECT_GT(kinds.takenOut, 0);
    const std::string reached = test::workingDump(s);
    const bool reachedNewest = s.AtdoNum() == s.UndoLast();
    int undone = 0;
    while (adj.undo() != 0) ++undone;
    EXPECT_EQ(test::workingDump(s), start) << "after " << undone << " undo steps";
    while (adj.redo() != 0) {}
    // Redo stops at the newest state: the one reached, unless the walk itself undid the last steps.
    EXPECT_EQ(s.AtdoNum(), s.UndoLast());
    if (reachedNewest) { EXPECT_EQ(test::workingDump(s), reached); }
    const std::string working = test::workingDump(s);
    auto saved = s.actSaveKbExecute(*sample.school.db);
    ASSERT_TRUE(saved) << saved.message();
    sample.load();
    EXPECT_EQ(test::workingDump(*sample.state), working);
    EXPECT_EQ(sample.state->ignoredRows(), 0);
}

TEST_P(ManualAdjustOnSamples, EditsWithoutWarningsKeepTheStoredTimetableValid) {
    Sample sample(GetParam().size, GetParam().seed);
    auto before = checkStoredTimetable(*sample.school.db);
    ASSERT_TRUE(before) << before.message();
    ASSERT_TRUE(before->hard.empty());
    TimetableState& s = *sample.state;
    ManualAdjust adj(s);
    std::mt19937 rng(static_cast<unsigned>(GetParam().seed * 7 + 1));
    int applied = 0;
    Applied kinds;
    for (int i = 0; i < 2000 && applied < 40; ++i)
        if (randomAction(rng, s, adj, true, kinds)) ++applied;
    ASSERT_GT(applied, 10);
    ASSERT_TRUE(s.actSaveKbExecute(*sample.school.db));
    auto after = checkStoredTimetable(*sample.school.db);
    ASSERT_TRUE(after) << after.message();
    // The hard rules hold. The soft warnings do not look at every scheduling
    // condition (subject pairs apart, double periods, minimum counts), so an edit
    // without warnings may still break one of those: they are not asserted here.
    EXPECT_TRUE(after->hard.empty()) << after->hard.front();
}

INSTANTIATE_TEST_SUITE_P(Samples, ManualAdjustOnSamples,
                         ::testing::Values(SampleCase{sample::SampleSize::Small, 3}, SampleCase{sample::SampleSize::Small, 11},
                                           SampleCase{sample::SampleSize::Medium, 5}));

}  // namespace
}  // namespace karvela::timetable
