// The small school the publishing tests share: a week with morning, afternoon
// and evening, period times, two public activities, a combined lesson, split
// slots (both halves, and one half with the other empty), a fixed activity and a
// fixed "无课", a subject taught in a shared room, a school name, and a teacher
// whose name needs escaping in a web page.
#pragma once

#include <string>

namespace karvela::test {

// The escaping teacher's name.
inline constexpr const char* kAwkwardTeacher = "<b>&\"";

// Writes the school to `path` (closed and signed) and returns the path.
// Classes 1 初一1班, 2 初一2班 (grade 初一), 3 初二1班 (grade 初二); teachers
// 1 kAwkwardTeacher, 2 李四, 3 王五; room 1 音乐室 (the room of 音乐).
// `periodTimes` false leaves the periods without times.
std::string writePublishSchool(const std::string& path, bool periodTimes = true);

}  // namespace karvela::test
