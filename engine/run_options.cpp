/*
 * Maps the run strength to one of four constant rows, and reads and writes run options as PaiOpt
 * rows. Only items 2..5 are used; reading leaves other items untouched, and any value other than
 * the listed ones falls to the last choice.
 */
#include "engine/run_options.h"

#include <algorithm>

#include "store/database.h"

namespace karvela::engine {

StrengthConstants strengthConstants(int PaiStrength) {
    static const StrengthConstants table[4] = {
        {500, 20000, 1000, 50},
        {2000, 30000, 1500, 80},
        {6000, 40000, 2000, 100},
        {6000, 50000, 2000, 150},
    };
    // A strength below 0 or above 3 is clamped, so 7 selects the last row.
    return table[std::clamp(PaiStrength, 0, 3)];
}

void readPaiOpt(store::Database& db, RunOptions& options) {
    auto st = db.prepare("SELECT PaiItm, ItmVar FROM PaiOpt");
    while (st.next()) {
        const int64_t item = st.integer(0), value = st.integer(1);
        switch (item) {
            case 2: options.JdyzMode = value == 1 ? 1 : 2; break;
            case 3: options.NoonMode = value == 1 ? 1 : value == 2 ? 2 : 3; break;
            case 4: options.LianMode = value == 1 ? 1 : value == 2 ? 2 : 3; break;
            case 5: options.LunchMode = value == 1 ? 1 : 2; break;
            default: break;
        }
    }
}

void writePaiOpt(store::Database& db, const RunOptions& o) {
    // Every PaiOpt row is removed first, so items other than 2..5 do not survive a write.
    db.exec("DELETE FROM PaiOpt");
    const int values[4] = {o.JdyzMode == 1 ? 1 : 2, o.NoonMode == 1 ? 1 : o.NoonMode == 2 ? 2 : 3,
                           o.LianMode == 1 ? 1 : o.LianMode == 2 ? 2 : 3, o.LunchMode == 1 ? 1 : 2};
    auto st = db.prepare("INSERT INTO PaiOpt(PaiItm, ItmVar) VALUES(?1, ?2)");
    for (int i = 0; i < 4; ++i) {
        // Item ids 2..5 are bound with the normalized values; reset prepares the statement for the
        // next row.
        st.bindAll(i + 2, values[i]).run();
        st.reset();
    }
}

}  // namespace karvela::engine
