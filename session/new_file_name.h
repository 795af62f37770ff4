// The name of a new data file, asked the same way wherever a file is created
// ("新建", "复制"): no character a file name cannot hold, ".kvx" appended, and no
// existing file replaced.
#pragma once

#include <optional>
#include <string>

#include "common/prompter.h"

namespace karvela::session {

// Asks (title `title`, prompt "请输入新的名称:") until the answer names a file that
// does not exist yet in `dir`; returns its full path, or nullopt when the user
// gives an empty answer or cancels.
std::optional<std::string> askNewDataFileName(Prompter& prompter, const std::string& dir, const std::string& title);

}  // namespace karvela::session
