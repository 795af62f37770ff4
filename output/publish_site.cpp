/*
 * Publishes the timetable as a static website. buildSitePages renders an index and one page per
 * class, teacher and room. Each page holds the week twice, once as a table and once as per-day
 * lists, and the stylesheet's width query decides which one shows. checkSiteFolder accepts a
 * target only if it is missing with an existing parent, empty, or marked as an earlier site.
 * writeSite writes every file into a hidden sibling folder, syncs it, and then swaps it with the
 * target, so a failure leaves the earlier site in place.
 */
#include "output/publish_site.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "store/file_ops.h"
#include "timetable/timetable_state.h"
#include "timetable/timetable_view.h"

namespace karvela::output {

namespace {

using namespace karvela::timetable;

// One day per block on a narrow screen, the week as a table on a wide one.
constexpr const char* kStyle = R"(*{box-sizing:border-box}
body{margin:0 auto;max-width:76rem;padding:1rem;font-family:system-ui,"Noto Sans CJK SC","Microsoft YaHei",sans-serif;color:#1f2328;background:#fff;line-height:1.45}
a{color:#0b57d0}
nav{margin-bottom:.5rem}
h1{font-size:1.5rem;margin:.2rem 0}
h2{font-size:1.15rem;margin:1.2rem 0 .5rem}
h3{font-size:1rem;margin:.8rem 0 .3rem;color:#555}
.sub{color:#555;margin:.2rem 0 1rem}
table.week{border-collapse:collapse;width:100%;table-layout:fixed}
table.week th,table.week td{border:1px solid #c8ccd1;padding:.35rem .25rem;text-align:center;vertical-align:middle;word-break:break-word}
table.week thead th{background:#eef1f4}
table.week tbody th{background:#f6f8fa;font-weight:normal;width:7rem}
table.week tr.noon>*{border-top:3px solid #8c959f}
small{display:block;color:#57606a;font-size:.8em}
.public td,.public th{background:#fff8e1;color:#6b5200;font-size:.9em}
.fixed{background:#f0f0f0;color:#57606a}
.half{background:#eef6ff}
.days{display:none}
.day{border:1px solid #c8ccd1;border-radius:.5rem;margin:0 0 1rem;overflow:hidden}
.day h2{margin:0;padding:.4rem .75rem;background:#eef1f4;font-size:1.05rem}
.day ol{list-style:none;margin:0;padding:0}
.day li{display:flex;gap:.75rem;padding:.4rem .75rem;border-top:1px solid #e4e7ea}
.day li.noon{border-top:3px solid #8c959f}
.day .p{flex:0 0 6.5rem;color:#444}
.day .c{flex:1}
ul.links{list-style:none;padding:0;margin:0;display:flex;flex-wrap:wrap;gap:.4rem .9rem}
ul.links li{padding:.15rem 0}
.ics{font-size:.85em;margin-left:.3rem}
@media (max-width:40rem){table.week{display:none}.days{display:block}body{padding:.75rem}}
)";

// Escapes first and then turns each newline into <br>, so the inserted tags are not escaped
// themselves.
std::string withBreaks(const std::string& text) {
    std::string out;
    const std::string escaped = htmlEscape(text);
    for (char c : escaped) out += c == '\n' ? std::string("<br>") : std::string(1, c);
    return out;
}

// The style is inlined into each page, so a page needs no other file to look right.
std::string head(const std::string& title) {
    return "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
           htmlEscape(title) + "</title>\n<style>\n" + kStyle + "</style>\n</head>\n<body>\n";
}

constexpr const char* kTail = "</body>\n</html>\n";

// The period label: name and, when the week gives one, its time.
std::string periodLabel(const std::string& name, const std::string& time) {
    return htmlEscape(name) + (time.empty() ? "" : "<small>" + htmlEscape(time) + "</small>");
}

// A row of the week: a public activity (in the gap before period `p`) or period p.
struct Row {
    bool isPublic = false;
    int period = 0;   // the period, or for a public row the gap (0 before period 1)
    // Draws a heavy top border on the row that opens a new part of the day.
    bool noon = false;  // the first period of the afternoon or the evening
};

// PublicTime is read at indexes 0 through perDay, so it needs perDay + 1 entries. With mor = 4 and
// aft = 3, periods 5 and 8 get the noon mark; the p > 1 test keeps period 1 unmarked when mor is
// 0.
std::vector<Row> weekRows(const model::SchoolModel& m) {
    std::vector<Row> rows;
    const int perDay = m.PeriodsPerDay();
    for (int p = 0; p <= perDay; ++p) {
        if (p >= 1) rows.push_back({false, p, p > 1 && (p == m.mor + 1 || p == m.mor + m.aft + 1)});
        if (!m.PublicTime[p].empty()) rows.push_back({true, p, false});
    }
    return rows;
}

// A fixed activity takes precedence over a split slot. Room views never get the half shading.
const char* cellClass(const TimetableView& v, const SlotView& cell) {
    if (cell.fixed) return " class=\"fixed\"";
    if (v.kind != ViewKind::Room && cell.second != kNone) return " class=\"half\"";
    return "";
}

std::string kindWord(ViewKind k) {
    return k == ViewKind::Class ? "class" : k == ViewKind::Teacher ? "teacher" : "room";
}

// The weekly count excludes fixed slots and counts a split slot once. Room views count any
// non-empty text, because room slots carry no lesson ids here. The calendar link appears only for
// classes and teachers, matching the files buildCalendars writes.
std::string timetablePage(const TimetableState& s, const TimetableView& v, const SiteOptions& o) {
    const model::SchoolModel& m = s.model();
    const std::string kindTitle = v.kind == ViewKind::Class     ? "班级课程表"
                                  : v.kind == ViewKind::Teacher ? "教师课程表"
                                                                : "场室课程表";
    int taught = 0;
    for (const SlotView& cell : v.slots)
        if (!cell.fixed && (v.kind == ViewKind::Room ? !cell.text.empty() : cell.first >= 0 || cell.second >= 0))
            ++taught;
    std::string html = head(v.name + " " + kindTitle + (o.schoolName.empty() ? "" : " - " + o.schoolName));
    html += "<nav><a href=\"index.html\">← 全部课程表</a></nav>\n";
    html += "<h1>" + htmlEscape(v.name) + "</h1>\n<p class=\"sub\">" +
            (o.schoolName.empty() ? "" : htmlEscape(o.schoolName) + " · ") + kindTitle + " · 每周 " +
            std::to_string(taught) + " 节";
    if (o.calendars && v.kind != ViewKind::Room)
        html += " · <a href=\"ics/" + kindWord(v.kind) + "-" + std::to_string(v.id) + ".ics\">日历文件</a>";
    html += "</p>\n";

    const std::vector<Row> rows = weekRows(m);
    const int perDay = m.PeriodsPerDay();
    // Slots are stored day by day. For example, with 8 periods, day 2 period 3 is index 10.
    auto slotOf = [&](int d, int p) -> const SlotView& { return v.slots[(d - 1) * perDay + p - 1]; };

    // The week as a table: days as columns.
    html += "<table class=\"week\">\n<thead><tr><th>节次</th>";
    for (int d = 1; d <= m.theDay; ++d) html += "<th>" + htmlEscape(m.WeekName[m.DayToWeek[d]]) + "</th>";
    html += "</tr></thead>\n<tbody>\n";
    for (const Row& row : rows) {
        if (row.isPublic) {
            // A public activity spans every day column, since it applies to the whole week.
            html += "<tr class=\"public\"><th>" + periodLabel(m.PublicTime[row.period], m.PublicTimeStr[row.period]) +
                    "</th><td colspan=\"" + std::to_string(m.theDay) + "\">" + htmlEscape(m.PublicTime[row.period]) +
                    "</td></tr>\n";
            continue;
        }
        html += std::string(row.noon ? "<tr class=\"noon\">" : "<tr>") + "<th>" +
                periodLabel(m.JieName[row.period], m.TimeStr[row.period]) + "</th>";
        for (int d = 1; d <= m.theDay; ++d) {
            const SlotView& cell = slotOf(d, row.period);
            html += std::string("<td") + cellClass(v, cell) + ">" + withBreaks(cell.text) + "</td>";
        }
        html += "</tr>\n";
    }
    html += "</tbody>\n</table>\n";

    // The same week, one block per day.
    html += "<div class=\"days\">\n";
    for (int d = 1; d <= m.theDay; ++d) {
        html += "<section class=\"day\">\n<h2>" + htmlEscape(m.WeekName[m.DayToWeek[d]]) + "</h2>\n<ol>\n";
        for (const Row& row : rows) {
            if (row.isPublic) {
                html += "<li class=\"public\"><span class=\"p\">" +
                        periodLabel(m.PublicTime[row.period], m.PublicTimeStr[row.period]) + "</span></li>\n";
                continue;
            }
            const SlotView& cell = slotOf(d, row.period);
            std::string classes = std::string(cellClass(v, cell));
            // Adds "noon" inside an existing class attribute by inserting before its closing
            // quote, so ` class="half"` becomes ` class="half noon"`.
            if (row.noon) classes = classes.empty() ? " class=\"noon\"" : classes.insert(classes.size() - 1, " noon");
            html += "<li" + classes + "><span class=\"p\">" + periodLabel(m.JieName[row.period], m.TimeStr[row.period]) +
                    "</span><span class=\"c\">" + withBreaks(cell.text) + "</span></li>\n";
        }
        html += "</ol>\n</section>\n";
    }
    html += "</div>\n";
    return html + kTail;
}

// The file and calendar paths are written unescaped, while the display name is escaped. An empty
// ics string drops the calendar link.
std::string link(const std::string& file, const std::string& name, const std::string& ics) {
    return "<li><a href=\"" + file + "\">" + htmlEscape(name) + "</a>" +
           (ics.empty() ? "" : "<a class=\"ics\" href=\"" + ics + "\">日历</a>") + "</li>\n";
}

// Grades come in table order, with 0 last for classes whose grade id is missing or out of range. A
// grade with no classes gets no heading. The teacher and room sections are omitted when empty, and
// rooms never get a calendar link.
std::string indexPage(const TimetableState& s, const SiteOptions& o) {
    const model::SchoolModel& m = s.model();
    const std::string title = o.schoolName.empty() ? "课程表" : o.schoolName + " 课程表";
    std::string html = head(title);
    html += "<h1>" + htmlEscape(title) + "</h1>\n";
    auto icsOf = [&](const char* kind, int id) {
        return o.calendars ? std::string("ics/") + kind + "-" + std::to_string(id) + ".ics" : std::string();
    };
    html += "<h2>班级</h2>\n";
    // Classes by grade, in grade order; a class of no known grade comes last.
    std::vector<int> gradeOrder;
    for (int g = 1; g < static_cast<int>(m.JiName.size()); ++g) gradeOrder.push_back(g);
    gradeOrder.push_back(0);
    for (int g : gradeOrder) {
        std::string items;
        for (int b = 1; b <= s.classes(); ++b) {
            // BanInJi may be shorter than the class count; classes beyond it are treated as having
            // no grade.
            const int grade = b < static_cast<int>(m.BanInJi.size()) ? m.BanInJi[b] : 0;
            const bool known = grade >= 1 && grade < static_cast<int>(m.JiName.size());
            if ((g == 0 && !known) || (g != 0 && grade == g))
                items += link("class-" + std::to_string(b) + ".html", m.BanName[b], icsOf("class", b));
        }
        if (items.empty()) continue;
        html += "<h3>" + htmlEscape(g == 0 ? std::string("其他") : m.JiName[g]) + "</h3>\n<ul class=\"links\">\n" +
                items + "</ul>\n";
    }
    if (s.teachers() > 0) {
        html += "<h2>教师</h2>\n<ul class=\"links\">\n";
        for (int t = 1; t <= s.teachers(); ++t)
            html += link("teacher-" + std::to_string(t) + ".html", m.TeaName[t], icsOf("teacher", t));
        html += "</ul>\n";
    }
    const auto rooms = roomPicker(m);
    if (!rooms.empty()) {
        html += "<h2>场室</h2>\n<ul class=\"links\">\n";
        for (const auto& [id, name] : rooms) html += link("room-" + std::to_string(id) + ".html", name, "");
        html += "</ul>\n";
    }
    return html + kTail;
}

// Builds the refusal text from the action, the quoted path and the system's message for the error
// number.
Refusal failed(const std::string& what, const std::string& path, int error) {
    return refuse(what + "“" + path + "”失败：" + std::strerror(error));
}

Status writeFile(const std::string& path, const std::string& content) {
    // O_EXCL makes the open fail if the file exists. Within the fresh folder, this means two
    // entries with the same path refuse the whole site instead of overwriting.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return failed("写入", path, errno);
    std::size_t done = 0;
    while (done < content.size()) {
        // write may store fewer bytes than asked, so the loop continues from `done`. An
        // interrupted call is retried, and errno is saved before close can change it.
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int e = errno;
            ::close(fd);
            return failed("写入", path, e);
        }
        done += static_cast<std::size_t>(n);
    }
    // close can report a deferred write error, so its result is checked too.
    if (::close(fd) != 0) return failed("写入", path, errno);
    return Status::ok();
}

}  // namespace

// Works byte by byte. UTF-8 continuation bytes never equal these ASCII characters, so Chinese text
// passes through unchanged.
std::string htmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

// The file names here match the links built by indexPage and timetablePage, and the index comes
// first. Each room page follows roomPicker's list, the same list the index shows.
std::vector<PublishedFile> buildSitePages(TimetableState& s, const SiteOptions& options) {
    std::vector<PublishedFile> files;
    files.push_back({"index.html", indexPage(s, options)});
    for (int b = 1; b <= s.classes(); ++b)
        files.push_back({"class-" + std::to_string(b) + ".html", timetablePage(s, ShowKeBiao_B(s, b, {}), options)});
    for (int t = 1; t <= s.teachers(); ++t)
        files.push_back({"teacher-" + std::to_string(t) + ".html", timetablePage(s, ShowKeBiao_T(s, t, {}), options)});
    for (const auto& [id, name] : roomPicker(s.model()))
        files.push_back({"room-" + std::to_string(id) + ".html", timetablePage(s, ShowKeBiao_Room(s, id, {}), options)});
    return files;
}

// lstat is used so that a symbolic link is reported as a link rather than followed.
Status checkSiteFolder(const std::string& dir) {
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0) {
        if (errno != ENOENT) return failed("读取", dir, errno);
        // A missing target is acceptable only if the folder above its canonical path exists and is
        // a directory; writeSite creates its temporary folder there.
        struct stat parent {};
        const std::string up = store::directoryOf(store::canonicalPath(dir));
        if (::stat(up.c_str(), &parent) != 0 || !S_ISDIR(parent.st_mode))
            return refuse("文件夹“" + up + "”不存在，不能在其中发布课程表。");
        return Status::ok();
    }
    if (S_ISLNK(st.st_mode)) return refuse("“" + dir + "”是一个链接，课程表只发布到真正的文件夹。");
    if (!S_ISDIR(st.st_mode)) return refuse("“" + dir + "”不是文件夹。");
    DIR* d = ::opendir(dir.c_str());
    if (!d) return failed("读取", dir, errno);
    // Any entry other than "." and ".." makes the folder non-empty. The marker file's name alone
    // marks an earlier site.
    bool empty = true, site = false;
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        empty = false;
        if (name == kSiteMarker) site = true;
    }
    ::closedir(d);
    if (!empty && !site)
        return refuse("文件夹“" + dir + "”不是空文件夹，也不是此前发布的课程表网站（没有 " + kSiteMarker +
                      "），未作改动。");
    return Status::ok();
}

// The temporary folder is a hidden sibling of the target, so the final rename stays on one file
// system. mkdtemp creates it with mode 0700, which the chmod widens to 0755.
Status writeSite(const std::string& dir, const std::vector<PublishedFile>& files) {
    namespace fs = std::filesystem;
    const std::string target = store::canonicalPath(dir);
    const std::string parent = store::directoryOf(target);
    std::string pattern = store::joinPath(parent, "." + store::fileNameOf(target) + ".new-XXXXXX");
    if (!::mkdtemp(pattern.data())) return failed("建立文件夹", pattern, errno);
    const std::string fresh = pattern;
    auto abandon = [&](Refusal why) {
        std::error_code ignored;
        fs::remove_all(fresh, ignored);
        return Status(std::move(why));
    };
    if (::chmod(fresh.c_str(), 0755) != 0) return abandon(failed("建立文件夹", fresh, errno));

    std::vector<std::string> folders{fresh};
    for (const PublishedFile& f : files) {
        // Paths must be relative and contain no "..", so every file lands inside the fresh folder.
        // This check runs only when assertions are enabled.
        assert(!f.path.empty() && f.path[0] != '/' && f.path.find("..") == std::string::npos);
        const std::string path = store::joinPath(fresh, f.path);
        const std::string folder = store::directoryOf(path);
        // `folders` remembers the subfolders already created, so each is made once however many
        // files it holds.
        if (folder != fresh && std::find(folders.begin(), folders.end(), folder) == folders.end()) {
            std::error_code ec;
            fs::create_directories(folder, ec);
            if (ec) return abandon(refuse("建立文件夹“" + folder + "”失败：" + ec.message()));
            ::chmod(folder.c_str(), 0755);
            folders.push_back(folder);
        }
        // Any failure removes the whole fresh folder, leaving the existing target untouched.
        if (Status st = writeFile(path, f.content); !st) return abandon(st.refusal());
    }
    // The marker is written last, after every page. It is what lets checkSiteFolder accept this
    // folder on the next publish.
    if (Status st = writeFile(store::joinPath(fresh, kSiteMarker), "Karvela 发布的课程表网站。\n"); !st)
        return abandon(st.refusal());
    // One flush of the file system for every page and folder: a site has
    // hundreds of small files, and a sync of each would wait for the disk as often.
    const int dirFd = ::open(fresh.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return abandon(failed("写入", fresh, errno));
    // syncfs flushes the whole file system that holds the fresh folder. errno is captured before
    // close can overwrite it.
    const int synced = ::syncfs(dirFd);
    const int syncError = errno;
    ::close(dirFd);
    if (synced != 0) return abandon(failed("写入", fresh, syncError));

    struct stat st {};
    // With no target, a plain rename is enough. Otherwise RENAME_EXCHANGE swaps the two folders in
    // one step, so readers see either the old site or the new one.
    if (::lstat(target.c_str(), &st) != 0) {
        if (::rename(fresh.c_str(), target.c_str()) != 0) return abandon(failed("发布到", target, errno));
    } else if (::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) != 0) {
        // EINVAL and ENOSYS mean the exchange is unavailable here. Any other error abandons the
        // publish.
        if (errno != EINVAL && errno != ENOSYS) return abandon(failed("发布到", target, errno));
        // A file system without an exchange: move the earlier site aside first.
        const std::string old = store::joinPath(parent, "." + store::fileNameOf(target) + ".old-" +
                                                        fresh.substr(fresh.size() - 6));
        if (::rename(target.c_str(), old.c_str()) != 0) return abandon(failed("发布到", target, errno));
        // If the new folder cannot take the target's name, the old site is renamed back. Between
        // the two renames, the target path briefly does not exist.
        if (::rename(fresh.c_str(), target.c_str()) != 0) {
            const int e = errno;
            ::rename(old.c_str(), target.c_str());
            return abandon(failed("发布到", target, e));
        }
        std::error_code ignored;
        fs::remove_all(old, ignored);
    } else {
        // `fresh` now names the earlier site (or the empty folder).
        std::error_code ignored;
        // After an exchange, the fresh path holds the earlier site, which is deleted.
        fs::remove_all(fresh, ignored);
    }
    // Syncing the parent makes the renames of the target and temporary folders durable.
    return store::syncPath(parent);
}

}  // namespace karvela::output
