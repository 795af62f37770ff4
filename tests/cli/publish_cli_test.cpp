// karvela-cli publish: the calendars read by independent readers (icalendar
// parses them, dateutil expands their rules, zoneinfo checks their zones), each
// lesson on exactly its weekdays; a later site replacing an earlier one; and
// every refusal leaving the destination and the data file as they were.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "output/publish_site.h"
#include "store/file_lock.h"
#include "support/cli_runner.h"
#include "support/json_value.h"
#include "support/publish_school.h"
#include "support/temp_home.h"

namespace karvela {
namespace {

namespace fs = std::filesystem;
using test::runCli;
using test::TempHome;

// Wraps s in single quotes for the shell; each quote inside becomes '\'' which closes the quote,
// adds an escaped quote and reopens it, so it's becomes 'it'\''s'.
std::string quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// What ics_facts.py finds in the calendars of `site`. The readers belong to the
// system Python (python3-icalendar, python3-dateutil; tools/bootstrap installs
// them): a missing reader fails the test with that message.
test::JsonValue calendarFacts(const std::string& site, const std::string& from, const std::string& to,
                              const std::string& zone) {
    // Prefers /usr/bin/python3 when it is executable and otherwise leaves the name to the shell's
    // PATH search.
    const std::string python = ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    // ics_facts.py is found relative to the compile-time KARVELA_TEST_DATA_DIR.
    const std::string script = std::string(KARVELA_TEST_DATA_DIR) + "/../support/ics_facts.py";
    // The dates go in unquoted as they come from the tests' own literals; 2>&1 puts the script's
    // stderr in the same output, so its error text reaches the exceptions below.
    const std::string command = python + " " + quoted(script) + " " + quoted(site) + " " + from + " " + to + " " +
                                quoted(zone) + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot run python3 for the calendar check");
    std::string output;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    const int status = ::pclose(pipe);
    // A script ended by a signal gets code -1, which falls to the generic failure below.
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Exit status 3 is treated as a missing reader library and reported with the install hint; any
    // other nonzero status is a script failure.
    if (code == 3)
        throw std::runtime_error("python3-icalendar or python3-dateutil is not installed (tools/bootstrap installs "
                                 "them); the calendars were not checked: " + output);
    if (code != 0) throw std::runtime_error("ics_facts.py failed: " + output);
    // On success the whole output, stderr included, must parse as JSON.
    return test::parseJson(output);
}

// Every file below `dir` with its bytes ("" for a folder that does not exist).
std::map<std::string, std::string> tree(const std::string& dir) {
    // A missing path gives an empty map and a plain file a single entry under the empty key;
    // inside a folder every file maps to its bytes and every subfolder to "/", so comparing two
    // trees catches any added, removed or changed entry, folders included.
    std::map<std::string, std::string> out;
    if (!fs::exists(dir)) return out;
    if (!fs::is_directory(dir)) return {{"", test::readFileBytes(dir)}};
    for (const auto& e : fs::recursive_directory_iterator(dir))
        out[fs::relative(e.path(), dir).string()] = e.is_regular_file() ? test::readFileBytes(e.path().string()) : "/";
    return out;
}

std::set<std::string> listing(const std::string& dir) {
    // Only the direct children of dir, by name, so it shows anything created or left beside the
    // destination rather than inside it.
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
    return out;
}

// The events the fixture's calendars must hold: "weekday start end summary|location".
const std::map<std::string, std::set<std::string>>& expectedEvents() {
    const std::string awkward = test::kAwkwardTeacher;
    // Each entry reads "weekday start end summary|location", with weekday 4 being Thursday as the
    // one-day case relies on; the location after the bar is empty except for the 音乐室 lesson, and
    // the combined 体育 appears in class-1, class-2 and teacher-3.
    static const std::map<std::string, std::set<std::string>> events = {
        {"class-1.ics",
         {"1 08:00 08:45 语文（" + awkward + "）|", "2 08:55 09:40 数学（李四）|", "3 14:30 15:15 体育(合班)（王五）|",
          "5 10:00 10:45 数学（半节）（李四）|"}},
        {"class-2.ics", {"3 14:30 15:15 体育(合班)（王五）|", "1 19:00 19:45 语文（" + awkward + "）|"}},
        {"class-3.ics", {"4 08:00 08:45 音乐（半节）（王五） / 数学（半节）（李四）|音乐室", "2 15:25 16:10 数学（李四）|"}},
        {"teacher-1.ics", {"1 08:00 08:45 语文（初一1班）|", "1 19:00 19:45 语文（初一2班）|"}},
        {"teacher-2.ics",
         {"2 08:55 09:40 数学（初一1班）|", "5 10:00 10:45 数学（半节）（初一1班）|", "4 08:00 08:45 数学（半节）（初二1班）|",
          "2 15:25 16:10 数学（初二1班）|"}},
        {"teacher-3.ics", {"3 14:30 15:15 体育(合班)（初一1/初一2）|", "4 08:00 08:45 音乐（半节）（初二1班）|音乐室"}},
    };
    return events;
}

TEST(CliPublish, CalendarsHoldEachLessonOnExactlyItsWeekdays) {
    struct Case {
        const char* from;
        const char* to;
        const char* zone;  // "" for the default
    };
    for (const Case& c : std::vector<Case>{
             {"2026-09-01", "2026-10-31", ""},                  // starts on a Tuesday: Monday's first is the 7th
             {"2026-03-01", "2026-11-15", "Europe/London"},     // both switches of daylight time
             {"2026-02-01", "2026-12-31", "America/New_York"},  // the American switches
             {"2026-03-15", "2026-10-20", "Australia/Sydney"},  // the southern ones
             {"2026-09-03", "2026-09-03", "Asia/Urumqi"},       // one Thursday: only Thursday's lessons
         }) {
        // An empty zone means the option is left out, and the summary and the checker then expect
        // Asia/Shanghai.
        const std::string zone = *c.zone ? c.zone : "Asia/Shanghai";
        SCOPED_TRACE(std::string(c.from) + ".." + c.to + " " + zone);
        TempHome home;
        const std::string file = test::writePublishSchool(home.path("school.kvx"));
        const std::string before = test::readFileBytes(file);
        const std::string site = home.path("site");
        std::vector<std::string> args = {"publish", file, site, "--from", c.from, "--to", c.to, "--json"};
        // --tz is passed only for a named zone, so the first case covers the default.
        if (*c.zone) args.insert(args.end(), {"--tz", c.zone});
        const auto r = runCli(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(test::readFileBytes(file), before) << "the data file changed";
        const auto summary = test::parseJson(r.out);
        // Eight pages are index.html, three class pages, three teacher pages and room-1.html, as
        // the next test lists them; six calendars are the class and teacher ones in
        // expectedEvents.
        EXPECT_EQ(summary.at("pages").number(), 8);
        EXPECT_EQ(summary.at("calendars").number(), 6);
        EXPECT_EQ(summary.at("tz").string(), zone);

        const auto facts = calendarFacts(site, c.from, c.to, zone);
        // Each problem the checker reports becomes its own failure without stopping the case, so
        // all of them show at once.
        for (std::size_t i = 0; i < facts.at("problems").size(); ++i)
            ADD_FAILURE() << facts.at("problems").at(i).string();
        const auto& files = facts.at("files");
        // Stops the case when the count differs, before the loop looks each expected calendar up
        // by name.
        ASSERT_EQ(files.size(), expectedEvents().size());
        const bool oneDay = std::string(c.from) == c.to;
        for (const auto& [name, wanted] : expectedEvents()) {
            SCOPED_TRACE(name);
            std::set<std::string> found;
            const auto& events = files.at(name).at("events");
            for (std::size_t i = 0; i < events.size(); ++i) {
                const auto& e = events.at(i);
                // Builds the same "weekday start end summary|location" string as expectedEvents
                // from the checker's fields.
                found.insert(std::to_string(static_cast<int>(e.at("weekday").number())) + " " + e.at("start").string() +
                             " " + e.at("end").string() + " " + e.at("summary").string() + "|" +
                             e.at("location").string());
                EXPECT_GE(e.at("count").number(), 1);
            }
            std::set<std::string> expected;
            for (const auto& e : wanted)
                if (!oneDay || e[0] == '4') expected.insert(e);  // 2026-09-03 is a Thursday
            EXPECT_EQ(found, expected);
            // found is a set, so a repeated event collapses there; comparing with the raw count
            // catches it.
            EXPECT_EQ(events.size(), found.size()) << "an event written twice";
            // rfind from position 0 tests a prefix: every calendar's name must begin with 第一中学
            // followed by a space.
            EXPECT_EQ(files.at(name).at("name").string().rfind("第一中学 ", 0), 0u);
        }
    }
}

TEST(CliPublish, ALaterSiteReplacesTheEarlierOneWhole) {
    TempHome home;
    const std::string file = test::writePublishSchool(home.path("school.kvx"));
    const std::string site = home.path("site");
    fs::create_directories(site);  // an empty folder is taken, named with a trailing slash
    auto r = runCli({"publish", file, site + "/", "--from", "2026-09-01", "--to", "2026-09-30"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(fs::exists(site + "/ics/teacher-2.ics"));
    // A file planted in the published site must be gone after the next publish, since the later
    // site replaces the folder whole.
    test::writeFileBytes(site + "/stale.html", "left from before");

    // Pages only: the calendars of the earlier site go with it.
    r = runCli({"publish", file, site, "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto summary = test::parseJson(r.out);
    // No dates were given, so the summary counts no calendars and carries no tz key at all.
    EXPECT_EQ(summary.at("calendars").number(), 0);
    EXPECT_FALSE(summary.has("tz"));
    std::set<std::string> files;
    // tree records folders as entries too, so the exact set below also proves the ics folder and
    // stale.html are gone and only the site marker remains beside the pages.
    for (const auto& [path, _] : tree(site)) files.insert(path);
    EXPECT_EQ(files, (std::set<std::string>{"index.html", "class-1.html", "class-2.html", "class-3.html",
                                            "teacher-1.html", "teacher-2.html", "teacher-3.html", "room-1.html",
                                            output::kSiteMarker}));
    EXPECT_EQ(tree(site)["class-1.html"].find("ics/"), std::string::npos);
    // The home holds only the data file and the site, so no other folder or file was left beside
    // it.
    EXPECT_EQ(listing(home.dir()), (std::set<std::string>{"school.kvx", "site"}));
}

TEST(CliPublish, RefusalsLeaveTheFolderAndTheDataFileAlone) {
    TempHome home;
    const std::string file = test::writePublishSchool(home.path("school.kvx"));
    // The second school is written with false and has a period with no readable time, which is
    // refused only when dates ask for calendars.
    const std::string untimed = test::writePublishSchool(home.path("untimed.kvx"), false);
    // An earlier site, a folder of other things, a plain file.
    const std::string site = home.path("site");
    fs::create_directories(site);
    // A folder holding the site marker counts as an earlier site; photos has no marker and holds
    // other files, and holder is a marked site with a data file inside it.
    test::writeFileBytes(site + "/" + output::kSiteMarker, "earlier");
    test::writeFileBytes(site + "/index.html", "the earlier index");
    const std::string photos = home.path("photos");
    fs::create_directories(photos);
    test::writeFileBytes(photos + "/a.jpg", "jpg");
    const std::string plain = home.path("notes.txt");
    test::writeFileBytes(plain, "notes");
    // An earlier site that holds the data file itself.
    const std::string holder = home.path("holder");
    fs::create_directories(holder);
    test::writeFileBytes(holder + "/" + output::kSiteMarker, "earlier");
    const std::string inside = holder + "/inner.kvx";
    test::writePublishSchool(inside);

    struct Case {
        const char* what;
        std::vector<std::string> args;  // after "publish"
        std::string dir;                // the destination that must stay as it was
        const char* said;
    };
    const std::vector<Case> cases = {
        {"impossible date", {file, site, "--from", "2026-02-30", "--to", "2026-03-30"}, site, "“2026-02-30”无效"},
        {"date form", {file, site, "--from", "2026/09/01", "--to", "2026-09-30"}, site, "应写成 YYYY-MM-DD"},
        {"from after to", {file, site, "--from", "2026-10-01", "--to", "2026-09-01"}, site, "晚于"},
        {"from alone", {file, site, "--from", "2026-09-01"}, site, "须一同给出"},
        {"to alone", {file, site, "--to", "2026-09-01"}, site, "须一同给出"},
        {"unknown zone", {file, site, "--from", "2026-09-01", "--to", "2026-09-30", "--tz", "Mars/Olympus"}, site,
         "不支持的时区“Mars/Olympus”"},
        {"unknown zone, no dates", {file, site, "--tz", "Asia/Nowhere"}, site, "不支持的时区"},
        {"unknown option", {file, site, "--colour", "red"}, site, "--colour"},
        {"option twice", {file, site, "--tz", "UTC", "--tz", "UTC"}, site, "--tz"},
        {"one positional", {file}, site, "usage"},
        {"period without a time", {untimed, site, "--from", "2026-09-01", "--to", "2026-09-30"}, site,
         "“第1节”的时间“”无法读出"},
        {"folder of other things", {file, photos}, photos, "不是空文件夹"},
        {"a file for a folder", {file, plain}, plain, "不是文件夹"},
        {"missing parent", {file, home.path("nowhere/site")}, home.path("nowhere"), "不存在"},
        {"data file inside the site", {inside, holder}, holder, "之中"},
        {"missing data file", {home.path("none.kvx"), site}, site, "不存在"},
    };
    const std::string fileBytes = test::readFileBytes(file), untimedBytes = test::readFileBytes(untimed);
    // Every case must exit 2 with its message, write nothing to stdout and leave its dir, the
    // home's listing and both data files unchanged.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // For the missing parent, dir is home/nowhere, whose tree is empty before and must stay
        // empty, so that folder must not be created either.
        const auto before = tree(c.dir);
        const auto homeBefore = listing(home.dir());
        std::vector<std::string> args = {"publish"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = runCli(args);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(tree(c.dir), before);
        EXPECT_EQ(listing(home.dir()), homeBefore);
        EXPECT_EQ(test::readFileBytes(file), fileBytes);
        EXPECT_EQ(test::readFileBytes(untimed), untimedBytes);
    }
    // The school without period times still publishes its pages.
    const auto pagesOnly = runCli({"publish", untimed, home.path("untimed-site")});
    EXPECT_EQ(pagesOnly.exitCode, 0) << pagesOnly.err;
    EXPECT_TRUE(fs::exists(home.path("untimed-site/class-1.html")));
}

TEST(CliPublish, AFileTheProgramHoldsIsRefusedAndNothingIsWritten) {
    TempHome home;
    const std::string file = test::writePublishSchool(home.path("school.kvx"));
    const std::string bytes = test::readFileBytes(file);
    store::DataFileLock program;
    // An Exclusive lock held by the test makes the data file look in use; it stays held to the end
    // of the test.
    ASSERT_TRUE(program.acquire(file, store::DataFileLock::Kind::Exclusive));
    const auto r = runCli({"publish", file, home.path("site"), "--from", "2026-09-01", "--to", "2026-09-30"});
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find("要打开的数据文件可能正在使用中。"), std::string::npos) << r.err;
    // Neither the site folder nor any other file may appear in the home, and the data file's bytes
    // must stay the same.
    EXPECT_FALSE(fs::exists(home.path("site")));
    EXPECT_EQ(listing(home.dir()), (std::set<std::string>{"school.kvx"}));
    EXPECT_EQ(test::readFileBytes(file), bytes);
}

}  // namespace
}  // namespace karvela
