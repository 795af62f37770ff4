/*
 * Holds the editors behind the plan window's dialogs. Exam and room editors change a full copy of
 * the plan and write to the real plan only in apply, after their checks pass, so an editor dropped
 * without apply leaves the plan unchanged. A refusal records which grade/subject or room failed so
 * the caller can point to it. The rules editor clears rule slots that a chosen avoidance value
 * excludes, and the avoidance list handles ticking and searching subjects by name.
 */
#include "invigilation/plan_editors.h"

#include <algorithm>

#include "invigilation/plan_texts.h"
#include "model/school_model.h"

namespace karvela::invigilation {

// ---- exams ----------------------------------------------------------------

ExamsEditor::ExamsEditor(const InvigilationPlan& plan, int grade) : copy_(plan), grade_(grade) {}

void ExamsEditor::tickAll(bool on) {
    for (int k = 1; k <= copy_.subjects(); ++k) tick(k, on);
}

std::string ExamsEditor::sameForWholeSchool(int subject) {
    // The times are copied, but `has` is not, so grades without this exam keep their own choice.
    const Exam mine = copy_.exam(grade_, subject);
    for (int g = 1; g <= copy_.grades(); ++g) {
        Exam& e = copy_.exam(g, subject);
        e.date = mine.date;
        e.from = mine.from;
        e.to = mine.to;
    }
    return kSameForSchool;
}

void ExamsEditor::copyTimes(int subject) { copied_ = copy_.exam(grade_, subject); }

void ExamsEditor::pasteTimes(int subject) {
    // Pasting before anything has been copied does nothing.
    if (!copied_) return;
    Exam& e = copy_.exam(grade_, subject);
    e.date = copied_->date;
    e.from = copied_->from;
    e.to = copied_->to;
}

Status ExamsEditor::validate() {
    failedSubject_ = 0;
    for (int g = 1; g <= copy_.grades(); ++g)
        for (int k = 1; k <= copy_.subjects(); ++k) {
            const Exam& e = copy_.exam(g, k);
            if (!e.has) continue;
            // Checks run in this order: date, start, end, then end before start. A start equal to
            // its end passes.
            const char* why = e.date == kNoDate   ? kNeedDate
                              : e.from == kNoTime ? kNeedStart
                              : e.to == kNoTime   ? kNeedEnd
                              : e.from > e.to     ? kEndBeforeStart
                                                  : nullptr;
            if (!why) continue;
            // grade_ moves to the first failing grade, in grade and then subject order, so the
            // editor can show that exam.
            grade_ = g;
            failedSubject_ = k;
            return refuse(why);
        }
    return Status::ok();
}

Status ExamsEditor::apply(InvigilationPlan& plan) {
    KARVELA_TRY(validate());
    for (int g = 1; g <= plan.grades(); ++g)
        for (int k = 1; k <= plan.subjects(); ++k) plan.exam(g, k) = copy_.exam(g, k);
    return Status::ok();
}

// ---- rooms ----------------------------------------------------------------

RoomsEditor::RoomsEditor(const InvigilationPlan& plan, int grade) : copy_(plan), grade_(grade) {}

void RoomsEditor::setCount(int room, int n) {
    const int v = boundedNeed(n);
    // The value becomes both the room's default and this grade's current need.
    copy_.room(room).defaultNeed = v;
    copy_.setNeed(grade_, room, v);
}

int RoomsEditor::add() {
    // Returns 0 when kMaxRooms is reached. Otherwise only the editing grade gets need 1.
    const int r = copy_.addRoom("", 1);
    if (r > 0) copy_.setNeed(grade_, r, 1);
    return r;
}

int RoomsEditor::remove(int room) {
    copy_.removeRoom(room);
    // The room to select next keeps the same number, or becomes the new last room when the last
    // one was removed, or 0 when no rooms remain.
    return std::min(room, copy_.roomCount());
}

Status RoomsEditor::apply(InvigilationPlan& plan) {
    failedRoom_ = 0;
    for (int r = 1; r <= copy_.roomCount(); ++r)
        if (copy_.room(r).name.empty()) {
            failedRoom_ = r;
            return refuse(kRoomNeedsName);
        }
    // Rooms, needs and positions come from the copy; exams stay the plan's.
    InvigilationPlan next = copy_;
    for (int g = 1; g <= plan.grades(); ++g)
        for (int k = 1; k <= plan.subjects(); ++k) next.exam(g, k) = plan.exam(g, k);
    next.id = plan.id;
    next.name = plan.name;
    next.rules = plan.rules;
    next.preset = plan.preset;
    next.isPai = plan.isPai;
    next.avoid = plan.avoid;
    plan = std::move(next);
    return Status::ok();
}

std::string RoomsEditor::roomsText() const { return gradeRoomsText(copy_, grade_); }

int boundedNeed(int n) { return std::clamp(n, 0, kMaxNeed); }

// ---- rules ----------------------------------------------------------------

void RulesEditor::chooseAvoidance(int value) {
    rules_[0] = value;
    // Value 1 clears rules 6 and 8, value 2 clears rules 2 and 8, and values 3 and 5 clear rule 8.
    if (value == 1) rules_[6] = rules_[8] = 0;
    if (value == 2) rules_[2] = rules_[8] = 0;
    if (value == 3 || value == 5) rules_[8] = 0;
}

void RulesEditor::restoreDefaults() { rules_ = kDefaultRules; }

// Index 0 is left alone because subjects start at 1.
void AvoidanceList::tickAll(bool on) { std::fill(ticks_.begin() + (ticks_.empty() ? 0 : 1), ticks_.end(), on); }

int AvoidanceList::find(const model::SchoolModel& m, const std::string& text, int from) const {
    const int n = static_cast<int>(ticks_.size()) - 1;
    if (text.empty() || n < 1) return 0;
    for (int i = 1; i <= n; ++i) {
        // The search wraps around after `from`: with 5 subjects and from = 3 it tries 4, 5, 1, 2,
        // 3, and from = 0 starts at 1.
        const int k = (from + i - 1) % n + 1;
        if (k < static_cast<int>(m.KemuName.size()) && m.KemuName[k].find(text) != std::string::npos) return k;
    }
    return 0;
}

}  // namespace karvela::invigilation
