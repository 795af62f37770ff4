/*
 * Builds the counting tables of CustomConditions from the condition tables, sized to the loaded
 * model. LoadMyPaiOpt first sizes every table from the model, with subject and teacher counts
 * clamped to the model maxima. It then reads PaiOptJie and PaiOptDay row by row: readObject
 * decides subject-in-class or teacher and range-checks it, and writeCount decodes the count into
 * the min, max or exact table of the place kind. Only after both tables are read are the class-0
 * entries copied over every class, so a whole-school rule replaces a class's own value. Teacher
 * pairs and the flat subject-pair lists are filled last.
 */
#include "conditions/custom_conditions.h"

#include <algorithm>
#include <array>

#include "model/school_model.h"
#include "store/database.h"

namespace karvela::conditions {

namespace {

using Table3 = model::Grid<int32_t, 3>;
using Table2 = model::Grid<int32_t, 2>;

// The three tables of one place kind for subjects and for teachers.
struct PlaceTables {
    // Pointers into one CustomConditions, valid only while it lives; they let one writeCount serve
    // the period, half-day and weekday tables alike.
    Table3 *keMin, *keMax, *keFix;
    Table2 *teaMin, *teaMax, *teaFix;
};

// An empty column (NULL or empty text) names no object.
bool isEmpty(const store::Statement& st, int col) { return st.isNull(col) || st.text(col).empty(); }

// Writes the value of a condition count n into the right table of its kind:
// n >= 1001 at least n - 1000; n < 0 at most -n; 1000 never (-1 in the exact
// table); 0..999 exactly n (0 sets nothing).
void writeCount(const PlaceTables& p, bool subject, int b, int k, int t, int x, int64_t n) {
    // Subject tables index [b][k][x] and teacher tables [t][x]; each lambda ignores the ids it
    // does not use.
    auto put3 = [&](Table3* table, int32_t v) { (*table)(b, k, x) = v; };
    auto put2 = [&](Table2* table, int32_t v) { (*table)(t, x) = v; };
    int32_t value;
    int which;  // 0 min, 1 max, 2 fix
    // Example: 1003 goes to min as 3, −2 to max as 2, 1000 to the exact table as −1, and 5 to the
    // exact table as 5.
    if (n >= 1001) {
        which = 0;
        value = static_cast<int32_t>(n - 1000);
    } else if (n < 0) {
        which = 1;
        value = static_cast<int32_t>(-n);
    } else if (n == 1000) {
        which = 2;
        value = -1;
    } else {
        which = 2;
        value = static_cast<int32_t>(n);
    }
    // Only one table of the kind is written per row, so min, max and exact values for one cell
    // come from different rows.
    if (subject) {
        put3(which == 0 ? p.keMin : which == 1 ? p.keMax : p.keFix, value);
    } else {
        put2(which == 0 ? p.teaMin : which == 1 ? p.teaMax : p.teaFix, value);
    }
}

// Reads the subject/teacher columns of a PaiOptJie or PaiOptDay row. Returns
// false when the row names no object inside the model.
bool readObject(const store::Statement& st, const CustomConditions& c, bool& subject, int& b, int& k, int& t) {
    // Columns are found by name on every row, so the column order of SELECT * does not matter.
    const int keCol = st.columnIndex("KeId"), banCol = st.columnIndex("BanId"), teaCol = st.columnIndex("TeaId");
    if (!isEmpty(st, keCol)) {
        subject = true;
        k = static_cast<int>(st.integer(keCol));
        // An empty class means class 0: every class.
        b = isEmpty(st, banCol) ? 0 : static_cast<int>(st.integer(banCol));
        // The bounds match the table extents (MaxBanID + 1 classes, KemuOldNum + 1 subjects), so
        // any index accepted here is inside the tables.
        return k >= 0 && k <= c.KemuOldNum && b >= 0 && b <= c.MaxBanID;
    }
    if (!isEmpty(st, teaCol)) {
        subject = false;
        t = static_cast<int>(st.integer(teaCol));
        return t >= 0 && t <= c.TeaOldNum;
    }
    return false;
}

// Reads "select * from <table> order by <idColumn>" into the pair layout.
std::vector<int> readPairs(store::Database& db, const char* sql) {
    std::array<int, 401> scratch{};
    int records = 0;
    auto st = db.prepare(sql);
    while (st.next()) {
        ++records;
        const int64_t id = st.integer(1);
        if (id >= 1 && id <= 400) scratch[id] = static_cast<int>(st.integer(0));
    }
    // Each pair needs two rows, so the row count bounds the entries needed; the check below still
    // guards the write.
    std::vector<int> pairs(static_cast<std::size_t>(records) + 1, 0);
    std::size_t next = 1;
    for (int j = 1; j <= 399; j += 2) {
        if (scratch[j] > 0 && scratch[j + 1] > 0 && next + 1 < pairs.size()) {
            pairs[next] = scratch[j];
            pairs[next + 1] = scratch[j + 1];
            next += 2;
        }
    }
    return pairs;
}

}  // namespace

CustomConditions LoadMyPaiOpt(store::Database& db, const model::SchoolModel& m) {
    CustomConditions c;
    c.MaxBanID = m.MaxBanID;
    // Clamped so that ids above the model maxima fall outside the tables and are rejected by
    // readObject.
    c.KemuOldNum = std::min(m.KemuOldNum, model::kMaxSubjects);
    c.TeaOldNum = std::min(m.TeaOldNum, model::kMaxTeachers);
    c.PeriodsPerDay = m.PeriodsPerDay();
    // Every extent is count + 1 so that 1-based ids index directly, and class 0 has a row for the
    // whole-school rules.
    const std::size_t bans = c.MaxBanID + 1, kes = c.KemuOldNum + 1, teas = c.TeaOldNum + 1;
    const std::size_t jie = c.PeriodsPerDay + 1;
    for (Table3* t : {&c.KeJieMin, &c.KeJieMax, &c.KeJieFix}) t->resize({bans, kes, jie}, 0);
    // 4 covers half-days 1 to 3 and 8 covers weekdays 1 to 7, each with index 0 unused.
    for (Table3* t : {&c.KeNoonMin, &c.KeNoonMax, &c.KeNoonFix}) t->resize({bans, kes, 4}, 0);
    for (Table3* t : {&c.KeDayMin, &c.KeDayMax, &c.KeDayFix}) t->resize({bans, kes, 8}, 0);
    for (Table2* t : {&c.TeaJieMin, &c.TeaJieMax, &c.TeaJieFix}) t->resize({teas, jie}, 0);
    for (Table2* t : {&c.TeaNoonMin, &c.TeaNoonMax, &c.TeaNoonFix}) t->resize({teas, 4}, 0);
    for (Table2* t : {&c.TeaDayMin, &c.TeaDayMax, &c.TeaDayFix}) t->resize({teas, 8}, 0);
    c.TeaPair.assign(teas, 0);

    const PlaceTables jieTables{&c.KeJieMin, &c.KeJieMax, &c.KeJieFix, &c.TeaJieMin, &c.TeaJieMax, &c.TeaJieFix};
    const PlaceTables noonTables{&c.KeNoonMin,  &c.KeNoonMax,  &c.KeNoonFix,
                                 &c.TeaNoonMin, &c.TeaNoonMax, &c.TeaNoonFix};
    const PlaceTables dayTables{&c.KeDayMin, &c.KeDayMax, &c.KeDayFix, &c.TeaDayMin, &c.TeaDayMax, &c.TeaDayFix};

    // Period and half-day rules.
    {
        auto st = db.prepare("SELECT * FROM PaiOptJie");
        const int jieCol = st.columnIndex("theJie"), numCol = st.columnIndex("theNum");
        while (st.next()) {
            bool subject = false;
            int b = 0, k = 0, t = 0;
            if (!readObject(st, c, subject, b, k, t)) continue;
            const int64_t h = st.integer(jieCol);
            const int64_t n = st.integer(numCol);
            // Values above 99 are half-days: 101 to 103 become x = 1 to 3, e.g. 102 becomes 2.
            // Other values above 99 are dropped.
            if (h > 99) {
                const int64_t x = h - 100;
                if (x < 1 || x > 3) continue;
                writeCount(noonTables, subject, b, k, t, static_cast<int>(x), n);
            } else {
                // Conditions written for a longer day block nothing.
                if (h < 1 || h > c.PeriodsPerDay) continue;
                writeCount(jieTables, subject, b, k, t, static_cast<int>(h), n);
            }
        }
    }
    // Day rules; day 0 (or none) stands for every weekday.
    {
        auto st = db.prepare("SELECT * FROM PaiOptDay");
        const int dayCol = st.columnIndex("theDay"), numCol = st.columnIndex("theNum");
        while (st.next()) {
            bool subject = false;
            int b = 0, k = 0, t = 0;
            if (!readObject(st, c, subject, b, k, t)) continue;
            const int64_t w = st.integer(dayCol);
            const int64_t n = st.integer(numCol);
            // Day 0 is written into all seven weekdays; for the same cell, whichever row is read
            // last wins.
            if (w == 0) {
                for (int d = 1; d <= 7; ++d) writeCount(dayTables, subject, b, k, t, d, n);
            } else if (w >= 1 && w <= 7) {
                writeCount(dayTables, subject, b, k, t, static_cast<int>(w), n);
            }
        }
    }
    // Class 0 stands for every class and overrides a class's own rows.
    for (int k = 1; k <= c.KemuOldNum; ++k) {
        for (Table3* t : {&c.KeJieMin, &c.KeJieMax, &c.KeJieFix, &c.KeNoonMin, &c.KeNoonMax, &c.KeNoonFix,
                          &c.KeDayMin, &c.KeDayMax, &c.KeDayFix}) {
            // The third extent differs by kind (periods + 1, 4 or 8), so it is read from each
            // table.
            const int xs = static_cast<int>(t->extent(2));
            for (int x = 0; x < xs; ++x) {
                const int32_t whole = (*t)(0, k, x);
                if (whole == 0) continue;
                for (int b = 1; b <= c.MaxBanID; ++b) (*t)(b, k, x) = whole;
            }
        }
    }
    // Teacher pairs.
    {
        auto st = db.prepare("SELECT teaman.man, teawife.wife FROM teaman, teawife WHERE teaman.wmid=teawife.wmid");
        while (st.next()) {
            const int64_t man = st.integer(0), wife = st.integer(1);
            // Both ids are range-checked because each one indexes TeaPair.
            if (man < 1 || man > c.TeaOldNum || wife < 1 || wife > c.TeaOldNum) continue;
            // Written both ways so TeaPair is symmetric; a teacher named in two pairs keeps the
            // partner of the last row read.
            c.TeaPair[man] = static_cast<int>(wife);
            c.TeaPair[wife] = static_cast<int>(man);
        }
    }
    c.KemuXorPairs = readPairs(db, "SELECT KemuId, XorId FROM KemuXorBd ORDER BY XorId");
    c.KemuNearPairs = readPairs(db, "SELECT KemuId, NearId FROM KemuNearBd ORDER BY NearId");
    return c;
}

}  // namespace karvela::conditions
