/*
 * Reports a save through the prompter: a refused save warns only when it carries a message, and a
 * successful one shows each notice, then completion.
 */
#include "model/editors/ui/save_outcome.h"

namespace karvela::model::ui {

bool showSaveOutcome(Prompter& prompter, const SaveOutcome& outcome) {
    if (!outcome) {
        if (!outcome.message().empty()) prompter.inform(kMessageTitle, outcome.message(), Severity::Warning);
        return false;
    }
    for (const SaveNotice& notice : *outcome) prompter.inform(kMessageTitle, notice.text, notice.severity);
    prompter.inform(kMessageTitle, kSaveDone);
    return true;
}

}  // namespace karvela::model::ui
