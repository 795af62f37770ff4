/*
 * Keeps the export dialogs' print settings in the first row of the PrintSetting table, and the
 * school name in the setting table. load starts from the defaults and overlays only the font and
 * paper columns the row actually has. store adds a row when there is none and then updates that
 * first row by its rowid. applyFontFallback is meant to run after load and fills every empty font
 * name.
 */
#include "output/print_settings.h"

#include "common/text.h"
#include "store/database.h"

namespace karvela::output {

// Months 7 to 12 open the first term of Y to Y+1; earlier months are the second term of Y-1 to Y.
// For example, month 9 of year Y gives "Y至Y+1学年度第一学期" and month 3 gives "Y-1至Y学年度第二学期".
std::string schoolYearSubtitle(int year, int month) {
    if (month >= 7)
        return std::to_string(year) + "至" + std::to_string(year + 1) + "学年度第一学期";
    return std::to_string(year - 1) + "至" + std::to_string(year) + "学年度第二学期";
}

PrintSettings PrintSettings::defaults(int year, int month) {
    PrintSettings p;
    p.TimeHead = schoolYearSubtitle(year, month);
    return p;
}

namespace {

// A column the row lacks (index below zero) leaves that field at its default. A size of zero or
// less is also ignored. Bold and italic are set only by the stored value 1, so any other number
// clears them.
void readFont(store::Statement& st, const char* suffix, FontChoice& f) {
    const std::string s(suffix);
    const int name = st.columnIndex("FontName" + s), size = st.columnIndex("FontSize" + s);
    const int bold = st.columnIndex("FontBold" + s), italic = st.columnIndex("FontItalic" + s);
    if (name >= 0) f.name = st.text(name);
    if (size >= 0 && st.integer(size) > 0) f.size = static_cast<int>(st.integer(size));
    if (bold >= 0) f.bold = st.integer(bold) == 1;
    if (italic >= 0) f.italic = st.integer(italic) == 1;
}

// Counts UTF-8 characters rather than bytes, so a text of 255 Chinese characters still fits even
// though it takes 765 bytes.
bool fitsStored(const std::string& text) { return utf8Length(text) < static_cast<std::size_t>(kStoredTextLimit); }

}  // namespace

// Any exception raised while preparing or reading becomes a refusal that carries its message. With
// no row, the defaults come back with stored still false. A stored TimeHead replaces the date
// subtitle even when it is empty.
Result<PrintSettings> PrintSettings::load(store::Database& db, int year, int month) {
    PrintSettings p = defaults(year, month);
    try {
        auto st = db.prepare("SELECT * FROM PrintSetting LIMIT 1");
        if (!st.next()) return p;
        p.stored = true;
        readFont(st, "1", p.font1);
        readFont(st, "2", p.font2);
        readFont(st, "All1", p.fontAll1);
        readFont(st, "All2", p.fontAll2);
        const int paper = st.columnIndex("Paper"), paperAll = st.columnIndex("PaperAll");
        if (paper >= 0 && !st.isNull(paper)) p.Paper = st.text(paper);
        if (paperAll >= 0 && !st.isNull(paperAll)) p.PaperAll = st.text(paperAll);
        p.TimeHead = st.text(st.columnIndex("TimeHead"));
        p.BottomText = st.text(st.columnIndex("BottomText"));
    } catch (const std::exception& e) {
        return refuse(e.what(), Severity::Error);
    }
    return p;
}

Status PrintSettings::store(store::Database& db) const {
    return db.transaction([&] {
        // A placeholder row is added first so that the updates below, which all target one rowid,
        // have a row to change.
        if (db.queryInt("SELECT count(*) FROM PrintSetting") == 0) db.exec("INSERT INTO PrintSetting(Paper) VALUES(NULL)");
        // The first row only: a file may hold more than one, the dialogs use the first.
        const int64_t row = db.queryInt("SELECT rowid FROM PrintSetting ORDER BY rowid LIMIT 1");
        // Builds the four column names from the suffix, for example "1" gives
        // FontName1..FontItalic1, and stores bold and italic as 1 or 0.
        auto font = [&](const char* suffix, const FontChoice& f) {
            const std::string s(suffix);
            db.exec("UPDATE PrintSetting SET FontName" + s + "=?1, FontSize" + s + "=?2, FontBold" + s +
                        "=?3, FontItalic" + s + "=?4 WHERE rowid=?5",
                    f.name, f.size, f.bold ? 1 : 0, f.italic ? 1 : 0, row);
        };
        font("1", font1);
        font("2", font2);
        font("All1", fontAll1);
        font("All2", fontAll2);
        db.exec("UPDATE PrintSetting SET Paper=?1, PaperAll=?2 WHERE rowid=?3", Paper, PaperAll, row);
        // A text of 256 characters or more skips its update, so the column keeps whatever it held
        // before.
        if (fitsStored(TimeHead)) db.exec("UPDATE PrintSetting SET TimeHead=?1 WHERE rowid=?2", TimeHead, row);
        if (fitsStored(BottomText)) db.exec("UPDATE PrintSetting SET BottomText=?1 WHERE rowid=?2", BottomText, row);
    });
}

// Order matters here. 楷体 names are replaced first, and the pair copy runs before fill so an empty
// second font inherits the first font's name rather than a default. For example, font1 "楷体" with
// kaiTiName K and an empty font2 ends with both fonts named K.
void PrintSettings::applyFontFallback(const std::string& kaiTiName, const std::string& systemFont) {
    auto fix = [&](FontChoice& f) {
        if (!kaiTiName.empty() && startsWith(f.name, "楷体")) f.name = kaiTiName;
    };
    auto fill = [&](FontChoice& f) {
        if (!f.name.empty()) return;
        f.name = !kaiTiName.empty() ? kaiTiName : !systemFont.empty() ? systemFont : kLastResortFont;
    };
    for (FontChoice* f : {&font1, &font2, &fontAll1, &fontAll2}) fix(*f);
    // The second font of a pair follows the first before any default fills it.
    if (font2.name.empty()) font2.name = font1.name;
    if (fontAll2.name.empty()) fontAll2.name = fontAll1.name;
    for (FontChoice* f : {&font1, &font2, &fontAll1, &fontAll2}) fill(*f);
}

std::string loadSchoolName(store::Database& db) {
    return db.queryText("SELECT setVar FROM setting WHERE setName=?1", kSchoolNameSetting).value_or("");
}

// Deleting before inserting leaves exactly one row for the setting, even when several existed.
Status storeSchoolName(store::Database& db, const std::string& name) {
    if (!fitsStored(name)) return refuse("学校名称太长。");
    return db.transaction([&] {
        db.exec("DELETE FROM setting WHERE setName=?1", kSchoolNameSetting);
        db.exec("INSERT INTO setting(setName, setVar) VALUES(?1, ?2)", kSchoolNameSetting, name);
    });
}

}  // namespace karvela::output
