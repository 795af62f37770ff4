/*
 * Decides whether a number format shows dates or times. Without a custom code, the range of the
 * built-in id decides. A custom code is scanned through its first section only, stepping over
 * quoted text, escaped, padding and fill characters, brackets and the word General.
 */
#include "spreadsheet/number_format.h"

namespace karvela::spreadsheet {

namespace {

bool builtInDateId(int id) {
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool startsWithNoCase(std::string_view s, std::size_t at, std::string_view word) {
    if (at + word.size() > s.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (lower(s[at + i]) != word[i]) return false;
    return true;
}

}  // namespace

bool isDateTimeFormat(int numFmtId, std::string_view code) {
    if (code.empty()) return builtInDateId(numFmtId);
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        switch (c) {
            case ';': return false;  // only the first section decides
            case '"': {
                const auto close = code.find('"', i + 1);
                if (close == std::string_view::npos) return false;
                // i moves to the closing quote and the loop's ++i resumes after it; an unclosed
                // quote gives false.
                i = close;
                break;
            }
            case '\\':
            case '_':
            case '*': ++i; break;  // escaped, padding or fill character
            case '[': {
                const auto close = code.find(']', i + 1);
                if (close == std::string_view::npos) return false;
                const std::string_view inside = code.substr(i + 1, close - i - 1);
                // A bracket holding only h, m and s letters, such as [h], is elapsed time; a
                // bracket such as [Red] is skipped.
                bool elapsed = !inside.empty();
                for (char ch : inside) elapsed = elapsed && (lower(ch) == 'h' || lower(ch) == 'm' || lower(ch) == 's');
                if (elapsed) return true;
                i = close;
                break;
            }
            default:
                if (startsWithNoCase(code, i, "general")) {
                    // Six here plus the loop's ++i step over all seven letters.
                    i += 6;
                    break;
                }
                switch (lower(c)) {
                    case 'y':
                    case 'm':
                    case 'd':
                    case 'h':
                    // Any such letter left after the skipping counts, so 0 d is a date format
                    // while 0 "d" is not.
                    case 's': return true;
                    default: break;
                }
        }
    }
    return false;
}

}  // namespace karvela::spreadsheet
