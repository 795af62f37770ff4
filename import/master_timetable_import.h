// MasterTimetableImport: rebuilds the subjects, weekly periods, teachers,
// assignments and placed timetable of the classes a filled master class
// timetable names ("总课程表" in the row layout, as the master export's template
// mode writes it empty).
//
// check() reads the sheet into working data and lists every problem; only a
// clean check may be written. write() replaces the data of the sheet's classes
// in one transaction: their weekly periods, assignments and lessons are deleted
// by class id, new subjects and teachers are added after the existing ones, the
// assignments are renumbered and appended, lessons numbered on from the highest
// kept one, every lock cleared and the combined classes repaired. Classes the
// sheet leaves out keep everything; a teacher already teaching one of them at a
// slot the sheet gives him again is a conflict, so nothing is double-booked.
// No Qt.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "common/prompter.h"
#include "common/result.h"
#include "model/school_model.h"

namespace karvela::spreadsheet {
class SheetData;
}
namespace karvela::store {
class Database;
}

namespace karvela::import {

inline constexpr const char* kMasterImportCaption =
    "反导入数据：EXCEL总课表→Karvela（自动生成科目、节数、教师、任课、课程表）";
inline constexpr const char* kMasterImportWarning = "反导入是隐藏功能，若非熟悉Karvela及EXCEL的操作，请谨慎使用本功能。";
inline constexpr const char* kMasterImportNeedsBasics = "至少要先将班级、课时节数设置好，才可以从EXCEL或WPS反导入总课程表。";
inline constexpr const char* kDuplicateTeachersQuestion =
    "原有数据存在重名教师，建议将教师名改一下，不然可能会造成导入混乱。还要继续强制导入吗？";
inline constexpr const char* kOverwriteQuestion = "导入后会无条件覆盖相关班级的课程数据，真的要反导入课程表？";
inline constexpr const char* kOverwriteCaption = "反导入课程表";
inline constexpr const char* kMasterImportDone = "导入完成";
inline constexpr const char* kUnreadableSheet = "无法打开Excel文件，请检查文件是否损坏。";
inline constexpr const char* kBadSheetFormat = "要导入的EXCEL文件格式有误，请参照总课程表。";
inline constexpr const char* kTooManySubjects = "科目数量已达上限（500个）。";
inline constexpr const char* kTooManyTeachers = "教师数量已达上限（1000个）。";

// The problem texts of the check (as they stand in the error box).
inline constexpr const char* kNoDayHeader = "　　EXCEL表中找不到星期几的表头，请检查。";
inline constexpr const char* kPeriodsMismatch = "　　Excel表中的节数不对应。";
inline constexpr const char* kPeriodMissing = "　　Excel表中的节数不对应。(注意：若自定义了节名称，一定要保持一致。)";
inline constexpr const char* kNoClasses = "　　没有在EXCEL表中找到班级，请检查班级名称是否对应。";
inline constexpr const char* kBadFormatProblem = "　　要导入的EXCEL文件格式有误，请参照总课程表。";

// The stage labels of write(), in order.
inline const std::vector<std::string>& masterImportStages() {
    static const std::vector<std::string> stages{
        "正在检查需要导入的班级...", "正在清除不需要的数据...", "正在新增科目...", "正在更新科目节数...",
        "正在新增教师...",           "正在更新教师任课...",     "正在导入课程...", "解锁相关班级、教师..."};
    return stages;
}

// One slot of an imported class: a whole lesson in `first`, or two half lessons
// (a half may be empty: kemu 0). Ids 0: nothing.
struct ImportedLesson {
    int kemu = 0, tea = 0;
    bool empty() const { return kemu == 0; }
};
struct ImportedSlot {
    ImportedLesson first, second;
    bool split = false;
    bool empty() const { return first.empty() && second.empty(); }
};

struct ImportedClass {
    int banid = 0;
    int sheetRow = 0;                 // the row of its subjects
    std::vector<ImportedSlot> lessons;  // [J], SlotCount() + 2 entries
};

struct MasterImportCounts {
    int classes = 0, unmatchedClasses = 0, newSubjects = 0, newTeachers = 0;
    int lessons = 0;  // kechenbd rows to write (a half lesson is one row)
};

class MasterTimetableImport {
public:
    // Reads the school from `db` (week, classes, subjects, teachers, assignments)
    // and its stored lessons. Throws store::DatabaseError.
    explicit MasterTimetableImport(store::Database& db);

    const model::SchoolModel& school() const { return m_; }

    // Classes and periods exist; without them there is nothing to import into.
    bool hasBasics() const { return m_.MaxBanID > 0 && m_.SlotCount() > 0; }
    // Two existing teachers share a name.
    bool hasDuplicateTeachers() const;

    // Reads `sheet` into the working data (replacing any earlier check) and
    // lists every problem; true when there is none and write() may run.
    bool check(const spreadsheet::SheetData& sheet);
    bool clean() const { return checked_ && problems_.empty(); }

    const std::vector<std::string>& problems() const { return problems_; }
    const std::vector<std::string>& unmatchedClasses() const { return unmatched_; }
    const std::vector<std::string>& newSubjects() const { return newSubjects_; }
    const std::vector<std::string>& newTeachers() const { return newTeachers_; }
    const std::vector<ImportedClass>& classes() const { return classes_; }
    MasterImportCounts counts() const;
    // Weekly periods (tenths) per (banid, kemuid) and assignment periods per
    // (banid, teaid, kemuid), from the check.
    const std::map<std::pair<int, int>, int>& weeklyPeriods() const { return weekly_; }
    const std::map<std::tuple<int, int, int>, int>& assignments() const { return renke_; }

    // Asks the duplicate-teacher question when it applies and the overwrite
    // question, then writes. Cancelled (nothing written) when either is
    // answered No. Refused when the check was not clean.
    Status commit(Prompter& prompter, const std::function<void(const std::string&)>& stage = {});

    // Writes the working data in one transaction without asking: a failing
    // step rolls everything back. After a write the check must run again (on a
    // new object: the school it read has changed). `repaired` is set when the combined-class
    // repair changed anything (the caller shows model::kHebanBrokenMessage).
    Status write(const std::function<void(const std::string&)>& stage = {}, bool* repaired = nullptr);

private:
    struct Occupancy {
        bool full = false, half1 = false, half2 = false;
    };
    struct StoredLesson {
        int banid, teaid, J, ishalf;
    };

    void reset();
    // The id of a subject or teacher name, created when new; 0 when it cannot be.
    int subjectId(const std::string& name);
    int teacherId(const std::string& name);
    bool mapColumns(const spreadsheet::SheetData& sheet, int H, std::vector<int>& columnOfSlot);
    void mapClasses(const spreadsheet::SheetData& sheet, int H);
    void readLessons(const spreadsheet::SheetData& sheet, const std::vector<int>& columnOfSlot);
    void checkConflicts(const std::vector<int>& columnOfSlot);
    std::string teacherName(int t) const;

    store::Database& db_;
    model::SchoolModel m_;
    std::vector<StoredLesson> stored_;

    bool checked_ = false;
    std::vector<std::string> problems_, unmatched_, newSubjects_, newTeachers_;
    std::map<std::string, int> subjectIds_, teacherIds_;
    bool subjectLimitReported_ = false, teacherLimitReported_ = false;
    std::vector<ImportedClass> classes_;
    std::map<std::pair<int, int>, int> weekly_;
    std::map<std::tuple<int, int, int>, int> renke_;
};

}  // namespace karvela::import
