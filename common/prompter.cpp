/*
 * Puts the save question and Status outcomes in front of the user through a Prompter. ShowMyMsg
 * turns the three-button answer into a SaveAnswer. showIfRefused shows a refusal unless it is a
 * cancel, and showOutcome relies on it before adding the done text.
 */
#include "common/prompter.h"

namespace karvela {

SaveAnswer ShowMyMsg(Prompter& prompter, const std::string& frmType, const std::string& title,
                     const std::string& text) {
    // Only the "save" form exists; any other form shows nothing and cancels.
    if (frmType != "save") return SaveAnswer::Cancel;
    switch (prompter.ask(title, text, {Button::Save, Button::NoSave, Button::Cancel}, Button::Cancel)) {
        case Button::Save: return SaveAnswer::Save;
        case Button::NoSave: return SaveAnswer::NoSave;
        // Cancel itself, and a box closed without a choice, both end here as Cancel.
        default: return SaveAnswer::Cancel;
    }
}

bool showIfRefused(Prompter& prompter, const Status& status, const std::string& title) {
    if (status) return true;
    if (!status.cancelled()) prompter.inform(title, status.message(), status.severity());
    return false;
}

bool showOutcome(Prompter& prompter, const Status& status, const std::string& doneText, const std::string& title) {
    if (!showIfRefused(prompter, status, title)) return false;
    if (!doneText.empty()) prompter.inform(title, doneText);
    return true;
}

}  // namespace karvela
