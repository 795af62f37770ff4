// Helpers for the tests of temporary timetables and the free-teacher query: a
// small school written with SchoolBuilder and opened in a Session (so that
// viewers can be refused), tasks and their change rows written as the task
// window stores them, and a timetable state over the session's model.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "model/school_loader.h"
#include "model/school_model.h"
#include "session/session.h"
#include "store/database.h"
#include "support/school_builder.h"
#include "support/scripted_prompter.h"
#include "support/temp_home.h"
#include "timetable/timetable_state.h"

namespace karvela::test {

// Monday to Friday, 4 + 3 periods; 初一 1班 2班, 初二 3班; 语文 数学 英语;
// 王 (语文 1班 2班), 李 (数学 1班 2班), 张 (英语 1班 3班), 赵 (数学 3班).
// Stored: Monday 1 1班 王语文, Monday 2 1班 李数学, Monday 1 2班 李数学,
// Tuesday 1 3班 张英语. Without short names, opening the file for writing asks
// to fill them in (the command-line tests want that: a refusal that opened the
// file for writing would show in its bytes).
inline void smallSchool(SchoolBuilder& b, bool shortNames = true) {
    b.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"1班", "2班"}).grade("初二", {"3班"});
    auto s = [&](const char* name) { return shortNames ? std::string(name) : std::string(); };
    b.subject("语文", 50, s("语")).subject("数学", 50, s("数")).subject("英语", 40, s("英"));
    b.teacher("王老师", s("王")).teacher("李老师", s("李")).teacher("张老师", s("张")).teacher("赵老师", s("赵"));
    b.assign(1, 1, 1, 50).assign(1, 2, 1, 50).assign(2, 1, 2, 50).assign(2, 2, 2, 50);
    b.assign(3, 1, 3, 40).assign(3, 3, 3, 40).assign(4, 3, 2, 50);
    b.lesson(1, 1, 1, 1, 1).lesson(1, 2, 1, 2, 2).lesson(1, 1, 2, 2, 2).lesson(2, 1, 3, 3, 3);
}

struct VersionsFixture {
    TempHome home;
    ScriptedPrompter prompter;
    std::unique_ptr<session::Session> session;
    std::unique_ptr<timetable::TimetableState> state;
    std::string path;
    int files = 0;

    void open(const std::function<void(SchoolBuilder&)>& school = [](SchoolBuilder& b) { smallSchool(b); }) {
        state.reset();
        if (session) session->closeDataFile();
        SchoolBuilder b(home.path("v" + std::to_string(++files) + ".kvx"));
        school(b);
        path = b.finish();
        session = std::make_unique<session::Session>(prompter, home.dir());
        ASSERT_FALSE(session->loadDataFile(path).empty());
    }
    ~VersionsFixture() {
        state.reset();
        if (session) session->closeDataFile();
    }
    store::Database& db() { return *session->db(); }
    model::SchoolModel& m() { return session->model(); }
    timetable::TimetableState& fresh() {
        state = std::make_unique<timetable::TimetableState>(session->model());
        return *state;
    }

    // A stored task; dates "YYYY-MM-DD" or "" for none.
    void task(int id, const std::string& name, int parent = 0, const std::string& from = "",
              const std::string& to = "") {
        db().exec(
            "INSERT INTO kechenbd_list(tmpkbid, tmpkbname, begintime, endtime, chntime, parentid)"
            " VALUES(?1, ?2, ?3, ?4, '2026-09-01 08:00:00', ?5)",
            id, name, from.empty() ? "" : from + " 00:00:00", to.empty() ? "" : to + " 00:00:00", parent);
    }
    // A change row of a task: teacher and subject 0 for an emptied slot.
    void change(int task, int weekday, int period, int ban, int tea, int ke, int ishalf = 0) {
        const int64_t n = db().queryInt("SELECT count(*) FROM kechenbd_tmp WHERE tmpkbid=?1", task) + 1;
        auto opt = [](int v) { return v > 0 ? std::optional<int64_t>(v) : std::nullopt; };
        db().exec(
            "INSERT INTO kechenbd_tmp(kechenid, theday, thejie, theban, thetea, theke, ishalf, tmpkbid)"
            " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
            n, weekday, period, ban, opt(tea), opt(ke), opt(ishalf), task);
    }
    int slot(int weekday, int period) { return m().slotOf(weekday, period); }
    // The teacher's name of class b's first position at (weekday, period) in undo position pos, "" when none.
    std::string teacherAt(int pos, int b, int weekday, int period) {
        const int32_t r = state->Renke_B_undo(pos, b, slot(weekday, period));
        return r >= 0 ? m().TeaName[m().RenkeTea[r]] : std::string();
    }
};

}  // namespace karvela::test
