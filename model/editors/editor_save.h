// What every basic-data editor's save shares: the statements run in one
// transaction, a failure is shown through the Prompter and leaves the file as
// it was, and after a save the school model is rebuilt through the loader chain.
#pragma once

#include <functional>
#include <string>

namespace karvela {
class Prompter;
}
namespace karvela::store {
class Database;
}

namespace karvela::model {

struct SchoolModel;

inline constexpr const char* kMessageTitle = "提示";
inline constexpr const char* kSaveDone = "保存完成";

// Runs `body` as one transaction. When any statement fails the transaction is
// rolled back, the error is shown and the answer is false; the file is then
// exactly as it was before.
bool saveInTransaction(store::Database& db, Prompter& prompter, const std::function<void()>& body);

// Rebuilds the whole model (actLoadTeaDataExecute). A database error is shown and
// answered with false; the model is then incomplete until the next load.
bool reloadModel(store::Database& db, SchoolModel& model, Prompter& prompter);

}  // namespace karvela::model
