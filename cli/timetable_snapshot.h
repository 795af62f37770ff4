// What the read-only timetable commands share: the stored timetable loaded from
// a snapshot of the file, and the way a slot's lesson and a cell's text print.
#pragma once

#include <cstdint>
#include <string>

namespace karvela::session {
class Session;
}
namespace karvela::model {
struct SchoolModel;
}
namespace karvela::timetable {
class TimetableState;
}

namespace karvela::cli {

// Opens `path` as a read-only snapshot in `session`, loads the teachers and the
// stored timetable into `state` (built on the session's model) and lets the file
// go. On failure prints why on stderr and returns false.
bool loadStoredTimetable(session::Session& session, const std::string& path, timetable::TimetableState& state);

// One position of a slot: null or the lesson of assignment `r` with its names.
std::string lessonJson(const model::SchoolModel& m, int32_t r);

// A cell's text on one line: its line breaks become " / ".
std::string oneLine(const std::string& text);

}  // namespace karvela::cli
