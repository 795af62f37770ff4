/*
 * Wraps every editor save in the database's transaction helpers. saveAskingBeforeRemoval first
 * runs the body in a rolled-back trial to count the lost kechenbd rows, asks only when that count
 * is positive, then runs the same body again for real through saveInTransaction. reloadModel is
 * the separate step that rebuilds the model afterwards.
 */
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

Result<int64_t> lessonsRemovedBy(store::Database& db, const std::function<void()>& body) {
    int64_t removed = 0;
    const Status st = db.trial([&] {
        const int64_t before = db.rowCount("kechenbd");
        body();
        // The editors never add lessons: what is missing was removed.
        removed = before - db.rowCount("kechenbd");
    });
    if (!st) return refuse("保存失败，数据没有改动。\n(" + st.message() + ")");
    return removed;
}

std::string lessonsRemovedQuestion(int64_t count) {
    return "保存将删除课程表中已排好的" + std::to_string(count) + "节课，删除后无法恢复。\n是否继续保存？";
}

Status saveAskingBeforeRemoval(store::Database& db, Prompter& prompter, const std::function<void()>& body) {
    // With an empty timetable nothing can be removed, so the trial run and the question are both
    // skipped.
    if (db.rowCount("kechenbd") > 0) {
        const Result<int64_t> removed = lessonsRemovedBy(db, body);
        if (!removed) return removed.status();
        if (*removed > 0 && prompter.ask(kLessonsRemovedTitle, lessonsRemovedQuestion(*removed),
                                         {Button::Ok, Button::Cancel}, Button::Cancel) != Button::Ok)
            return cancelledByUser();
    }
    return saveInTransaction(db, body);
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
