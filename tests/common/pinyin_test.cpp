// Pinyin initials: the letter ranges of GB2312's first level, characters that add
// nothing (second level, GBK extension, missing from GBK, symbols) without
// shifting the letters after them, and the find match built on it.
#include "common/pinyin.h"

#include <gtest/gtest.h>

namespace karvela {
namespace {

TEST(GetPyChar, GivesTheInitialOfEveryFirstLevelCharacterAndKeepsAscii) {
    struct Case {
        const char* name;
        const char* initials;
    } cases[] = {
        {"张三", "ZS"},
        {"欧阳", "OY"},
        {"吕", "L"},
        {"亓", ""},          // second level (D8 C1): no letter
        {"王赟", "W"},       // GBK extension DA 53: no letter, no raw byte
        {"喆2班", "2B"},     // GBK extension 86 B4 first: the rest keeps its letters
        {"赟喆李四", "LS"},
        {"Tom李", "TomL"},
        {"啊", "A"},         // B0 A1, the first letter's first character (1601)
        {"座", "Z"},         // D7 F9, the last of the first level (5589)
        {"亍", ""},          // D8 A1, the first of the second level (5601)
        {"鑫", ""},          // second level too
        {"哦", "N"},         // C5 B6 is 3722, the last of N's range
        {"（张）", "Z"},     // full-width symbols add nothing
        {"\xff张\xe4\xb8", "Z"},  // invalid UTF-8 adds nothing
        {"😀王", "W"},        // a character GBK lacks
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(GetPyChar(c.name), c.initials) << c.name;
}

TEST(GetPyChar, EveryInitialOfTheTableIsReached) {
    // One character per letter, each near a range edge.
    EXPECT_EQ(GetPyChar("安八才大饿发嘎哈击卡垃妈拿欧啪期然撒塌挖昔压匝"), "ABCDEFGHJKLMNOPQRSTWXYZ");
}

TEST(MatchesFind, ComparesTheNameOrItsInitialsInUpperCase) {
    struct Case {
        const char* name;
        const char* typed;
        bool found;
    } cases[] = {
        {"张三", "zs", true},   {"张三", "ZS", true},     {"张三", "s", true},     {"张三", "张", true},
        {"张三", "三", true},   {"张三", "zx", false},    {"张三", "张四", false}, {"Tom李", "toml", true},
        {"Tom李", "OM", true},  {"王赟", "wy", false},    {"王赟", "w", true},     {"喆2班", "2b", true},
        {"张三", "", true},     {"张三", "  ", true},     {"张三", " zs ", true},  {"", "z", false},
    };
    for (const auto& c : cases) EXPECT_EQ(matchesFind(c.name, c.typed), c.found) << c.name << " / " << c.typed;
}

}  // namespace
}  // namespace karvela
