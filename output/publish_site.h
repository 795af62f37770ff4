// The published timetable website: static pages of every class, teacher and
// room timetable, and the folder they are written to. Pages use the cell texts
// of the "课程表" views (timetable_view.h) on the working state; they are UTF-8,
// carry no script and name nothing outside the site. A site is built in a
// folder beside its destination and swapped in whole, so a reader never sees
// half a site and a failure leaves the earlier one as it was.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace karvela::timetable {
class TimetableState;
}

namespace karvela::output {

// One file of a site, by its path inside the site ("class-3.html", "ics/class-3.ics").
struct PublishedFile {
    std::string path;
    std::string content;
};

// The file that marks a folder as a site written here; a folder holding it may
// be replaced by the next site.
inline constexpr const char* kSiteMarker = ".karvela-site";

struct SiteOptions {
    std::string schoolName;  // the setting "学校名称"; empty gives a plain title
    bool calendars = false;  // link each class and teacher page to ics/<kind>-<id>.ics
};

// Escapes & < > " ' for text and attribute values.
std::string htmlEscape(std::string_view text);

// index.html (school, classes by grade, teachers, rooms) and class-<id>.html,
// teacher-<id>.html and room-<id>.html for every class, teacher and shared room.
// Building the class and teacher views may set RenkeHalfFlag, nothing else.
std::vector<PublishedFile> buildSitePages(timetable::TimetableState& s, const SiteOptions& options);

// Whether `dir` may receive a site: it does not exist (its parent must), or it
// is an empty folder, or it holds kSiteMarker. Refused with the reason otherwise
// (a file, a link, a folder with other things in it).
Status checkSiteFolder(const std::string& dir);

// Writes `files` and the marker into a new folder beside `dir`, syncs them,
// then puts that folder in the place of `dir` in one step and removes what was
// there before. On failure nothing of the new site remains and `dir` is as it
// was. `dir` must have passed checkSiteFolder.
Status writeSite(const std::string& dir, const std::vector<PublishedFile>& files);

}  // namespace karvela::output
