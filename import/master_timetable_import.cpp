/*
 * Reads a master timetable sheet back into the school data. The constructor loads the model and
 * the usable stored lessons. check() maps the sheet's day and period headers to slots, its class
 * rows to class ids and each subject and teacher cell pair to ids, collecting every problem rather
 * than stopping at the first. Unknown subjects and teachers get new ids numbered after the
 * existing ones, the same numbering write() uses when it inserts them. write() then replaces, in
 * one database transaction, the weekly periods, assignments and lessons of the classes the sheet
 * names, using the totals check() gathered in tenths. Stored lessons of classes the sheet leaves
 * out stay, and they take part in the teacher-conflict check.
 */
#include "import/master_timetable_import.h"

#include <algorithm>
#include <exception>
#include <set>

#include "common/text.h"
#include "model/editors/combined_class_repair.h"
#include "model/school_loader.h"
#include "spreadsheet/cell_ref.h"
#include "spreadsheet/sheet_reader.h"
#include "store/database.h"
#include "store/school_rows.h"

namespace karvela::import {
namespace {

// Row H (the day names) and row H+2 (the period labels) are scanned no further than this column.
constexpr int kLastHeaderColumn = 200;  // the period columns are looked for up to here
// Class blocks start at row H+3 and are read two rows at a time, up to this row.
constexpr int kLastClassRow = 999;
constexpr std::size_t kMaxSubjectName = 100, kMaxTeacherName = 50;  // as the editors allow
// The separator of a split slot: "语文 | 数学" above "张三 | 李四" gives two half lessons.
const std::string kSplit = " | ";

bool startsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// A period label matches period name `name` as it stands or with "第" … "节" around it.
bool periodMatches(const std::string& label, const std::string& name) {
    // The sheet label is either the period name itself or the part inside 第…节, so label "3"
    // matches the name "第3节".
    return !label.empty() && (label == name || "第" + label + "节" == name);
}

}  // namespace

MasterTimetableImport::MasterTimetableImport(store::Database& db) : db_(db) {
    // The model is loaded first, because ppd, the id ranges and the slot mapping used below all
    // come from it.
    model::actLoadTeaDataExecute(db_, m_);
    const int ppd = m_.PeriodsPerDay();
    auto st = db_.prepare("SELECT theday, thejie, theban, thetea, theke, ishalf FROM kechenbd");
    while (st.next()) {
        // The rows the timetable shows: a taught slot, no fixed activity, an assignment behind it.
        const int64_t w = st.integer(0), pe = st.integer(1), b = st.integer(2), t = st.integer(3), k = st.integer(4);
        // Rows outside the loaded week and period ranges are dropped, as are weekdays that
        // WeektoDay maps to 0.
        if (w < 1 || w > 7 || m_.WeektoDay[w] == 0 || pe < 1 || pe > ppd) continue;
        if (b < 1 || b > m_.MaxBanID || t < 1 || t > m_.TeaOldNum || k < 1 || k > m_.KemuOldNum) continue;
        // For example, with 8 periods per day, period 3 of the second school day is slot (2-1)*8+3
        // = 11.
        const int J = (m_.WeektoDay[w] - 1) * ppd + static_cast<int>(pe);
        if (!m_.GudinKe(b, J).empty() || m_.BTKtoRenkeid(b, t, k) < 0) continue;
        const int half = st.isNull(5) ? 0 : static_cast<int>(st.integer(5));
        // ishalf 0 is a whole slot and 1 and 2 are its halves. A null counts as 0, which matches
        // write(), since it stores null for whole slots.
        if (half < 0 || half > 2) continue;
        stored_.push_back({static_cast<int>(b), static_cast<int>(t), J, half});
    }
}

// commit() uses this to ask first, because the name lookups send a repeated name to its lowest id.
bool MasterTimetableImport::hasDuplicateTeachers() const {
    std::set<std::string> seen;
    for (int t = 1; t <= m_.TeaOldNum; ++t)
        if (!seen.insert(m_.TeaName[t]).second) return true;
    return false;
}

// This runs at the start of every check(), so each check starts again from the loaded model alone.
void MasterTimetableImport::reset() {
    checked_ = false;
    problems_.clear();
    unmatched_.clear();
    newSubjects_.clear();
    newTeachers_.clear();
    subjectIds_.clear();
    teacherIds_.clear();
    subjectLimitReported_ = teacherLimitReported_ = false;
    classes_.clear();
    weekly_.clear();
    renke_.clear();
    // The first of equal names wins, as a lookup from the top of the list does.
    for (int k = m_.KemuOldNum; k >= 1; --k) subjectIds_[m_.KemuName[k]] = k;
    for (int t = m_.TeaOldNum; t >= 1; --t) teacherIds_[m_.TeaName[t]] = t;
}

int MasterTimetableImport::subjectId(const std::string& name) {
    // 0 means refused, and the caller turns it into a problem for the cell. Length is counted in
    // UTF-8 characters, not bytes.
    if (name.empty() || utf8Length(name) > kMaxSubjectName) return 0;
    if (auto it = subjectIds_.find(name); it != subjectIds_.end()) return it->second;
    // New ids follow the stored ones in order of first appearance. With 30 subjects and two new
    // names so far, the next one is 33. write() inserts newSubjects_ with this same numbering.
    const int id = m_.KemuOldNum + static_cast<int>(newSubjects_.size()) + 1;
    if (id > model::kMaxSubjects) {
        // The limit problem is added once per check, however many names overflow. Each overflowing
        // cell still gets its own cell problem.
        if (!subjectLimitReported_) problems_.push_back(kTooManySubjects);
        subjectLimitReported_ = true;
        return 0;
    }
    newSubjects_.push_back(name);
    // The name is registered so that later cells with the same name reuse this id.
    subjectIds_[name] = id;
    return id;
}

int MasterTimetableImport::teacherId(const std::string& name) {
    // The same rules as subjectId apply, against kMaxTeacherName and kMaxTeachers.
    if (name.empty() || utf8Length(name) > kMaxTeacherName) return 0;
    if (auto it = teacherIds_.find(name); it != teacherIds_.end()) return it->second;
    const int id = m_.TeaOldNum + static_cast<int>(newTeachers_.size()) + 1;
    if (id > model::kMaxTeachers) {
        if (!teacherLimitReported_) problems_.push_back(kTooManyTeachers);
        teacherLimitReported_ = true;
        return 0;
    }
    newTeachers_.push_back(name);
    teacherIds_[name] = id;
    return id;
}

bool MasterTimetableImport::check(const spreadsheet::SheetData& sheet) {
    reset();
    try {
        int H = 0;
        // The header row is the first of rows 1 to 4 whose column B starts with "星期". Its period
        // labels sit two rows below it.
        for (int r = 1; r <= 4 && !H; ++r)
            if (startsWith(sheet.text(r, 2), "星期")) H = r;
        if (!H) {
            problems_.push_back(kNoDayHeader);
        } else {
            // Indexed by slot 1..SlotCount, and a slot that is never mapped keeps column 0.
            std::vector<int> columnOfSlot(static_cast<std::size_t>(m_.SlotCount()) + 2, 0);
            // A failed column mapping stops the check here, because every later step reads the
            // cells through columnOfSlot.
            if (mapColumns(sheet, H, columnOfSlot)) {
                mapClasses(sheet, H);
                // This is added only when no other problem explains the empty list. Unknown class
                // names alone leave it empty with no problem.
                if (classes_.empty() && problems_.empty()) problems_.push_back(kNoClasses);
                readLessons(sheet, columnOfSlot);
                // This runs even after bad names were found, so clashes are listed alongside them.
                checkConflicts(columnOfSlot);
            }
        }
    } catch (const std::exception&) {
        // An exception while reading adds one format problem, and the problems found before it are
        // kept.
        problems_.push_back(kBadFormatProblem);
    }
    // This is set even when problems were found, and the return value tells the two cases apart.
    checked_ = true;
    return problems_.empty();
}

bool MasterTimetableImport::mapColumns(const spreadsheet::SheetData& sheet, int H, std::vector<int>& columnOfSlot) {
    const int N = m_.PeriodsPerDay();
    int from = 2;
    // Days are taken in school order, each one looked for from where the previous day's periods
    // ended, so the day headers must run left to right.
    for (int d = 1; d <= m_.theDay; ++d) {
        const std::string& day = m_.WeekName[static_cast<std::size_t>(m_.DayToWeek[d])];
        int dayColumn = 0;
        for (int c = from; c <= kLastHeaderColumn && !dayColumn; ++c)
            if (sheet.text(H, c) == day) dayColumn = c;
        if (!dayColumn) {
            problems_.push_back(kPeriodMissing);
            return false;
        }
        // A day's first period may sit in the day header's own column. Any other non-empty header
        // cell met before all N periods are found belongs to the next day.
        int c = dayColumn;
        for (int p = 1; p <= N; ++p) {
            bool found = false;
            // The ++c after a match leaves c one past that period's column, so the next period is
            // looked for to its right.
            for (; c <= kLastHeaderColumn && !found; ++c) {
                if (c != dayColumn && !sheet.text(H, c).empty()) {
                    // The next day begins before this day's periods are all there.
                    problems_.push_back(kPeriodsMismatch);
                    return false;
                }
                if (periodMatches(sheet.text(H + 2, c), m_.JieName[static_cast<std::size_t>(p)])) {
                    // With N = 8, day 2 period 1 goes to slot 9.
                    columnOfSlot[static_cast<std::size_t>((d - 1) * N + p)] = c;
                    found = true;
                }
            }
            if (!found) {
                problems_.push_back(kPeriodMissing);
                return false;
            }
        }
        // The next day's header is searched for from just past this day's last period.
        from = c;
    }
    return true;
}

void MasterTimetableImport::mapClasses(const spreadsheet::SheetData& sheet, int H) {
    std::map<std::string, int> classIds;
    // As in reset(), walking down from the highest id lets the first of several equal class names
    // win.
    for (int b = m_.MaxBanID; b >= 1; --b) classIds[m_.BanName[static_cast<std::size_t>(b)]] = b;
    std::set<int> taken;
    // Each class takes two rows, subjects on row r and teachers on row r+1. The first empty cell
    // in column A ends the list.
    for (int r = H + 3; r <= kLastClassRow; r += 2) {
        const std::string name = sheet.text(r, 1);
        if (name.empty()) break;
        auto it = classIds.find(name);
        if (it == classIds.end()) {
            // Unknown names are only counted, not treated as problems, and write() leaves their
            // data untouched.
            unmatched_.push_back(name);
            continue;
        }
        // A repeated class is a problem, and only its first row is imported.
        if (!taken.insert(it->second).second) {
            problems_.push_back("　　第" + std::to_string(r) + "行的班级“" + name + "”在表中重复出现，请检查。");
            continue;
        }
        ImportedClass c;
        c.banid = it->second;
        c.sheetRow = r;
        // There is one entry per slot index, the same width as columnOfSlot.
        c.lessons.assign(static_cast<std::size_t>(m_.SlotCount()) + 2, ImportedSlot{});
        classes_.push_back(std::move(c));
    }
}

void MasterTimetableImport::readLessons(const spreadsheet::SheetData& sheet, const std::vector<int>& columnOfSlot) {
    const int S = m_.SlotCount();
    for (ImportedClass& c : classes_) {
        const std::string& className = m_.BanName[static_cast<std::size_t>(c.banid)];
        for (int J = 1; J <= S; ++J) {
            const int col = columnOfSlot[static_cast<std::size_t>(J)];
            const std::string subject = sheet.text(c.sheetRow, col), teacher = sheet.text(c.sheetRow + 1, col);
            // A slot with either cell empty stays empty, which is how free periods are passed
            // over.
            if (subject.empty() || teacher.empty()) continue;
            const std::string where = className + "的第" + spreadsheet::colTilStr(col);
            const std::size_t ks = subject.find(kSplit), ts = teacher.find(kSplit);
            // A slot is split only when both cells hold the separator. Otherwise each cell is
            // taken whole as one name.
            const bool split = ks != std::string::npos && ts != std::string::npos;
            std::vector<std::pair<std::string, std::string>> parts;
            if (split) {
                parts = {{subject.substr(0, ks), teacher.substr(0, ts)},
                         {subject.substr(ks + kSplit.size()), teacher.substr(ts + kSplit.size())}};
            } else {
                parts = {{subject, teacher}};
            }
            ImportedSlot& slot = c.lessons[static_cast<std::size_t>(J)];
            slot.split = split;
            // Totals are kept in tenths: a whole slot adds 10 and each half adds 5. Four whole
            // slots and one half of 语文 give 45.
            const int tenths = split ? 5 : 10;
            for (std::size_t h = 0; h < parts.size(); ++h) {
                const auto& [kText, tText] = parts[h];
                if (kText.empty() && tText.empty()) continue;  // an empty half of a split slot
                // Both lookups run before the check, so a valid new name next to a bad one is
                // still given an id.
                const int k = subjectId(kText);
                const int t = teacherId(tText);
                if (!k) problems_.push_back(where + "列科目名称异常，请检查清楚！");
                if (!t) problems_.push_back(where + "列教师名称异常，请检查清楚！");
                if (!k || !t) continue;
                (h == 0 ? slot.first : slot.second) = ImportedLesson{k, t};
                // weekly_ is keyed by (class, subject) and renke_ by (class, teacher, subject).
                // write() stores their sums as weekly periods and assignment periods.
                weekly_[{c.banid, k}] += tenths;
                renke_[{c.banid, t, k}] += tenths;
            }
            // When every part was dropped, the slot becomes an empty whole slot, which
            // checkConflicts and write() both skip.
            if (slot.empty()) slot.split = false;
        }
    }
}

std::string MasterTimetableImport::teacherName(int t) const {
    // New teachers are found by their position after TeaOldNum, as teacherId numbered them. Any
    // other id gives an empty name.
    if (t >= 1 && t <= m_.TeaOldNum) return m_.TeaName[static_cast<std::size_t>(t)];
    const int n = t - m_.TeaOldNum - 1;
    return n >= 0 && n < static_cast<int>(newTeachers_.size()) ? newTeachers_[static_cast<std::size_t>(n)] : std::string();
}

void MasterTimetableImport::checkConflicts(const std::vector<int>& columnOfSlot) {
    const int S = m_.SlotCount();
    const std::size_t W = static_cast<std::size_t>(S) + 2;
    const int teachers = m_.TeaOldNum + static_cast<int>(newTeachers_.size());
    // There is one Occupancy per teacher and slot, row by row by teacher id, and it covers the new
    // teachers too.
    std::vector<Occupancy> busy((static_cast<std::size_t>(teachers) + 1) * W);
    auto at = [&](int t, int J) -> Occupancy& { return busy[static_cast<std::size_t>(t) * W + static_cast<std::size_t>(J)]; };
    std::set<int> imported;
    for (const auto& c : classes_) imported.insert(c.banid);
    for (const StoredLesson& s : stored_) {
        // Stored lessons of the imported classes are skipped, because write() deletes and replaces
        // them. Only other classes' lessons bind the teachers.
        if (imported.count(s.banid)) continue;
        Occupancy& o = at(s.teaid, s.J);
        (s.ishalf == 0 ? o.full : s.ishalf == 1 ? o.half1 : o.half2) = true;
    }
    const std::string tail = "出现同时上多个班的情况，请检查。(若是合班课请不要导入，反导入功能不支持导入合班课。)";
    for (const ImportedClass& c : classes_)
        for (int J = 1; J <= S; ++J) {
            const ImportedSlot& slot = c.lessons[static_cast<std::size_t>(J)];
            if (slot.empty()) continue;
            const std::string where =
                "　　第" + std::to_string(c.sheetRow) + "行第" + spreadsheet::colTilStr(columnOfSlot[static_cast<std::size_t>(J)]) + "列";
            if (!slot.split) {
                // A whole lesson clashes with anything the teacher already has in that slot.
                Occupancy& o = at(slot.first.tea, J);
                if (o.full || o.half1 || o.half2)
                    problems_.push_back(where + " " + teacherName(slot.first.tea) + " " + tail);
                o.full = true;
                continue;
            }
            // A teacher may take half 1 in one class and half 2 in another. The same half twice is
            // a clash, and so is a half beside a whole lesson.
            for (int h : {1, 2}) {
                const ImportedLesson& lesson = h == 1 ? slot.first : slot.second;
                if (lesson.empty()) continue;
                Occupancy& o = at(lesson.tea, J);
                bool& mine = h == 1 ? o.half1 : o.half2;
                if (o.full) problems_.push_back(where + " " + teacherName(lesson.tea) + " " + tail);
                else if (mine) problems_.push_back(where + tail);
                mine = true;
            }
        }
}

MasterImportCounts MasterTimetableImport::counts() const {
    MasterImportCounts n;
    n.classes = static_cast<int>(classes_.size());
    n.unmatchedClasses = static_cast<int>(unmatched_.size());
    n.newSubjects = static_cast<int>(newSubjects_.size());
    n.newTeachers = static_cast<int>(newTeachers_.size());
    for (const ImportedClass& c : classes_)
        for (const ImportedSlot& slot : c.lessons) n.lessons += !slot.first.empty() + !slot.second.empty();
    return n;
}

Status MasterTimetableImport::commit(Prompter& prompter, const std::function<void(const std::string&)>& stage) {
    if (!clean()) return refuse(kBadSheetFormat);
    // Duplicate teacher names get their own question before the overwrite question. A No to either
    // cancels before anything is written.
    if (hasDuplicateTeachers() && !prompter.askYesNo("提示", kDuplicateTeachersQuestion)) return cancelledByUser();
    if (!prompter.askYesNo(kOverwriteCaption, kOverwriteQuestion)) return cancelledByUser();
    bool repaired = false;
    Status written = write(stage, &repaired);
    // The user is told that combined classes were taken apart only after a successful write.
    if (written && repaired) prompter.inform("提示", model::kHebanBrokenMessage);
    return written;
}

Status MasterTimetableImport::write(const std::function<void(const std::string&)>& stage, bool* repaired) {
    if (!clean()) return refuse(kBadSheetFormat);
    // Stage labels 0 to 7 are shown in order as each part of the transaction begins. A null
    // callback shows nothing.
    const auto& stages = masterImportStages();
    auto show = [&](std::size_t i) {
        if (stage) stage(stages[i]);
    };
    bool changed = false;
    Status st = db_.transaction([&] {
        show(0);
        std::vector<int> ids;
        for (const ImportedClass& c : classes_) ids.push_back(c.banid);

        show(1);
        // By id: the classes the sheet leaves out keep their rows.
        auto delWeekly = db_.prepare("DELETE FROM kemujieshu WHERE banid=?1");
        auto delRenke = db_.prepare("DELETE FROM renkebd WHERE banid=?1");
        auto delLessons = db_.prepare("DELETE FROM kechenbd WHERE theban=?1");
        // Each imported class loses its weekly periods, assignments and lessons before anything is
        // inserted.
        for (int b : ids)
            for (auto* del : {&delWeekly, &delRenke, &delLessons}) {
                del->reset();
                del->bind(1, b);
                del->run();
            }

        show(2);
        // Ids run from KemuOldNum+1 in newSubjects_ order, which is the numbering subjectId handed
        // out and the lessons refer to.
        for (std::size_t i = 0; i < newSubjects_.size(); ++i)
            store::insertSubject(db_, {.kemuid = m_.KemuOldNum + static_cast<int64_t>(i) + 1,
                                       .kemuname = newSubjects_[i],
                                       .kemuname2 = "",
                                       .maxjie = 0,
                                       .lianpai = 0,
                                       .roomid = 0,
                                       .kemuqz = 10,
                                       .jdyz = false});

        show(3);
        for (const auto& [key, tenths] : weekly_)
            if (tenths > 0) store::insertWeeklyPeriods(db_, key.second, key.first, tenths);

        show(4);
        // Ids run from TeaOldNum+1 in newTeachers_ order, matching teacherId.
        for (std::size_t i = 0; i < newTeachers_.size(); ++i)
            store::insertTeacher(db_, m_.TeaOldNum + static_cast<int64_t>(i) + 1, newTeachers_[i], "");

        show(5);
        std::vector<int64_t> kept;
        {
            // The remaining assignments are renumbered 0, 1, 2… in their old difid order, so the
            // new ones continue without gaps. Three kept rows become 0 to 2, and the first
            // imported assignment gets 3.
            auto rows = db_.prepare("SELECT rowid FROM renkebd ORDER BY difid, rowid");
            while (rows.next()) kept.push_back(rows.integer(0));
        }
        auto renumber = db_.prepare("UPDATE renkebd SET difid=?1 WHERE rowid=?2");
        int64_t difid = 0;
        for (int64_t rowid : kept) {
            renumber.reset();
            renumber.bindAll(difid++, rowid);
            renumber.run();
        }
        // Class by class in the sheet's order, then teacher and subject.
        for (const ImportedClass& c : classes_)
            for (auto it = renke_.lower_bound({c.banid, 0, 0}); it != renke_.end() && std::get<0>(it->first) == c.banid;
                 ++it)
                if (it->second > 0)
                    store::insertAssignment(db_, {.difid = difid++,
                                                  .teaid = std::get<1>(it->first),
                                                  .banid = c.banid,
                                                  .keid = std::get<2>(it->first),
                                                  .jieshu = it->second,
                                                  .heban = 0});

        show(6);
        // New lesson ids continue after the largest stored one, or start after 0 on an empty
        // table.
        int64_t kechenid = db_.queryInt("SELECT COALESCE(MAX(kechenid), 0) FROM kechenbd");
        for (const ImportedClass& c : classes_)
            for (int J = 1; J <= m_.SlotCount(); ++J) {
                const ImportedSlot& slot = c.lessons[static_cast<std::size_t>(J)];
                // Slot J is turned back into the stored weekday and period, the reverse of the
                // constructor's slot formula.
                const int theday = m_.DayToWeek[static_cast<std::size_t>(m_.JieToDay[static_cast<std::size_t>(J)])];
                const int thejie = m_.JieToPeriod[static_cast<std::size_t>(J)];
                for (int h : {1, 2}) {
                    const ImportedLesson& lesson = h == 1 ? slot.first : slot.second;
                    if (lesson.empty()) continue;
                    store::insertLesson(db_, {.kechenid = ++kechenid,
                                              .theday = theday,
                                              .thejie = thejie,
                                              .theban = c.banid,
                                              .thetea = lesson.tea,
                                              .theke = lesson.kemu,
                                              .teshu = 0,
                                              .ishalf = slot.split ? std::optional<int64_t>(h) : std::nullopt});
                }
            }

        show(7);
        // Every class and teacher is unlocked, not only the imported ones.
        db_.exec("UPDATE banbd SET islock=0");
        db_.exec("UPDATE teabd SET islock=0");
        // A combined class whose other members were re-imported falls apart here.
        changed = model::ClearErrHeban(db_);
    });
    // repaired is set only when the transaction succeeded.
    if (st && repaired) *repaired = changed;
    // The working data describe the file as it was: written once, never again.
    if (st) checked_ = false;
    return st;
}

}  // namespace karvela::import
