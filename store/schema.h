// The data file's schema: the base tables every data file has, and the upgrade
// that brings any data file (old or freshly created from the base schema) to the
// current layout. The upgrade runs each time a file is opened and changes
// nothing on an up-to-date file.
#pragma once

#include "common/result.h"

namespace karvela::store {

class Database;

// Creates the base tables (empty) on a new, empty database.
Status createBaseSchema(Database& db);

// Checks, without writing, that every base table is there with every column
// of the base schema (names compared without regard to case; columns the
// upgrade adds are the upgrade's business). Refused with one message naming the
// table, and the column when only a column is missing or was renamed.
Status checkBaseTables(Database& db);

// The load-step markers the upgrade passes; `loadStep` holds the last one reached
// when a statement fails, for the "in use" message.
namespace upgrade_marker {
inline constexpr int kKemujieshuOpened = 11, kKemujieshuChecked = 12, kKechenbdOpened = 13,
                     kKechenbdChecked = 14, kTemporaryTimetables = 15, kInvigilation = 16, kGroups = 17,
                     kSubjectColours = 21922;
}

// Runs the schema upgrade in one transaction: either every step applies or none.
// A file that fails checkBaseTables is refused with its message before
// anything is changed.
// Its last step gives grades, classes, subjects and teachers the ids 1..n in the
// order of their old ids when they have gaps, and carries the new ids into every
// table that refers to them; a file with an id that is not a positive integer is
// refused with a message naming the kind of row.
// Then the condition tables (PaiOptJie, PaiOptDay) get cascading relations to
// subjects, classes and teachers: 0 or an empty text in KeId, BanId or TeaId
// ("none"; for a class "every class") becomes NULL first, and rows naming an id
// that does not exist are deleted.
// Period counts of older files (a non-integer kemujieshu.jieshu) are converted
// to tenths exactly once, because the conversion and the column's new type are
// committed together.
Status upgradeSchema(Database& db, int& loadStep);

}  // namespace karvela::store
