/*
 * Stores a finished run's placement in kechenbd and builds the text of the run report. SavePai
 * does every write inside one db.transaction and builds the report with runReportLines only after
 * that call reports success, using the same Problem and PlacementState it stored. Lesson counts
 * are in tenths: a class slot holding one assignment counts 10 for it, and a slot shared by two
 * assignments counts 5 for each. cancelledReportLines gives the text for runs that stored nothing,
 * and elapsedLine gives the closing time line.
 */
#include "engine/save_pai.h"

#include <cstdio>
#include <ctime>

#include "common/text.h"
#include "store/database.h"
#include "store/school_rows.h"

namespace karvela::engine {

std::vector<std::string> runReportLines(const Problem& p, const PlacementState& s) {
    // Tenths placed per assignment, tallied from the cells rather than taken from the state's own
    // counts.
    std::vector<int64_t> counted(p.RenKeNum + 1, 0);
    for (int c = 1; c <= p.NCells; ++c) {
        const int a = s.rAtCell[c], a2 = s.r2AtCell[c];
        // A lesson alone in its slot counts 10 tenths. When a second assignment shares the slot,
        // each of the two counts 5.
        if (a >= 0) counted[a] += a2 == kEmpty ? 10 : 5;
        if (a2 >= 0) counted[a2] += 5;
    }
    int64_t total = 0, placed = 0;
    for (int r = 0; r < p.RenKeNum; ++r) {
        // Classes marked BanNotPai are left out of both sums, so their lessons never appear as
        // missing.
        if (p.BanNotPai[p.RenkeBan[r]]) continue;
        total += p.RenkeJieshu[r];
        placed += counted[r];
    }
    std::vector<std::string> lines;
    // Only the two sums are compared here; the per-assignment lines below are written only when
    // the sums differ.
    if (placed == total) {
        lines.push_back("进行排课总节数：" + formatTenths(static_cast<int>(total)) + "，全部排完。");
        return lines;
    }
    lines.push_back("进行排课总节数：" + formatTenths(static_cast<int>(total)) + "节；已排总节数：" +
                    formatTenths(static_cast<int>(placed)) + "节。");
    lines.push_back("");
    lines.push_back("一些课节软件不知如何取舍，强制排进可能会影响排课质量。");
    lines.push_back("暂放于暂放区。请打开课程表人工定夺后再手工拖上去。");
    lines.push_back("");
    for (int r = 0; r < p.RenKeNum; ++r) {
        const int b = p.RenkeBan[r];
        if (p.BanNotPai[b]) continue;
        // d is in tenths: positive means lessons missing, negative means more placed than
        // required, and zero writes no line.
        const int64_t d = p.RenkeJieshu[r] - counted[r];
        const std::string who = p.BanName[b] + p.KemuName[p.RenkeKe[r]] + "(" + p.TeaName[p.RenkeTea[r]] + ")";
        if (d > 0) lines.push_back(who + "有" + formatTenths(static_cast<int>(d)) + "节未排。");
        if (d < 0) lines.push_back(who + "有-" + formatTenths(static_cast<int>(-d)) + "节排出。");
    }
    return lines;
}

Result<std::vector<std::string>> SavePai(store::Database& db, const Problem& p, const PlacementState& s,
                                         const RunOptions* options) {
    // The table rewrite, the lock clearing, the run time and the option rows all go through the
    // one transaction callback.
    Status st = db.transaction([&] {
        if (options) writePaiOpt(db, *options);
        db.exec("DELETE FROM kechenbd");
        auto insert = db.prepare(
            "INSERT INTO kechenbd(kechenid, theday, thejie, theban, thetea, theke, teshu, ishalf)"
            " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
        // The ids restart at 1 on every save because the table was emptied just before.
        int64_t kechenid = 0;
        // The slot J gives the weekday through JieToDay and then DayToWeek, and the period through
        // JieToPeriod. TeshuB holds S + 2 entries per class, indexed by class and slot.
        auto row = [&](int b, int J, int r, std::optional<int64_t> ishalf) {
            const int theday = p.DayToWeek[p.JieToDay[J]];
            const int teshu = p.TeshuB[static_cast<std::size_t>(b) * (p.S + 2) + J];
            insert.bindAll(++kechenid, theday, p.JieToPeriod[J], b, p.RenkeTea[r], p.RenkeKe[r], teshu, ishalf);
            insert.run();
            insert.reset();
        };
        for (int b = 1; b <= p.MaxBanID; ++b)
            for (int J = 1; J <= p.S; ++J) {
                const int c = p.cellOf(b, J);
                const int a = s.rAtCell[c], a2 = s.r2AtCell[c];
                // ishalf is NULL for a lesson alone in its slot, 1 for the first of a shared slot
                // and 2 for the second.
                if (a >= 0) row(b, J, a, a2 == kEmpty ? std::nullopt : std::optional<int64_t>(1));
                if (a2 >= 0) row(b, J, a2, 2);
            }
        db.exec("UPDATE teabd SET islock=0");
        db.exec("UPDATE banbd SET islock=0");
        store::writeSetting(db, store::kLastRunSetting, localDateTimeText(std::time(nullptr)));
    });
    // On failure no report is built; the refusal carries the database's message.
    if (!st) return Refusal{st.message()};
    return runReportLines(p, s);
}

std::vector<std::string> cancelledReportLines(bool conflict) {
    if (!conflict) return {"中途取消排课"};
    return {"预设条件冲突太严重或过于严格，请先检查错误预设。", "", "注1：少用“固定排几节”，尽量用“最多排几节”代替。",
            "注2：少用“一定排”，尽量运用用“不排”。", "注3：尽量减少预设条件，防止冲突。"};
}

// Worked values: 1500 gives "1.5", 2000 gives "2" and 1005 gives "1.005".
std::string elapsedLine(int64_t milliseconds) {
    // Milliseconds / 1000 in the shortest decimal form.
    std::string text = std::to_string(milliseconds / 1000);
    int64_t frac = milliseconds % 1000;
    if (frac != 0) {
        char buf[8];
        // The three-digit zero padding keeps leading zeros, so a remainder of 5 becomes "005"
        // before trailing zeros are trimmed.
        std::snprintf(buf, sizeof buf, "%03d", static_cast<int>(frac));
        std::string digits = buf;
        while (!digits.empty() && digits.back() == '0') digits.pop_back();
        text += "." + digits;
    }
    return "用时：" + text + "秒";
}

}  // namespace karvela::engine
