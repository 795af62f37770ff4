// The PrintSetting row: defaults of a file without one, what a store and a
// load give back (the 256-character rule, empty texts kept), the font
// fallback and the school name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/print_settings.h"
#include "support/school_builder.h"
#include "support/temp_home.h"

namespace karvela::output {
namespace {

// Months 1–6 belong to the second term of the year that began the previous July. Months 7–12 open
// the first term of a new year: 2026-6 gives 2025至2026 and 2026-7 gives 2026至2027. defaults()
// takes its subtitle from the same rule.
TEST(PrintSettings, SchoolYearSubtitleTurnsInJuly) {
    struct Case {
        int year, month;
        std::string subtitle;
    };
    const std::vector<Case> cases = {
        {2026, 1, "2025至2026学年度第二学期"},  {2026, 6, "2025至2026学年度第二学期"},
        {2026, 7, "2026至2027学年度第一学期"},  {2026, 12, "2026至2027学年度第一学期"},
        {2000, 7, "2000至2001学年度第一学期"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(schoolYearSubtitle(c.year, c.month), c.subtitle) << c.year << "-" << c.month;
        EXPECT_EQ(PrintSettings::defaults(c.year, c.month).TimeHead, c.subtitle);
    }
}

// A new file has no PrintSetting row. load still succeeds, with stored false, the default sizes
// 16/10/8/6, papers A4/A3 and a subtitle computed from 2026-9.
TEST(PrintSettings, AFileWithoutARowGivesTheDefaults) {
    test::TempHome home;
    test::SchoolBuilder b(home.path("s.kvx"));
    auto p = PrintSettings::load(b.db(), 2026, 9);
    ASSERT_TRUE(p) << p.message();
    EXPECT_FALSE(p->stored);
    EXPECT_EQ(p->font1.size, 16);
    EXPECT_EQ(p->font2.size, 10);
    EXPECT_EQ(p->fontAll1.size, 8);
    EXPECT_EQ(p->fontAll2.size, 6);
    EXPECT_EQ(p->Paper, "A4");
    EXPECT_EQ(p->PaperAll, "A3");
    EXPECT_EQ(p->TimeHead, "2026至2027学年度第一学期");
    EXPECT_EQ(p->BottomText, "");
}

// The row is loaded back under a different date (2030-1) to show that a stored subtitle is
// returned instead of a computed one.
TEST(PrintSettings, StoredRowComesBackAndLongTextsAreNotStored) {
    test::TempHome home;
    test::SchoolBuilder b(home.path("s.kvx"));
    PrintSettings p = PrintSettings::defaults(2026, 3);
    p.font1 = {"黑体", 20, true, false};
    p.font2 = {"楷体", 9, false, true};
    p.fontAll1 = {"仿宋", 7, true, true};
    p.Paper = "A4L2";
    p.PaperAll = "A4";
    p.TimeHead = std::string(255, 'x');  // 255 characters: stored
    p.BottomText = "底注";
    ASSERT_TRUE(p.store(b.db()));
    auto back = PrintSettings::load(b.db(), 2030, 1);
    ASSERT_TRUE(back) << back.message();
    EXPECT_TRUE(back->stored);
    EXPECT_EQ(back->font1, p.font1);
    EXPECT_EQ(back->font2, p.font2);
    EXPECT_EQ(back->fontAll1, p.fontAll1);
    EXPECT_EQ(back->Paper, "A4L2");
    EXPECT_EQ(back->PaperAll, "A4");
    EXPECT_EQ(back->TimeHead, p.TimeHead) << "a stored subtitle wins over the date's";
    EXPECT_EQ(back->BottomText, "底注");

    // 256 characters (counted as characters, not bytes) are used but never stored.
    PrintSettings longer = *back;
    std::string chinese;
    for (int i = 0; i < 256; ++i) chinese += "字";
    longer.TimeHead = chinese;
    // Each 字 is three UTF-8 bytes, so 255 × 3 bytes is exactly 255 characters.
    longer.BottomText = chinese.substr(0, 255 * 3);  // 255 characters
    longer.Paper = "A5";
    ASSERT_TRUE(longer.store(b.db()));
    back = PrintSettings::load(b.db(), 2030, 1);
    EXPECT_EQ(back->TimeHead, p.TimeHead);
    EXPECT_EQ(back->BottomText, longer.BottomText);
    EXPECT_EQ(back->Paper, "A5") << "the rest of the row is stored";
    EXPECT_EQ(b.db().rowCount("PrintSetting"), 1);
}

// The row is inserted directly. A size of 0 and a NULL size both fall back to the defaults 16 and
// 10. An empty subtitle in an existing row is kept rather than recomputed from the date.
TEST(PrintSettings, EmptyTextsAndZeroSizesAsStored) {
    test::TempHome home;
    test::SchoolBuilder b(home.path("s.kvx"));
    b.db().exec("INSERT INTO PrintSetting(FontName1, FontSize1, FontSize2, TimeHead, BottomText, PaperAll) "
                "VALUES('宋体', 0, NULL, '', '', 'A3')");
    auto p = PrintSettings::load(b.db(), 2026, 9);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->TimeHead, "") << "an existing row's empty subtitle stays empty";
    EXPECT_EQ(p->font1.size, 16) << "a zero size keeps the default";
    EXPECT_EQ(p->font2.size, 10) << "a missing size keeps the default";
    EXPECT_EQ(p->PaperAll, "A3");
}

// applyFontFallback receives the installed 楷体 name (empty if none) and the system font. A 楷体
// variant becomes the installed name. An empty first font tries 楷体, then the system font, then 宋体.
// An empty second font copies the first font's result. The All fonts follow the same names.
TEST(PrintSettings, FontFallback) {
    struct Case {
        const char* what;
        std::string stored1, stored2, kaiTi, system, expect1, expect2;
    };
    const std::vector<Case> cases = {
        {"楷体 variant becomes the installed one", "楷体_GB2312", "楷体", "楷体", "Sys", "楷体", "楷体"},
        {"without 楷体 installed the stored variant stays", "楷体_GB2312", "黑体", "", "Sys", "楷体_GB2312", "黑体"},
        {"empty takes 楷体 first", "", "", "楷体", "Sys", "楷体", "楷体"},
        {"then the system font", "", "", "", "Sys", "Sys", "Sys"},
        {"then 宋体", "", "", "", "", "宋体", "宋体"},
        {"an empty second font takes the first's name", "黑体", "", "楷体", "Sys", "黑体", "黑体"},
        {"other names stay", "仿宋", "隶书", "楷体", "Sys", "仿宋", "隶书"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PrintSettings p;
        p.font1.name = p.fontAll1.name = c.stored1;
        p.font2.name = p.fontAll2.name = c.stored2;
        p.applyFontFallback(c.kaiTi, c.system);
        EXPECT_EQ(p.font1.name, c.expect1);
        EXPECT_EQ(p.font2.name, c.expect2);
        EXPECT_EQ(p.fontAll1.name, c.expect1);
        EXPECT_EQ(p.fontAll2.name, c.expect2);
    }
}

// The name lives in one setting row that a second store overwrites. A 256-character name is
// refused with a message and leaves the stored name as it was.
TEST(PrintSettings, SchoolName) {
    test::TempHome home;
    test::SchoolBuilder b(home.path("s.kvx"));
    EXPECT_EQ(loadSchoolName(b.db()), "");
    ASSERT_TRUE(storeSchoolName(b.db(), "第一中学"));
    ASSERT_TRUE(storeSchoolName(b.db(), "第二中学"));
    EXPECT_EQ(loadSchoolName(b.db()), "第二中学");
    EXPECT_EQ(b.db().queryInt("SELECT count(*) FROM setting WHERE setName='学校名称'"), 1);
    std::string tooLong;
    for (int i = 0; i < 256; ++i) tooLong += "校";
    Status st = storeSchoolName(b.db(), tooLong);
    EXPECT_FALSE(st);
    EXPECT_EQ(st.message(), "学校名称太长。");
    EXPECT_EQ(loadSchoolName(b.db()), "第二中学");
}

}  // namespace
}  // namespace karvela::output
