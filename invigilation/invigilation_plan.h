// InvigilationPlan: one exam-invigilation plan in memory, as the plan window
// edits it and PlanStore loads and saves it. It reads nothing of a timetable.
//
// Invariants the operations keep:
//   1. Grades run 1..grades(), subjects 1..subjects(), teachers 1..teachers(),
//      rooms 1..roomCount(); index 0 is unused everywhere.
//   2. A need (invigilators a grade needs in a room) is 0..3; 0 = the grade
//      does not use the room. A cell (grade, subject, room) exists when the
//      grade sits the subject and needs the room; only its first need()
//      positions count.
//   3. Positions are held sparsely by cell; a cell whose position 0 is kMarked
//      ("此处不排") needs nobody and adds nothing to any count.
//   4. Times are whole minutes: a date is a day number (days since 1970-01-01),
//      start and end are minutes of the day, so 12:00 and 18:00 compare exactly.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace karvela::invigilation {

inline constexpr int kMaxRooms = 1000;
inline constexpr int kMaxNeed = 3;
inline constexpr int kMarked = -1;     // position 0 of a cell marked "此处不排"
inline constexpr int kNoTime = -1;     // a start or end not yet set
inline constexpr int kNoDate = INT32_MIN;
inline constexpr int kNoon = 12 * 60;
inline constexpr int kEvening = 18 * 60;
// A new plan's rules: avoid teachers of the grade's exam subjects, even the workload.
inline constexpr std::array<int, 9> kDefaultRules = {3, 1, 0, 0, 0, 0, 0, 0, 0};

struct Exam {
    bool has = false;
    int date = kNoDate;   // day number
    int from = kNoTime;   // minutes of the day
    int to = kNoTime;
    // Start and end as absolute minutes (date × 1440 + time of day).
    int64_t fromAbs() const { return static_cast<int64_t>(date) * 1440 + from; }
    int64_t toAbs() const { return static_cast<int64_t>(date) * 1440 + to; }
};

struct Room {
    std::string name;
    int defaultNeed = 1;  // 0..3
};

using Positions = std::array<int, kMaxNeed>;  // teacher ids, 0 = empty

class InvigilationPlan {
public:
    InvigilationPlan() = default;
    // An empty plan sized for the school: no exams, no rooms, default rules,
    // every preset automatic (-1).
    InvigilationPlan(int grades, int subjects, int teachers);

    int id = 0;            // 0 = not yet saved
    std::string name;
    std::array<int, 9> rules = kDefaultRules;

    int grades() const { return grades_; }
    int subjects() const { return subjects_; }
    int teachers() const { return teachers_; }

    // ---- exams ------------------------------------------------------------
    const Exam& exam(int grade, int subject) const { return exams_[grade * (subjects_ + 1) + subject]; }
    Exam& exam(int grade, int subject) { return exams_[grade * (subjects_ + 1) + subject]; }
    int examCount() const;
    // The grade's exams ordered by date and start (the grid's order; ties by subject).
    std::vector<int> examOrder(int grade) const;

    // ---- rooms ------------------------------------------------------------
    int roomCount() const { return static_cast<int>(rooms_.size()); }
    const Room& room(int r) const { return rooms_[r - 1]; }
    Room& room(int r) { return rooms_[r - 1]; }
    // Appends a room (no grade needs it yet); returns its number. Refused (0) at kMaxRooms.
    int addRoom(const std::string& roomName, int defaultNeed);
    // Removes room r; later rooms move down by one with their needs and positions.
    void removeRoom(int r);
    int need(int grade, int r) const { return needs_[grade * (kMaxRooms + 1) + r]; }
    // Sets a need, capped to 0..3.
    void setNeed(int grade, int r, int n);
    // True when a grade other than `grade` needs room r.
    bool roomUsedByOtherGrade(int grade, int r) const;

    // ---- positions --------------------------------------------------------
    // The cell's positions (all 0 when nothing is stored).
    Positions positions(int grade, int subject, int r) const;
    void setPositions(int grade, int subject, int r, const Positions& p);
    bool isMarked(int grade, int subject, int r) const { return positions(grade, subject, r)[0] == kMarked; }
    bool isCell(int grade, int subject, int r) const {
        return exam(grade, subject).has && r >= 1 && r <= roomCount() && need(grade, r) >= 1;
    }
    // "清空此处": every position of the cell becomes empty (a mark stays).
    void clearCell(int grade, int subject, int r);
    // "不排此处": positions empty, position 0 marked.
    void markCell(int grade, int subject, int r);
    // "恢复此处": the mark goes, the cell is empty.
    void restoreCell(int grade, int subject, int r);
    // Every stored cell (key grade, subject, room), in that order.
    const std::map<std::tuple<int, int, int>, Positions>& storedCells() const { return cells_; }

    // ---- teachers ---------------------------------------------------------
    std::vector<int> preset;      // [teacher] -1 automatic, 0 never, n at most n
    std::vector<int> isPai;       // [teacher] stored marker; 1 = does not invigilate
    std::vector<bool> avoid;      // [subject] on the avoidance list
    // Positions each teacher holds, over cells not marked, within their need.
    std::vector<int> counts() const;
    int totalGiven() const;
    // Positions to fill: the needs of every cell not marked.
    int positionCount() const;
    // Teachers without the stored marker isPai = 1.
    int availableTeachers() const;

private:
    int grades_ = 0, subjects_ = 0, teachers_ = 0;
    std::vector<Exam> exams_;
    std::vector<Room> rooms_;
    std::vector<uint8_t> needs_;  // [grade][room], rows of kMaxRooms + 1
    std::map<std::tuple<int, int, int>, Positions> cells_;
};

// ---- dates and times ------------------------------------------------------
// Day number of a civil date (1970-01-01 = 0).
int dayNumber(int year, int month, int day);
void civilDate(int dayNo, int& year, int& month, int& day);
// "YYYY-MM-DD" at the start of a text; kNoDate when there is none.
int parseDate(const std::string& text);
// The time of day of a text ("08:10", "08:10:00", "1899-12-30 08:10:00"); kNoTime when none.
int parseTimeOfDay(const std::string& text);
std::string dateText(int dayNo);      // "2026-12-15"
std::string timeText(int minutes);    // "08:10"
std::string monthDayText(int dayNo);  // "12月15日"
// Today's local date as a day number.
int today();

// The two quicksorts of the plan window, each carrying companion ids.
// AQuickSort: scores descending. QuickSort: keys ascending. Equal values keep no defined order.
void AQuickSort(std::vector<int>& values, std::vector<int>& ids, int low, int high);
void QuickSort(std::vector<int64_t>& values, std::vector<int>& ids, int low, int high);

}  // namespace karvela::invigilation
