// SubjectColours: the window "多彩课表设置": one colour per subject for coloured
// timetables. Colours are kept as the file keeps them in KemuColor: 24-bit
// values with blue in the high byte and red in the low byte (0x00BBGGRR, read
// with spreadsheet::Color::fromBgr); 0 or less is no colour. The store writes
// KemuColor afresh in one transaction: a row for every subject whose colour is
// above 0 and none for the others.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/result.h"
#include "spreadsheet/cell_style.h"

namespace karvela::store {
class Database;
}

namespace karvela::model {

// The default palette offered for subjects, in this order (0x00BBGGRR).
inline constexpr std::array<int64_t, 10> kSubjectPalette = {0xFFAC59, 0x4A4AFF, 0xFFAAFF, 0x6CFBB4, 0x9795DB,
                                                            0xD2E987, 0xFF4AD2, 0xCFF3E1, 0xEBF3CF, 0x9ABA83};

// A stored colour value as a colour, and back.
inline spreadsheet::Color colourOfBgr(int64_t bgr) { return spreadsheet::Color::fromBgr(static_cast<uint32_t>(bgr)); }
inline int64_t bgrOfColour(spreadsheet::Color c) {
    return (static_cast<int64_t>(c.blue()) << 16) | (static_cast<int64_t>(c.green()) << 8) | c.red();
}

struct SubjectColour {
    int kemuid = 0;
    std::string name;
    int64_t colour = 0;  // 0x00BBGGRR; 0 = none
};

class SubjectColours {
public:
    static constexpr const char* kAllBlackAndWhite =
        "说明：您虽然选择了“多彩课表”，但所有科目都没颜色，打印出来的课表还是黑白的。";

    // The saved subjects in id order with their colours (kemubd left join
    // KemuColor; a stored value of 0 or less reads as 0). Throws store::DatabaseError.
    static std::vector<SubjectColour> load(store::Database& db);

    // Whether "确定" is to say kAllBlackAndWhite: coloured timetables are chosen
    // and no subject has a colour.
    static bool allBlackAndWhite(bool colouredTimetables, const std::vector<SubjectColour>& colours);

    // "delete * from KemuColor", then a row for every subject whose colour is
    // above 0, in one transaction; a failure is refused as an error and leaves
    // the table as it was.
    static Status store(store::Database& db, const std::vector<SubjectColour>& colours);
};

}  // namespace karvela::model
