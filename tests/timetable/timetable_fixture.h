// Helpers for the timetable tests: a school written with SchoolBuilder, its
// model loaded through the real loader chain and a TimetableState loaded from
// the builder's open connection.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/school_loader.h"
#include "model/school_model.h"
#include "support/school_builder.h"
#include "support/temp_home.h"
#include "timetable/timetable_state.h"

namespace karvela::test {

struct LoadedTimetable {
    TempHome home;
    SchoolBuilder b{home.path("s.kvx")};
    model::SchoolModel m;
    std::unique_ptr<timetable::TimetableState> s;

    // Loads model and state from what the builder has written so far.
    void load(int mode = 0, timetable::TemporaryTimetable tmp = {}) {
        model::actLoadTeaDataExecute(b.db(), m, mode == 1);
        s = std::make_unique<timetable::TimetableState>(m);
        Status st = s->LoadKeChenData(b.db(), mode, tmp, "2026-03-02");
        ASSERT_TRUE(st) << st.message();
        ASSERT_EQ(s->checkInvariants(), "");
    }
    int slot(int weekday, int period) const { return m.slotOf(weekday, period); }
    int r(int b_, int t, int k) const { return m.BTKtoRenkeid(b_, t, k); }
};

// The working state as text, for comparing two states cell by cell.
inline std::string workingDump(const timetable::TimetableState& s) {
    std::string out;
    for (int b = 1; b <= s.classes(); ++b)
        for (int J = 0; J <= s.S() + 1; ++J)
            out += std::to_string(s.first(b, J)) + "," + std::to_string(s.second(b, J)) + ";";
    out += "|";
    for (int t = 1; t <= s.teachers(); ++t)
        for (int J = 0; J <= s.S() + 1; ++J)
            out += std::to_string(s.teacherFirst(t, J)) + "," + std::to_string(s.teacherSecond(t, J)) + ";";
    out += "|";
    for (int r = 0; r < s.paiedLength(); ++r) out += std::to_string(s.placed(r)) + ";";
    return out;
}

}  // namespace karvela::test
