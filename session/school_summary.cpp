/*
 * Fills a SchoolSummary from the open data file with one counting or summing query per figure,
 * then turns a summary into display lines. Reading and formatting are separate, so the lines
 * depend only on the struct. Lesson figures are kept in tenths so that half-period lessons add up
 * exactly.
 */
#include "session/school_summary.h"

#include "common/text.h"
#include "store/database.h"
#include "store/school_rows.h"

namespace karvela::session {

SchoolSummary readSchoolSummary(store::Database& db) {
    SchoolSummary s;
    s.grades = static_cast<int>(db.rowCount("jibd"));
    s.classes = static_cast<int>(db.rowCount("banbd"));
    s.teachers = static_cast<int>(db.rowCount("teabd"));
    s.days = static_cast<int>(db.rowCount("daybd"));
    // jieshu keeps one row; no row, or an empty count, is no period.
    s.periodsPerDay =
        static_cast<int>(db.queryInt("SELECT coalesce(mor,0)+coalesce(aft,0)+coalesce(nig,0) FROM jieshu LIMIT 1"));
    // Both lesson sums are in tenths: each kechenbd row counts 10, or 5 when ishalf is set. For
    // example, 3 full rows and 1 half row give 35, which is 3.5 periods.
    s.lessonsWanted = db.queryInt("SELECT coalesce(sum(jieshu),0) FROM renkebd");
    s.lessonsPlaced =
        db.queryInt("SELECT coalesce(sum(CASE WHEN coalesce(ishalf,0)=0 THEN 10 ELSE 5 END),0) FROM kechenbd");
    s.lastRun = db.queryText("SELECT setVar FROM setting WHERE setName=?1", store::kLastRunSetting).value_or("");
    return s;
}

std::vector<std::string> schoolSummaryLines(const SchoolSummary& s) {
    std::vector<std::string> lines;
    std::string classes = "班级：" + std::to_string(s.classes) + "个";
    // The grade count is added only when positive: for example, 12 classes in 3 grades read
    // "班级：12个（3个年级）".
    if (s.grades > 0) classes += "（" + std::to_string(s.grades) + "个年级）";
    lines.push_back(classes);
    lines.push_back("教师：" + std::to_string(s.teachers) + "名");
    // The product of days and periods decides the line: 5 days × 8 periods shows "5天×8节＝40节"; a
    // zero in either shows "未设置".
    if (s.weeklyPeriods() > 0)
        lines.push_back("每周课时：" + std::to_string(s.days) + "天×" + std::to_string(s.periodsPerDay) + "节＝" +
                        std::to_string(s.weeklyPeriods()) + "节");
    else
        lines.push_back("每周课时：未设置");
    lines.push_back("已排课：" + formatTenths(static_cast<int>(s.lessonsPlaced)) + "节（共" +
                    formatTenths(static_cast<int>(s.lessonsWanted)) + "节）");
    // Minutes are enough to recognise a run.
    lines.push_back("上次排课：" + (s.lastRun.empty() ? std::string("无") : s.lastRun.substr(0, 16)));
    return lines;
}

}  // namespace karvela::session
