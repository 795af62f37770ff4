/*
 * Builds the display models of the class, teacher and room timetable views from the working state
 * of a TimetableState, and keeps the pickers and the page history. ShowKeBiao_B and ShowKeBiao_T
 * fill one SlotView per slot from the class or teacher cells. They choose each picture from fixed
 * periods, locks and, in temporary mode, differences from the base arrays. They then list what is
 * still unplaced as chips through addChips, which can write RenkeHalfFlag entries back into the
 * state. PageHistory is a ring of kUndoStates view codes with a current position and an end
 * marker.
 */
#include "timetable/timetable_view.h"

#include <algorithm>

#include "common/text.h"

namespace karvela::timetable {

namespace {

constexpr const char* kCombinedMark = "(合班)";

// The r >= 0 test keeps kNone and kHalfFree from indexing RenkeHeban; a nonzero group number marks
// a combined lesson.
bool combined(const model::SchoolModel& m, int r) { return r >= 0 && m.RenkeHeban[r] != 0; }

// Callers must pass r >= 0; subject 0 or one beyond KemuName gives empty text instead of an
// out-of-range read.
std::string subjectOf(const model::SchoolModel& m, int r) {
    const int k = m.RenkeKe[r];
    return k >= 1 && k < static_cast<int>(m.KemuName.size()) ? m.KemuName[k] : std::string();
}
std::string teacherOf(const model::SchoolModel& m, int r) {
    const int t = m.RenkeTea[r];
    return t >= 1 && t < static_cast<int>(m.TeaName.size()) ? m.TeaName[t] : std::string();
}

// Applied to a whole joined list, so "高一1班/高一2班/" becomes "高一1/高一2/"; both the ASCII and the
// full-width space are removed.
std::string stripClassName(std::string s) {
    for (const char* cut : {"年", "级", "班", " ", "　"}) s = replaceAll(std::move(s), cut, "");
    return s;
}

// The cell text of a slot: full lesson or split slot, with the subject and the
// other name (teacher or classes) as the options say.
std::string cellText(const model::SchoolModel& m, int a, int c, const ViewOptions& o,
                     const std::string& otherA, const std::string& otherC) {
    // A second position of kNone means a full lesson: the subject, marked when combined, then the
    // other name on its own line in full-width brackets.
    if (c == kNone) {
        const std::string k = subjectOf(m, a) + (combined(m, a) ? kCombinedMark : "");
        if (o.showSubject && o.showOther) return k + "\n" + "（" + otherA + "）";
        if (o.showSubject) return k;
        if (o.showOther) return otherA;
        return {};
    }
    // A half holding kHalfFree (x < 0) yields an empty line, so a split slot with only its second
    // half used reads "\nsubject(name)".
    auto half = [&](int x, const std::string& other) -> std::string {
        if (x < 0) return {};
        if (o.showSubject && o.showOther) return subjectOf(m, x) + "(" + other + ")";
        if (o.showSubject) return subjectOf(m, x);
        return other;
    };
    // With both options off, a split slot gives empty text rather than a lone newline.
    if (!o.showSubject && !o.showOther) return {};
    return half(a, otherA) + "\n" + half(c, otherC);
}

// With only the other name shown, the chip carries just that name, without the combined mark; half
// chips keep the name on the same line in ASCII brackets.
std::string chipText(const model::SchoolModel& m, int r, bool half, const ViewOptions& o, const std::string& other) {
    if (!o.showSubject && o.showOther) return other;
    std::string text = subjectOf(m, r) + (combined(m, r) ? kCombinedMark : "");
    if (o.showOther) text += half ? "(" + other + ")" : "\n（" + other + "）";
    return text;
}

// Chips of assignment r: ceil(u / 10) of them, half where RenkeHalfFlag says so or
// where less than a period is left. False when the area is full (the message is set).
bool addChips(TimetableState& s, TimetableView& v, int r, bool locked, const ViewOptions& o, const std::string& other,
              const char* overflowText) {
    const model::SchoolModel& m = s.model();
    // u is in tenths, like Paied (10 per full, 5 per half lesson). Example: RenkeJieshu 35 with 10
    // placed gives u = 25 and three chips. With no flags set, chips 1 and 2 are full (given 20),
    // and chip 3 becomes half because 25 - 20 < 10.
    const int u = m.RenkeJieshu[r] - s.placed(r);
    if (u <= 0) return true;
    const int count = (u + 9) / 10;
    int given = 0;
    for (int k = 1; k <= count; ++k) {
        // At most S chips per view, one per slot. Returning false makes the caller stop listing
        // further assignments.
        if (static_cast<int>(v.chips.size()) >= s.S()) {
            v.overflow = overflowText;
            return false;
        }
        bool half = false;
        // Within the flag width, a chip forced half because less than a period is left is written
        // back to the state, so it stays half on later redraws. Beyond the width, the choice is
        // only computed.
        if (k < s.halfFlagWidth()) {
            half = s.RenkeHalfFlag(r, k);
            if (!half && u - given < 10) {
                half = true;
                s.setRenkeHalfFlag(r, k, true);
            }
        } else {
            half = u - given < 10;
        }
        given += half ? 5 : 10;
        ChipView chip;
        // n numbers chips from 1 across the whole view; seq is the chip's index within its
        // assignment, the k of RenkeHalfFlag.
        chip.n = static_cast<int>(v.chips.size()) + 1;
        chip.r = r;
        chip.seq = k;
        chip.half = half;
        chip.text = chipText(m, r, half, o, other);
        chip.locked = locked;
        v.chips.push_back(std::move(chip));
    }
    return true;
}

// The side column: the ids `idOf` gives for the assignments (0 for none), once
// each, in id order, at most 101.
template <typename IdOf>
std::vector<int> relatedIds(const TimetableState& s, IdOf idOf, int maxId) {
    // seen has maxId + 1 entries, so ids 1..maxId index it directly; an idOf result of 0 means
    // unrelated and is dropped.
    std::vector<uint8_t> seen(static_cast<std::size_t>(maxId) + 1, 0);
    for (int r = 0; r < s.paiedLength(); ++r) {
        const int id = idOf(r);
        if (id >= 1 && id <= maxId) seen[id] = 1;
    }
    std::vector<int> out;
    for (int id = 1; id <= maxId && out.size() < static_cast<std::size_t>(kUndoStates); ++id)
        if (seen[id]) out.push_back(id);
    return out;
}

// Slot J lives at index J - 1; the padding slots 0 and S + 1 get no entry.
void emptyGrid(TimetableView& v, int S) {
    v.slots.assign(static_cast<std::size_t>(S), SlotView{});
    for (int J = 1; J <= S; ++J) v.slots[J - 1].J = J;
}

}  // namespace

const char* pictureName(Picture p) {
    switch (p) {
        case Picture::imgNor: return "imgNor";
        case Picture::imgHalf: return "imgHalf";
        case Picture::imgLock: return "imgLock";
        case Picture::imgChnTea: return "imgChnTea";
        case Picture::imgGudinke: return "imgGudinke";
    }
    return "";
}

// A non-combined lesson gives its class name unstripped. For a combined one, only the first
// positions of the classes at J are scanned, and every class holding a member of the same group is
// listed.
std::string combinedClassList(const TimetableState& s, int r, int J) {
    const model::SchoolModel& m = s.model();
    if (!combined(m, r)) return m.BanName[m.RenkeBan[r]];
    std::string list;
    for (int b = 1; b <= s.classes(); ++b) {
        const int x = s.first(b, J);
        if (x >= 0 && m.RenkeHeban[x] == m.RenkeHeban[r]) list += m.BanName[b] + "/";
    }
    list = stripClassName(std::move(list));
    if (!list.empty() && list.back() == '/') list.pop_back();
    return list;
}

TimetableView ShowKeBiao_B(TimetableState& s, int b, const ViewOptions& o) {
    const model::SchoolModel& m = s.model();
    TimetableView v;
    v.kind = ViewKind::Class;
    v.id = b;
    emptyGrid(v, s.S());
    // An id outside 1..classes still yields S empty slots, but no name, chips or side column.
    if (b < 1 || b > s.classes()) return v;
    v.name = m.BanName[b];
    v.locked = s.BanLocked(b);
    int taught = 0;
    for (int J = 1; J <= s.S(); ++J) {
        SlotView& cell = v.slots[J - 1];
        // A fixed period overrides whatever the cells hold; "无课" shows blank, and the slot is
        // neither counted nor editable.
        const std::string& fixed = m.GudinKe(b, J);
        if (!fixed.empty()) {
            cell.fixed = true;
            cell.text = fixed == "无课" ? "" : fixed;
            cell.picture = v.locked ? Picture::imgLock : Picture::imgGudinke;
            cell.enabled = false;
            continue;
        }
        const int a = s.first(b, J), c = s.second(b, J);
        cell.first = a;
        cell.second = c;
        if (a < 0 && c < 0) {
            cell.picture = v.locked ? Picture::imgLock : Picture::imgNor;
            continue;
        }
        ++taught;
        cell.text = cellText(m, a, c, o, a >= 0 ? teacherOf(m, a) : "", c >= 0 ? teacherOf(m, c) : "");
        // A cell is locked when its class or the teacher of either half is locked; locked cells
        // are not draggable.
        const bool locked = v.locked || (a >= 0 && s.TeaLocked(m.RenkeTea[a])) || (c >= 0 && s.TeaLocked(m.RenkeTea[c]));
        if (locked) {
            cell.picture = Picture::imgLock;
        } else {
            cell.draggable = true;
            // In temporary mode, imgChnTea marks any cell that differs from the base arrays, i.e.
            // the timetable as loaded.
            if (s.KbOpenMode() == 1 && (a != s.Renke_B(b, J) || c != s.Renke_B2(b, J)))
                cell.picture = Picture::imgChnTea;
            else
                cell.picture = c == kNone ? Picture::imgNor : Picture::imgHalf;
        }
    }
    // taught counts non-fixed slots with a lesson; a split slot counts once.
    v.corner = m.BanName[b] + " " + std::to_string(taught) + "节";
    // The side column: every teacher with an assignment in the class, in id order.
    v.related = relatedIds(s, [&](int r) { return m.RenkeBan[r] == b ? m.RenkeTea[r] : 0; }, s.teachers());
    for (int r = 0; r < s.paiedLength(); ++r) {
        // Assignments without a teacher get no chips in the class view.
        if (m.RenkeBan[r] != b || m.RenkeTea[r] == 0) continue;
        const bool locked = v.locked || s.TeaLocked(m.RenkeTea[r]);
        if (!addChips(s, v, r, locked, o, teacherOf(m, r), "该班未排课节太多，可能是课节空间未够容纳任课，未能全部列出！"))
            break;
    }
    return v;
}

TimetableView ShowKeBiao_T(TimetableState& s, int t, const ViewOptions& o) {
    const model::SchoolModel& m = s.model();
    TimetableView v;
    v.kind = ViewKind::Teacher;
    v.id = t;
    emptyGrid(v, s.S());
    if (t < 1 || t > s.teachers()) return v;
    v.name = m.TeaName[t];
    v.locked = s.TeaLocked(t);
    int taught = 0;
    for (int J = 1; J <= s.S(); ++J) {
        SlotView& cell = v.slots[J - 1];
        // The teacher view reads the teacher arrays, so a combined lesson shows once here, naming
        // the group's classes placed at J.
        const int a = s.teacherFirst(t, J), c = s.teacherSecond(t, J);
        cell.first = a;
        cell.second = c;
        if (a < 0 && c < 0) {
            cell.picture = v.locked ? Picture::imgLock : Picture::imgNor;
            continue;
        }
        ++taught;
        cell.text = cellText(m, a, c, o, a >= 0 ? combinedClassList(s, a, J) : "",
                             c >= 0 ? combinedClassList(s, c, J) : "");
        // The class lock of a combined first half is not consulted, since the group spans classes;
        // a second half's class lock always counts.
        const bool locked = v.locked || (c >= 0 && s.BanLocked(m.RenkeBan[c])) ||
                            (a >= 0 && !combined(m, a) && s.BanLocked(m.RenkeBan[a]));
        if (locked) {
            cell.picture = Picture::imgLock;
        } else {
            cell.draggable = true;
            if (s.KbOpenMode() == 1 && (a != s.Renke_T(t, J) || c != s.Renke_T2(t, J)))
                cell.picture = Picture::imgChnTea;
            else
                cell.picture = c == kNone ? Picture::imgNor : Picture::imgHalf;
        }
    }
    v.corner = m.TeaName[t] + " " + std::to_string(taught) + "节";
    v.related = relatedIds(s, [&](int r) { return m.RenkeTea[r] == t ? m.RenkeBan[r] : 0; }, s.classes());
    // Each combined group gets chips once, from its first member (in id order) with anything
    // unplaced; members with nothing left are skipped without claiming the group.
    std::vector<int> groupsListed;
    for (int r = 0; r < s.paiedLength(); ++r) {
        if (m.RenkeTea[r] != t) continue;
        std::string classes = m.BanName[m.RenkeBan[r]];
        bool locked = v.locked || s.BanLocked(m.RenkeBan[r]);
        if (combined(m, r)) {
            const int g = m.RenkeHeban[r];
            if (std::find(groupsListed.begin(), groupsListed.end(), g) != groupsListed.end()) continue;
            if (m.RenkeJieshu[r] - s.placed(r) <= 0) continue;
            groupsListed.push_back(g);
            // The group's classes, as the cells name them.
            classes.clear();
            // The chips of a group are locked when any class of the group taught by t is locked.
            for (int x = 0; x < s.paiedLength(); ++x)
                if (m.RenkeHeban[x] == g && m.RenkeTea[x] == t) {
                    classes += m.BanName[m.RenkeBan[x]] + "/";
                    locked = locked || s.BanLocked(m.RenkeBan[x]);
                }
            classes = stripClassName(std::move(classes));
            if (!classes.empty() && classes.back() == '/') classes.pop_back();
        }
        if (!addChips(s, v, r, locked, o, classes, "该教师未排课节太多，可能是课节空间未够容纳任课，未能全部列出！")) break;
    }
    return v;
}

TimetableView ShowKeBiao_Room(const TimetableState& s, int roomId, const ViewOptions& o) {
    const model::SchoolModel& m = s.model();
    TimetableView v;
    v.kind = ViewKind::Room;
    v.id = roomId;
    emptyGrid(v, s.S());
    // Room cells are always disabled with the fixed-period picture, whatever they list.
    for (SlotView& cell : v.slots) {
        cell.picture = Picture::imgGudinke;
        cell.enabled = false;
    }
    // Room 0 or an id beyond RoomName gives the disabled grid with no name or lines.
    if (roomId < 1 || roomId >= static_cast<int>(m.RoomName.size())) return v;
    v.name = v.corner = m.RoomName[roomId];
    for (int J = 1; J <= s.S(); ++J) {
        std::string lines;
        for (int b = 1; b <= s.classes(); ++b) {
            // Only first positions are read: one line per class whose subject there uses this
            // room, in class order.
            const int a = s.first(b, J);
            if (a < 0) continue;
            const int k = m.RenkeKe[a];
            if (k < 1 || k >= static_cast<int>(m.KemuRoom.size()) || m.KemuRoom[k] != roomId) continue;
            std::string line;
            if (o.showSubject && o.showOther)
                line = m.KemuName[k] + " " + m.BanName[b];
            else if (o.showSubject)
                line = m.KemuName[k];
            else if (o.showOther)
                line = m.BanName[b];
            // With both options off each line is empty, yet the newlines still separate the
            // matching classes.
            lines += (lines.empty() ? "" : "\n") + line;
        }
        v.slots[J - 1].text = lines;
    }
    return v;
}

std::vector<std::pair<int, std::string>> classPicker(const TimetableState& s) {
    std::vector<std::pair<int, std::string>> out;
    for (int b = 1; b <= s.classes(); ++b) out.emplace_back(b, s.model().BanName[b]);
    return out;
}

std::vector<std::pair<int, std::string>> teacherPicker(const TimetableState& s) {
    std::vector<std::pair<int, std::string>> out;
    for (int t = 1; t <= s.teachers(); ++t) out.emplace_back(t, s.model().TeaName[t]);
    return out;
}

std::vector<std::pair<int, std::string>> roomPicker(const model::SchoolModel& m) {
    std::vector<std::pair<int, std::string>> out;
    // Unlike the class and teacher pickers, which list every id, rooms with an empty name are left
    // out.
    for (int room = 1; room < static_cast<int>(m.RoomName.size()); ++room)
        if (!m.RoomName[room].empty()) out.emplace_back(room, m.RoomName[room]);
    return out;
}

// ---- page history ---------------------------------------------------------------------

void PageHistory::reset() {
    // 0 marks an empty entry, which canPrev and canNext treat as the edge of the history.
    std::fill(std::begin(KbPages_), std::end(KbPages_), 0);
    KbPagePos_ = KbPageEnd_ = 0;
}

// Re-showing the current page adds nothing. From a reset, the first code lands at index 1 with the
// end at 1; a second lands at index 2 and moves the end to 3, one past the newest entry.
void PageHistory::AddKbPage(int code) {
    if (code == KbPages_[KbPagePos_]) return;
    const int old = KbPagePos_;
    KbPagePos_ = (KbPagePos_ + 1) % kUndoStates;
    if (KbPages_[old] == 0)
        KbPageEnd_ = KbPagePos_;
    else if (KbPagePos_ == KbPageEnd_ || old == KbPageEnd_)
        KbPageEnd_ = (KbPagePos_ + 1) % kUndoStates;
    KbPages_[KbPagePos_] = code;
}

bool PageHistory::canPrev() const {
    // At the end marker the previous entry is the newest page: the ring has wrapped.
    return KbPages_[(KbPagePos_ + kUndoStates - 1) % kUndoStates] != 0 && KbPagePos_ != KbPageEnd_;
}

// Moving forward stops at an empty entry or at the end marker, which stays one past the newest
// page while appending.
bool PageHistory::canNext() const {
    const int n = (KbPagePos_ + 1) % kUndoStates;
    return KbPages_[n] != 0 && n != KbPageEnd_;
}

// When moving back is not allowed, it returns 0 and leaves the position; otherwise it returns the
// code of the page to show.
int PageHistory::PrevKbPage() {
    if (!canPrev()) return 0;
    KbPagePos_ = (KbPagePos_ + kUndoStates - 1) % kUndoStates;
    return KbPages_[KbPagePos_];
}

int PageHistory::NextKbPage() {
    if (!canNext()) return 0;
    KbPagePos_ = (KbPagePos_ + 1) % kUndoStates;
    return KbPages_[KbPagePos_];
}

}  // namespace karvela::timetable
