// A condition or preference save that makes the school impossible to schedule
// still stands, but the user is told at once what can no longer be met.
#pragma once

#include <functional>

namespace karvela::session {
class Session;
}

namespace karvela::conditions::ui {

// Runs `save`. When it stored (returned true) and the capacity check of the
// whole school now finds what it did not find before, shows those findings.
// Returns what `save` returned.
bool saveWarningOfNewFindings(session::Session& session, const std::function<bool()>& save);

}  // namespace karvela::conditions::ui
