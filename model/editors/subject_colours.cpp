/*
 * Reads and writes each subject's colour in KemuColor. load pairs every subject with its largest
 * stored value, and store replaces the whole table with one row for each coloured subject.
 */
#include "model/editors/subject_colours.h"

#include <algorithm>

#include "model/editors/editor_save.h"
#include "store/database.h"

namespace karvela::model {

std::vector<SubjectColour> SubjectColours::load(store::Database& db) {
    std::vector<SubjectColour> out;
    // A subject with more than one row (only a hand-edited file has them) takes
    // the largest value.
    auto st = db.prepare(
        "SELECT kemuid, kemuname, (SELECT max(KemuColor) FROM KemuColor WHERE KemuColor.KemuId=kemubd.kemuid)"
        " FROM kemubd ORDER BY kemuid");
    while (st.next()) {
        const int64_t colour = st.integer(2);
        // A stored value of 0 or less is kept in the result as 0.
        out.push_back({static_cast<int>(st.integer(0)), st.text(1), colour > 0 ? colour : 0});
    }
    return out;
}

bool SubjectColours::allBlackAndWhite(bool colouredTimetables, const std::vector<SubjectColour>& colours) {
    // True only when coloured timetables are on; an empty subject list also counts as all black
    // and white.
    return colouredTimetables &&
           std::none_of(colours.begin(), colours.end(), [](const SubjectColour& c) { return c.colour > 0; });
}

Status SubjectColours::store(store::Database& db, const std::vector<SubjectColour>& colours) {
    const Status saved = saveInTransaction(db, [&] {
        db.exec("DELETE FROM KemuColor");
        for (const auto& c : colours)
            if (c.colour > 0) db.exec("INSERT INTO KemuColor(KemuId, KemuColor) VALUES(?1, ?2)", c.kemuid, c.colour);
    });
    if (!saved) return refuse(saved.message(), Severity::Error);
    return Status::ok();
}

}  // namespace karvela::model
