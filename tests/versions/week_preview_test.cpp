// The teacher preview's cell texts: a full lesson on two lines, a half lesson
// on the line of its half, two halves on both lines, and nothing for an empty
// slot, an unknown teacher or a slot outside the week.
#include <gtest/gtest.h>

#include <string>

#include "versions/week_preview.h"
#include "versions_fixture.h"

namespace karvela::versions {
namespace {

// The small school plus 王老师's half lessons: Thursday 1 first half in 1班 and
// second half in 2班; Friday 1 first half alone in 1班. 李老师 has Wednesday 1's
// second half alone in 1班.
void halves(test::SchoolBuilder& b) {
    test::smallSchool(b);
    b.lesson(3, 1, 1, 2, 2, 2).lesson(4, 1, 1, 1, 1, 1).lesson(4, 1, 2, 1, 1, 2).lesson(5, 1, 1, 1, 1, 1);
}

struct CellCase {
    const char* what;
    int teacher, weekday, period;
    std::string text;
};

class PreviewCells : public ::testing::TestWithParam<CellCase> {};

TEST_P(PreviewCells, ShowTheHalvesOnTheirLines) {
    test::VersionsFixture f;
    f.open(halves);
    model::actLoadTeaDataExecute(f.db(), f.m());
    ASSERT_TRUE(f.fresh().LoadKeChenData(f.db()));
    const CellCase& c = GetParam();
    const int J = c.weekday > 0 ? f.slot(c.weekday, c.period) : c.period;
    EXPECT_EQ(previewCellText(*f.state, 0, c.teacher, J), c.text) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cells, PreviewCells,
    ::testing::Values(CellCase{"a full lesson", 1, 1, 1, "语文\n1班"},
                      CellCase{"a second half alone", 2, 3, 1, "\n数学 1班"},
                      CellCase{"a first half alone", 1, 5, 1, "语文 1班\n"},
                      CellCase{"two halves", 1, 4, 1, "语文 1班\n语文 2班"},
                      CellCase{"nothing", 3, 1, 1, ""},
                      CellCase{"an unknown teacher", 9, 1, 1, ""},
                      CellCase{"a slot outside the week", 1, 0, 36, ""}));

}  // namespace
}  // namespace karvela::versions
