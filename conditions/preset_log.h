// The preset log of the scheduling tab (reshowYupaiAtStartPai): the subject and
// teacher preferences of the loaded model, slot by slot, as lines of text. Read
// from the model only, so it shows what the engine will read.
#pragma once

#include <string>
#include <vector>

#include "model/school_model.h"

namespace karvela::conditions {

// The lines of the log, in order: "————————科目预设————————", then per taught
// weekday, period and level (from "一定排" when `hidePrefer`, "隐藏尽量排") the
// groups "　预设：<heading>", "　班级：…", "　科目：…", " " ("全校" when every class
// has the level; subjects next to each other in id order with the same classes
// share a group; a subject without the level there does not part two groups), or
// "没有预设", "　"; then "————————教师预设————————" and "　预设：…", "　教师：…",
// " " ("所有教师" when every teacher has it) or "没有预设", "　".
std::vector<std::string> presetLog(const model::SchoolModel& m, bool hidePrefer);

}  // namespace karvela::conditions
