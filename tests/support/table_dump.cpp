/*
 * Lists the tables from sqlite_master by name, then writes each one as a [name] header followed by
 * its rows. Two files therefore give equal text only when their contents match.
 */
#include "support/table_dump.h"

#include <algorithm>
#include <vector>

#include "store/database.h"

namespace karvela::test {

std::string dumpTables(store::Database& db) {
    std::vector<std::string> tables;
    {
        auto st = db.prepare("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name");
        while (st.next()) tables.push_back(st.text(0));
    }
    std::string out;
    for (const auto& table : tables) {
        out += "[" + table + "]\n";
        auto st = db.prepare("SELECT * FROM " + store::quoteIdentifier(table));
        std::vector<std::string> rows;
        while (st.next()) {
            std::string row;
            // Each value ends with |, so a row (1, NULL, 'x') becomes "1|NULL|x|".
            for (int c = 0; c < st.columnCount(); ++c) row += (st.isNull(c) ? "NULL" : st.text(c)) + "|";
            rows.push_back(row);
        }
        // Sorted, so that the text does not depend on the storage order.
        std::sort(rows.begin(), rows.end());
        for (const auto& row : rows) out += row + "\n";
    }
    return out;
}

}  // namespace karvela::test
