/*
 * Turns a UTF-8 name into the capital initials of its Chinese characters and tests typed find text
 * against a name or those initials. GetPyChar decodes each character with utf8Decode, keeps ASCII,
 * and sends the rest through a per-thread iconv descriptor to GBK. It then folds the two GBK bytes
 * into an area-position number that initialOf looks up in the sorted kRanges table. matchesFind
 * compares the upper-cased text with the name first and with the initials second.
 */
#include "common/pinyin.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "common/text.h"

namespace karvela {

namespace {

// The first area-position number of each initial's range in GB2312's first level;
// a range ends where the next begins. I, U and V have none.
struct Range {
    int first;
    char letter;
};
constexpr std::array<Range, 23> kRanges{{
    {1601, 'A'}, {1637, 'B'}, {1833, 'C'}, {2078, 'D'}, {2274, 'E'}, {2302, 'F'}, {2433, 'G'}, {2594, 'H'},
    {2787, 'J'}, {3106, 'K'}, {3212, 'L'}, {3472, 'M'}, {3635, 'N'}, {3723, 'O'}, {3730, 'P'}, {3858, 'Q'},
    {4027, 'R'}, {4086, 'S'}, {4390, 'T'}, {4558, 'W'}, {4684, 'X'}, {4925, 'Y'}, {5249, 'Z'},
}};
constexpr int kLastFirstLevel = 5589;

// Keeps the letter of the last range whose first number is not above the position: 1700 passes
// 1601 (A) and 1637 (B) and stops at 1833, giving 'B'. Positions outside the first level give 0,
// which the caller treats as "add nothing".
char initialOf(int areaPosition) {
    if (areaPosition < kRanges.front().first || areaPosition > kLastFirstLevel) return 0;
    char letter = 0;
    for (const Range& r : kRanges) {
        if (r.first > areaPosition) break;
        letter = r.letter;
    }
    return letter;
}

// One UTF-8 -> GBK conversion descriptor per thread, opened on first use.
class GbkConverter {
public:
    GbkConverter() : cd_(iconv_open("GBK", "UTF-8")) {}
    ~GbkConverter() {
        if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
    }
    GbkConverter(const GbkConverter&) = delete;
    GbkConverter& operator=(const GbkConverter&) = delete;

    // The GBK bytes of one UTF-8 character; 0 bytes when GBK lacks it.
    std::size_t convert(std::string_view character, unsigned char (&out)[8]) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) return 0;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state for every character
        char* in = const_cast<char*>(character.data());
        std::size_t inLeft = character.size();
        char* to = reinterpret_cast<char*>(out);
        std::size_t outLeft = sizeof(out);
        // A failed conversion or input left over after it gives 0 bytes, so the caller skips the
        // character.
        if (iconv(cd_, &in, &inLeft, &to, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0) return 0;
        return sizeof(out) - outLeft;
    }

private:
    iconv_t cd_;
};

// Only a to z change, so the bytes of a multi-byte UTF-8 character (all 0x80 or above) pass
// through untouched.
char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string upperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = upperAscii(c);
    return out;
}

}  // namespace

std::string GetPyChar(std::string_view name) {
    // thread_local gives each thread its own descriptor, opened on that thread's first call,
    // because an iconv descriptor carries conversion state.
    thread_local GbkConverter converter;
    std::string initials;
    for (std::size_t pos = 0; pos < name.size();) {
        const std::size_t start = pos;
        const int32_t cp = utf8Decode(name, pos);
        // utf8Decode has already moved pos one byte past a bad byte, so continuing here cannot
        // loop forever.
        if (cp < 0) continue;
        if (cp < 0x80) {
            initials += static_cast<char>(cp);
            continue;
        }
        unsigned char gbk[8];
        // Only a two-byte GBK result can be read as an area and position; any other length adds
        // nothing.
        if (converter.convert(name.substr(start, pos - start), gbk) != 2) continue;
        if (gbk[0] < 160 || gbk[1] < 160) continue;
        // Each byte minus 160 gives area and position; bytes 176 and 161 give 16*100+1 = 1601, the
        // first number of the 'A' range.
        if (const char letter = initialOf((gbk[0] - 160) * 100 + (gbk[1] - 160))) initials += letter;
    }
    return initials;
}

bool matchesFind(std::string_view name, std::string_view typed) {
    const std::string wanted = upperAscii(trim(typed));
    if (wanted.empty()) return true;
    // Upper-casing the initials only affects ASCII letters kept from the name, since letters from
    // Chinese characters are already capitals.
    if (upperAscii(name).find(wanted) != std::string::npos) return true;
    return upperAscii(GetPyChar(name)).find(wanted) != std::string::npos;
}

}  // namespace karvela
