// Small text helpers shared by the core: UTF-8 character counts (limits such as
// "at most 50 characters" count characters, not bytes), amounts in tenths of a
// period, and plain string utilities.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace karvela {

// Number of Unicode characters in a UTF-8 string (invalid bytes count one each).
std::size_t utf8Length(std::string_view s);

// The first `n` characters / the last `n` characters of a UTF-8 string.
std::string utf8Left(std::string_view s, std::size_t n);
std::string utf8Right(std::string_view s, std::size_t n);

// Splits a UTF-8 string into its characters.
std::vector<std::string> utf8Chars(std::string_view s);

// Decodes the character that starts at `pos` and moves `pos` past it. Returns
// its code point, or -1 for a byte that does not start a well-formed sequence
// (overlong forms, surrogates, values above U+10FFFF, truncated sequences);
// `pos` then moves on by that one byte. `pos` must be below s.size().
int32_t utf8Decode(std::string_view s, std::size_t& pos);

// True when `s` is well-formed UTF-8 throughout.
bool isValidUtf8(std::string_view s);

// True when `s` holds a control character (U+0000..U+001F, U+007F..U+009F).
// Invalid bytes are not control characters.
bool hasControlCharacters(std::string_view s);

// An amount in tenths of a period in its shortest decimal form: 30 -> "3", 15 -> "1.5", 0 -> "0".
std::string formatTenths(int tenths);

// `when` in local time as the data file stores dates: "YYYY-MM-DD HH:MM:SS".
std::string localDateTimeText(std::time_t when);

// Replaces every occurrence of `from` (non-empty) by `to`.
std::string replaceAll(std::string s, std::string_view from, std::string_view to);

bool startsWith(std::string_view s, std::string_view prefix);
bool endsWith(std::string_view s, std::string_view suffix);
std::string trim(std::string_view s);
std::string toLowerAscii(std::string s);

}  // namespace karvela

namespace karvela {
// ASCII case-insensitive equality (SQL identifiers).
bool equalsNoCase(std::string_view a, std::string_view b);
}  // namespace karvela
