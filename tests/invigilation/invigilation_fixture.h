// A small school for the invigilation tests, written into a real data file:
//   grades 初一 (1班, 2班) and 初二 (3班, 4班); subjects 语文, 数学, 英语, 物理;
//   teachers 1 张一 (语文 1班), 2 李二 (数学 3班), 3 王三 (物理 1班),
//   4 赵四 and 6 孙六 (nothing), 5 钱五 (英语 3班 and 4班, 2.5 periods in 4班).
// The plan helper sets exams on day D (08:00–10:00 语文 both grades, 10:00–11:30
// 数学 初一, 14:00–16:00 英语 初二) and D+1 (08:00–09:00 数学 初二), rooms
// A (初一, 1), B (初一, 2) and C (初二, 1).
#pragma once

#include <memory>
#include <string>

#include "invigilation/invigilation_plan.h"
#include "model/school_loader.h"
#include "model/school_model.h"
#include "support/school_builder.h"
#include "support/temp_home.h"

namespace karvela::test {

inline constexpr int kDay = 20'000;  // day D

class InvigilationSchool {
public:
    InvigilationSchool() : builder(home.path("school.kvx")) {
        builder.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0);
        builder.grade("初一", {"1班", "2班"}).grade("初二", {"3班", "4班"});
        builder.subject("语文", 50).subject("数学", 50).subject("英语", 40).subject("物理", 20);
        for (const char* n : {"张一", "李二", "王三", "赵四", "钱五", "孙六"}) builder.teacher(n);
        builder.assign(1, 1, 1, 50).assign(2, 3, 2, 50).assign(3, 1, 4, 20).assign(5, 3, 3, 40).assign(5, 4, 3, 25);
        model::actLoadTeaDataExecute(builder.db(), m);
    }

    invigilation::InvigilationPlan plan() const {
        using namespace invigilation;
        InvigilationPlan p(m.MaxJiID, m.KemuOldNum, m.TeaOldNum);
        auto set = [&](int g, int k, int date, int from, int to) {
            Exam& e = p.exam(g, k);
            e.has = true;
            e.date = date;
            e.from = from;
            e.to = to;
        };
        set(1, 1, kDay, 8 * 60, 10 * 60);
        set(1, 2, kDay, 10 * 60, 11 * 60 + 30);
        set(2, 1, kDay, 8 * 60, 10 * 60);
        set(2, 3, kDay, 14 * 60, 16 * 60);
        set(2, 2, kDay + 1, 8 * 60, 9 * 60);
        p.addRoom("A", 1);
        p.addRoom("B", 2);
        p.addRoom("C", 1);
        p.setNeed(1, 1, 1);
        p.setNeed(1, 2, 2);
        p.setNeed(2, 3, 1);
        return p;
    }

    TempHome home;
    SchoolBuilder builder;
    model::SchoolModel m;
};

}  // namespace karvela::test
