// What every basic-data editor's save shares: the statements run in one
// transaction, a failure comes back as a refusal and leaves the file as it was,
// a save that would remove placed lessons asks first, and after a save the
// school model is rebuilt through the loader chain. The window shows the outcome
// (showSaveOutcome in editors/ui/): the notices, then "保存完成", or the refusal.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/prompter.h"
#include "common/result.h"

namespace karvela::store {
class Database;
}

namespace karvela::model {

struct SchoolModel;

inline constexpr const char* kMessageTitle = "提示";
inline constexpr const char* kSaveDone = "保存完成";

// Something a save that went through still has to tell the user, before "保存完成".
struct SaveNotice {
    std::string text;
    Severity severity = Severity::Information;
    bool operator==(const SaveNotice&) const = default;
};

// A save: the notices of one that went through, or the refusal with its message.
// An empty refusal message means the user cancelled a question: nothing to show.
using SaveOutcome = Result<std::vector<SaveNotice>>;

// Runs `body` as one transaction. When any statement fails the transaction is
// rolled back and the refusal reads "保存失败，数据没有改动。\n(<the error>)"; the
// file is then exactly as it was before.
Status saveInTransaction(store::Database& db, const std::function<void()>& body);

// How many placed lessons (rows of kechenbd) running `body` would remove, the
// rows its deletes cascade to included. `body` runs in a transaction that is
// always rolled back: the file is left as it was. A failing statement is the
// refusal, worded as saveInTransaction words it.
Result<int64_t> lessonsRemovedBy(store::Database& db, const std::function<void()>& body);

// The question asked before a save removes `count` placed lessons.
inline constexpr const char* kLessonsRemovedTitle = "请慎重";
std::string lessonsRemovedQuestion(int64_t count);

// The save of every editor: when the timetable holds lessons, first counts
// those `body` would remove (lessonsRemovedBy) and, when any would go, asks
// lessonsRemovedQuestion with "取消" the default; "取消" is a cancel (a refusal
// without message) and nothing is written. Then saveInTransaction.
Status saveAskingBeforeRemoval(store::Database& db, Prompter& prompter, const std::function<void()>& body);

// Rebuilds the whole model (actLoadTeaDataExecute). A database error is the
// refusal's message; the model is then incomplete until the next load.
Status reloadModel(store::Database& db, SchoolModel& model);

}  // namespace karvela::model
