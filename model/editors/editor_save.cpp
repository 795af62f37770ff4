#include "model/editors/editor_save.h"

#include "model/school_loader.h"
#include "model/school_model.h"
#include "store/database.h"

namespace karvela::model {

Status saveInTransaction(store::Database& db, const std::function<void()>& body) {
    const Status st = db.transaction(body);
    if (st) return st;
    return refuse("保存失败，数据没有改动。\n(" + st.message() + ")");
}

Status reloadModel(store::Database& db, SchoolModel& model) {
    try {
        actLoadTeaDataExecute(db, model);
        return Status::ok();
    } catch (const std::exception& e) {
        return refuse(e.what());
    }
}

}  // namespace karvela::model
