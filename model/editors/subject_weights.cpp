/*
 * Reads and writes each saved subject's weight, kept in kemubd.kemuqz as a whole number of tenths.
 * load turns every stored value into display text, with a null value read as 10, so as weight 1.
 * toTenths parses typed text back into tenths. store checks every entry with toTenths before it
 * writes anything, then updates all rows in one transaction.
 */
#include "model/editors/subject_weights.h"

#include <algorithm>

#include "common/text.h"
#include "model/editors/editor_save.h"
#include "store/database.h"

namespace karvela::model {

std::vector<SubjectWeight> SubjectWeights::load(store::Database& db) {
    std::vector<SubjectWeight> out;
    auto st = db.prepare("SELECT kemuid, kemuname, kemuqz FROM kemubd ORDER BY kemuid");
    while (st.next())
        out.push_back({static_cast<int>(st.integer(0)), st.text(1),
                       formatTenths(st.isNull(2) ? 10 : static_cast<int>(st.integer(2)))});
    return out;
}

int SubjectWeights::toTenths(const std::string& weight) {
    const std::string t = trim(weight);
    const auto dot = t.find('.');
    const std::string whole = t.substr(0, dot);
    const std::string frac = dot == std::string::npos ? std::string() : t.substr(dot + 1);
    auto digits = [](const std::string& s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // The digits lambda is true for an empty string, so "5." and ".5" get through, while "." and
    // "" are refused. Capping the whole part at six digits keeps value * 10 well inside int.
    if ((whole.empty() && frac.empty()) || !digits(whole) || !digits(frac) || whole.size() > 6) return -1;
    // Rounded down: the first decimal is the tenths, the rest is dropped.
    const int value = whole.empty() ? 0 : std::stoi(whole);
    // Only the first decimal counts: "1.57" gives 1*10+5 = 15, ".5" gives 0*10+5 = 5, and "2."
    // gives 20.
    return value * 10 + (frac.empty() ? 0 : frac[0] - '0');
}

Status SubjectWeights::store(store::Database& db, const std::vector<SubjectWeight>& weights) {
    // Every weight is checked before the transaction opens, so one bad entry leaves kemubd
    // untouched.
    for (const auto& w : weights)
        if (toTenths(w.weight) < 0) return refuse("请将“权重”请录为数值（" + w.name + "）");
    const Status saved = saveInTransaction(db, [&] {
        for (const auto& w : weights)
            db.exec("UPDATE kemubd SET kemuqz=?1 WHERE kemuid=?2", toTenths(w.weight), w.kemuid);
    });
    if (!saved) return refuse(saved.message(), Severity::Error);
    return Status::ok();
}

}  // namespace karvela::model
