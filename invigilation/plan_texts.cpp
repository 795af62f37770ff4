/*
 * Builds the display texts of the plan window and checks rooms for double booking, reading the
 * plan and the school model without changing either. Model names are looked up through nameOf, so
 * an id outside a name list shows as an empty name instead of failing.
 */
#include "invigilation/plan_texts.h"

#include <vector>

#include "common/text.h"
#include "model/school_model.h"

namespace karvela::invigilation {

namespace {
std::string nameOf(const std::vector<std::string>& names, int id) {
    return id >= 0 && id < static_cast<int>(names.size()) ? names[id] : std::string();
}
}  // namespace

RoomConflicts TestRoomErr(const InvigilationPlan& plan, const model::SchoolModel& m) {
    RoomConflicts out;
    struct Listed {
        int grade, subject;
        int64_t from, to;
    };
    // For each room, the list holds the ticked exams of every grade that needs the room, leaving
    // out marked cells, with absolute start and end times. Each pair is then compared once, so k
    // exams mean k(k−1)/2 checks.
    for (int r = 1; r <= plan.roomCount(); ++r) {
        std::vector<Listed> list;
        for (int g = 1; g <= plan.grades(); ++g) {
            if (plan.need(g, r) < 1) continue;
            for (int k = 1; k <= plan.subjects(); ++k)
                if (plan.exam(g, k).has && !plan.isMarked(g, k, r))
                    list.push_back({g, k, plan.exam(g, k).fromAbs(), plan.exam(g, k).toAbs()});
        }
        for (std::size_t i = 0; i < list.size(); ++i)
            for (std::size_t j = i + 1; j < list.size(); ++j) {
                const Listed& a = list[i];
                const Listed& b = list[j];
                // Intervals are closed: an exam from 540 to 600 and another from 600 to 660 clash
                // because 600 ≤ 600. Each clash adds its text and counts one pair, while the cell
                // set holds each (grade, subject, room) once, however many pairs it is in.
                const bool clash = (b.from >= a.from && b.from <= a.to) || (a.from >= b.from && a.from <= b.to);
                if (!clash) continue;
                const Exam& ea = plan.exam(a.grade, a.subject);
                const Exam& eb = plan.exam(b.grade, b.subject);
                out.text += "试室分配冲突：" + plan.room(r).name + "同一时间段内安排了多个年级。【" +
                            nameOf(m.JiName, a.grade) + " " + nameOf(m.KemuName, a.subject) + "（" +
                            timeText(ea.from) + "～" + timeText(ea.to) + "）与 " + nameOf(m.JiName, b.grade) + " " +
                            nameOf(m.KemuName, b.subject) + "（" + timeText(eb.from) + "～" + timeText(eb.to) +
                            "）】\r\n\r\n";
                out.cells.insert({a.grade, a.subject, r});
                out.cells.insert({b.grade, b.subject, r});
                ++out.pairs;
            }
    }
    return out;
}

std::string RenKeStr(const model::SchoolModel& m, int teacher) {
    std::string s;
    int sum = 0;
    // Each entry ends with four spaces, and the substr below cuts them from the last one.
    for (int r = 0; r < m.RenKeNum; ++r) {
        if (m.RenkeTea[r] != teacher) continue;
        sum += m.RenkeJieshu[r];
        s += "[" + nameOf(m.BanName, m.RenkeBan[r]) + "\"" + nameOf(m.KemuName, m.RenkeKe[r]) + "\"" +
             formatTenths(m.RenkeJieshu[r]) + "节]    ";
    }
    if (sum == 0) return "";
    return "  " + s.substr(0, s.size() - 4);
}

std::string workInfoText(const InvigilationPlan& plan, int totalGiven) {
    int presetSum = 0, never = 0;
    // Preset -1 (automatic) is in neither total: positive presets are summed and 0 counts a
    // teacher who never invigilates.
    for (int t = 1; t <= plan.teachers(); ++t) {
        if (plan.preset[t] > 0) presetSum += plan.preset[t];
        if (plan.preset[t] == 0) ++never;
    }
    std::string s = "共分配" + std::to_string(totalGiven) + "节次";
    if (presetSum > 0) s += "；预设" + std::to_string(presetSum) + "节次";
    if (never > 0) s += "；" + std::to_string(never) + "人设为不监考";
    return s;
}

std::string gradeSubjectsText(const InvigilationPlan& plan, const model::SchoolModel& m, int grade) {
    std::string s;
    for (int k = 1; k <= plan.subjects(); ++k)
        if (plan.exam(grade, k).has) s += (s.empty() ? "" : ",") + nameOf(m.KemuName, k);
    return s;
}

std::string gradeRoomsText(const InvigilationPlan& plan, int grade) {
    std::string s;
    bool first = true;
    for (int r = 1; r <= plan.roomCount(); ++r)
        if (plan.need(grade, r) >= 1) {
            s += (first ? "" : ",") + plan.room(r).name;
            first = false;
        }
    return s;
}

std::string cellText(const InvigilationPlan& plan, const model::SchoolModel& m, int grade, int subject, int room) {
    const Positions p = plan.positions(grade, subject, room);
    if (p[0] == kMarked) return "xx";
    std::string s;
    // Writes one line per needed position, empty where no teacher is set, so the line count
    // follows the grade's need of the room; a need of 0 gives "".
    for (int i = 0; i < plan.need(grade, room); ++i) s += (p[i] > 0 ? nameOf(m.TeaName, p[i]) : "") + "\n";
    if (!s.empty()) s.pop_back();
    return s;
}

}  // namespace karvela::invigilation
