/*
 * Builds the preset log from a PreferenceSet taken from the model, scanning every taught day
 * ordinal, period and level in that order, subjects first and then teachers. For each slot and
 * level the subject section collects, per subject, the classes holding that level and merges
 * subjects whose class text matches the previous group; each group gives four lines. The teacher
 * section gives one block per slot and level listing every teacher at it. Each section ends with
 * "没有预设" when it produced no block.
 */
#include "conditions/preset_log.h"

#include <algorithm>

#include "conditions/preferences.h"

namespace karvela::conditions {
namespace {

// Puts "、" between parts and none before the first; an empty list gives "".
std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += "、";
        out += parts[i];
    }
    return out;
}

// The grade name of the class followed by its own name; a class past BanInJi falls back to grade
// 0, a grade outside JiName adds no prefix, and a class past BanName adds no name.
std::string className(const model::SchoolModel& m, int b) {
    const int g = b < static_cast<int>(m.BanInJi.size()) ? m.BanInJi[b] : 0;
    const std::string grade = g >= 0 && g < static_cast<int>(m.JiName.size()) ? m.JiName[g] : "";
    return grade + (b < static_cast<int>(m.BanName.size()) ? m.BanName[b] : "");
}

// E.g. weekday name, a space, the period name, then 设为“一定排”; weekday and p index WeekName and
// JieName directly, and the callers pass weekday 1..7 and p 1..kMaxPeriodsPerDay.
std::string heading(const model::SchoolModel& m, int weekday, int p, int level) {
    return m.WeekName[weekday] + " " + m.JieName[p] + "设为“" + levelText(level) + "”";
}

}  // namespace

std::vector<std::string> presetLog(const model::SchoolModel& m, bool hidePrefer) {
    std::vector<std::string> lines;
    const PreferenceSet set = PreferenceSet::fromModel(m);
    // With hidePrefer the level loop starts at kMust, so 尽量排 slots never reach the log; both loops
    // end at kNever.
    const int firstLevel = hidePrefer ? model::kMust : model::kPrefer;
    // Every period a stored row may name, as loaded (the week editor removes rows
    // beyond the day when the day shrinks).
    const int perDay = model::kMaxPeriodsPerDay;
    // theDay is capped at kMaxDays so every day ordinal stays inside the grid's day range.
    const int days = std::min(m.theDay, model::kMaxDays);

    lines.push_back("————————科目预设————————");
    bool any = false;
    for (int d = 1; d <= days; ++d) {
        const int weekday = m.DayToWeek[d];
        // A day ordinal mapped to no weekday 1..7 is not taught and is skipped.
        if (weekday < 1 || weekday > 7) continue;
        for (int p = 1; p <= perDay; ++p)
            for (int level = firstLevel; level <= model::kNever; ++level) {
                // (classes text, subject names) per group of neighbouring subjects.
                std::vector<std::pair<std::string, std::vector<std::string>>> groups;
                // Example: subjects 1 and 2 held by the same classes, subject 3 by none, subject 4
                // by those classes again; 3 is skipped by the continue, so 1, 2 and 4 share one
                // group.
                for (int k = 1; k <= set.subjectCount(); ++k) {
                    std::vector<std::string> classes;
                    for (int b = 1; b <= set.classCount(); ++b)
                        if (set.subject(k, b, d, p) == level) classes.push_back(className(m, b));
                    if (classes.empty()) continue;
                    const std::string text =
                        static_cast<int>(classes.size()) == set.classCount() ? "全校" : joined(classes);
                    const std::string& name = k < static_cast<int>(m.KemuName.size()) ? m.KemuName[k] : "";
                    // Only the last group is compared, so the same class text after a different
                    // one starts a new group.
                    if (!groups.empty() && groups.back().first == text)
                        groups.back().second.push_back(name);
                    else
                        groups.push_back({text, {name}});
                }
                for (const auto& [classes, subjects] : groups) {
                    any = true;
                    lines.push_back("　预设：" + heading(m, weekday, p, level));
                    lines.push_back("　班级：" + classes);
                    lines.push_back("　科目：" + joined(subjects));
                    lines.push_back(" ");
                }
            }
    }
    // The flag covers this section only and is reset before the teacher section.
    if (!any) {
        lines.push_back("没有预设");
        lines.push_back("　");
    }

    lines.push_back("————————教师预设————————");
    any = false;
    for (int d = 1; d <= days; ++d) {
        const int weekday = m.DayToWeek[d];
        if (weekday < 1 || weekday > 7) continue;
        for (int p = 1; p <= perDay; ++p)
            for (int level = firstLevel; level <= model::kNever; ++level) {
                std::vector<std::string> teachers;
                for (int t = 1; t <= set.teacherCount(); ++t)
                    if (set.teacher(t, d, p) == level)
                        teachers.push_back(t < static_cast<int>(m.TeaName.size()) ? m.TeaName[t] : "");
                if (teachers.empty()) continue;
                any = true;
                lines.push_back("　预设：" + heading(m, weekday, p, level));
                lines.push_back("　教师：" +
                                (static_cast<int>(teachers.size()) == set.teacherCount() ? std::string("所有教师")
                                                                                        : joined(teachers)));
                lines.push_back(" ");
            }
    }
    if (!any) {
        lines.push_back("没有预设");
        lines.push_back("　");
    }
    return lines;
}

}  // namespace karvela::conditions
