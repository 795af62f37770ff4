// A condition or preference save that makes the school impossible to schedule
// still stands, but the user is told at once what can no longer be met.
#pragma once

#include <functional>

namespace karvela::session {
class Session;
}

namespace karvela::conditions {
class PreferenceSet;
}

namespace karvela::conditions::ui {

// Runs `save`. When it stored (returned true) and the capacity check of the
// whole school now finds what it did not find before, shows those findings.
// Returns what `save` returned.
bool saveWarningOfNewFindings(session::Session& session, const std::function<bool()>& save);

// The save of the preference dialogs ("预设…", "课程预排"): refused for a viewer,
// both tables in one transaction, then any new findings shown. True when stored.
bool savePreferencesWarningOfNewFindings(session::Session& session, const PreferenceSet& set);

}  // namespace karvela::conditions::ui
