// Subject colours: the palette's byte order, what the store writes (no row for
// colour 0), what load reads back, and when "确定" warns of a black-and-white
// timetable.
#include "model/editors/subject_colours.h"

#include <gtest/gtest.h>

#include "store/database.h"
#include "support/school_builder.h"
#include "support/table_dump.h"
#include "support/temp_home.h"

namespace karvela::model {
namespace {

// Each test gets a fresh temporary home and a school file built inside it, so rows stored by one
// test never reach another.
struct ColourFixture : ::testing::Test {
    test::TempHome home;
    test::SchoolBuilder school{home.path("s.kvx")};
    store::Database& db() { return school.db(); }
    // Reads the raw KemuColor rows ordered by KemuId, so a whole table can be compared with one
    // vector.
    std::vector<std::pair<int, int64_t>> rows() {
        std::vector<std::pair<int, int64_t>> out;
        auto st = db().prepare("SELECT KemuId, KemuColor FROM KemuColor ORDER BY KemuId");
        while (st.next()) out.emplace_back(static_cast<int>(st.integer(0)), st.integer(1));
        return out;
    }
};

// Palette entries hold blue in the high byte: the stored 0xFFAC59 reads back as the colour
// 0x59ACFF, its three bytes reversed.
TEST(SubjectPalette, KeepsBlueInTheHighByte) {
    // The first colour is a light blue, the second a red.
    EXPECT_EQ(colourOfBgr(kSubjectPalette[0]), spreadsheet::Color::hex(0x59ACFF));
    EXPECT_EQ(colourOfBgr(kSubjectPalette[1]), spreadsheet::Color::hex(0xFF4A4A));
    // Every palette entry survives the trip to a colour and back unchanged.
    for (int64_t bgr : kSubjectPalette) EXPECT_EQ(bgrOfColour(colourOfBgr(bgr)), bgr);
}

TEST_F(ColourFixture, StoreWritesARowOnlyForSubjectsWithAColourAndLoadReadsThemBack) {
    school.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"1班"});
    school.subject("语文", 50).subject("数学", 50).subject("英语", 40).subject("美术", 10);
    // What was stored before is replaced, also for a subject that loses its colour.
    db().exec("INSERT INTO KemuColor(KemuId, KemuColor) VALUES(4, 255)");
    // Load gives one entry per subject, coloured or not: four entries from a single stored row.
    std::vector<SubjectColour> colours = SubjectColours::load(db());
    ASSERT_EQ(colours.size(), 4u);
    EXPECT_EQ(colours[3].colour, 255);
    // Subject 1 gets a palette colour, subject 3 a raw value, subject 4 loses its colour, and
    // subject 2 stays at 0.
    colours[0].colour = kSubjectPalette[0];
    colours[2].colour = 0x010203;
    colours[3].colour = 0;
    ASSERT_TRUE(SubjectColours::store(db(), colours));
    // Values are written as given, and only subjects 1 and 3 have a nonzero colour, so only they
    // get rows.
    EXPECT_EQ(rows(), (std::vector<std::pair<int, int64_t>>{{1, 0xFFAC59}, {3, 0x010203}}));

    const std::vector<SubjectColour> back = SubjectColours::load(db());
    ASSERT_EQ(back.size(), 4u);
    for (std::size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i].kemuid, colours[i].kemuid);
        EXPECT_EQ(back[i].name, colours[i].name);
        EXPECT_EQ(back[i].colour, colours[i].colour) << back[i].name;
    }
}

// Both -1 and 0 load as 0, so storing them again removes the -1 row rather than keeping it.
TEST_F(ColourFixture, AStoredValueOfZeroOrLessReadsAsNone) {
    school.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"1班"});
    school.subject("语文", 50).subject("数学", 50);
    db().exec("INSERT INTO KemuColor(KemuId, KemuColor) VALUES(1, -1)");
    db().exec("INSERT INTO KemuColor(KemuId, KemuColor) VALUES(2, 0)");
    const auto colours = SubjectColours::load(db());
    EXPECT_EQ(colours[0].colour, 0);
    EXPECT_EQ(colours[1].colour, 0);
    // Stored again, neither has a row.
    ASSERT_TRUE(SubjectColours::store(db(), colours));
    EXPECT_TRUE(rows().empty());
}

TEST_F(ColourFixture, AFailingStoreLeavesTheColoursAsTheyWere) {
    school.weekdays({1, 2, 3, 4, 5}).periods(4, 3, 0).grade("初一", {"1班"});
    school.subject("语文", 50).subject("数学", 50);
    db().exec("INSERT INTO KemuColor(KemuId, KemuColor) VALUES(1, 255)");
    auto colours = SubjectColours::load(db());
    colours[1].colour = 0xFF;
    colours[1].kemuid = 99;  // no such subject: the relation refuses the row
    // The snapshot is taken before the store, which first has to replace the existing row for
    // subject 1.
    const std::string before = test::dumpTables(db());
    const Status st = SubjectColours::store(db(), colours);
    ASSERT_FALSE(st);
    EXPECT_EQ(st.severity(), Severity::Error);
    // Equal dumps show that the earlier steps of the failed store were undone as well.
    EXPECT_EQ(test::dumpTables(db()), before);
}

// Warns only when coloured timetables are wanted and no subject has a nonzero colour.
TEST(SubjectColoursWarning, OnlyWhenColouredTimetablesHaveNoColourAtAll) {
    const std::vector<SubjectColour> none{{1, "语文", 0}, {2, "数学", 0}};
    const std::vector<SubjectColour> one{{1, "语文", 0}, {2, "数学", 0x4A4AFF}};
    const struct {
        bool coloured;
        const std::vector<SubjectColour>* colours;
        bool warns;
    } cases[] = {{true, &none, true}, {false, &none, false}, {true, &one, false}, {false, &one, false}};
    for (const auto& c : cases)
        EXPECT_EQ(SubjectColours::allBlackAndWhite(c.coloured, *c.colours), c.warns)
            << c.coloured << " " << c.colours->size();
    // An empty subject list counts as having no colour, so it warns too.
    EXPECT_TRUE(SubjectColours::allBlackAndWhite(true, {}));
}

}  // namespace
}  // namespace karvela::model
