// The database side of the home page's clear commands and of a new data file
// made from an existing one. Both rely on the file's relations: deleting a
// grade, subject or teacher row cascades to everything that depends on it.
#pragma once

#include <string>

#include "common/result.h"

namespace karvela::store {

class Database;

enum class ClearKind {
    Classes,    // grades, and with them classes, their periods, assignments and lessons
    Periods,    // fixed non-teaching slots, public activities, period times
    Subjects,   // subjects, and with them assignments and lessons
    Teachers,   // teachers, and with them their lessons
    Timetable,  // every lesson; classes and teachers are unlocked
};

// Clears one kind of data in one transaction; the caller reloads what it shows.
Status clearData(Database& db, ClearKind kind);

// Writes a new data file at `path` from `source`: a consistent copy, upgraded,
// emptied of the school's own data (days, grades, teachers, subjects, periods,
// print settings, users, the time of the last run), signed, and renamed into
// place. `sourceConnection` is this process's connection to `source`, if any.
// Nothing is left at `path` or beside it when it fails.
Status createEmptyDataFileFrom(const std::string& source, const std::string& path,
                               Database* sourceConnection = nullptr);

}  // namespace karvela::store
