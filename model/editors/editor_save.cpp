#include "model/editors/editor_save.h"

#include "common/prompter.h"
#include "model/school_loader.h"
#include "model/school_model.h"
#include "store/database.h"

namespace karvela::model {

bool saveInTransaction(store::Database& db, Prompter& prompter, const std::function<void()>& body) {
    const Status st = db.transaction(body);
    if (st) return true;
    prompter.inform(kMessageTitle, "保存失败，数据没有改动。\n(" + st.message() + ")", Severity::Error);
    return false;
}

bool reloadModel(store::Database& db, SchoolModel& model, Prompter& prompter) {
    try {
        actLoadTeaDataExecute(db, model);
        return true;
    } catch (const std::exception& e) {
        prompter.inform(kMessageTitle, e.what(), Severity::Error);
        return false;
    }
}

}  // namespace karvela::model
