/*
 * Assigns invigilators to exam rooms. Arrangement flattens the plan's scheduled grade/subject
 * exams into a dense exam list, and each room that needs at least one invigilator for that grade
 * into a cell list; examAt_ and cellAt_ map back, with -1 for none. It also precomputes
 * per-teacher grade, subject and avoidance flags from the assignments. work_ holds up to kMaxNeed
 * teachers per cell, held_ lists the cells each teacher sits in, and workCount_ counts duties.
 * theRank scores a teacher for a cell, with 0 meaning not allowed. arrange() fills unmarked cells
 * greedily in a seeded random order, choicesFor() ranks candidates for one cell against the rest
 * of the plan, and applyChoice() stores a pick.
 */
#include "invigilation/arrangement.h"

#include <algorithm>
#include <cassert>
#include <random>

#include "model/school_model.h"

namespace karvela::invigilation {

namespace {
// Start bands of rule 5: 1 morning, 2 afternoon, 3 evening; 0 for exactly 12:00 or 18:00.
int band(int minuteOfDay) {
    // A start exactly at kNoon or kEvening falls in band 0, which rule 9 treats as no band, so it
    // earns no bonus.
    if (minuteOfDay < kNoon) return 1;
    if (minuteOfDay > kNoon && minuteOfDay < kEvening) return 2;
    if (minuteOfDay > kEvening) return 3;
    return 0;
}
bool halfDayClash(const Arrangement::ExamInfo& a, const Arrangement::ExamInfo& b) {
    // True when one exam ends by noon and the other starts after noon. An exam starting exactly at
    // noon clashes with neither half.
    return (a.to <= kNoon && b.from > kNoon) || (b.to <= kNoon && a.from > kNoon);
}
}  // namespace

Arrangement::Arrangement(const InvigilationPlan& plan, const model::SchoolModel& m) : plan_(plan), m_(m) {
    // Grades, subjects, teachers and rooms are numbered from 1, and index 0 of each table is
    // unused. As an example of examAt_'s layout, with S=3, grade 2 subject 1 sits at 2*4+1=9.
    const int G = plan.grades(), S = plan.subjects(), T = plan.teachers(), R = plan.roomCount();
    examAt_.assign(static_cast<std::size_t>(G + 1) * (S + 1), -1);
    for (int g = 1; g <= G; ++g)
        for (int k = 1; k <= S; ++k) {
            const Exam& e = plan.exam(g, k);
            if (!e.has) continue;
            examAt_[g * (S + 1) + k] = static_cast<int>(exams_.size());
            exams_.push_back({g, k, e.date, e.from, e.to, e.fromAbs(), e.toAbs()});
        }
    // A cell exists only where the grade needs at least one invigilator in that room. Marked cells
    // are kept in the list, but filling and write-back skip them.
    cellAt_.assign(exams_.size() * (R + 1), -1);
    for (int x = 0; x < static_cast<int>(exams_.size()); ++x)
        for (int r = 1; r <= R; ++r) {
            const int w = plan.need(exams_[x].grade, r);
            if (w < 1) continue;
            cellAt_[x * (R + 1) + r] = static_cast<int>(cells_.size());
            cells_.push_back({x, r, w, plan.isMarked(exams_[x].grade, exams_[x].subject, r)});
        }
    work_.assign(cells_.size() * kMaxNeed, 0);
    workCount_.assign(T + 1, 0);
    held_.assign(T + 1, {});

    teachesGrade_.assign(static_cast<std::size_t>(T + 1) * (G + 1), 0);
    teachesSubject_.assign(static_cast<std::size_t>(T + 1) * (S + 1), 0);
    teachesGradeSubject_.assign(static_cast<std::size_t>(T + 1) * (G + 1) * (S + 1), 0);
    avoidGrade_.assign(static_cast<std::size_t>(T + 1) * (G + 1), 0);
    // rule0 picks the avoidance kind. With 1, the teacher avoids every grade he teaches. With 3,
    // he avoids a grade only when a subject he teaches there is examined in it. With 4 and 5, he
    // avoids it only when the subject is flagged in plan.avoid. Rule 2 uses teachesSubject_
    // instead. Assignments whose teacher, class, subject or grade is out of range are skipped.
    const int rule0 = plan.rules[0];
    for (int r = 0; r < m.RenKeNum; ++r) {
        const int t = m.RenkeTea[r], b = m.RenkeBan[r], k = m.RenkeKe[r];
        if (t < 1 || t > T || b < 1 || b >= static_cast<int>(m.BanInJi.size()) || k < 1 || k > S) continue;
        const int j = m.BanInJi[b];
        if (j < 1 || j > G) continue;
        teachesGrade_[t * (G + 1) + j] = 1;
        teachesSubject_[t * (S + 1) + k] = 1;
        teachesGradeSubject_[(t * (G + 1) + j) * (S + 1) + k] = 1;
        bool avoidHere = rule0 == 1 || (rule0 == 3 && plan.exam(j, k).has) ||
                         ((rule0 == 4 || rule0 == 5) && plan.avoid[k]);
        if (avoidHere) avoidGrade_[t * (G + 1) + j] = 1;
    }
}

// Returns -1 for out-of-range arguments, a grade/subject without an exam, or a room that grade
// does not use.
int Arrangement::cellIndex(int grade, int subject, int room) const {
    if (grade < 1 || grade > plan_.grades() || subject < 1 || subject > plan_.subjects() || room < 1 ||
        room > plan_.roomCount())
        return -1;
    const int x = examAt_[grade * (plan_.subjects() + 1) + subject];
    return x < 0 ? -1 : cellAt_[x * (plan_.roomCount() + 1) + room];
}

void Arrangement::clearWork() {
    std::fill(work_.begin(), work_.end(), 0);
    std::fill(workCount_.begin(), workCount_.end(), 0);
    for (auto& h : held_) h.clear();
}

// Rebuilds the working data from the plan's stored positions, except for cell `except` and marked
// cells, so a ranking for `except` sees every other duty. workCount_ is taken from plan_.counts()
// rather than counted by put().
void Arrangement::loadWork(int except) {
    clearWork();
    workCount_ = plan_.counts();
    for (int c = 0; c < static_cast<int>(cells_.size()); ++c) {
        if (c == except || cells_[c].marked) continue;
        const ExamInfo& x = exams_[cells_[c].exam];
        const Positions p = plan_.positions(x.grade, x.subject, cells_[c].room);
        for (int i = 0; i < cells_[c].need; ++i)
            if (p[i] >= 1 && p[i] <= plan_.teachers()) put(c, i, p[i]);
    }
}

bool Arrangement::holdsIn(int cell, int teacher) const {
    for (int i = 0; i < cells_[cell].need; ++i)
        if (work_[cell * kMaxNeed + i] == teacher) return true;
    return false;
}

// The position must be empty. held_ gets the cell only once, even when the same teacher fills two
// of its positions. put() does not touch workCount_; callers adjust it.
void Arrangement::put(int cell, int p, int teacher) {
    assert(work_[cell * kMaxNeed + p] == 0);
    const bool already = holdsIn(cell, teacher);
    work_[cell * kMaxNeed + p] = teacher;
    if (!already) held_[teacher].push_back(cell);
}

// The cell leaves held_ only when no other position of it still has the teacher. Removal swaps
// with the last entry, so held_ keeps no order.
void Arrangement::take(int cell, int p) {
    const int teacher = work_[cell * kMaxNeed + p];
    if (teacher <= 0) return;
    work_[cell * kMaxNeed + p] = 0;
    if (holdsIn(cell, teacher)) return;
    auto& h = held_[teacher];
    auto it = std::find(h.begin(), h.end(), cell);
    assert(it != h.end());
    *it = h.back();
    h.pop_back();
}

void Arrangement::setAverage(int positions, int available) {
    // JkAvg is a single-precision quotient; rule 1 compares with its whole part.
    avgWhole_ = available > 0 ? static_cast<int>(static_cast<float>(positions) / static_cast<float>(available)) : 0;
}

// Rules 1, 3, 4 and 5 use the grade table built in the constructor. Rule 2 blocks any teacher who
// teaches the subject in any grade.
bool Arrangement::blockedByAvoidance(int grade, int subject, int teacher) const {
    const int G = plan_.grades(), S = plan_.subjects();
    switch (plan_.rules[0]) {
        case 1:
        case 3:
        case 4:
        case 5: return avoidGrade_[teacher * (G + 1) + grade] != 0;
        case 2: return teachesSubject_[teacher * (S + 1) + subject] != 0;
        default: return false;
    }
}

// Returns 0 when T may not take the cell, otherwise a positive score. A non-negative preset that
// is already reached excludes T. Each missing preset duty adds 1000, so presets are filled first:
// preset 3 with count 1 scores 2+2000 before the other rules. A negative preset never triggers
// either branch.
int Arrangement::theRank(int cell, int T) const {
    const CellInfo& C = cells_[cell];
    const ExamInfo& E = exams_[C.exam];
    const int count = workCount_[T];
    const int preset = plan_.preset[T];
    // 1. Preset.
    if (preset >= 0 && count >= preset) return 0;
    int score = 2;
    if (count < preset) score += 1000 * (preset - count);
    // 2. Time clash: the same exam in another room, or an overlapping one (touching ends overlap).
    const auto& mine = held_[T];
    for (int h : mine) {
        const int x = cells_[h].exam;
        const ExamInfo& X = exams_[x];
        // The intervals are closed, so an exam ending at 10:00 clashes with one starting at 10:00.
        // Holding another room of the same exam also rejects T.
        if (x == C.exam || (E.fromAbs <= X.toAbs && E.toAbs >= X.fromAbs)) return 0;
    }
    // 3. Avoidance.
    if (blockedByAvoidance(E.grade, E.subject, T)) return 0;
    const int G = plan_.grades(), S = plan_.subjects();
    const auto& rules = plan_.rules;
    // 4. Even workload.
    if (rules[1]) {
        // For example, with an average of 3: count 0 adds 100, counts 1–2 add 50, count 3 adds 10,
        // and higher counts add nothing.
        if (count == 0)
            score += 100;
        else if (count < avgWhole_)
            score += 50;
        else if (count == avgWhole_)
            score += 10;
    }
    // 5. Same subject, same grade, same grade and subject.
    if (rules[2] && teachesSubject_[T * (S + 1) + E.subject]) score += 15;
    if (rules[6] && teachesGrade_[T * (G + 1) + E.grade]) score += 15;
    if (rules[8] && teachesGradeSubject_[(T * (G + 1) + E.grade) * (S + 1) + E.subject]) score += 15;
    // 6. All on one day.
    if (rules[3] && count >= 1)
        for (int h : mine) score += exams_[cells_[h].exam].date == E.date ? 1 : 0;
    // 7. One half-day a day.
    if (rules[7] && count >= 1)
        for (int h : mine) {
            const ExamInfo& X = exams_[cells_[h].exam];
            if (X.date == E.date && halfDayClash(X, E)) return 0;
        }
    // 8. Keep the room.
    if (rules[4] && count >= 1)
        for (int h : mine) score += cells_[h].room == C.room ? 1 : 0;
    // 9. Whole half-days.
    if (rules[5]) {
        // Rule 5 adds 30 once when any held cell starts in the same band as this exam.
        const int b = band(E.from);
        if (b != 0)
            for (int h : mine)
                if (band(exams_[cells_[h].exam].from) == b) {
                    score += 30;
                    break;
                }
    }
    return score;
}

// Scores by scanning the plan exams and the model's assignment rows directly, instead of using
// held_ and the per-teacher flag tables.
int Arrangement::theRankLiteral(int cell, int T) const {
    const CellInfo& C = cells_[cell];
    const ExamInfo& E = exams_[C.exam];
    const int J = E.grade, K = E.subject, R = plan_.roomCount();
    const int count = workCount_[T];
    const int preset = plan_.preset[T];
    const auto& rules = plan_.rules;
    if (preset >= 0 && count >= preset) return 0;
    int score = 2;
    if (count < preset) score += 1000 * (preset - count);
    // Does T hold a position of (i, j) in room a (used by grade i, not marked)?
    auto holds = [&](int i, int j, int a) {
        // A room counts only when the grade uses it and the cell is not marked. T holds it when
        // any of its positions has T.
        if (plan_.need(i, a) < 1 || plan_.isMarked(i, j, a)) return false;
        const int c = cellIndex(i, j, a);
        if (c < 0) return false;
        for (int p = 0; p < plan_.need(i, a); ++p)
            if (work_[c * kMaxNeed + p] == T) return true;
        return false;
    };
    for (int i = 1; i <= plan_.grades(); ++i)
        for (int j = 1; j <= plan_.subjects(); ++j) {
            const Exam& X = plan_.exam(i, j);
            if (!X.has) continue;
            const Exam& Y = plan_.exam(J, K);
            // Each exam that is this exam or overlaps it in time, checked in every room, rejects T
            // if he holds it.
            if (!((i == J && j == K) || (Y.fromAbs() <= X.toAbs() && Y.toAbs() >= X.fromAbs()))) continue;
            for (int a = 1; a <= R; ++a)
                if (holds(i, j, a)) return 0;
        }
    // Avoidance straight from the assignments.
    auto teaches = [&](auto pred) {
        for (int r = 0; r < m_.RenKeNum; ++r) {
            if (m_.RenkeTea[r] != T) continue;
            const int b = m_.RenkeBan[r];
            // A class outside BanInJi maps to grade 0, which no grade test accepts.
            const int g = b >= 1 && b < static_cast<int>(m_.BanInJi.size()) ? m_.BanInJi[b] : 0;
            if (pred(g, m_.RenkeKe[r])) return true;
        }
        return false;
    };
    auto inRange = [&](int k) { return k >= 1 && k <= plan_.subjects(); };
    switch (rules[0]) {
        case 1:
            if (teaches([&](int g, int) { return g == J; })) return 0;
            break;
        case 2:
            if (teaches([&](int g, int k) { return g >= 1 && g <= plan_.grades() && k == K; })) return 0;
            break;
        case 3:
            if (teaches([&](int g, int k) { return g == J && inRange(k) && plan_.exam(J, k).has; })) return 0;
            break;
        case 4:
        case 5:
            if (teaches([&](int g, int k) { return g == J && inRange(k) && plan_.avoid[k]; })) return 0;
            break;
        default: break;
    }
    if (rules[1]) {
        if (count == 0)
            score += 100;
        else if (count < avgWhole_)
            score += 50;
        else if (count == avgWhole_)
            score += 10;
    }
    auto inGrades = [&](int g) { return g >= 1 && g <= plan_.grades(); };
    if (rules[2] && teaches([&](int g, int k) { return inGrades(g) && k == K; })) score += 15;
    if (rules[6] && teaches([&](int g, int k) { return g == J && inRange(k); })) score += 15;
    if (rules[8] && teaches([&](int g, int k) { return g == J && k == K; })) score += 15;
    const Exam& Y = plan_.exam(J, K);
    // Visits every scheduled exam and stops as soon as the body returns false, which it then
    // reports.
    auto forEachExam = [&](auto body) {
        for (int i = 1; i <= plan_.grades(); ++i)
            for (int j = 1; j <= plan_.subjects(); ++j)
                if (plan_.exam(i, j).has && !body(i, j, plan_.exam(i, j))) return false;
        return true;
    };
    if (rules[3] && count >= 1)
        forEachExam([&](int i, int j, const Exam& X) {
            if (X.date == Y.date)
                for (int a = 1; a <= R; ++a) score += holds(i, j, a) ? 1 : 0;
            return true;
        });
    if (rules[7] && count >= 1) {
        const bool ok = forEachExam([&](int i, int j, const Exam& X) {
            if (X.date != Y.date) return true;
            const bool clash = (X.to <= kNoon && Y.from > kNoon) || (Y.to <= kNoon && X.from > kNoon);
            if (!clash) return true;
            for (int a = 1; a <= R; ++a)
                if (holds(i, j, a)) return false;
            return true;
        });
        if (!ok) return 0;
    }
    if (rules[4] && count >= 1)
        forEachExam([&](int i, int j, const Exam&) {
            score += holds(i, j, C.room) ? 1 : 0;
            return true;
        });
    if (rules[5]) {
        const int b = band(Y.from);
        forEachExam([&](int i, int j, const Exam& X) {
            if (b == 0 || band(X.from) != b) return true;
            for (int a = 1; a <= R; ++a)
                if (holds(i, j, a)) {
                    score += 30;
                    return false;
                }
            return true;
        });
    }
    return score;
}

Status canArrange(const InvigilationPlan& plan) {
    const bool exams = plan.examCount() > 0, rooms = plan.roomCount() > 0;
    // Both the no-exams and no-rooms cases are refused, each with its own message.
    if (!exams && !rooms) return refuse(kNoExamsNoRooms);
    if (!exams) return refuse(kNoExams);
    if (!rooms) return refuse(kNoRooms);
    return Status::ok();
}

Result<ArrangeResult> arrange(InvigilationPlan& plan, const model::SchoolModel& m, uint64_t seed,
                              const std::function<void(int, int)>& progress) {
    KARVELA_TRY(canArrange(plan));
    Arrangement a(plan, m);
    // The work starts empty rather than loaded, so every unmarked cell is redone from scratch.
    // Marked cells contribute nothing to the working data.
    a.clearWork();
    ArrangeResult out;
    out.seed = seed;
    out.available = plan.availableTeachers();
    out.positions = plan.positionCount();
    a.setAverage(out.positions, out.available);
    out.averageWhole = a.averageWhole();

    std::mt19937_64 rng(seed);
    // Each draw is a random start offset for rotating through grades, subjects, rooms or teachers.
    // For example, with G=3 and g0=1, the grades are visited in the order 2, 3, 1.
    auto draw = [&](int n) { return static_cast<int>(rng() % static_cast<uint64_t>(n)); };
    const int G = plan.grades(), S = plan.subjects(), R = plan.roomCount(), T = plan.teachers();
    std::vector<int> scores(T), ids(T);
    int done = 0;
    const int total = G * S;
    if (G > 0 && S > 0) {
        const int g0 = draw(G);
        for (int gi = 1; gi <= G; ++gi) {
            const int J = (g0 + gi - 1) % G + 1;
            const int s0 = draw(S);
            for (int si = 1; si <= S; ++si) {
                const int K = (s0 + si - 1) % S + 1;
                if (plan.exam(J, K).has) {
                    const int r0 = draw(R);
                    for (int ri = 1; ri <= R; ++ri) {
                        const int room = (r0 + ri - 1) % R + 1;
                        const int c = a.cellIndex(J, K, room);
                        if (c < 0 || a.cells()[c].marked) continue;
                        // For each position, all teachers are ranked in an order rotated from a
                        // random start. After the sort scores[0] is taken as the best; if it is
                        // not positive, the rest of this cell stays empty.
                        for (int p = 0; p < a.cells()[c].need && T > 0; ++p) {
                            const int t0 = draw(T);
                            for (int i = 0; i < T; ++i) {
                                ids[i] = (t0 + i) % T + 1;
                                scores[i] = a.theRank(c, ids[i]);
                            }
                            AQuickSort(scores, ids, 0, T - 1);
                            if (scores[0] <= 0) break;
                            a.put(c, p, ids[0]);
                            // put() does not count duties, so the count is raised here. theRank
                            // reads it for the preset and rule 1.
                            a.setWorkCount(ids[0], a.workCount(ids[0]) + 1);
                            ++out.filled;
                        }
                    }
                }
                // Progress advances for every grade/subject pair, including those without an exam,
                // so done ends at G*S.
                ++done;
                if (progress) progress(done, total);
            }
        }
    }
    // The result replaces every cell not marked.
    for (int c = 0; c < static_cast<int>(a.cells().size()); ++c) {
        const auto& cell = a.cells()[c];
        if (cell.marked) continue;
        const auto& x = a.exams()[cell.exam];
        Positions p{0, 0, 0};
        for (int i = 0; i < cell.need; ++i) p[i] = a.workTeacher(c, i);
        plan.setPositions(x.grade, x.subject, cell.room, p);
    }
    return out;
}

Result<std::vector<Choice>> choicesFor(const InvigilationPlan& plan, const model::SchoolModel& m, int grade,
                                       int subject, int room) {
    Arrangement a(plan, m);
    const int c = a.cellIndex(grade, subject, room);
    if (c < 0 || a.cells()[c].marked) return refuse(kNobodyForCell);
    // Loading every other cell first means clashes and counts reflect the whole stored plan. The
    // cell's current holders are not in work_, because it is the excluded cell.
    a.loadWork(c);
    a.setAverage(plan.positionCount(), plan.availableTeachers());
    const int T = plan.teachers();
    std::vector<Choice> rows;
    if (T == 0) return refuse(kNobodyForCell);
    std::vector<int> scores(T), ids(T);
    for (int t = 1; t <= T; ++t) {
        ids[t - 1] = t;
        scores[t - 1] = a.theRank(c, t);
    }
    AQuickSort(scores, ids, 0, T - 1);
    if (scores[0] < 1) return refuse(kNobodyForCell);
    const Positions now = plan.positions(grade, subject, room);
    const int need = plan.need(grade, room);
    for (int i = 0; i < T; ++i) {
        bool inCell = false;
        for (int p = 0; p < need; ++p) inCell = inCell || now[p] == ids[i];
        // Rows hold every teacher scoring at least 1, plus current holders of the cell even when
        // they score 0, so they stay visible and can be kept.
        if (scores[i] >= 1 || inCell) rows.push_back({ids[i], scores[i], a.workCount(ids[i]), inCell});
    }
    return rows;
}

void applyChoice(InvigilationPlan& plan, int grade, int subject, int room, const std::vector<int>& teachers) {
    Positions p{0, 0, 0};
    const int need = plan.need(grade, room);
    // Teachers beyond the room's need are ignored, and missing ones leave positions at 0.
    for (int i = 0; i < need && i < static_cast<int>(teachers.size()); ++i) p[i] = teachers[i];
    plan.setPositions(grade, subject, room, p);
}

}  // namespace karvela::invigilation
