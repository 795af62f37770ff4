// The application's Prompter: modal message boxes, input and file dialogs,
// parented to the active window.
#pragma once

#include <QWidget>

#include "common/prompter.h"

namespace karvela::app {

class MessageBoxPrompter : public Prompter {
public:
    void inform(const std::string& title, const std::string& text, Severity severity) override;
    Button ask(const std::string& title, const std::string& text, const std::vector<Button>& buttons,
               Button defaultButton) override;
    std::optional<std::string> askText(const std::string& title, const std::string& prompt,
                                       const std::string& initial) override;
    std::optional<std::string> chooseFile(const std::string& title, const std::string& filter, bool forSaving,
                                          const std::string& initialPath) override;
};

// The caption of a button as the boxes show it ("保存(&S)" ...).
QString buttonCaption(Button b);

}  // namespace karvela::app
