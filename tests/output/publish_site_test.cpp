// The published website: pages show the cells of the "课程表" views on their
// weekdays, escape names, carry no script and link only within the site; the
// folder checks, and a site swapped in whole (an earlier site replaced, a failed
// write leaving it as it was).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "model/school_loader.h"
#include "output/publish_calendar.h"
#include "output/publish_site.h"
#include "store/data_file.h"
#include "store/database.h"
#include "support/publish_school.h"
#include "support/temp_home.h"
#include "timetable/timetable_state.h"
#include "timetable/timetable_view.h"

namespace karvela::output {
namespace {

namespace fs = std::filesystem;
using test::TempHome;

struct Loaded {
    std::unique_ptr<store::Database> db;
    model::SchoolModel m;
    std::unique_ptr<timetable::TimetableState> s;
};

// Writes the publish fixture, passing periodTimes to the writer, and runs uncrypMDB on it. It then
// opens the file, loads the model and then the timetable data from it.
std::unique_ptr<Loaded> loadSchool(const TempHome& home, bool periodTimes = true) {
    auto l = std::make_unique<Loaded>();
    const std::string file = test::writePublishSchool(home.path("school.kvx"), periodTimes);
    EXPECT_TRUE(store::uncrypMDB(file));
    l->db = std::move(*store::Database::open(file));
    model::actLoadTeaDataExecute(*l->db, l->m);
    l->s = std::make_unique<timetable::TimetableState>(l->m);
    EXPECT_TRUE(l->s->LoadKeChenData(*l->db));
    return l;
}

// Maps path to content and fails on any path produced twice.
std::map<std::string, std::string> byPath(const std::vector<PublishedFile>& files) {
    std::map<std::string, std::string> out;
    for (const auto& f : files) EXPECT_TRUE(out.emplace(f.path, f.content).second) << "twice: " << f.path;
    return out;
}

// The cell text as a page writes it.
std::string asHtml(const std::string& text) {
    std::string out;
    for (char c : htmlEscape(text)) out += c == '\n' ? std::string("<br>") : std::string(1, c);
    return out;
}

// The day block of `weekday` ("星期三") in a page.
std::string dayBlock(const std::string& page, const std::string& weekday) {
    // Runs from the section whose heading is the weekday up to its </section>. The result is empty
    // when no such section exists.
    const std::string start = "<section class=\"day\">\n<h2>" + weekday + "</h2>";
    const auto at = page.find(start);
    if (at == std::string::npos) return {};
    return page.substr(at, page.find("</section>", at) - at);
}

int count(const std::string& haystack, const std::string& needle) {
    int n = 0;
    // The search resumes one byte after each match, so overlapping matches also count.
    for (auto at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
    return n;
}

TEST(PublishSite, PagesShowTheViewsCellsOnTheirWeekdays) {
    TempHome home;
    auto l = loadSchool(home);
    timetable::TimetableState& s = *l->s;
    const auto pages = byPath(buildSitePages(s, {"第一中学", false}));
    // Pages are the index plus exactly one page per class, teacher and room 1.
    const std::set<std::string> expected = {"index.html",     "class-1.html",   "class-2.html", "class-3.html",
                                            "teacher-1.html", "teacher-2.html", "teacher-3.html", "room-1.html"};
    std::set<std::string> names;
    for (const auto& [path, _] : pages) names.insert(path);
    EXPECT_EQ(names, expected);

    const auto& m = l->m;
    struct PageCase {
        std::string file;
        timetable::TimetableView view;
    };
    std::vector<PageCase> cases;
    // The expected cells come from the same view functions with empty options, so each page is
    // compared to what the views hold.
    for (int b = 1; b <= s.classes(); ++b)
        cases.push_back({"class-" + std::to_string(b) + ".html", timetable::ShowKeBiao_B(s, b, {})});
    for (int t = 1; t <= s.teachers(); ++t)
        cases.push_back({"teacher-" + std::to_string(t) + ".html", timetable::ShowKeBiao_T(s, t, {})});
    cases.push_back({"room-1.html", timetable::ShowKeBiao_Room(s, 1, {})});
    int cellsSeen = 0;
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string& page = pages.at(c.file);
        EXPECT_NE(page.find("<h1>" + htmlEscape(c.view.name) + "</h1>"), std::string::npos);
        // Every cell in the block of its own day, and in the week table.
        for (const auto& cell : c.view.slots) {
            if (cell.text.empty()) continue;
            ++cellsSeen;
            // The cell's period goes through JieToDay and DayToWeek to find its weekday heading.
            const std::string day = m.WeekName[m.DayToWeek[m.JieToDay[cell.J]]];
            const std::string shown = "<span class=\"c\">" + asHtml(cell.text) + "</span>";
            EXPECT_NE(dayBlock(page, day).find(shown), std::string::npos) << day << " " << cell.text;
            for (int d = 1; d <= m.theDay; ++d) {
                const std::string other = m.WeekName[m.DayToWeek[d]];
                if (other == day) continue;
                // Only this fixture's texts: each lesson is on one weekday of its page.
                EXPECT_EQ(dayBlock(page, other).find(shown), std::string::npos) << other << " " << cell.text;
            }
            // The cell must also appear as a table cell's whole text, in the week table.
            EXPECT_NE(page.find(">" + asHtml(cell.text) + "</td>"), std::string::npos) << cell.text;
        }
        // Period names with their times, and both public activities, in both forms.
        for (int p : {1, 6}) {
            ASSERT_FALSE(m.TimeStr[p].empty());
            // Periods 1 and 6 appear once in the week table's header and once in each of the
            // m.theDay day blocks, with their times.
            EXPECT_EQ(count(page, "<th>第" + std::to_string(p) + "节<small>" + m.TimeStr[p] + "</small></th>"), 1);
            EXPECT_EQ(count(page, "<span class=\"p\">第" + std::to_string(p) + "节<small>" + m.TimeStr[p] + "</small>"),
                      m.theDay);
        }
        // Each public activity appears once in the week table plus once per day.
        EXPECT_EQ(count(page, "升旗<small>07:40-07:55</small>"), 1 + m.theDay);
        EXPECT_EQ(count(page, "眼保健操<small>09:40～09:50</small>"), 1 + m.theDay);
    }
    // Guards against a loop that checks almost nothing.
    EXPECT_GT(cellsSeen, 10);

    // The fixed activity shows, "无课" does not; the split slot shows both halves.
    EXPECT_NE(dayBlock(pages.at("class-1.html"), "星期一").find("<li class=\"fixed\"><span class=\"p\">第5节"),
              std::string::npos);
    EXPECT_NE(dayBlock(pages.at("class-1.html"), "星期一").find(">班会</span>"), std::string::npos);
    EXPECT_EQ(pages.at("class-2.html").find("无课"), std::string::npos);
    EXPECT_NE(dayBlock(pages.at("class-3.html"), "星期四").find("音乐(王五)<br>数学(李四)"), std::string::npos);
    // The public rows sit where the week puts them: before period 1, after period 2.
    const std::string monday = dayBlock(pages.at("class-1.html"), "星期一");
    EXPECT_LT(monday.find("升旗"), monday.find("第1节"));
    EXPECT_LT(monday.find("第2节"), monday.find("眼保健操"));
    EXPECT_LT(monday.find("眼保健操"), monday.find("第3节"));
}

// Pages are checked once alone and once with calendars. Every href or src target must be a page or
// calendar in the set. A lowercased copy is searched for script, javascript:, on-event attributes,
// @import and url(. Each page must have its viewport and charset tags and must never contain the
// awkward name unescaped.
TEST(PublishSite, NamesAreEscapedAndPagesStayWithinTheSite) {
    TempHome home;
    auto l = loadSchool(home);
    for (bool calendars : {false, true}) {
        SCOPED_TRACE(calendars ? "with calendars" : "pages only");
        auto files = buildSitePages(*l->s, {"第一中学", calendars});
        std::set<std::string> present;
        for (const auto& f : files) present.insert(f.path);
        if (calendars) {
            auto cals = buildCalendars(*l->s, {{2026, 9, 1}, {2027, 1, 20}, findTimeZone("Asia/Shanghai"), 0, ""});
            ASSERT_TRUE(cals) << cals.message();
            for (const auto& f : *cals) present.insert(f.path);
        }
        const std::regex reference(R"re((href|src)\s*=\s*"([^"]*)")re", std::regex::icase);
        int links = 0;
        for (const auto& f : files) {
            SCOPED_TRACE(f.path);
            std::string lower = f.content;
            std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
            EXPECT_EQ(lower.find("<script"), std::string::npos);
            EXPECT_EQ(lower.find("javascript:"), std::string::npos);
            EXPECT_FALSE(std::regex_search(lower, std::regex(R"(<[^>]*\son[a-z]+\s*=)"))) << "an event handler";
            EXPECT_EQ(lower.find("@import"), std::string::npos);
            EXPECT_EQ(lower.find("url("), std::string::npos);
            EXPECT_NE(f.content.find("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"),
                      std::string::npos);
            EXPECT_NE(f.content.find("<meta charset=\"utf-8\">"), std::string::npos);
            EXPECT_EQ(f.content.find(test::kAwkwardTeacher), std::string::npos) << "a name written raw";
            for (auto it = std::sregex_iterator(f.content.begin(), f.content.end(), reference);
                 it != std::sregex_iterator(); ++it) {
                const std::string target = (*it)[2];
                ++links;
                EXPECT_TRUE(present.count(target)) << "a link that does not resolve: " << target;
            }
        }
        // Each page back to the index; the index to 3 classes, 3 teachers and a
        // room; with calendars the index and each class and teacher page to theirs.
        EXPECT_EQ(links, calendars ? 14 + 6 + 6 : 14);
        const auto pages = byPath(files);
        const std::string escaped = "&lt;b&gt;&amp;&quot;";
        EXPECT_NE(pages.at("index.html").find(">" + escaped + "</a>"), std::string::npos);
        EXPECT_NE(pages.at("teacher-1.html").find("<h1>" + escaped + "</h1>"), std::string::npos);
        // Class 1's Monday lesson names the teacher, escaped, in both forms.
        EXPECT_EQ(count(pages.at("class-1.html"), "语文<br>（" + escaped + "）"), 2);
        EXPECT_EQ(pages.at("class-1.html").find("ics/class-1.ics") != std::string::npos, calendars);
    }
}

TEST(PublishSite, IndexListsClassesByGradeThenTeachersAndRooms) {
    TempHome home;
    auto l = loadSchool(home);
    const auto pages = byPath(buildSitePages(*l->s, {"", false}));
    const std::string& index = pages.at("index.html");
    // With an empty school name, the title is just 课程表.
    EXPECT_NE(index.find("<title>课程表</title>"), std::string::npos);  // no school name: a plain title
    std::vector<std::string> order = {"<h3>初一</h3>", "class-1.html", "class-2.html", "<h3>初二</h3>",
                                      "class-3.html",  "<h2>教师</h2>", "teacher-1.html", "teacher-3.html",
                                      "<h2>场室</h2>",  "room-1.html\">音乐室</a>"};
    std::size_t at = 0;
    // Each search starts where the previous piece was found, so the pieces must appear in this
    // order.
    for (const auto& piece : order) {
        const auto found = index.find(piece, at);
        ASSERT_NE(found, std::string::npos) << piece << " missing or out of order";
        at = found;
    }
}

// A site folder and what sits beside it.
struct Folder {
    std::set<std::string> files;  // relative paths of regular files
    std::map<std::string, std::string> contents;
};

// Walks dir recursively and records regular files only, so folders never appear, with paths
// relative to dir.
Folder readFolder(const std::string& dir) {
    Folder f;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file()) continue;
        const std::string rel = fs::relative(e.path(), dir).string();
        f.files.insert(rel);
        f.contents[rel] = test::readFileBytes(e.path().string());
    }
    return f;
}

// Sorted names in the parent, used to see that nothing is left beside the site.
std::vector<std::string> siblingsOf(const std::string& parent) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(parent)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// Accepted: a folder that does not exist yet under an existing parent, an empty folder, and a
// folder holding the site marker even with other files. Refused: a folder with any other content
// (including only a hidden file), a plain file, a symlink even to an empty folder, and a missing
// parent. Each refusal's message must contain the fragment given.
TEST(PublishSite, FolderChecks) {
    TempHome home;
    fs::create_directories(home.path("empty"));
    fs::create_directories(home.path("site"));
    test::writeFileBytes(home.path("site/") + kSiteMarker, "x");
    test::writeFileBytes(home.path("site/old.html"), "old");
    fs::create_directories(home.path("photos"));
    test::writeFileBytes(home.path("photos/a.jpg"), "jpg");
    fs::create_directories(home.path("hidden"));
    test::writeFileBytes(home.path("hidden/.profile"), "x");
    test::writeFileBytes(home.path("plain.txt"), "x");
    fs::create_symlink(home.path("empty"), home.path("link"));
    struct Case {
        std::string dir;
        bool accepted;
        const char* said;
    };
    for (const Case& c : std::vector<Case>{
             {home.path("new"), true, ""},
             {home.path("empty"), true, ""},
             {home.path("site"), true, ""},
             {home.path("photos"), false, "不是空文件夹"},
             {home.path("hidden"), false, "不是空文件夹"},
             {home.path("plain.txt"), false, "不是文件夹"},
             {home.path("link"), false, "链接"},
             {home.path("missing/new"), false, "不存在"},
         }) {
        SCOPED_TRACE(c.dir);
        const Status st = checkSiteFolder(c.dir);
        EXPECT_EQ(st.isOk(), c.accepted) << st.message();
        if (!c.accepted) {
            EXPECT_NE(st.message().find(c.said), std::string::npos) << st.message();
        }
    }
}

TEST(PublishSite, ASiteIsSwappedInWholeAndAFailedWriteLeavesTheEarlierOne) {
    TempHome home;
    const std::string parent = home.path("www"), dir = parent + "/site";
    fs::create_directories(parent);
    const std::vector<PublishedFile> first = {{"index.html", "one"}, {"class-1.html", "c1"}, {"ics/class-1.ics", "i1"}};
    const std::vector<PublishedFile> second = {{"index.html", "two"}, {"teacher-1.html", "t1"}};

    // The first write creates the marker next to the files, with the ics subfolder readable and
    // traversable by others. Only "site" stays in the parent.
    ASSERT_TRUE(checkSiteFolder(dir));
    ASSERT_TRUE(writeSite(dir, first));
    Folder f = readFolder(dir);
    EXPECT_EQ(f.files, (std::set<std::string>{"index.html", "class-1.html", "ics/class-1.ics", kSiteMarker}));
    EXPECT_EQ(f.contents["ics/class-1.ics"], "i1");
    EXPECT_EQ(siblingsOf(parent), std::vector<std::string>{"site"});
    EXPECT_EQ(fs::status(dir).permissions() & fs::perms::others_read, fs::perms::others_read);
    EXPECT_EQ(fs::status(dir + "/ics").permissions() & fs::perms::others_exec, fs::perms::others_exec);

    // The next site replaces the earlier one whole: nothing of it stays behind.
    ASSERT_TRUE(checkSiteFolder(dir));
    // class-1.html and the ics folder vanish because the whole folder is replaced.
    ASSERT_TRUE(writeSite(dir, second));
    f = readFolder(dir);
    EXPECT_EQ(f.files, (std::set<std::string>{"index.html", "teacher-1.html", kSiteMarker}));
    EXPECT_EQ(f.contents["index.html"], "two");
    EXPECT_EQ(siblingsOf(parent), std::vector<std::string>{"site"});

    // A write that fails half way (a page where a folder must go) leaves the
    // earlier site as it was and nothing beside it.
    const std::vector<PublishedFile> broken = {{"index.html", "three"}, {"index.html/inner.html", "x"}};
    const Status st = writeSite(dir, broken);
    EXPECT_FALSE(st);
    EXPECT_FALSE(st.message().empty());
    const Folder after = readFolder(dir);
    EXPECT_EQ(after.files, f.files);
    EXPECT_EQ(after.contents, f.contents);
    EXPECT_EQ(siblingsOf(parent), std::vector<std::string>{"site"});

    // An empty folder is taken over in place.
    const std::string empty = parent + "/empty";
    fs::create_directories(empty);
    // The parent then holds only "empty" and "site": an empty folder is written where it is,
    // without leaving anything beside it.
    ASSERT_TRUE(writeSite(empty, second));
    EXPECT_EQ(readFolder(empty).files, (std::set<std::string>{"index.html", "teacher-1.html", kSiteMarker}));
    EXPECT_EQ(siblingsOf(parent), (std::vector<std::string>{"empty", "site"}));
}

}  // namespace
}  // namespace karvela::output
