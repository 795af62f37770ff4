// The sample plan of `karvela-cli invigilate --new NAME --sample`: a realistic
// exam week for the school in the model.
//
// Each grade sits those of 语文, 数学, 英语, 物理, 化学, 生物, 政治, 历史, 地理
// that its classes have, three exams a day (08:10–09:30, 09:50–11:10,
// 14:30–16:00) from the day after `todayDay`; a subject is at the same time in
// every grade. Each class has a room named after it, used by its own grade with
// one invigilator, two in the last grade's rooms when there are several grades.
#pragma once

#include "invigilation/invigilation_plan.h"

namespace karvela::model {
struct SchoolModel;
}

namespace karvela::invigilation {

InvigilationPlan buildSamplePlan(const model::SchoolModel& m, int todayDay);

}  // namespace karvela::invigilation
