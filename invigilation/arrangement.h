// Arrangement: the working state of an invigilation run or of the choice of
// one cell, and the score theRank that decides who may take a position.
//
// The working state (JkWorkTea, JkWorkCount) is held per cell in a flat list of
// the plan's cells (existing exam × room the grade needs). Alongside it every
// teacher keeps the list of cells where the teacher holds a position, so a score
// walks only that teacher's cells instead of every exam and room; the literal
// walk over all exams and rooms is kept (theRankLiteral) to check the fast one.
//
// Invariants:
//   1. held(T) lists each cell whose working positions (below its need) hold T,
//      once, and no other cell.
//   2. Cells marked "此处不排" in the plan hold nobody in the working state.
//   3. A score of 0 means "not allowed"; the first step giving 0 ends it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/result.h"
#include "invigilation/invigilation_plan.h"

namespace karvela::model {
struct SchoolModel;
}

namespace karvela::invigilation {

// Messages of a run and of the choice of a cell.
inline constexpr const char* kNoExamsNoRooms = "还未设置任何考试信息";
inline constexpr const char* kNoExams = "还未设置考试的科目、时间";
inline constexpr const char* kNoRooms = "还未安排试室";
inline constexpr const char* kArrangeTitle = "开始自动排监考表";
inline constexpr const char* kArrangeQuestion = "确定开始吗？\r\n（自动排将会重置之前结果）";
inline constexpr const char* kArrangedWithConflicts = "自动排监考表已完成，但试室安排存在冲突，请检查(红色提示)";
inline constexpr const char* kArranged = "自动排监考表已完成";
inline constexpr const char* kNobodyForCell = "无法找到能在此处监考的教师。";

class Arrangement {
public:
    struct ExamInfo {
        int grade = 0, subject = 0;
        int date = 0, from = 0, to = 0;  // day number, minutes of the day
        int64_t fromAbs = 0, toAbs = 0;
    };
    struct CellInfo {
        int exam = 0;  // index into exams()
        int room = 0;
        int need = 0;
        bool marked = false;
    };

    // The cells of `plan` with an empty working state. The plan and the model
    // must outlive the arrangement and keep their shape while it lives.
    Arrangement(const InvigilationPlan& plan, const model::SchoolModel& m);

    const std::vector<ExamInfo>& exams() const { return exams_; }
    const std::vector<CellInfo>& cells() const { return cells_; }
    // Index of cell (grade, subject, room); -1 when it is no cell of the plan.
    int cellIndex(int grade, int subject, int room) const;

    // ---- working state ----------------------------------------------------
    // Every position empty, every count 0.
    void clearWork();
    // The plan's positions into the working state, except cell `except` (left
    // empty; -1 for none); counts = the plan's counts (with that cell's teachers).
    void loadWork(int except);
    int workTeacher(int cell, int p) const { return work_[cell * kMaxNeed + p]; }
    int workCount(int teacher) const { return workCount_[teacher]; }
    void setWorkCount(int teacher, int n) { workCount_[teacher] = n; }
    // Puts teacher T at position p of the cell (which must be empty); counts are the caller's.
    void put(int cell, int p, int teacher);
    // Empties position p of the cell.
    void take(int cell, int p);
    const std::vector<int>& held(int teacher) const { return held_[teacher]; }

    // Positions per available teacher, whole part (JkAvg truncated), for rule 1.
    int averageWhole() const { return avgWhole_; }
    void setAverage(int positions, int available);

    // ---- scoring ----------------------------------------------------------
    // The score of teacher T for the next free position of the cell; 0 = not allowed.
    int theRank(int cell, int teacher) const;
    // The same score by walking every exam and room and the assignments (slow; for tests).
    int theRankLiteral(int cell, int teacher) const;

private:
    bool blockedByAvoidance(int grade, int subject, int teacher) const;
    bool holdsIn(int cell, int teacher) const;

    const InvigilationPlan& plan_;
    const model::SchoolModel& m_;
    std::vector<ExamInfo> exams_;
    std::vector<CellInfo> cells_;
    std::vector<int> cellAt_;      // [exam * (rooms + 1) + room] -> cell or -1
    std::vector<int> examAt_;      // [grade * (subjects + 1) + subject] -> exam or -1
    std::vector<int> work_;        // [cell * 3 + p]
    std::vector<int> workCount_;   // [teacher]
    std::vector<std::vector<int>> held_;  // [teacher] -> cells
    // What the teacher teaches: [T * (grades + 1) + J], [T * (subjects + 1) + K],
    // [(T * (grades + 1) + J) * (subjects + 1) + K].
    std::vector<uint8_t> teachesGrade_, teachesSubject_, teachesGradeSubject_;
    std::vector<uint8_t> avoidGrade_;  // [T * (grades + 1) + J] rule 0 values 1, 3, 4, 5
    int avgWhole_ = 0;
};

struct ArrangeResult {
    int positions = 0;  // positions to fill
    int filled = 0;
    int available = 0;  // teachers in the average's divisor
    int averageWhole = 0;
    uint64_t seed = 0;
};

// Why a run cannot start ("还未设置任何考试信息", "还未设置考试的科目、时间",
// "还未安排试室"); ok when it can.
Status canArrange(const InvigilationPlan& plan);

// The automatic arrangement: fills every cell not marked, from an empty
// working state, with one generator seeded once by `seed`; the same seed gives
// the same plan. Marked cells are left as they are. `progress` (may be empty)
// is called after each subject of a grade with (done, total) subjects.
Result<ArrangeResult> arrange(InvigilationPlan& plan, const model::SchoolModel& m, uint64_t seed,
                              const std::function<void(int, int)>& progress = {});

// One row of the choice of a cell's invigilators.
struct Choice {
    int teacher = 0;
    int score = 0;
    int count = 0;     // working count (with the cell's current teachers)
    bool inCell = false;
};
// The teachers who may take the cell (score ≥ 1, best first in AQuickSort's
// order) and those of lower score now in it; refused with "无法找到能在此处监考的
// 教师。" when the best score is below 1.
Result<std::vector<Choice>> choicesFor(const InvigilationPlan& plan, const model::SchoolModel& m, int grade,
                                       int subject, int room);
// Applies a choice: the cell's positions become `teachers` in order (at most its need).
void applyChoice(InvigilationPlan& plan, int grade, int subject, int room, const std::vector<int>& teachers);

}  // namespace karvela::invigilation
