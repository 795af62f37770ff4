// ConditionEditor: the custom scheduling conditions as the window "自定义排课条件"
// and the condition list edit them: counting rules (PaiOptJie, PaiOptDay),
// teacher pairs (teaman/teawife), same-day and neighbour subject pairs
// (KemuXorBd, KemuNearBd). What it writes is exactly what LoadMyPaiOpt reads:
// 1. a whole-school row has BanId NULL (the relations refuse 0);
// 2. a subject pair sits at an odd id i and i + 1 with i + 1 <= 400;
// 3. a teacher is in at most one teacher pair (the engine keeps one partner);
// 4. every save and every delete is one transaction; a refused save writes nothing
//    and an edited condition keeps its old rows until the new ones are written.
#pragma once

#include <string>
#include <vector>

#include "common/result.h"

namespace karvela::store {
class Database;
}
namespace karvela::model {
struct SchoolModel;
}
namespace karvela::session {
class Session;
}

namespace karvela::conditions {

// The dialog's five tabs, in their order.
enum class ConditionKind { Period = 0, Day = 1, TeacherPair = 2, SameDay = 3, NotBefore = 4 };

// The count combos ("固定为", "最多为", "最少为", "不排"), in their order.
enum class CountKind { Exact = 0, AtMost = 1, AtLeast = 2, Never = 3 };

// theNum of a count: exactly n -> n, at most n -> -n, at least n -> 1000 + n, never -> 1000.
int encodeCount(CountKind kind, int n);
// The reverse; n is 0 for "never". A value outside the four forms reads as exactly n.
void decodeCount(int theNum, CountKind& kind, int& n);

// The objects of a counting rule, as "选择对象" picks them: subjects in the whole
// school or in some classes, or teachers. Ids ascending, without repeats.
struct RuleObjects {
    bool wholeSchool = false;
    std::vector<int> classes, subjects, teachers;
    bool empty() const { return subjects.empty() && teachers.empty(); }
    bool operator==(const RuleObjects&) const = default;
};

// The object text of the dialog's object labels without "  对象：": "各班的" or the
// classes joined with "、" and "的", then the subjects joined with "、"; the teachers
// joined with "、". Empty when nothing is picked.
std::string objectText(const model::SchoolModel& m, const RuleObjects& objects);

// "确定" of "选择对象": on the subject tab the checked classes ("全校" meaning every
// class) and subjects, refused with "请选择班级" / "请选择科目" when either is
// missing; on the teacher tab the checked teachers ("请选择教师" when none), which
// replace any subjects. Ids are sorted and made unique.
Result<RuleObjects> pickedObjects(bool teacherTab, bool wholeSchool, std::vector<int> classes,
                                  std::vector<int> subjects, std::vector<int> teachers);

// The dialog's working state. Period tab: placeIndex is the index of "上午", "下午",
// "晚上", then the periods of the day (index i >= 3 is period i - 2). Day tab:
// weekday 0 is "每天", else a taught weekday 1..7. Pair tabs: two ids, 0 unpicked.
struct ConditionForm {
    ConditionKind kind = ConditionKind::Day;
    RuleObjects objects;
    int placeIndex = 0;
    CountKind periodCount = CountKind::AtMost;
    int periodNum = 1;
    int weekday = 0;
    CountKind dayCount = CountKind::AtMost;
    int dayNum = 1;
    int tea1 = 0, tea2 = 0;
    int sameDay1 = 0, sameDay2 = 0;
    int near1 = 0, near2 = 0;
    // The key of the condition being edited; empty for a new one.
    std::string editing;
    bool operator==(const ConditionForm&) const = default;
};

// One entry of the condition list: its caption, key ("Jie3", "Day1", "Tea2",
// "Kmd5", "Kmn1") and kind (the image).
struct ConditionEntry {
    std::string caption, key;
    ConditionKind kind = ConditionKind::Period;
    bool operator==(const ConditionEntry&) const = default;
};

// Messages of the dialog.
inline constexpr const char* kNoObject = "未选择要限制的对象，请点击“对象”选择";
inline constexpr const char* kEveryDayNever = "您设置了“每天都不排”，这明显不合逻辑，请查正。";
inline constexpr const char* kChooseTwoTeachers = "请选择两位教师";
inline constexpr const char* kChooseTwoSubjects = "请选择两个科目";
inline constexpr const char* kSameTeacher = "教师互斥必须是不同的教师";
inline constexpr const char* kSameSubject = "请选择两个不同的科目";
inline constexpr const char* kConditionGone = "要编辑的排课条件已不存在，请重新打开条件列表。";
// Subject pairs live at ids 1..400: 200 pairs of each kind at most.
inline constexpr int kMaxSubjectPairs = 200;

// The count part of a caption: "不排", "最多上" + n + "次" (day rules "节"), "固定上…", "最少上…".
std::string countWords(CountKind kind, int n, bool dayRule);

// The five fixed texts and the combos' items.
std::vector<std::string> placeItems(const model::SchoolModel& m);  // "上午", "下午", "晚上", JieName...
std::vector<std::string> periodCountItems();                       // "固定为", "最多为", "最少为", "不排"
std::vector<std::string> dayCountItems();                          // "固定排", "最多排", "最少排", "不排"
std::vector<int> dayItemsWeekdays(const model::SchoolModel& m);    // 0 ("每天"), then the taught weekdays
inline constexpr int kMaxPeriodCount = 25;

class ConditionEditor {
public:
    // Works on the session's open file and loaded model.
    explicit ConditionEditor(session::Session& session);

    // The list in its order: teacher pairs, same-day pairs, neighbour pairs,
    // period rules (one per OptId), day rules. Only what the engine reads is listed:
    // a subject pair whose partner row is missing or whose ids pass 400 is not.
    std::vector<ConditionEntry> list() const;

    // The dialog filled with the stored condition `key` (editing set to it);
    // refused with kConditionGone when the key names nothing stored.
    Result<ConditionForm> LoadPaiOpt(const std::string& key) const;

    // Checks the form as "确定" does, without writing: the viewer refusal, the
    // messages of the visible tab, then that the edited condition is still stored
    // (kConditionGone). Ok when it would be saved. Throws store::DatabaseError.
    Status validate(const ConditionForm& form) const;

    // "确定": validate, then in one transaction delete the edited condition (if any)
    // and write the new one under the smallest free id. Returns the new key.
    Result<std::string> save(const ConditionForm& form);

    // "删除": removes every condition named, in one transaction. Unknown keys are
    // refused (nothing removed).
    Status remove(const std::vector<std::string>& keys);

    // The caption a stored condition gets in the list ("" when the key names nothing).
    std::string captionOf(const std::string& key) const;

private:
    // The messages of the visible tab (validate without the viewer and key checks).
    Status checkForm(const ConditionForm& form) const;

    session::Session& session_;
};

}  // namespace karvela::conditions
