/*
 * Holds UTF-8 and string helpers: splitting, decoding, validating, measuring and cutting UTF-8
 * text, plus formatting tenths, local time, replacing, prefix and suffix tests, trimming and ASCII
 * case. utf8Chars, utf8Length and utf8Left step by sequenceLength, which looks only at the lead
 * byte. isValidUtf8 and hasControlCharacters go through utf8Decode, which checks every byte, so
 * the stepping helpers accept text the checking ones reject.
 */
#include "common/text.h"

#include <cctype>
#include <cstdlib>

namespace karvela {

namespace {
// Length of the UTF-8 sequence that starts with byte c (1 for stray bytes).
std::size_t sequenceLength(unsigned char c) {
    if (c < 0x80) return 1;
    // Any byte that is not a valid lead, such as a stray continuation byte, counts as length 1, so
    // every caller advances.
    if ((c >> 5) == 0x6) return 2;
    if ((c >> 4) == 0xE) return 3;
    if ((c >> 3) == 0x1E) return 4;
    return 1;
}
}  // namespace

std::vector<std::string> utf8Chars(std::string_view s) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t n = sequenceLength(static_cast<unsigned char>(s[i]));
        // A sequence cut short by the end of the string becomes a shorter last piece instead of
        // reading past the end.
        if (i + n > s.size()) n = s.size() - i;
        out.emplace_back(s.substr(i, n));
        i += n;
    }
    return out;
}

// Returns the code point and moves pos past it; on any fault it returns -1 and moves pos by
// exactly one byte, so a loop over it always advances.
int32_t utf8Decode(std::string_view s, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    std::size_t length = 0;
    int32_t cp = 0, lowest = 0;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms, and leads above
    // 0xF4 would exceed 0x10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, cp = lead & 0x1F, lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, cp = lead & 0x0F, lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, cp = lead & 0x07, lowest = 0x10000;
    } else {
        ++pos;
        return -1;
    }
    if (pos + length > s.size()) {
        ++pos;
        return -1;
    }
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char c = byte(pos + k);
        if ((c & 0xC0) != 0x80) {
            ++pos;
            return -1;
        }
        // For bytes E4 B8 80, cp goes 0x4, then (0x4<<6)|0x38 = 0x138, then (0x138<<6)|0x00 =
        // 0x4E00, which is at least 0x800 and is kept.
        cp = (cp << 6) | (c & 0x3F);
    }
    // This refuses overlong forms (below the smallest value for their length), values beyond
    // Unicode, and surrogates.
    if (cp < lowest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return -1;
    }
    pos += length;
    return cp;
}

bool isValidUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();)
        if (utf8Decode(s, i) < 0) return false;
    return true;
}

bool hasControlCharacters(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const int32_t cp = utf8Decode(s, i);
        // C0 controls, DEL and the C1 range count; invalid bytes decode to -1 and do not.
        if ((cp >= 0 && cp < 0x20) || (cp >= 0x7F && cp <= 0x9F)) return true;
    }
    return false;
}

std::size_t utf8Length(std::string_view s) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < s.size(); ++count) i += sequenceLength(static_cast<unsigned char>(s[i]));
    return count;
}

std::string utf8Left(std::string_view s, std::size_t n) {
    std::size_t i = 0;
    for (std::size_t k = 0; k < n && i < s.size(); ++k) i += sequenceLength(static_cast<unsigned char>(s[i]));
    // min keeps a last sequence whose declared length runs past the end from overshooting the
    // string.
    return std::string(s.substr(0, std::min(i, s.size())));
}

std::string utf8Right(std::string_view s, std::size_t n) {
    auto chars = utf8Chars(s);
    std::string out;
    // When n is at least the character count, the loop starts at 0 and the whole string comes
    // back.
    for (std::size_t k = chars.size() > n ? chars.size() - n : 0; k < chars.size(); ++k) out += chars[k];
    return out;
}

// The value -25 gives sign "-", 25/10 = 2 and remainder 5, so "-2.5"; 30 gives "3" with no ".0".
std::string formatTenths(int tenths) {
    std::string sign = tenths < 0 ? "-" : "";
    int v = std::abs(tenths);
    std::string out = sign + std::to_string(v / 10);
    if (v % 10 != 0) out += "." + std::to_string(v % 10);
    return out;
}

std::string localDateTimeText(std::time_t when) {
    std::tm tm{};
    localtime_r(&when, &tm);
    char text[32];
    const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return std::string(text, n);
}

std::string replaceAll(std::string s, std::string_view from, std::string_view to) {
    // An empty `from` would match at the same position forever, so the string is returned
    // unchanged.
    if (from.empty()) return s;
    std::size_t pos = 0;
    while ((pos = s.find(from, pos)) != std::string::npos) {
        s.replace(pos, from.size(), to);
        // Skipping past the inserted text keeps a `to` that contains `from` from being replaced
        // again.
        pos += to.size();
    }
    return s;
}

// substr clamps its length, so a prefix longer than s just compares unequal.
bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool endsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

std::string trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string(s.substr(b, e - b));
}

std::string toLowerAscii(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace karvela

namespace karvela {
// Strings of different length never match, and each byte is compared with ASCII case folded.
bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}
}  // namespace karvela
