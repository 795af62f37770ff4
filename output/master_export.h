// MasterExport: the whole school on one worksheet, as the master class
// timetable "总课程表" (one line or column per class) or the master teacher
// timetable "总任课表" (one per teacher), in three formats: 1 rows per object,
// 2 columns per object, 3 small tables four to a band (classes only). Also the
// empty template the master timetable import reads ("总课程表待导入空表模").
// Used by the master export dialog and by `karvela-cli export`; no Qt.
//
// Teacher totals count what the sheet shows: a lesson of a subject left out is
// not counted, a half lesson counts 0.5.
#pragma once

#include <string>
#include <vector>

#include "common/result.h"
#include "output/print_settings.h"
#include "output/timetable_export.h"
#include "spreadsheet/workbook.h"
#include "timetable/timetable_state.h"

namespace karvela::output {

enum class MasterKind { Classes = 1, Teachers = 2 };

struct MasterExportOptions {
    MasterKind kind = MasterKind::Classes;
    int format = 1;                 // 1 (横行格式), 2 (纵列格式), 3 (小表格式, classes only)
    std::string paper = "A3";       // "A3" or "A4", landscape
    bool showSubject = true;        // "显示科目"
    bool showOther = true;          // "显示教师" / "显示班级"
    bool fullSubject = true;        // "全称" / "简称" of the subject
    bool fullOther = true;          // of the teacher (classes have one name)
    bool fixedTexts = false;        // "无课位置名称"
    FontChoice font1{kLastResortFont, 8}, font2{kLastResortFont, 6};
    int bigFont = 2;
    std::string subtitle;
    std::string schoolName;         // XiaoName, before "总课程表" / "总任课表"
    std::string kaiTiName;
    bool pageSetup = false;         // a printer is installed
    bool templateMode = false;      // the empty import template: every class, format 1, no page setup
    std::vector<int> ids;           // the objects in output order (ignored in template mode)
    std::vector<bool> subjects;     // [kemuid] ticked; empty = every subject
};

inline constexpr const char* kNoObjects = "请选择要导出的对象。";
inline constexpr const char* kNoSubjects = "请选择要导出的科目。";
inline constexpr const char* kMasterFailed = "无法正常导出。";
inline constexpr const char* kTemplateTitle = "总课程表待导入空表模";
inline constexpr const char* kTemplateNote = "注意：科目填在上面，教师名填在下面。一定要一字不差";

struct MasterExtent {
    int lastColumn = 0, lastRow = 0;
};
// The sheet extent of a format for N periods, P public periods, D days and T objects.
MasterExtent masterExtent(int format, MasterKind kind, int N, int P, int D, int T);

// A period label: a name starting with "第" and ending with "节" becomes the text
// between them ("第3节" → "3"), outside template mode; any other name stays whole.
std::string masterPeriodLabel(const std::string& name, bool templateMode);

// The default file name: "总课程表 (横行格式)2026.3.5  14.7.xlsx", the template "总表表模 2026.3.5  14.7.xlsx".
std::string masterFileName(const MasterExportOptions& o, int year, int month, int day, int hour, int minute);

class MasterExport {
public:
    MasterExport(const timetable::TimetableState& state, MasterExportOptions options);

    // Writes the master into a new sheet of `book`. Refused with kNoObjects,
    // kNoSubjects, "小表格式只用于总课程表。" for a teacher master in format 3,
    // an unknown id or paper, and kCancelled when `progress` (after each object) says stop.
    Result<ExportSummary> build(spreadsheet::Workbook& book, const ExportProgress& progress = {}) const;

    // The number of lessons of teacher t the sheet shows, in tenths.
    int writtenTenths(int t) const;

private:
    struct Texts {
        std::string first, second;  // the two lines, or one merged text in `first`
        bool single = false;        // one text over both rows
    };
    Texts cellTexts(int id, int J) const;
    std::string lessonText(int32_t r, bool subject, bool other) const;
    bool ticked(int32_t r) const;
    void title(spreadsheet::Worksheet& ws, int lastColumn) const;
    void format1(spreadsheet::Worksheet& ws, const std::vector<int>& ids, const ExportProgress& p, bool& cancelled) const;
    void format2(spreadsheet::Worksheet& ws, const std::vector<int>& ids, const ExportProgress& p, bool& cancelled) const;
    void format3(spreadsheet::Worksheet& ws, const std::vector<int>& ids, const ExportProgress& p, bool& cancelled) const;

    const timetable::TimetableState& s_;
    MasterExportOptions o_;
    std::vector<DayEntry> entries_;
    int N_ = 0, P_ = 0, D_ = 0;
};

}  // namespace karvela::output
