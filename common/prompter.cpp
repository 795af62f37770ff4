#include "common/prompter.h"

namespace karvela {

SaveAnswer ShowMyMsg(Prompter& prompter, const std::string& frmType, const std::string& title,
                     const std::string& text) {
    // Only the "save" form exists; any other form shows nothing and cancels.
    if (frmType != "save") return SaveAnswer::Cancel;
    switch (prompter.ask(title, text, {Button::Save, Button::NoSave, Button::Cancel}, Button::Cancel)) {
        case Button::Save: return SaveAnswer::Save;
        case Button::NoSave: return SaveAnswer::NoSave;
        default: return SaveAnswer::Cancel;
    }
}

bool showIfRefused(Prompter& prompter, const Status& status, const std::string& title) {
    if (status) return true;
    prompter.inform(title, status.message());
    return false;
}

}  // namespace karvela
