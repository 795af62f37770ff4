// The findings of the capacity check as karvela-cli prints them: `precheck`
// lists them, `schedule` shows them before its run and adds them to its JSON.
#pragma once

#include <string>
#include <vector>

#include "conditions/precheck.h"

namespace karvela::cli {

// A JSON array of {kind, class, teacher, subject, need, available, text}; ids
// are 0 where a finding names none, need and available are in periods (a slot
// or a lesson counts 1).
std::string findingsJson(const std::vector<conditions::Finding>& findings);

}  // namespace karvela::cli
