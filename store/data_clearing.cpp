/*
 * Runs the home page's clear commands and builds a new, emptied data file from an existing one.
 * clearData looks up the statements for a ClearKind and runs them in one transaction.
 * createEmptyDataFileFrom works on a temporary file beside the target: copy, restore the SQLite
 * header, open, upgrade, delete the school's rows, sign again and rename. Any failure removes the
 * temporary file.
 */
#include "store/data_clearing.h"

#include <vector>

#include "store/data_file.h"
#include "store/database.h"
#include "store/file_ops.h"
#include "store/schema.h"
#include "store/school_rows.h"

namespace karvela::store {

namespace {

// Timetable unlocks teachers and classes before it deletes the lessons. An unknown kind gives no
// statements, so clearData then runs an empty transaction.
std::vector<const char*> statementsFor(ClearKind kind) {
    switch (kind) {
        case ClearKind::Classes: return {"DELETE FROM jibd"};
        case ClearKind::Periods: return {"DELETE FROM gudinbd", "DELETE FROM publictimebd", "DELETE FROM timebd"};
        case ClearKind::Subjects: return {"DELETE FROM kemubd"};
        case ClearKind::Teachers: return {"DELETE FROM teabd"};
        case ClearKind::Timetable:
            return {"UPDATE teabd SET islock=0", "UPDATE banbd SET islock=0", "DELETE FROM kechenbd"};
    }
    return {};
}

}  // namespace

Status clearData(Database& db, ClearKind kind) {
    return db.transaction([&] {
        for (const char* sql : statementsFor(kind)) db.execScript(sql);
    });
}

Status createEmptyDataFileFrom(const std::string& source, const std::string& path, Database* sourceConnection) {
    const std::string temp = temporaryPathBeside(path, "new");
    auto fail = [&](Status st) {
        removeTemporaryDatabase(temp);
        return st;
    };
    if (Status st = copyDataFile(source, temp, sourceConnection); !st) return fail(st);
    // copyDataFile leaves the copy signed, so it gets the plain SQLite header back before a
    // ReadWrite connection opens it.
    if (Status st = uncrypMDB(temp); !st) return fail(st);
    {
        // The connection lives in this block and is closed before the header is signed again.
        auto opened = Database::open(temp, Database::Mode::ReadWrite);
        if (!opened) return fail(opened.status());
        Database& db = **opened;
        int step = 0;
        // The copy is upgraded before it is emptied, so the new file has the current schema.
        if (Status st = upgradeSchema(db, step); !st) return fail(st);
        Status st = db.transaction([&] {
            for (const char* table : {"jibd", "daybd", "teabd", "kemubd", "jieshu", "PrintSetting", "userbd"})
                db.execScript(std::string("DELETE FROM ") + table);
            // The new file has no timetable, so no run stored one.
            db.exec("DELETE FROM setting WHERE setName=?1", kLastRunSetting);
        });
        if (!st) return fail(st);
    }
    if (Status st = encrypMDB(temp); !st) return fail(st);
    if (Status st = renameDurably(temp, path); !st) return fail(st);
    return Status::ok();
}

}  // namespace karvela::store
