// Prompter: the one way core logic and windows ask the user something or tell
// them something. The application answers with message boxes; tests answer from
// a script and record every question. Nothing else shows a message.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/result.h"

namespace karvela {

enum class Button { Ok, Cancel, Yes, No, Save, NoSave };

class Prompter {
public:
    virtual ~Prompter() = default;

    // Shows a message with a single OK button.
    virtual void inform(const std::string& title, const std::string& text,
                        Severity severity = Severity::Information) = 0;

    // Asks a question with the given buttons (in display order); `defaultButton`
    // is preselected. Closing the box without a choice answers the last
    // Cancel/No button present, the way Esc does.
    virtual Button ask(const std::string& title, const std::string& text,
                       const std::vector<Button>& buttons, Button defaultButton) = 0;

    // Asks for a line of text; nullopt when cancelled.
    virtual std::optional<std::string> askText(const std::string& title, const std::string& prompt,
                                               const std::string& initial = {}) = 0;

    // Asks for a file; `filter` uses the "描述 (*.ext)" form. nullopt when cancelled.
    virtual std::optional<std::string> chooseFile(const std::string& title, const std::string& filter,
                                                  bool forSaving, const std::string& initialPath = {}) = 0;

    // Convenience forms of the common boxes.
    bool askYesNo(const std::string& title, const std::string& text, bool defaultYes = false) {
        return ask(title, text, {Button::Yes, Button::No}, defaultYes ? Button::Yes : Button::No) ==
               Button::Yes;
    }
    bool askOkCancel(const std::string& title, const std::string& text) {
        return ask(title, text, {Button::Ok, Button::Cancel}, Button::Ok) == Button::Ok;
    }
    void warn(const std::string& title, const std::string& text) { inform(title, text, Severity::Warning); }
};

// Shows a refusal in a box titled `title` with the refusal's severity (nothing
// for one the user cancelled); true when `status` is ok (and nothing was shown).
bool showIfRefused(Prompter& prompter, const Status& status, const std::string& title = "提示");

// Shows how a command ended: the refusal as showIfRefused does, or `doneText`
// (when not empty) as information. True when `status` is ok.
bool showOutcome(Prompter& prompter, const Status& status, const std::string& doneText,
                 const std::string& title = "提示");

// The three-button save question: "保存(&S)", "不保存(&N)", "取消(&C)"; cancel is the
// default and answers Esc. Returns Save, NoSave or Cancel.
enum class SaveAnswer { Save, NoSave, Cancel };
SaveAnswer ShowMyMsg(Prompter& prompter, const std::string& frmType, const std::string& title,
                     const std::string& text);

}  // namespace karvela
