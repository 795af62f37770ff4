// The small school of the manual adjustment tests, written to a real data
// file, with its timetable loaded and a ManualAdjust on it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "timetable/manual_adjust.h"
#include "timetable_fixture.h"

namespace karvela::test {

// Two classes of one grade, Monday to Friday, 4+3 periods (35 slots).
// Teachers: 1 王 语文 in both classes, 2 李 数学 class 1, 3 张 英语 class 2,
// 4 赵 书法 (two halves) and 5 钱 心理 (two halves) in class 1, 6 孙 体育 to
// both classes combined (group 1), 7 周 音乐 class 2.
// Placed: Mon 1 c1 语文 / c2 英语; Mon 2 c1 数学 / c2 语文; Mon 3 c1 书法|心理;
// Mon 4 体育 combined in both; Tue 1 c1 书法 first half alone; Tue 2 c1 语文 /
// c2 英语; Wed 1 c1 心理 second half alone; Thu 5 c2 音乐.
inline void adjustSchool(SchoolBuilder& b) {
    b.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"1班", "2班"});
    b.subject("语文", 50).subject("数学", 50).subject("英语", 40).subject("书法", 10).subject("心理", 10);
    b.subject("体育", 20).subject("音乐", 10);
    b.teacher("王老师").teacher("李老师").teacher("张老师").teacher("赵老师").teacher("钱老师").teacher("孙老师");
    b.teacher("周老师");
    b.assign(1, 1, 1, 50).assign(1, 2, 1, 50).assign(2, 1, 2, 50).assign(3, 2, 3, 40);
    b.assign(4, 1, 4, 10).assign(5, 1, 5, 10).assign(6, 1, 6, 20, 1).assign(6, 2, 6, 20, 1).assign(7, 2, 7, 10);
    b.lesson(1, 1, 1, 1, 1).lesson(1, 1, 2, 3, 3);
    b.lesson(1, 2, 1, 2, 2).lesson(1, 2, 2, 1, 1);
    b.lesson(1, 3, 1, 4, 4, 1).lesson(1, 3, 1, 5, 5, 2);
    b.lesson(1, 4, 1, 6, 6).lesson(1, 4, 2, 6, 6);
    b.lesson(2, 1, 1, 4, 4, 1);
    b.lesson(2, 2, 1, 1, 1).lesson(2, 2, 2, 3, 3);
    b.lesson(3, 1, 1, 5, 5, 2);
    b.lesson(4, 5, 2, 7, 7);
}

struct Adjusting : LoadedTimetable {
    std::unique_ptr<timetable::ManualAdjust> adj;
    void start(const std::function<void(SchoolBuilder&)>& extra = {}) {
        adjustSchool(b);
        if (extra) extra(b);
        load();
        adj = std::make_unique<timetable::ManualAdjust>(*s);
    }
    std::string where(int w, int p) const { return m.WeekName[w] + m.JieName[p]; }
    timetable::DragSource classCell(int b_, int w, int p) const {
        return {timetable::DragSource::Kind::ClassCell, b_, slot(w, p)};
    }
};

}  // namespace karvela::test
