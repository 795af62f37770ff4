/*
 * Parses the options shared by the substitution commands and runs the two-pass change of a data
 * file. Each parser returns a Result and refuses with a message that names the option; findTeacher
 * and findSubject share one lookup by id or by name. loadChosenTimetable picks a task's state, the
 * timetable in force on a date or the stored timetable. changeDataFile runs the caller's change on
 * a read-only snapshot first, and only when that returns kProceed opens the file for writing and
 * runs it again.
 */
#include "cli/temp_options.h"

#include <cstdio>
#include <ctime>

#include "cli/command.h"
#include "common/text.h"
#include "model/school_loader.h"
#include "model/school_model.h"
#include "session/session.h"
#include "store/file_ops.h"
#include "timetable/timetable_state.h"
#include "versions/temporary_timetables.h"

namespace karvela::cli {

// The text is split on commas and each item must be W:P. For example, "1:1,2:3" gives slotOf(1,1)
// then slotOf(2,3). An empty text, or one with a trailing comma, yields an empty item and is
// refused as not W:P.
Result<std::vector<int>> parseSlotList(const model::SchoolModel& m, const std::string& option, const std::string& text) {
    std::vector<int> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const std::size_t colon = item.find(':');
        if (colon == std::string::npos) return Refusal{option + ": \"" + item + "\" is not W:P (weekday:period)"};
        auto w = parseNumber(option, item.substr(0, colon), 1, 7);
        if (!w) return Refusal{w.message()};
        // The max keeps the period range non-empty when the model reports no periods per day.
        auto p = parseNumber(option, item.substr(colon + 1), 1, std::max(1, m.PeriodsPerDay()));
        if (!p) return Refusal{p.message()};
        const int J = m.slotOf(static_cast<int>(*w), static_cast<int>(*p));
        // A slot below 1 is refused as a weekday that is not a school day, naming the weekday.
        if (J < 1) return Refusal{option + ": " + m.WeekName[*w] + "不是上课日。"};
        out.push_back(J);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

Result<std::string> parseDate(const std::string& option, const std::string& text) {
    if (!versions::isIsoDate(text)) return Refusal{option + ": \"" + text + "\" is not a date (YYYY-MM-DD)"};
    return text;
}

// The first ten characters of the local date-time text are its YYYY-MM-DD part.
std::string todayText() { return localDateTimeText(std::time(nullptr)).substr(0, 10); }

namespace {

// Text made only of digits is taken as an id in 1..count; anything else must match a name exactly
// in names[1..count], also bounded by names.size(). So a name made of digits can only be reached
// by its id. With count below 1, every id is refused.
Result<int> findIn(const std::vector<std::string>& names, int count, const std::string& option,
                   const std::string& text, const char* what) {
    if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos) {
        auto n = parseNumber(option, text, 1, count < 1 ? 1 : count);
        if (!n || count < 1) return Refusal{option + ": " + what + "编号 " + text + " 不存在。"};
        return static_cast<int>(*n);
    }
    for (int i = 1; i <= count && i < static_cast<int>(names.size()); ++i)
        if (names[i] == text) return i;
    return Refusal{option + ": " + what + "“" + text + "”不存在。"};
}

}  // namespace

Result<int> findTeacher(const model::SchoolModel& m, const std::string& option, const std::string& text) {
    // The count is capped at kMaxTeachers, so ids above the cap are refused even when the model
    // has more teachers.
    return findIn(m.TeaName, std::min(m.TeaOldNum, model::kMaxTeachers), option, text, "教师");
}

Result<int> findSubject(const model::SchoolModel& m, const std::string& option, const std::string& text) {
    return findIn(m.KemuName, std::min(m.KemuOldNum, model::kMaxSubjects), option, text, "科目");
}

Result<TimetableChoice> parseTimetableChoice(const Args& args) {
    TimetableChoice c;
    // Giving both options is refused before either value is parsed.
    if (args.has("--task") && args.has("--date")) return Refusal{"give one of --task and --date"};
    if (auto v = args.value("--task")) {
        auto n = parseNumber("--task", *v, 1, kMaxClassId);
        if (!n) return Refusal{n.message()};
        c.task = static_cast<int>(*n);
    }
    if (auto v = args.value("--date")) {
        auto d = parseDate("--date", *v);
        if (!d) return Refusal{d.message()};
        c.date = *d;
    }
    return c;
}

Status loadChosenTimetable(store::Database& db, model::SchoolModel& m, timetable::TimetableState& state,
                           const TimetableChoice& choice) {
    // A task wins over a date; parseTimetableChoice refuses a choice that sets both.
    if (choice.task > 0) return versions::openTask(db, m, state, choice.task, todayText());
    if (!choice.date.empty()) return versions::loadInForce(db, m, state, choice.date);
    return state.LoadKeChenData(db);
}

bool openForReading(session::Session& session, const std::string& path) {
    if (!requireDataFilePath(path)) return false;
    if (session.openSnapshot(path) != session::OpenResult::Opened) return false;
    try {
        model::actLoadTeaDataExecute(*session.db(), session.model());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        // The snapshot is closed on a failed load, so the session is never left holding the file.
        session.closeDataFile();
        return false;
    }
    return true;
}

int changeDataFile(const std::string& file, const std::function<int(session::Session&, bool trial)>& change) {
    const std::string path = absolutePath(file);
    if (!requireDataFilePath(path)) return kExitBadInput;
    {
        ConsolePrompter prompter;
        session::Session trial(prompter, store::directoryOf(path));
        if (!openForReading(trial, path)) return kExitBadInput;
        const int code = change(trial, true);
        trial.closeDataFile();
        // Any code other than kProceed, kExitOk included, ends here without the file ever being
        // opened for writing.
        if (code != kProceed) return code;
    }
    ConsolePrompter prompter;
    session::Session session(prompter, store::directoryOf(path));
    // An empty result from loadDataFile counts as a failed open.
    if (session.loadDataFile(path).empty()) return kExitBadInput;
    if (Status st = session.canModify(); !st) {
        std::fprintf(stderr, "%s\n", st.message().c_str());
        session.closeDataFile();
        return kExitBadInput;
    }
    // The code starts as kExitFailed, so an exception in the load or in the change exits as a
    // failure, and the file is closed in either case.
    int code = kExitFailed;
    try {
        model::actLoadTeaDataExecute(*session.db(), session.model());
        code = change(session, false);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    session.closeDataFile();
    return code;
}

}  // namespace karvela::cli
