// A small school for the workload tests, written into a real data file, with
// dated temporary timetables written as rows of kechenbd_list / kechenbd_tmp.
//
// Monday to Friday, four morning periods; classes 1班, 2班, 3班.
// Subjects: 语文 (kemuqz 15), 数学 (kemuqz empty: 10), 体育 (kemuqz 20).
// Teachers: 王 (1), 李 (2), 张 (3), 赵 (4).
// The permanent timetable:
//   Monday 1     1班 语文 王 (full)
//   Monday 2     1班 数学 李 (full)
//   Tuesday 1    1班 split: first half 语文 王, second half 数学 李
//   Wednesday 1  体育 赵, one combined lesson of 1班, 2班 and 3班
//   Thursday 1   2班 语文 张
// Weekly, in tenths: 王 15 (weight 15 + 7), 李 15 (10 + 5), 张 10 (15), 赵 10 (20).
#pragma once

#include <string>
#include <vector>

#include "model/school_loader.h"
#include "model/school_model.h"
#include "output/workload_count.h"
#include "support/school_builder.h"
#include "support/temp_home.h"
#include "timetable/timetable_state.h"

namespace karvela::test {

enum WorkloadTeacher { kWang = 1, kLi = 2, kZhang = 3, kZhao = 4 };
enum WorkloadSubject { kChinese = 1, kMaths = 2, kSport = 3 };

struct TaskRowSpec {
    int theday, thejie, theban, thetea, theke, ishalf;
};

// Writes the school above through `b` (a fresh file).
inline void writeWorkloadSchool(SchoolBuilder& b) {
    b.weekdays({1, 2, 3, 4, 5}).periods(4, 0, 0).grade("初一", {"1班", "2班", "3班"});
    b.subject("语文", 20, "语").subject("数学", 20, "数").subject("体育", 10, "体");
    b.teacher("王老师", "王").teacher("李老师", "李").teacher("张老师", "张").teacher("赵老师", "赵");
    b.assign(kWang, 1, kChinese, 15).assign(kLi, 1, kMaths, 15).assign(kZhang, 2, kChinese, 10);
    for (int ban = 1; ban <= 3; ++ban) b.assign(kZhao, ban, kSport, 10, 1);
    b.lesson(1, 1, 1, kWang, kChinese).lesson(1, 2, 1, kLi, kMaths);
    b.lesson(2, 1, 1, kWang, kChinese, 1).lesson(2, 1, 1, kLi, kMaths, 2);
    for (int ban = 1; ban <= 3; ++ban) b.lesson(3, 1, ban, kZhao, kSport);
    b.lesson(4, 1, 2, kZhang, kChinese);
    b.db().exec("UPDATE kemubd SET kemuqz=15 WHERE kemuid=1");
    b.db().exec("UPDATE kemubd SET kemuqz=NULL WHERE kemuid=2");
    b.db().exec("UPDATE kemubd SET kemuqz=20 WHERE kemuid=3");
}

// A dated task stored as the timetable window stores it ("YYYY-MM-DD 00:00:00");
// empty dates make a task without a period. A row's theke 0 is stored as NULL.
inline void writeTask(store::Database& db, int id, const std::string& begin, const std::string& end,
                      const std::vector<TaskRowSpec>& rows) {
    const std::string from = begin.empty() ? "" : begin + " 00:00:00";
    const std::string to = end.empty() ? "" : end + " 00:00:00";
    db.exec("INSERT INTO kechenbd_list(tmpkbid, tmpkbname, begintime, endtime, parentid) VALUES(?1, ?2, ?3, ?4, 0)", id,
            "任务" + std::to_string(id), from, to);
    int n = 0;
    for (const auto& r : rows)
        db.exec(
            "INSERT INTO kechenbd_tmp(kechenid, theday, thejie, theban, thetea, theke, ishalf, tmpkbid)"
            " VALUES(?1, ?2, ?3, ?4, ?5, nullif(?6, 0), ?7, ?8)",
            ++n, r.theday, r.thejie, r.theban, r.thetea, r.theke, r.ishalf, id);
}

struct WorkloadSchool {
    TempHome home;
    SchoolBuilder b{home.path("w.kvx")};
    model::SchoolModel m;

    WorkloadSchool() { writeWorkloadSchool(b); }

    void task(int id, const std::string& begin, const std::string& end, const std::vector<TaskRowSpec>& rows) {
        writeTask(b.db(), id, begin, end, rows);
    }
};

}  // namespace karvela::test
