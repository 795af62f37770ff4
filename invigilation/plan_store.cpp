/*
 * Reads and writes invigilation plans through store::Database. load() rebuilds an InvigilationPlan
 * from JianKao_List and its child tables, save() rewrites those tables from a plan, and clone()
 * copies them row for row in SQL. Rooms and exams have no key of their own. Rooms are numbered by
 * position, and exams by a per-plan SelJiKeId that save() assigns and the teacher rows refer to,
 * so load() and save() must keep the same numbering. freeId() picks the id for both new and cloned
 * plans and is called inside their transactions.
 */
#include "invigilation/plan_store.h"

#include <algorithm>

#include "model/school_model.h"
#include "store/database.h"

namespace karvela::invigilation {

std::vector<PlanListRow> PlanStore::list() {
    std::vector<PlanListRow> rows;
    auto st = db_.prepare(
        "SELECT JianKaoID, JianKaoName, CrtTime, ChnTime FROM JianKao_List ORDER BY CrtTime, JianKaoID");
    while (st.next())
        rows.push_back({static_cast<int>(st.integer(0)), st.text(1), st.text(2), st.text(3)});
    return rows;
}

// Walks the used ids in ascending order while `expect` is the smallest id not yet seen, so the
// first id above it marks a gap. Example: ids 1, 2, 4 move expect 1→2→3, then 4 > 3 stops the
// loop, giving 3. A repeated id is below expect and changes nothing, and an empty table gives 1.
int PlanStore::freeId() {
    auto st = db_.prepare("SELECT JianKaoID FROM JianKao_List WHERE JianKaoID >= 1 ORDER BY JianKaoID");
    int expect = 1;
    while (st.next()) {
        const int64_t id = st.integer(0);
        if (id > expect) break;
        if (id == expect) ++expect;
    }
    return expect;
}

bool PlanStore::exists(int id) {
    return db_.queryInt("SELECT COUNT(*) FROM JianKao_List WHERE JianKaoID=?", id) > 0;
}

// Grade, subject and teacher counts come from the model, so stored rows beyond them are skipped
// below. An id of 0 or less returns the empty plan without reading the file.
Result<InvigilationPlan> PlanStore::load(const model::SchoolModel& m, int id) {
    InvigilationPlan plan(m.MaxJiID, m.KemuOldNum, m.TeaOldNum);
    if (id <= 0) return plan;
    // Any exception from the database calls becomes an Error refusal, so a half-read plan is never
    // returned.
    try {
        auto head = db_.prepare("SELECT JianKaoName FROM JianKao_List WHERE JianKaoID=?");
        head.bind(1, id);
        if (!head.next()) return refuse("监考表不存在（" + std::to_string(id) + "）");
        plan.id = id;
        plan.name = head.text(0);

        // Rooms are numbered 1.. in rowid order and the stored RoomID is not read. Needs and
        // teacher rows match their RoomID against that position, which holds because save() writes
        // RoomID as the position.
        auto rooms = db_.prepare("SELECT RoomName, TeaNum FROM JianKao_Room WHERE JianKaoID=? ORDER BY rowid");
        rooms.bind(1, id);
        while (rooms.next() && plan.roomCount() < kMaxRooms)
            plan.addRoom(rooms.text(0), static_cast<int>(std::clamp<int64_t>(rooms.integer(1), 0, kMaxNeed)));

        auto needs = db_.prepare("SELECT jiid, RoomID, TeaNum FROM JianKao_SelRoom WHERE JianKaoId=?");
        needs.bind(1, id);
        while (needs.next()) {
            const int64_t g = needs.integer(0), r = needs.integer(1);
            if (g < 1 || g > plan.grades() || r < 1 || r > plan.roomCount()) continue;
            plan.setNeed(static_cast<int>(g), static_cast<int>(r),
                         static_cast<int>(std::clamp<int64_t>(needs.integer(2), 0, kMaxNeed)));
        }

        auto exams =
            db_.prepare("SELECT jiid, kemuid, theDate, FromTime, ToTime FROM JianKao_SelJiKe WHERE JianKaoID=?");
        exams.bind(1, id);
        // Every stored exam row ticks its exam. Date and times are parsed from the texts that
        // save() writes with dateText and timeText.
        while (exams.next()) {
            const int64_t g = exams.integer(0), k = exams.integer(1);
            if (g < 1 || g > plan.grades() || k < 1 || k > plan.subjects()) continue;
            Exam& e = plan.exam(static_cast<int>(g), static_cast<int>(k));
            e.has = true;
            e.date = parseDate(exams.text(2));
            e.from = parseTimeOfDay(exams.text(3));
            e.to = parseTimeOfDay(exams.text(4));
        }

        // The join through JianKao_SelJiKe turns each teacher row's SelJiKeId into its grade and
        // subject. Rowid order keeps the teachers in the order they were written.
        auto teas = db_.prepare(
            "SELECT s.jiid, s.kemuid, t.RoomId, t.TeaID, t.IsNoPai FROM JianKao_Tea t, JianKao_SelJiKe s"
            " WHERE t.SelJiKeId=s.SelJiKeId AND t.JianKaoID=? AND s.JianKaoID=? ORDER BY t.rowid");
        teas.bindAll(id, id);
        while (teas.next()) {
            const int64_t g = teas.integer(0), k = teas.integer(1), r = teas.integer(2);
            if (g < 1 || g > plan.grades() || k < 1 || k > plan.subjects() || r < 1 || r > plan.roomCount())
                continue;
            const int gi = static_cast<int>(g), ki = static_cast<int>(k), ri = static_cast<int>(r);
            Positions p = plan.positions(gi, ki, ri);
            // An IsNoPai row marks the cell through position 0 and leaves the other positions as
            // they are. Any other row needs a teacher id in range and fills the first empty
            // position.
            if (teas.integer(4) == 1) {
                p[0] = kMarked;
            } else {
                const int64_t t = teas.integer(3);
                if (t < 1 || t > plan.teachers()) continue;
                int at = 2;  // a fourth teacher replaces the third
                for (int i = 0; i < kMaxNeed; ++i)
                    if (p[i] == 0) {
                        at = i;
                        break;
                    }
                p[at] = static_cast<int>(t);
            }
            plan.setPositions(gi, ki, ri, p);
        }

        auto rules = db_.prepare("SELECT RulerID, RulerVar FROM JianKao_Ruler WHERE JianKaoID=?");
        rules.bind(1, id);
        while (rules.next()) {
            const int64_t r = rules.integer(0), v = rules.integer(1);
            // Rule 0 is the avoidance choice, clamped to 0..5. Rules 1..8 are stored as 1 for any
            // non-zero value.
            if (r < 0 || r > 8) continue;
            plan.rules[r] = r == 0 ? static_cast<int>(std::clamp<int64_t>(v, 0, 5)) : (v != 0 ? 1 : 0);
        }

        auto avoid = db_.prepare("SELECT kemuid FROM JianKao_RulerXorKe WHERE JianKaoID=?");
        avoid.bind(1, id);
        while (avoid.next()) {
            const int64_t k = avoid.integer(0);
            if (k >= 1 && k <= plan.subjects()) plan.avoid[k] = true;
        }

        auto presets = db_.prepare("SELECT teaid, ispai, jieshu FROM JianKao_RulerTeaIsPai WHERE JianKaoID=?");
        presets.bind(1, id);
        while (presets.next()) {
            const int64_t t = presets.integer(0);
            if (t < 1 || t > plan.teachers()) continue;
            // A null jieshu with ispai 1 gives preset 0 (never invigilates), and a null jieshu
            // otherwise leaves the preset as the plan was built. clone() copies only ispai, so a
            // cloned plan's presets come back through this branch.
            if (!presets.isNull(1)) plan.isPai[t] = static_cast<int>(presets.integer(1));
            if (!presets.isNull(2))
                plan.preset[t] = static_cast<int>(std::clamp<int64_t>(presets.integer(2), -1, 1'000'000));
            else if (plan.isPai[t] == 1)
                plan.preset[t] = 0;
        }
    } catch (const std::exception& e) {
        return refuse(e.what(), Severity::Error);
    }
    return plan;
}

Status PlanStore::save(InvigilationPlan& plan, const std::string& newName, int todayDay) {
    const bool fresh = plan.id < 1;
    if (fresh && newName.empty()) return cancelledByUser();
    int id = plan.id;
    std::string name = fresh ? newName : plan.name;
    const std::string day = dateText(todayDay);
    std::string created = day;
    Status st = db_.transaction([&] {
        if (fresh) {
            id = freeId();
        } else {
            // An existing plan keeps the name and creation date already stored, not plan.name.
            // Only when its row is missing do plan.name and today's date stand.
            auto head = db_.prepare("SELECT JianKaoName, CrtTime FROM JianKao_List WHERE JianKaoID=?");
            head.bind(1, id);
            if (head.next()) {
                name = head.text(0);
                created = head.text(1);
            }
            // Removing the list row clears the plan's child rows before they are written again, so
            // no stale room, exam or teacher row remains.
            db_.exec("DELETE FROM JianKao_List WHERE JianKaoID=?", id);
        }
        db_.exec("INSERT INTO JianKao_List(JianKaoID, JianKaoName, CrtTime, ChnTime) VALUES(?,?,?,?)", id, name,
                 created, day);
        {
            auto ins = db_.prepare("INSERT INTO JianKao_Room(RoomID, RoomName, TeaNum, JianKaoID) VALUES(?,?,?,?)");
            for (int r = 1; r <= plan.roomCount(); ++r) {
                ins.reset();
                // RoomID is the room's position, which load() and the other tables rely on. A
                // default above kMaxNeed is written as kMaxNeed.
                ins.bindAll(r, plan.room(r).name, std::min(plan.room(r).defaultNeed, kMaxNeed), id).run();
            }
        }
        {
            auto ins = db_.prepare("INSERT INTO JianKao_Ruler(RulerID, RulerVar, JianKaoID) VALUES(?,?,?)");
            for (int i = 0; i < 9; ++i) {
                ins.reset();
                ins.bindAll(i, plan.rules[i], id).run();
            }
        }
        {
            // Only presets of 0 and above are stored, so an automatic preset (-1) has no row;
            // ispai is not written.
            auto ins = db_.prepare("INSERT INTO JianKao_RulerTeaIsPai(teaid, jieshu, JianKaoID) VALUES(?,?,?)");
            for (int t = 1; t <= plan.teachers(); ++t) {
                if (plan.preset[t] < 0) continue;
                ins.reset();
                ins.bindAll(t, plan.preset[t], id).run();
            }
        }
        {
            auto ins = db_.prepare("INSERT INTO JianKao_RulerXorKe(kemuid, JianKaoID) VALUES(?,?)");
            for (int k = 1; k <= plan.subjects(); ++k) {
                if (!plan.avoid[k]) continue;
                ins.reset();
                ins.bindAll(k, id).run();
            }
        }
        // Exams are numbered 1.. grade by grade, subject by subject.
        std::vector<int> examId(static_cast<std::size_t>(plan.grades() + 1) * (plan.subjects() + 1), 0);
        {
            auto ins = db_.prepare(
                "INSERT INTO JianKao_SelJiKe(SelJiKeId, jiid, kemuid, theDate, FromTime, ToTime, JianKaoID)"
                " VALUES(?,?,?,?,?,?,?)");
            int next = 0;
            for (int g = 1; g <= plan.grades(); ++g)
                for (int k = 1; k <= plan.subjects(); ++k) {
                    const Exam& e = plan.exam(g, k);
                    if (!e.has) continue;
                    examId[g * (plan.subjects() + 1) + k] = ++next;
                    ins.reset();
                    ins.bindAll(next, g, k, dateText(e.date), timeText(e.from), timeText(e.to), id).run();
                }
        }
        {
            // Only rooms a grade needs (need ≥ 1) get a row, since a need of 0 means the grade
            // does not use the room.
            auto ins = db_.prepare("INSERT INTO JianKao_SelRoom(jiid, RoomID, JianKaoId, TeaNum) VALUES(?,?,?,?)");
            for (int g = 1; g <= plan.grades(); ++g)
                for (int r = 1; r <= plan.roomCount(); ++r) {
                    if (plan.need(g, r) < 1) continue;
                    ins.reset();
                    ins.bindAll(g, r, id, plan.need(g, r)).run();
                }
        }
        {
            auto mark = db_.prepare("INSERT INTO JianKao_Tea(SelJiKeId, RoomId, JianKaoID, IsNoPai) VALUES(?,?,?,1)");
            auto tea = db_.prepare("INSERT INTO JianKao_Tea(SelJiKeId, RoomId, TeaID, JianKaoID) VALUES(?,?,?,?)");
            // Teacher rows are written only for ticked exams in rooms the grade needs. A marked
            // cell gives one IsNoPai row and no teachers. Otherwise each of the first `need`
            // positions holding a teacher id in range gives a row, so positions beyond the need
            // are not stored.
            for (int g = 1; g <= plan.grades(); ++g)
                for (int k = 1; k <= plan.subjects(); ++k) {
                    const int exam = examId[g * (plan.subjects() + 1) + k];
                    if (exam == 0) continue;
                    for (int r = 1; r <= plan.roomCount(); ++r) {
                        const int w = plan.need(g, r);
                        if (w < 1) continue;
                        const Positions p = plan.positions(g, k, r);
                        if (p[0] == kMarked) {
                            mark.reset();
                            mark.bindAll(exam, r, id).run();
                            continue;
                        }
                        for (int i = 0; i < w; ++i) {
                            if (p[i] < 1 || p[i] > plan.teachers()) continue;
                            tea.reset();
                            tea.bindAll(exam, r, p[i], id).run();
                        }
                    }
                }
        }
    });
    // A failed transaction becomes an Error refusal carrying its message. The id and name taken
    // inside it reach `plan` only on success, so a failed save leaves plan.id and plan.name as
    // they were.
    if (!st) return Status(refuse(st.message(), Severity::Error));
    plan.id = id;
    plan.name = name;
    return Status::ok();
}

Status PlanStore::rename(int id, const std::string& name) {
    if (name.empty()) return refuse("监考表名称不能为空");
    if (!exists(id)) return refuse("监考表不存在（" + std::to_string(id) + "）");
    return db_.transaction([&] { db_.exec("UPDATE JianKao_List SET JianKaoName=? WHERE JianKaoID=?", name, id); });
}

// freeId() runs inside the transaction, so the id is taken and used in one step. Each child table
// is copied with its own RoomID and SelJiKeId, so the teacher rows still point at the copied rooms
// and exams. The copy keeps the original's change date, its creation date is today, and jieshu is
// not among the copied columns.
Result<int> PlanStore::clone(int o, int todayDay) {
    if (!exists(o)) return refuse("监考表不存在（" + std::to_string(o) + "）");
    int n = 0;
    Status st = db_.transaction([&] {
        n = freeId();
        db_.exec(
            "INSERT INTO JianKao_List(JianKaoID, JianKaoName, CrtTime, ChnTime)"
            " SELECT ?, JianKaoName || ' 副本', ?, ChnTime FROM JianKao_List WHERE JianKaoID=?",
            n, dateText(todayDay), o);
        db_.exec(
            "INSERT INTO JianKao_Room(RoomID, RoomName, TeaNum, JianKaoID)"
            " SELECT RoomID, RoomName, TeaNum, ? FROM JianKao_Room WHERE JianKaoID=? ORDER BY rowid",
            n, o);
        db_.exec(
            "INSERT INTO JianKao_Ruler(RulerID, RulerVar, JianKaoID)"
            " SELECT RulerID, RulerVar, ? FROM JianKao_Ruler WHERE JianKaoID=?",
            n, o);
        db_.exec(
            "INSERT INTO JianKao_RulerTeaIsPai(teaid, ispai, JianKaoID)"
            " SELECT teaid, ispai, ? FROM JianKao_RulerTeaIsPai WHERE JianKaoID=?",
            n, o);
        db_.exec(
            "INSERT INTO JianKao_RulerXorKe(kemuid, JianKaoID) SELECT kemuid, ? FROM JianKao_RulerXorKe"
            " WHERE JianKaoID=?",
            n, o);
        db_.exec(
            "INSERT INTO JianKao_SelJiKe(SelJiKeId, jiid, kemuid, theDate, FromTime, ToTime, JianKaoID)"
            " SELECT SelJiKeId, jiid, kemuid, theDate, FromTime, ToTime, ? FROM JianKao_SelJiKe WHERE JianKaoID=?",
            n, o);
        db_.exec(
            "INSERT INTO JianKao_SelRoom(jiid, RoomID, JianKaoId, TeaNum)"
            " SELECT jiid, RoomID, ?, TeaNum FROM JianKao_SelRoom WHERE JianKaoId=?",
            n, o);
        db_.exec(
            "INSERT INTO JianKao_Tea(SelJiKeId, RoomId, TeaID, JianKaoID, IsNoPai)"
            " SELECT SelJiKeId, RoomId, TeaID, ?, IsNoPai FROM JianKao_Tea WHERE JianKaoID=? ORDER BY rowid",
            n, o);
    });
    if (!st) return refuse(st.message(), Severity::Error);
    return n;
}

Status PlanStore::remove(int id) {
    if (!exists(id)) return refuse("监考表不存在（" + std::to_string(id) + "）");
    return db_.transaction([&] { db_.exec("DELETE FROM JianKao_List WHERE JianKaoID=?", id); });
}

// Text of 1 to 9 digits is tried as an id first, and 9 digits always fit in an int. A number that
// names no plan falls back to an exact name match over all plans, so a plan named "3" is found
// when no id 3 exists. A name shared by several plans is refused rather than guessed.
Result<int> PlanStore::find(const std::string& idOrName) {
    bool number = !idOrName.empty() && idOrName.size() <= 9;
    for (char c : idOrName) number = number && c >= '0' && c <= '9';
    if (number) {
        const int id = std::stoi(idOrName);
        if (exists(id)) return id;
    }
    std::vector<int> ids;
    for (const auto& row : list())
        if (row.name == idOrName) ids.push_back(row.id);
    if (ids.size() == 1) return ids[0];
    if (ids.empty()) return refuse("没有找到监考表“" + idOrName + "”");
    return refuse("有多个监考表名为“" + idOrName + "”，请用序号指明");
}

}  // namespace karvela::invigilation
