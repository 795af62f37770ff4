// The repair that keeps combined classes ("合班课") and the stored timetable
// consistent after classes, subjects or assignments changed. The classes and
// subject editors call ClearErrHeban inside their save transaction; the
// combined-class editor builds its window on the same group tables.
//
// A valid group has at least two members, one teacher and one subject, equal
// period counts and whole periods only; ClearErrHeban dissolves members that
// break this, and removes lessons a teacher would give twice in one slot
// outside a group.
#pragma once

#include "model/heban_groups.h"

namespace karvela::store {
class Database;
}

namespace karvela::model {

// Dissolves invalid group members, then deletes the lessons a teacher has twice in
// one slot when one of them does not belong to a group of that teacher and subject
// (they go back to the parking area). Runs inside the caller's transaction; throws
// store::DatabaseError. Returns true when anything changed; the caller then shows
// kHebanBrokenMessage.
bool ClearErrHeban(store::Database& db);

// Sets heban to 0 on every group that has a single member. Runs inside the
// caller's transaction; throws store::DatabaseError. True when a group went.
bool CheckHeban(store::Database& db);

inline constexpr const char* kHebanBrokenMessage = "因课程节数改变，一些相关的合班课被拆散放回暂放区。";

}  // namespace karvela::model
