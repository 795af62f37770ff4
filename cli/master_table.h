// karvela-cli timetable FILE --master [--teachers] [--json]: the master
// timetable (one row per class) or the master assignment table (one row per
// teacher) as the timetable tabs draw them. It only reads.
#pragma once

#include "cli/command.h"

namespace karvela::cli {

int runMasterTable(const Args& args);

}  // namespace karvela::cli
