/*
 * Loads the stored timetable for the read-only commands and formats a slot's lesson and a cell's
 * text. loadStoredTimetable closes the data file on every path once the snapshot has opened.
 * Callers therefore work only from the model and the state in memory.
 */
#include "cli/timetable_snapshot.h"

#include <cstdio>
#include <exception>

#include "cli/json.h"
#include "model/school_loader.h"
#include "session/session.h"
#include "store/database.h"
#include "timetable/timetable_state.h"

namespace karvela::cli {

bool loadStoredTimetable(session::Session& session, const std::string& path, timetable::TimetableState& state) {
    if (session.openSnapshot(path) != session::OpenResult::Opened) return false;
    try {
        model::actLoadTeaDataExecute(*session.db(), session.model());
    } catch (const std::exception& e) {
        session.closeDataFile();
        std::fprintf(stderr, "%s\n", e.what());
        return false;
    }
    if (Status st = state.LoadKeChenData(*session.db()); !st) {
        session.closeDataFile();
        std::fprintf(stderr, "%s\n", st.message().c_str());
        return false;
    }
    session.closeDataFile();
    return true;
}

std::string lessonJson(const model::SchoolModel& m, int32_t r) {
    // A negative assignment index means no lesson; otherwise its subject, teacher and class ids
    // index the model's name arrays.
    if (r < 0) return "null";
    const int k = m.RenkeKe[r], t = m.RenkeTea[r], b = m.RenkeBan[r];
    JsonObject o;
    o.add("subject_id", k)
        .add("subject", m.KemuName[k])
        .add("teacher_id", t)
        .add("teacher", m.TeaName[t])
        .add("class_id", b)
        .add("class", m.BanName[b])
        .add("combined", m.RenkeHeban[r] != 0);
    return o.str();
}

std::string oneLine(const std::string& text) {
    std::string out;
    // For example, "语文\n张" becomes "语文 / 张". Only '\n' is replaced, so a '\r' stays in the text.
    for (char c : text) out += c == '\n' ? std::string(" / ") : std::string(1, c);
    return out;
}

}  // namespace karvela::cli
