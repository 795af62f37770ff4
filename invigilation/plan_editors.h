// The small editors of a plan's inputs, as plain classes working on copies:
// exams of a grade ("设置考试科目"), rooms and the grade's needs ("选择试室"),
// the needed count of one room ("设置该试室监考人数"), the rules ("监考表规则")
// and the avoidance list ("选择科目"). Each touches the plan only in apply().
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "invigilation/invigilation_plan.h"

namespace karvela::model {
struct SchoolModel;
}

namespace karvela::invigilation {

inline constexpr const char* kNeedDate = "请先填写考试日期";
inline constexpr const char* kNeedStart = "请填写好开始时间";
inline constexpr const char* kNeedEnd = "请填写好结束时间";
inline constexpr const char* kEndBeforeStart = "“闭卷时间”反而在“开考时间”之前。请正确录入考试时间。";
inline constexpr const char* kSameForSchool = "已设一致";
inline constexpr const char* kRoomNeedsName = "请将试室名称填写完整";
inline constexpr const char* kDeleteRoomTitle = "删除试室";
inline constexpr const char* kDeleteSharedRoom =
    "有其他年级也在使用这个试室，确定删除吗？\r\n\r\n说明：试室是所有年级共用的，若只是此年级不使用该试室，教师数填0或清空就行";
inline constexpr const char* kZeroNeedHint = "提示：监考人数设为0，就表示这个年级不用到这个试室。";

class ExamsEditor {
public:
    ExamsEditor(const InvigilationPlan& plan, int grade);

    int grade() const { return grade_; }
    void setGrade(int grade) { grade_ = grade; }
    const Exam& exam(int subject) const { return copy_.exam(grade_, subject); }
    void tick(int subject, bool on) { copy_.exam(grade_, subject).has = on; }
    void tickAll(bool on);
    void setDate(int subject, int day) { copy_.exam(grade_, subject).date = day; }
    void setFrom(int subject, int minutes) { copy_.exam(grade_, subject).from = minutes; }
    void setTo(int subject, int minutes) { copy_.exam(grade_, subject).to = minutes; }
    // "设全校的“…”均为此考试时间": this grade's date and times of the subject go to
    // every grade; ticks stay as they are. Returns "已设一致".
    std::string sameForWholeSchool(int subject);
    // "复制考试时间" / "粘贴考试时间" (paste only once something was copied).
    void copyTimes(int subject);
    bool canPaste() const { return copied_.has_value(); }
    void pasteTimes(int subject);
    // The first exam (grade, then subject order) without date, start or end, or
    // ending before it starts: the editor shows that grade and subject and the
    // refusal carries the message. Equal start and end pass.
    Status validate();
    int failedSubject() const { return failedSubject_; }
    // validate(), then the exams go into the plan.
    Status apply(InvigilationPlan& plan);

private:
    InvigilationPlan copy_;
    int grade_;
    int failedSubject_ = 0;
    std::optional<Exam> copied_;
};

class RoomsEditor {
public:
    RoomsEditor(const InvigilationPlan& plan, int grade);

    int rows() const { return copy_.roomCount(); }
    const std::string& name(int room) const { return copy_.room(room).name; }
    // This grade's need of the room; 0 shows as empty.
    int count(int room) const { return copy_.need(grade_, room); }
    void setName(int room, const std::string& name) { copy_.room(room).name = name; }
    // The count box: sets the room's default and this grade's need, above 3 as 3.
    void setCount(int room, int n);
    // "添加": a room with an empty name, default 1, this grade's need 1; its number (0 when full).
    int add();
    // Whether deleting asks first ("有其他年级也在使用这个试室…").
    bool deleteAsks(int room) const { return copy_.roomUsedByOtherGrade(grade_, room); }
    // Deletes the room; later rooms move down with their needs and positions.
    // Returns the row selected afterwards (0 when none is left).
    int remove(int room);
    // Refused with "请将试室名称填写完整" (failedRoom() tells which) while a room has no name.
    Status apply(InvigilationPlan& plan);
    int failedRoom() const { return failedRoom_; }
    // The grade list's room text for the copy.
    std::string roomsText() const;

private:
    InvigilationPlan copy_;
    int grade_;
    int failedRoom_ = 0;
};

// The needed-count box: 0..3 (values outside are brought inside).
int boundedNeed(int n);

class RulesEditor {
public:
    explicit RulesEditor(const InvigilationPlan& plan) : rules_(plan.rules) {}
    int avoidance() const { return rules_[0]; }
    bool ticked(int rule) const { return rules_[rule] != 0; }
    // Choosing value 1 unticks rules 6 and 8; 2 unticks 2 and 8; 3 and 5 untick 8.
    void chooseAvoidance(int value);
    void tick(int rule, bool on) { rules_[rule] = on ? 1 : 0; }
    // "恢复默认值": value 3, rule 1 ticked, rules 2..8 unticked.
    void restoreDefaults();
    void apply(InvigilationPlan& plan) const { plan.rules = rules_; }
    const std::array<int, 9>& rules() const { return rules_; }

private:
    std::array<int, 9> rules_;
};

class AvoidanceList {
public:
    explicit AvoidanceList(const InvigilationPlan& plan) : ticks_(plan.avoid) {}
    bool ticked(int subject) const { return ticks_[subject]; }
    void toggle(int subject) { ticks_[subject] = !ticks_[subject]; }
    void tickAll(bool on);
    // "查找": the next subject after `from` (wrapping) whose name contains `text`; 0 when none.
    int find(const model::SchoolModel& m, const std::string& text, int from) const;
    void apply(InvigilationPlan& plan) const { plan.avoid = ticks_; }

private:
    std::vector<bool> ticks_;
};

}  // namespace karvela::invigilation
