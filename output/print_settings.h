// PrintSettings: the one PrintSetting row the timetable and master timetable
// export dialogs read on opening and write on closing, with the defaults of a
// file that has no row, the font fallback, and the school name ("学校名称" in
// the setting table) both dialogs edit. Plain values; the windows only show them.
//
// The row keeps TimeHead and BottomText only while they are shorter than 256
// characters: a longer text is used for the export at hand but never stored.
#pragma once

#include <string>

#include "common/result.h"

namespace karvela::store {
class Database;
}

namespace karvela::output {

struct FontChoice {
    std::string name;  // "" until the fallback fills it
    int size = 0;
    bool bold = false;
    bool italic = false;

    bool operator==(const FontChoice&) const = default;
};

// Texts of the PrintSetting columns and the setting table.
inline constexpr const char* kSchoolNameSetting = "学校名称";
inline constexpr int kStoredTextLimit = 256;  // TimeHead / BottomText are stored when shorter
inline constexpr const char* kLastResortFont = "宋体";

struct PrintSettings {
    FontChoice font1{"", 16}, font2{"", 10};        // lesson lines of the single timetables
    FontChoice fontAll1{"", 8}, fontAll2{"", 6};    // subject and teacher (class) text of the masters
    std::string Paper = "A4";     // code of the paper arrangement of the single timetables
    std::string PaperAll = "A3";  // "A3" or "A4" for the masters
    std::string TimeHead;         // subtitle
    std::string BottomText;       // note under the table
    bool stored = false;          // read from an existing row

    // The defaults of a file without a row; the subtitle follows the date.
    static PrintSettings defaults(int year, int month);
    // Reads the first PrintSetting row over the defaults: a NULL, empty or zero
    // font size keeps the default, TimeHead and BottomText are taken as stored
    // (even empty). No row: the defaults. A database failure is refused with its message.
    static Result<PrintSettings> load(store::Database& db, int year, int month);
    // Writes this as the first PrintSetting row (appended when there is none) in
    // one transaction; TimeHead and BottomText each only when shorter than 256
    // characters (a longer one leaves the stored column as it was).
    Status store(store::Database& db) const;

    // The font fallback after loading, on all four fonts: with `kaiTiName` given,
    // a name beginning with "楷体" becomes kaiTiName; an empty name takes
    // kaiTiName, else `systemFont`, else "宋体". An empty second font of a pair
    // takes the first font's name.
    void applyFontFallback(const std::string& kaiTiName, const std::string& systemFont);
};

// The school-year subtitle: months 7..12 "Y至Y+1学年度第一学期", months 1..6
// "Y-1至Y学年度第二学期" (years in digits).
std::string schoolYearSubtitle(int year, int month);

// XiaoName: the setting row "学校名称"; "" when there is none.
std::string loadSchoolName(store::Database& db);
// Stores the school name (the row replaced or added) in one transaction; a name
// of 256 characters or more is refused with "学校名称太长。".
Status storeSchoolName(store::Database& db, const std::string& name);

}  // namespace karvela::output
