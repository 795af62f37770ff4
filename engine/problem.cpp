/*
 * Turns the loaded school model, the condition tables, the combined groups and the stored lessons
 * into the flat arrays of a Problem. buildProblem fills them in a fixed order because later steps
 * read earlier results. The slot maps come first, since cellOf needs S. CellFixed, BanNotPai and
 * the moved-in conditions must exist before slotForbidden runs. The start state is reset before
 * stored rows are written into it, and combined lessons are copied only after that.
 * assembleProblem reads the tables from the database, calls buildProblem and turns any exception
 * into a refusal.
 */
#include "engine/problem.h"

#include <algorithm>

#include "model/school_model.h"
#include "store/database.h"

namespace karvela::engine {

namespace {

// The fixed part of the slot test: everything that does not depend on where the
// teacher already teaches.
bool slotForbidden(const Problem& p, const model::SchoolModel& m, int r, int J) {
    // The caller must already have filled the slot maps, BanNotPai, CellFixed and p.conditions,
    // because every test below reads them.
    const int b = p.RenkeBan[r], t = p.RenkeTea[r], k = p.RenkeKe[r];
    const int d = p.JieToDay[J], w = p.DayToWeek[d], pe = p.JieToPeriod[J], n = p.JieToNoon[J];
    const CustomConditions& c = p.conditions;
    if (p.BanNotPai[b]) return true;
    if (p.CellFixed[p.cellOf(b, J)]) return true;
    if (m.TeshuKe(k, b, d, pe) == model::kNever || m.TeshuTea(t, d, pe) == model::kNever) return true;
    // A value of -1 from any exact subject condition (day, period or noon part) blocks the slot
    // outright.
    if (c.KeDayFix(b, k, w) == -1 || c.KeJieFix(b, k, pe) == -1 || c.KeNoonFix(b, k, n) == -1) return true;
    if (c.TeaDayFix(t, w) == -1 || c.TeaJieFix(t, pe) == -1 || c.TeaNoonFix(t, n) == -1) return true;
    return false;
}

}  // namespace

Problem buildProblem(const model::SchoolModel& m, CustomConditions conditions, HebanGroups heban,
                     const std::vector<StoredLesson>& stored, const std::vector<int>& runClasses) {
    Problem p;
    // 1. Week and slot maps.
    p.theDay = m.theDay;
    p.mor = m.mor;
    p.aft = m.aft;
    p.nig = m.nig;
    p.PeriodsPerDay = m.PeriodsPerDay();
    // For example, 5 days of 8 periods give S = 40 slots per week.
    p.S = p.theDay * p.PeriodsPerDay;
    p.MaxBanID = m.MaxBanID;
    p.NCells = p.MaxBanID * p.S;
    // Both maps are copied whole, index 0 included; slotOfRow later treats a WeektoDay value of 0
    // as a day that is not taught.
    for (int i = 0; i < 8; ++i) {
        p.DayToWeek[i] = m.DayToWeek[i];
        p.WeektoDay[i] = m.WeektoDay[i];
    }
    // The size is S + 2 so that every J in 1..S indexes directly and index 0 stays unused.
    p.JieToDay.assign(p.S + 2, 0);
    p.JieToPeriod.assign(p.S + 2, 0);
    p.JieToNoon.assign(p.S + 2, 0);
    for (int J = 1; J <= p.S; ++J) {
        // With 8 periods a day, J = 11 gives day 2 and period 3; with mor = 4 and aft = 3, periods
        // 1..4 are noon part 1, periods 5..7 part 2 and period 8 part 3.
        p.JieToDay[J] = (J - 1) / p.PeriodsPerDay + 1;
        p.JieToPeriod[J] = J - (p.JieToDay[J] - 1) * p.PeriodsPerDay;
        p.JieToNoon[J] = p.JieToPeriod[J] <= p.mor ? 1 : (p.JieToPeriod[J] > p.mor + p.aft ? 3 : 2);
    }
    // 2. Cell lookups, a running counter over class, day and period.
    p.CellToJ.assign(p.NCells + 1, 0);
    for (int c = 1; c <= p.NCells; ++c) {
        // With S = 40, cell 81 gives remainder 1 and so J = 1; cell 80 gives remainder 0, which
        // maps to J = 40.
        const int rem = c % p.S;
        p.CellToJ[c] = static_cast<int16_t>(rem == 0 ? p.S : rem);
    }
    p.BanDayJieToCell.assign(static_cast<std::size_t>(p.MaxBanID + 1) * (p.theDay + 1) * (p.PeriodsPerDay + 1), 0);
    {
        // The counter runs class, then day, then period, so cellAt(b, d, p) equals cellOf(b,
        // slotOf(d, p)); with S = 40, class 2, day 1, period 1 gets 41.
        int counter = 0;
        for (int b = 1; b <= p.MaxBanID; ++b)
            for (int d = 1; d <= p.theDay; ++d)
                for (int pe = 1; pe <= p.PeriodsPerDay; ++pe)
                    p.BanDayJieToCell[(static_cast<std::size_t>(b) * (p.theDay + 1) + d) * (p.PeriodsPerDay + 1) +
                                      pe] = ++counter;
    }

    // Classes.
    p.MaxJiID = m.MaxJiID;
    p.BanName = m.BanName;
    p.BanInJi = m.BanInJi;
    p.BanID = m.BanID;
    p.GradeClassCount = m.GradeClassCount;
    // A cell is fixed whenever GudinKe holds any text for that class and slot.
    p.CellFixed.assign(p.NCells + 1, 0);
    for (int b = 1; b <= p.MaxBanID; ++b)
        for (int J = 1; J <= p.S; ++J)
            if (!m.GudinKe(b, J).empty()) p.CellFixed[p.cellOf(b, J)] = 1;

    // 4. The run's classes: none named means every class.
    p.BanNotPai.assign(p.MaxBanID + 1, 0);
    {
        // Ids outside 1..MaxBanID are ignored and duplicates are harmless; if no valid id is
        // given, BanNotPai stays all 0 and every class is scheduled.
        std::vector<uint8_t> chosen(p.MaxBanID + 1, 0);
        bool any = false;
        for (int b : runClasses)
            if (b >= 1 && b <= p.MaxBanID) chosen[b] = 1, any = true;
        if (any)
            for (int b = 1; b <= p.MaxBanID; ++b) p.BanNotPai[b] = chosen[b] ? 0 : 1;
    }

    // Subjects and rooms.
    p.KemuOldNum = std::min(m.KemuOldNum, model::kMaxSubjects);
    p.KemuName = m.KemuName;
    p.KemuMaxJie = m.KemuMaxJie;
    p.KemuLianpai = m.KemuLianpai;
    p.KemuJdyz = m.KemuJdyz;
    // Column 0 is copied as well, because the loop below starts at b = 0.
    p.KemuJieshu.resize({static_cast<std::size_t>(p.KemuOldNum + 1), static_cast<std::size_t>(p.MaxBanID + 1)}, 0);
    for (int k = 1; k <= p.KemuOldNum; ++k)
        for (int b = 0; b <= p.MaxBanID; ++b) p.KemuJieshu(k, b) = m.KemuJieshu(k, b);
    p.UseRooms = m.UseRooms;
    // RoomNum leaves index 0 unused, so the count is its size minus 1; an empty RoomNum gives -1,
    // and the max keeps RoomCapacity at size 1.
    p.RoomCount = static_cast<int>(m.RoomNum.size()) - 1;
    p.RoomCapacity.assign(std::max(p.RoomCount, 0) + 1, 0);
    // For example, 3 rooms of size 2 give a capacity of 6.
    for (int room = 1; room <= p.RoomCount; ++room) p.RoomCapacity[room] = m.RoomNum[room] * m.RoomSize[room];

    // Teachers and assignments.
    p.TeaOldNum = std::min(m.TeaOldNum, model::kMaxTeachers);
    p.TeaName = m.TeaName;
    p.TeaJieshuSum.assign(p.TeaOldNum + 1, 0);
    // The loop is also bounded by the model's vector size, so teachers it lacks keep a sum of 0.
    for (int t = 1; t <= p.TeaOldNum && t < static_cast<int>(m.TeaJieshuSum.size()); ++t)
        p.TeaJieshuSum[t] = m.TeaJieshuSum[t];
    p.RenKeNum = m.RenKeNum;
    // Each assignment column is copied up to RenKeNum entries, or fewer if the model's vector is
    // shorter.
    auto firstN = [&](const std::vector<int>& v) {
        return std::vector<int>(v.begin(), v.begin() + std::min<std::size_t>(v.size(), p.RenKeNum));
    };
    p.RenkeTea = firstN(m.RenkeTea);
    p.RenkeBan = firstN(m.RenkeBan);
    p.RenkeKe = firstN(m.RenkeKe);
    p.RenkeJieshu = firstN(m.RenkeJieshu);
    p.RenkeHeban = firstN(m.RenkeHeban);
    p.RenkeRoom = firstN(m.RenkeRoom);
    // A room id outside 0..RoomCount is reset to 0.
    for (int r = 0; r < p.RenKeNum; ++r)
        if (p.RenkeRoom[r] < 0 || p.RenkeRoom[r] > p.RoomCount) p.RenkeRoom[r] = 0;
    p.BTKtoRenkeid = m.BTKtoRenkeid;

    // There are TeaOldNum + 2 entries so that TeaClassStart[t + 1] exists as the end of the last
    // teacher's range.
    p.TeaClassStart.assign(p.TeaOldNum + 2, 0);
    {
        std::vector<std::vector<int>> classes(p.TeaOldNum + 1);
        // The linear find keeps each teacher's class list free of duplicates; the sort then orders
        // it ascending.
        for (int r = 0; r < p.RenKeNum; ++r) {
            auto& list = classes[p.RenkeTea[r]];
            if (std::find(list.begin(), list.end(), p.RenkeBan[r]) == list.end()) list.push_back(p.RenkeBan[r]);
        }
        for (int t = 1; t <= p.TeaOldNum; ++t) {
            std::sort(classes[t].begin(), classes[t].end());
            p.TeaClassStart[t] = static_cast<int>(p.TeaClassList.size());
            p.TeaClassList.insert(p.TeaClassList.end(), classes[t].begin(), classes[t].end());
        }
        // This sentinel closes the last teacher's range; teacher 0 gets the empty range 0..0.
        p.TeaClassStart[p.TeaOldNum + 1] = static_cast<int>(p.TeaClassList.size());
        p.TeaClassStart[0] = 0;
    }
    p.BanRenkeStart.assign(p.MaxBanID + 2, 0);
    // The lists come from a full scan of all assignments for each class, so each class's
    // assignments appear in ascending r.
    for (int b = 1; b <= p.MaxBanID; ++b) {
        p.BanRenkeStart[b] = static_cast<int>(p.BanRenkeList.size());
        for (int r = 0; r < p.RenKeNum; ++r)
            if (p.RenkeBan[r] == b) p.BanRenkeList.push_back(r);
    }
    p.BanRenkeStart[p.MaxBanID + 1] = static_cast<int>(p.BanRenkeList.size());

    // The conditions must be moved in before the loop below, because slotForbidden reads
    // p.conditions.
    p.conditions = std::move(conditions);
    p.heban = std::move(heban);

    // Preferences and the fixed part of the slot test.
    p.PrefStart.assign(p.RenKeNum + 1, 0);
    // Each assignment's row has S + 1 entries, with index 0 unused.
    p.SlotBlocked.assign(static_cast<std::size_t>(p.RenKeNum) * (p.S + 1), 0);
    for (int r = 0; r < p.RenKeNum; ++r) {
        p.PrefStart[r] = static_cast<int>(p.PrefSlot.size());
        const int b = p.RenkeBan[r], t = p.RenkeTea[r], k = p.RenkeKe[r];
        for (int J = 1; J <= p.S; ++J) {
            const int d = p.JieToDay[J], pe = p.JieToPeriod[J];
            const uint8_t ke = m.TeshuKe(k, b, d, pe), te = m.TeshuTea(t, d, pe);
            // A must from either the subject or the teacher wins over a prefer from the other and
            // gives level 2; slots with no wish get no entry at all.
            if (ke == model::kMust || te == model::kMust) {
                p.PrefSlot.push_back(J);
                p.PrefLevel.push_back(2);
            } else if (ke == model::kPrefer || te == model::kPrefer) {
                p.PrefSlot.push_back(J);
                p.PrefLevel.push_back(1);
            }
            // Blocking is worked out separately from the wishes, so a slot can carry a wish and
            // still be blocked.
            p.SlotBlocked[static_cast<std::size_t>(r) * (p.S + 1) + J] = slotForbidden(p, m, r, J) ? 1 : 0;
        }
    }
    // This sentinel closes the last assignment's wish range.
    p.PrefStart[p.RenKeNum] = static_cast<int>(p.PrefSlot.size());

    // A group is marked when any member class lies outside the run; a member list ends at its
    // first id below 1, and ids above MaxBanID are skipped.
    p.HebanTouchesKept.assign(p.heban.count + 1, 0);
    for (int g = 1; g <= p.heban.count; ++g)
        for (int i = 1; i <= kMaxHebanClasses; ++i) {
            const int mb = p.heban.HebanBan(g, i);
            if (mb < 1) break;
            if (mb <= p.MaxBanID && p.BanNotPai[mb]) p.HebanTouchesKept[g] = 1;
        }

    // 3, 5. The start state: the kept lessons of classes outside the run.
    p.initial.reset(p);
    p.TeshuB.assign(static_cast<std::size_t>(p.MaxBanID + 1) * (p.S + 2), 0);
    // Rows with ids out of range give -1, the same value BTKtoRenkeid uses for a missing
    // assignment.
    auto assignmentOf = [&](const StoredLesson& row) {
        if (row.theban < 1 || row.theban > p.MaxBanID || row.thetea < 1 || row.thetea > p.TeaOldNum ||
            row.theke < 1 || row.theke > p.KemuOldNum)
            return -1;
        return p.BTKtoRenkeid(row.theban, row.thetea, row.theke);
    };
    // theday is a weekday 1..7, mapped through WeektoDay; with 8 periods, weekday 3 mapped to day
    // 3 and thejie 2 gives slot 18.
    auto slotOfRow = [&](const StoredLesson& row) {
        if (row.theday < 1 || row.theday > 7 || p.WeektoDay[row.theday] == 0) return 0;
        if (row.thejie < 1 || row.thejie > p.PeriodsPerDay) return 0;
        return (p.WeektoDay[row.theday] - 1) * p.PeriodsPerDay + row.thejie;
    };
    int32_t* rA = p.initial.rAtCell.data();
    int32_t* r2A = p.initial.r2AtCell.data();
    for (const StoredLesson& row : stored) {
        const int r = assignmentOf(row), J = slotOfRow(row);
        if (r < 0 || J == 0) continue;
        const int c = p.cellOf(row.theban, J);
        // teshu is kept for stored lessons of every class, in the run or not, unless the cell is
        // fixed.
        if (!p.CellFixed[c]) p.TeshuB[static_cast<std::size_t>(row.theban) * (p.S + 2) + J] = row.teshu;
        // Only classes outside the run keep their stored lessons in the start state.
        if (!p.BanNotPai[row.theban]) continue;
        // ishalf 0 fills the whole first position. ishalf 1 takes the first half and ishalf 2 the
        // second, each marking an empty partner half as kHalfEmpty. A later row for the same cell
        // overwrites an earlier one.
        if (row.ishalf == 0) {
            rA[c] = r;
        } else if (row.ishalf == 1) {
            rA[c] = r;
            if (r2A[c] == kEmpty) r2A[c] = kHalfEmpty;
        } else if (row.ishalf == 2) {
            r2A[c] = r;
            if (rA[c] == kEmpty) rA[c] = kHalfEmpty;
        }
    }

    // 8. Totals.
    for (int r = 0; r < p.RenKeNum; ++r) {
        // Both totals are in tenths; RunNeedTotal counts only classes in the run.
        p.NeedTotal += p.RenkeJieshu[r];
        if (!p.BanNotPai[p.RenkeBan[r]]) p.RunNeedTotal += p.RenkeJieshu[r];
    }
    // Each cell offers 10 tenths and fixed cells offer none; for example, 80 cells with 3 fixed
    // give 800 - 30 = 770.
    p.SpaceTotal = static_cast<int64_t>(p.NCells) * 10;
    for (int c = 1; c <= p.NCells; ++c)
        if (p.CellFixed[c]) p.SpaceTotal -= 10;

    // 9. A combined lesson of a kept class is fixed at the same slot in the
    // scheduled member classes, where that slot is allowed and still empty.
    for (int r = 0; r < p.RenKeNum; ++r) {
        const int g = p.RenkeHeban[r];
        // Only combined assignments of classes outside the run are copied across to member
        // classes.
        if (g <= 0 || g > p.heban.count || !p.BanNotPai[p.RenkeBan[r]]) continue;
        for (int i = 1; i <= kMaxHebanClasses; ++i) {
            const int mb = p.heban.HebanBan(g, i);
            if (mb < 1) break;
            // Members outside the run already hold their own stored lessons, so they are skipped,
            // as are out-of-range ids.
            if (mb > p.MaxBanID || p.BanNotPai[mb]) continue;
            // The member's lesson is the assignment with the same teacher and subject; if it has
            // none, nothing is copied.
            const int rm = p.BTKtoRenkeid(mb, p.RenkeTea[r], p.RenkeKe[r]);
            if (rm < 0) continue;
            for (int J = 1; J <= p.S; ++J) {
                if (rA[p.cellOf(p.RenkeBan[r], J)] != r) continue;
                const int c = p.cellOf(mb, J);
                // A copy is made only where the member's slot is not blocked and both halves are
                // empty; any other slot is left for the run to fill.
                if (p.slotBlocked(rm, J) || rA[c] != kEmpty || r2A[c] != kEmpty) continue;
                rA[c] = rm;
            }
        }
    }
    // The count is taken after the combined copies, so those lessons count as placed.
    p.PlacedTotal = p.initial.recountPaied(p);
    return p;
}

Result<Problem> assembleProblem(store::Database& db, const model::SchoolModel& m,
                                const std::vector<int>& runClasses) {
    try {
        conditions::CustomConditions custom = conditions::LoadMyPaiOpt(db, m);
        HebanGroups heban = loadHebanArr(db);
        std::vector<StoredLesson> stored;
        // Every stored row is read; buildProblem decides which rows fill the start state.
        auto st = db.prepare("SELECT theday, thejie, theban, thetea, theke, ishalf, teshu FROM kechenbd");
        while (st.next()) {
            StoredLesson row;
            row.theday = static_cast<int>(st.integer(0));
            row.thejie = static_cast<int>(st.integer(1));
            row.theban = static_cast<int>(st.integer(2));
            row.thetea = static_cast<int>(st.integer(3));
            row.theke = static_cast<int>(st.integer(4));
            // Any ishalf other than empty, 0, 1 or 2 leaves the row unused.
            row.ishalf = st.isNull(5) ? 0 : static_cast<int>(st.integer(5));
            if (row.ishalf < 0 || row.ishalf > 2) continue;
            row.teshu = static_cast<int>(st.integer(6));
            stored.push_back(row);
        }
        return buildProblem(m, std::move(custom), std::move(heban), stored, runClasses);
    } catch (const std::exception& e) {
        return refuse(e.what());
    }
}

}  // namespace karvela::engine
