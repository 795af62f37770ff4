#include "support/publish_school.h"

#include "support/school_builder.h"

namespace karvela::test {

std::string writePublishSchool(const std::string& path, bool periodTimes) {
    SchoolBuilder b(path);
    b.weekdays({1, 2, 3, 4, 5}).periods(3, 2, 1);
    b.grade("初一", {"初一1班", "初一2班"}).grade("初二", {"初二1班"});
    b.subject("语文", 50).subject("数学", 50).subject("体育", 20).subject("音乐", 10);  // 1..4
    b.teacher(kAwkwardTeacher).teacher("李四").teacher("王五");                         // 1..3
    b.room("音乐室");
    b.db().exec("UPDATE kemubd SET roomid=1 WHERE kemuid=4");
    b.db().exec("DELETE FROM setting WHERE setName IN ('场室', '学校名称')");
    b.db().exec("INSERT INTO setting(setName, setVar) VALUES('场室', '显示')");
    b.db().exec("INSERT INTO setting(setName, setVar) VALUES('学校名称', '第一中学')");
    b.assign(1, 1, 1, 50).assign(1, 2, 1, 50);
    b.assign(2, 1, 2, 50).assign(2, 2, 2, 50).assign(2, 3, 2, 50);
    b.assign(3, 1, 3, 20, 1).assign(3, 2, 3, 20, 1);  // 体育, classes 1 and 2 combined
    b.assign(3, 3, 4, 10);
    // Class 1: 语文 Monday 1, 数学 Tuesday 2, combined 体育 Wednesday 4 (with
    // class 2), the second half of Friday 3 only.
    b.lesson(1, 1, 1, 1, 1).lesson(2, 2, 1, 2, 2).lesson(3, 4, 1, 3, 3).lesson(5, 3, 1, 2, 2, 2);
    // Class 2: combined 体育, 语文 in the evening on Monday.
    b.lesson(3, 4, 2, 3, 3).lesson(1, 6, 2, 1, 1);
    // Class 3: Thursday 1 split between 音乐 (first half) and 数学 (second half).
    b.lesson(4, 1, 3, 3, 4, 1).lesson(4, 1, 3, 2, 2, 2).lesson(2, 5, 3, 2, 2);
    b.fixedFree(1, 1, 5, "班会").fixedFree(2, 2, 1, "无课");
    if (periodTimes) {
        const char* times[] = {"", "08:00-08:45", "8:55～9:40", "10:00-10:45", "14:30-15:15", "15:25～16:10",
                               "19:00-19:45"};
        for (int p = 1; p <= 6; ++p)
            b.db().exec("INSERT INTO timebd(jieid, jietime, JieName) VALUES(?1, ?2, '')", p, std::string(times[p]));
    }
    b.db().exec("INSERT INTO publictimebd(beforjie, timestr, timetxt) VALUES(0, '升旗', '07:40-07:55')");
    b.db().exec("INSERT INTO publictimebd(beforjie, timestr, timetxt) VALUES(2, '眼保健操', '09:40～09:50')");
    return b.finish();
}

}  // namespace karvela::test
