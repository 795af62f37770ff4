// The program's version text, shown in the window caption and printed by --version.
#pragma once

namespace karvela {
inline constexpr const char* kVersionText = KARVELA_VERSION_TEXT;
}
