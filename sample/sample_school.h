// The sample-school generator behind `karvela-cli sample`: a realistic Chinese
// school (grades and classes, subjects with typical weekly periods, teachers,
// combined classes, double periods, shared rooms, fixed free periods, "不排"
// slots and custom conditions of every kind), written into a new data file
// through the store.
//
// Every sample is feasible by construction: the generator first builds a
// complete witness timetable under the hard rules it imposes (teachers, rooms,
// fixed periods, "不排" slots, subject pairs, teacher pairs, daily limits,
// double periods) and then writes a school whose weekly amounts are exactly the
// lessons of that timetable and whose count conditions and "一定排" slots are
// read off it. The witness therefore places every lesson with no violation.
//
// A tight sample fills the week: the weekly amounts use every class slot, the
// witness is found by evicting and re-placing lessons until all stand (or all
// but a few), most subjects are held to one lesson a day, and only then are the
// teachers' "不排" slots drawn, 20-40 % of each teacher's week and never where
// the witness has that teacher. Feasible by construction, and hard.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace karvela::sample {

enum class SampleSize { Small, Medium, Large };
enum class SampleKind { Ordinary, Tight };

std::optional<SampleSize> parseSampleSize(std::string_view text);

// One lesson of the witness timetable, as a row of kechenbd would hold it.
struct SampleLesson {
    int theday = 0, thejie = 0, theban = 0, thetea = 0, theke = 0, ishalf = 0;
};

struct SampleSchool {
    std::vector<SampleLesson> witness;
    int grades = 0, classes = 0, subjects = 0, teachers = 0, assignments = 0, combinedGroups = 0;
    int64_t weeklyTenths = 0;  // sum of every class's weekly amounts
    int droppedLessons = 0;    // planned lessons no witness could hold (left out of the school)
    int attempts = 0;          // witness builds tried
    int classCells = 0;        // class slots open for lessons (fixed free periods excluded)
    int filledCells = 0;       // of those, the ones the witness uses
    int teacherSlots = 0;      // teachers times the slots open for lessons
    int teacherNeverSlots = 0; // of those, the "不排" ones
};

// Creates the data file `path` (refused when it exists) holding the sample of
// the given size and kind; the same seed gives the same school. The file is
// left closed and signed, like every data file at rest.
Result<SampleSchool> createSampleSchool(const std::string& path, SampleSize size, uint64_t seed,
                                        SampleKind kind = SampleKind::Ordinary);

}  // namespace karvela::sample
