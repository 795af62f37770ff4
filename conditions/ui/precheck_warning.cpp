/*
 * Wraps a save in a whole-school capacity check run before and after it, and reports only the
 * findings the save introduced. A check that cannot run is skipped silently, and the save's own
 * result is always what the caller gets.
 */
#include "conditions/ui/precheck_warning.h"

#include <optional>
#include <vector>

#include "common/prompter.h"
#include "conditions/precheck.h"
#include "conditions/preferences.h"
#include "session/session.h"

namespace karvela::conditions::ui {

namespace {

// The check never stands in the way of a save: a file it cannot read is simply not checked.
std::optional<std::vector<Finding>> checkNow(session::Session& session) {
    // With no open session there is nothing to check.
    if (!session.isOpen()) return std::nullopt;
    try {
        return precheckFile(*session.db(), session.model());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

bool saveWarningOfNewFindings(session::Session& session, const std::function<bool()>& save) {
    const auto before = checkNow(session);
    if (!save()) return false;
    // Without a baseline nothing can be compared, so no warning is shown, even if the later check
    // finds problems.
    if (!before) return true;
    const auto after = checkNow(session);
    if (!after) return true;
    if (const std::string warning = newFindingsWarning(*before, *after); !warning.empty())
        session.prompter().inform("提示", warning, Severity::Warning);
    return true;
}

bool savePreferencesWarningOfNewFindings(session::Session& session, const PreferenceSet& set) {
    // A refused session gets a warning, and the save and both checks never run.
    if (Status st = session.canModify(); !st) {
        session.prompter().inform("提示", st.message(), Severity::Warning);
        return false;
    }
    return saveWarningOfNewFindings(session, [&] {
        if (Status st = savePreferences(*session.db(), session.model(), set); !st) {
            session.prompter().inform("提示", st.message(), Severity::Error);
            return false;
        }
        return true;
    });
}

}  // namespace karvela::conditions::ui
