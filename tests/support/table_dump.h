// dumpTables: every row of every table of a data file as one text, in a fixed
// order, so a test can check that a refused or failed save left the file
// exactly as it was.
#pragma once

#include <string>

namespace karvela::store {
class Database;
}

namespace karvela::test {

std::string dumpTables(store::Database& db);

}  // namespace karvela::test
