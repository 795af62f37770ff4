// Pinyin initials of names (GetPyChar) and the match every find box uses
// (matchesFind): a typed text finds a teacher or subject by its name or by the
// capital initials of its Chinese characters, "zs" finding 张三.
//
// The initials come from the character's place in the GB2312 code page (through
// iconv to GBK), one character at a time: a character of the first GB2312 level
// adds its initial, ASCII is kept as it is, and anything else (second-level and
// GBK extension characters, symbols, characters GBK lacks) adds nothing. So a
// rare character never shifts the letters of the characters after it.
#pragma once

#include <string>
#include <string_view>

namespace karvela {

// The initials of a UTF-8 name: 张三 -> "ZS", Tom李 -> "TomL", 喆2班 -> "2B".
// Invalid UTF-8 bytes add nothing; "" for "".
std::string GetPyChar(std::string_view name);

// True when `typed` (compared in upper case) is contained in `name` or in its
// initials; an empty (or all-blank) `typed` matches every name.
bool matchesFind(std::string_view name, std::string_view typed);

}  // namespace karvela
