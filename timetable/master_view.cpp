/*
 * Builds the two whole-school grids from a TimetableState: one row per class for the master
 * timetable and one row per teacher for the master assignment table. Each row builder walks slots
 * 1 to S. It fills each cell's text from the first and second working positions of that slot, then
 * picks font and background from the master_colours constants. Class rows also mark fixed periods,
 * locks and draggability, and then let HighlightColours override the background. HighlightColours
 * keeps its ring position in next_ between toggles.
 */
#include "timetable/master_view.h"

namespace karvela::timetable {

namespace {

using namespace master_colours;

// Ids outside 1 to full.size()-1 give empty text, so id 0 or a negative id shows nothing. The
// short name is used only when short names are wanted and that entry exists and is non-empty.
std::string nameOf(const std::vector<std::string>& full, const std::vector<std::string>& shortNames, int id,
                   bool fullNames) {
    if (id < 1 || id >= static_cast<int>(full.size())) return {};
    if (!fullNames && id < static_cast<int>(shortNames.size()) && !shortNames[id].empty()) return shortNames[id];
    return full[id];
}

// K + sep + T with both options, K or T with one, nothing with none.
std::string joined(const std::string& k, const std::string& t, bool showK, bool showT, const char* sep) {
    if (showK && showT) return k + sep + t;
    if (showK) return k;
    if (showT) return t;
    return {};
}

}  // namespace

void HighlightColours::clear() {
    subjects_.clear();
    teachers_.clear();
    next_ = 0;
}

bool HighlightColours::toggle(std::vector<uint32_t>& v, int id) {
    if (id < 0) return false;
    // Grows the vector with zeros so any non-negative id can be toggled; a zero entry means "no
    // colour".
    if (id >= static_cast<int>(v.size())) v.resize(static_cast<std::size_t>(id) + 1, 0);
    if (v[id] != 0) {
        v[id] = 0;
        return false;
    }
    // next_ advances only when a colour is handed out, and removing a colour never steps it back.
    // With ten ring entries, the eleventh colour set reuses the first.
    v[id] = kRingBgr[static_cast<std::size_t>(next_)];
    next_ = (next_ + 1) % static_cast<int>(kRingBgr.size());
    return true;
}

MasterRow ReShowKbAll_B(const TimetableState& s, int b, const MasterOptions& o, const HighlightColours& h) {
    const model::SchoolModel& m = s.model();
    MasterRow row;
    row.id = b;
    row.name = b >= 1 && b < static_cast<int>(m.BanName.size()) ? m.BanName[b] : std::string();
    row.locked = s.BanLocked(b);
    row.cells.resize(static_cast<std::size_t>(s.S()));
    auto K = [&](int32_t r) { return nameOf(m.KemuName, m.KemuName2, m.RenkeKe[r], o.fullNames); };
    auto T = [&](int32_t r) { return nameOf(m.TeaName, m.TeaName2, m.RenkeTea[r], o.fullNames); };
    for (int J = 1; J <= s.S(); ++J) {
        MasterCell& c = row.cells[J - 1];
        c.J = J;
        const std::string& fixed = m.GudinKe(b, J);
        // A fixed period gets no lesson positions and stays non-draggable. Its text is blank for
        // "无课".
        if (!fixed.empty()) {
            c.fixed = true;
            c.text = fixed == "无课" ? std::string() : fixed;
            c.font = kFixedFont;
            c.background = row.locked ? kLocked : kFixed;
            continue;
        }
        const int32_t a = s.first(b, J), x = s.second(b, J);
        c.first = a;
        c.second = x;
        c.font = spreadsheet::kBlack;
        // A second position other than kNone marks a split slot. The text is the first half, a
        // line break, then the second half. A missing first half still leaves the leading break,
        // so the second half stays on the lower line.
        if (x != kNone) {
            c.text = (a >= 0 ? joined(K(a), T(a), o.showSubject, o.showTeacher, " ") : std::string()) + "\n";
            if (x >= 0) c.text += joined(K(x), T(x), o.showSubject, o.showTeacher, " ");
        } else if (a >= 0) {
            c.text = joined(K(a), T(a), o.showSubject, o.showTeacher, "\n");
        }
        // The first half decides lock and highlight when present; otherwise the second half does.
        const int32_t lesson = a >= 0 ? a : x;
        // JieToNoon 2 gives the afternoon shade; every other value gives the morning/evening
        // shade.
        c.background = m.JieToNoon[J] == 2 ? kAfternoon : kMorningEvening;
        // An empty slot is never draggable and shows the locked colour only when the class itself
        // is locked.
        if (lesson < 0) {
            if (row.locked) c.background = kLocked;
            continue;
        }
        c.draggable = true;
        if (row.locked || s.TeaLocked(m.RenkeTea[lesson])) {
            c.background = kLocked;
            c.draggable = false;
        }
        // Highlights are applied after the lock test, so they cover the locked colour while
        // draggable stays false. The subject is checked last, so a subject highlight wins over a
        // teacher highlight.
        if (const uint32_t tea = h.teacher(m.RenkeTea[lesson])) c.background = Color::fromBgr(tea);
        if (const uint32_t ke = h.subject(m.RenkeKe[lesson])) c.background = Color::fromBgr(ke);
    }
    return row;
}

std::vector<MasterRow> masterTimetable(const TimetableState& s, const MasterOptions& o, const HighlightColours& h) {
    std::vector<MasterRow> rows;
    rows.reserve(static_cast<std::size_t>(s.classes()));
    for (int b = 1; b <= s.classes(); ++b) rows.push_back(ReShowKbAll_B(s, b, o, h));
    return rows;
}

MasterRow ReShowKbRk_T(const TimetableState& s, int t, const AssignmentOptions& o) {
    const model::SchoolModel& m = s.model();
    MasterRow row;
    row.id = t;
    row.name = t >= 1 && t < static_cast<int>(m.TeaName.size()) ? m.TeaName[t] : std::string();
    row.locked = s.TeaLocked(t);
    row.cells.resize(static_cast<std::size_t>(s.S()));
    auto K = [&](int32_t r) { return nameOf(m.KemuName, m.KemuName2, m.RenkeKe[r], true); };
    // A combined lesson names only the class of the assignment itself.
    auto B = [&](int32_t r) { return nameOf(m.BanName, m.BanName, m.RenkeBan[r], true); };
    for (int J = 1; J <= s.S(); ++J) {
        MasterCell& c = row.cells[J - 1];
        c.J = J;
        const int32_t a = s.teacherFirst(t, J), x = s.teacherSecond(t, J);
        c.first = a;
        c.second = x;
        if (x != kNone) {
            c.text = (a >= 0 ? joined(K(a), B(a), o.showSubject, o.showClass, " ") : std::string()) + "\n";
            if (x >= 0) c.text += joined(K(x), B(x), o.showSubject, o.showClass, " ");
        } else if (a >= 0) {
            c.text = joined(K(a), B(a), o.showSubject, o.showClass, "\n");
        }
        c.font = kAssignmentFont;
        const int noon = m.JieToNoon[J];
        // A locked teacher colours every slot of the row. Otherwise JieToNoon 1 is morning, 2 is
        // afternoon, and anything else is evening. These cells are never marked draggable.
        c.background = row.locked ? kLocked
                       : noon == 1 ? kAssignmentMorning
                       : noon == 2 ? kAssignmentAfternoon
                                   : kAssignmentEvening;
    }
    return row;
}

std::vector<MasterRow> masterAssignments(const TimetableState& s, const AssignmentOptions& o) {
    std::vector<MasterRow> rows;
    rows.reserve(static_cast<std::size_t>(s.teachers()));
    for (int t = 1; t <= s.teachers(); ++t) rows.push_back(ReShowKbRk_T(s, t, o));
    return rows;
}

}  // namespace karvela::timetable
