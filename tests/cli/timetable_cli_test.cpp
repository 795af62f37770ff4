// karvela-cli timetable on a scheduled sample: the views and the class check
// agree with the core, the JSON has its shape, unknown names are refused, and
// the file is never written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "model/school_loader.h"
#include "store/data_file.h"
#include "store/database.h"
#include "support/cli_runner.h"
#include "support/school_builder.h"
#include "support/temp_home.h"
#include "timetable/class_check.h"
#include "timetable/timetable_state.h"
#include "timetable/timetable_view.h"

namespace karvela {
namespace {

using test::runCli;
using test::TempHome;

// Runs Python expressions over the JSON text (bound to `v`) and returns what
// print() makes of them: values separated by spaces.
std::string pyJson(const TempHome& home, const std::string& json, const std::string& expression) {
    const std::string in = home.path("out.json"), out = home.path("py.txt");
    test::writeFileBytes(in, json);
    const std::string command = "python3 -c 'import json,sys\nv=json.loads(open(sys.argv[1],encoding=\"utf-8\").read())\n"
                                "print(" + expression + ")' '" + in + "' > '" + out + "' 2>&1";
    if (std::system(command.c_str()) != 0) return "python failed: " + test::readFileBytes(out);
    std::string text = test::readFileBytes(out);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

struct Core {
    std::unique_ptr<store::Database> db;
    model::SchoolModel m;
    std::unique_ptr<timetable::TimetableState> s;
};

// The same file read by the core directly, from a copy.
Core coreOf(const TempHome& home, const std::string& file) {
    Core c;
    const std::string copy = home.path("core-copy.kvx");
    test::writeFileBytes(copy, test::readFileBytes(file));
    EXPECT_TRUE(store::uncrypMDB(copy));
    c.db = std::move(*store::Database::open(copy));
    model::actLoadTeaDataExecute(*c.db, c.m);
    c.s = std::make_unique<timetable::TimetableState>(c.m);
    EXPECT_TRUE(c.s->LoadKeChenData(*c.db));
    return c;
}

TEST(CliTimetable, ViewsAndChecksOfAScheduledSample) {
    TempHome home;
    const std::string file = home.path("s.kvx");
    ASSERT_EQ(runCli({"sample", file, "--size", "small", "--seed", "3"}).exitCode, 0);
    ASSERT_EQ(runCli({"schedule", file, "--seed", "5", "--stop-time-ms", "-1"}).exitCode, 0);
    const std::string bytes = test::readFileBytes(file);
    Core core = coreOf(home, file);
    const int S = core.s->S();

    // A class: grid, chips and check, as the core draws them.
    const auto cls = runCli({"timetable", file, "--class", "2", "--json"});
    ASSERT_EQ(cls.exitCode, 0) << cls.err;
    const timetable::TimetableView view = timetable::ShowKeBiao_B(*core.s, 2, {});
    EXPECT_EQ(pyJson(home, cls.out, "v[\"kind\"], v[\"id\"], v[\"name\"], v[\"corner\"], len(v[\"slots\"]), "
                                    "len(v[\"temporary\"]), v[\"ignored_rows\"]"),
              "class 2 " + view.name + " " + view.corner + " " + std::to_string(S) + " " +
                  std::to_string(view.chips.size()) + " 0");
    EXPECT_EQ(pyJson(home, cls.out, "\"|\".join(v[\"check\"])"),
              [&] {
                  std::string joined;
                  for (const auto& line : timetable::ShowKbInfo_B(*core.s, 2, true))
                      joined += (joined.empty() ? "" : "|") + line;
                  return joined;
              }());
    // Slots in week order; every lesson names its subject, teacher and class.
    EXPECT_EQ(pyJson(home, cls.out,
                     "all(s[\"day\"]*100+s[\"period\"] < t[\"day\"]*100+t[\"period\"] for s,t in zip(v[\"slots\"], "
                     "v[\"slots\"][1:]))"),
              "True");
    EXPECT_EQ(pyJson(home, cls.out,
                     "sorted(set(tuple(sorted(s[\"first\"].keys())) for s in v[\"slots\"] if s[\"first\"]))"),
              "[('class', 'class_id', 'combined', 'subject', 'subject_id', 'teacher', 'teacher_id')]");
    EXPECT_EQ(pyJson(home, cls.out, "sum(1 for s in v[\"slots\"] if s[\"first\"] and s[\"first\"][\"class_id\"]==2)"),
              pyJson(home, cls.out, "sum(1 for s in v[\"slots\"] if s[\"first\"])"));
    EXPECT_NE(pyJson(home, cls.out, "sum(1 for s in v[\"slots\"] if s[\"first\"])"), "0");

    // The text form: corner first, then one line per slot, then the check.
    const auto text = runCli({"timetable", file, "--class", "2", "--no-progress-check"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_EQ(text.out.rfind(view.corner + "\n", 0), 0u) << text.out;
    EXPECT_NE(text.out.find("星期一 第1节："), std::string::npos);
    EXPECT_NE(text.out.find("课程检测："), std::string::npos);
    EXPECT_NE(text.out.find(timetable::ShowKbInfo_B(*core.s, 2, false).back()), std::string::npos);

    // A teacher: no check.
    const auto tea = runCli({"timetable", file, "--teacher", "1", "--json"});
    ASSERT_EQ(tea.exitCode, 0) << tea.err;
    EXPECT_EQ(pyJson(home, tea.out, "v[\"kind\"], v[\"corner\"], v[\"check\"]"),
              "teacher " + timetable::ShowKeBiao_T(*core.s, 1, {}).corner + " []");

    // Every class's check.
    const auto all = runCli({"timetable", file, "--check", "--json"});
    ASSERT_EQ(all.exitCode, 0) << all.err;
    EXPECT_EQ(pyJson(home, all.out, "len(v[\"classes\"]), v[\"classes\"][0][\"id\"], len(v[\"classes\"][-1][\"check\"]) > 0"),
              std::to_string(core.s->classes()) + " 1 True");

    // Rooms by name, when the sample has any.
    const auto rooms = timetable::roomPicker(core.m);
    if (!rooms.empty()) {
        const auto room = runCli({"timetable", file, "--room", rooms[0].second, "--json"});
        ASSERT_EQ(room.exitCode, 0) << room.err;
        EXPECT_EQ(pyJson(home, room.out, "v[\"kind\"], v[\"name\"], len(v[\"temporary\"])"),
                  "room " + rooms[0].second + " 0");
    }

    // Unknown names and bad combinations: exit 2, named.
    struct Bad {
        std::vector<std::string> args;
        const char* said;
    };
    for (const Bad& bad : std::vector<Bad>{
             {{"--class", "999"}, "班级编号 999 不存在"},
             {{"--teacher", "5000"}, "教师编号 5000 不存在"},
             {{"--room", "无此场室"}, "场室“无此场室”不存在"},
             {{"--class", "1", "--teacher", "1"}, "give one of"},
             {{"--class", "x"}, "--class"},
             {{}, "give one of"},
         }) {
        std::vector<std::string> args{"timetable", file};
        args.insert(args.end(), bad.args.begin(), bad.args.end());
        SCOPED_TRACE(bad.said);
        const auto r = runCli(args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find(bad.said), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
    EXPECT_EQ(test::readFileBytes(file), bytes) << "viewing never writes the file";
}

// A school with lessons still to place and one stored row that does not load:
// the chips and the ignored row come out as the JSON says.
TEST(CliTimetable, ChipsAndIgnoredRowsOfAPartlyPlacedSchool) {
    TempHome home;
    test::SchoolBuilder b(home.path("p.kvx"));
    b.standardSchool();
    b.lesson(1, 1, 1, 1, 1).lesson(1, 2, 1, 1, 1).lesson(1, 3, 1, 2, 2);
    b.lesson(1, 3, 1, 3, 3);  // a second lesson for a filled position: not loaded
    const std::string file = b.finish();
    const auto r = runCli({"timetable", file, "--class", "1", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(pyJson(home, r.out, "v[\"corner\"], v[\"ignored_rows\"], len(v[\"temporary\"])"),
              "1班 3节 1 11");
    EXPECT_EQ(pyJson(home, r.out, "v[\"temporary\"][0]"),
              "{'chip': 1, 'subject': '语文', 'teacher': '王老师', 'half': False, 'combined': False}");
    EXPECT_EQ(pyJson(home, r.out, "v[\"temporary\"][-1][\"chip\"], v[\"temporary\"][-1][\"subject\"]"), "11 英语");
    EXPECT_EQ(pyJson(home, r.out, "v[\"slots\"][2][\"first\"][\"teacher\"], v[\"slots\"][2][\"second\"]"),
              "李老师 None");
    const auto text = runCli({"timetable", file, "--class", "1"});
    EXPECT_NE(text.out.find("课程暂放区：11\n  1. 语文 / （王老师）\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("未载入的课节记录：1"), std::string::npos);
}

}  // namespace
}  // namespace karvela
