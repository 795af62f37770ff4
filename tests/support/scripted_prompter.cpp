#include "support/scripted_prompter.h"

#include <algorithm>

namespace karvela::test {

ScriptedPrompter& ScriptedPrompter::answer(Button b) {
    buttons_.push_back(b);
    return *this;
}
ScriptedPrompter& ScriptedPrompter::answerText(std::optional<std::string> text) {
    texts_.push_back(std::move(text));
    return *this;
}
ScriptedPrompter& ScriptedPrompter::answerFile(std::optional<std::string> path) {
    files_.push_back(std::move(path));
    return *this;
}

void ScriptedPrompter::inform(const std::string& title, const std::string& text, Severity) {
    records_.push_back({PromptRecord::Inform, title, text});
}

Button ScriptedPrompter::ask(const std::string& title, const std::string& text, const std::vector<Button>& buttons,
                             Button defaultButton) {
    records_.push_back({PromptRecord::Ask, title, text});
    if (buttons_.empty()) {
        ++unscripted_;
        return defaultButton;
    }
    Button b = buttons_.front();
    buttons_.pop_front();
    if (std::find(buttons.begin(), buttons.end(), b) == buttons.end()) ++unscripted_;
    return b;
}

std::optional<std::string> ScriptedPrompter::askText(const std::string& title, const std::string& prompt,
                                                     const std::string&) {
    records_.push_back({PromptRecord::AskText, title, prompt});
    if (texts_.empty()) {
        ++unscripted_;
        return std::nullopt;
    }
    auto t = texts_.front();
    texts_.pop_front();
    return t;
}

std::optional<std::string> ScriptedPrompter::chooseFile(const std::string& title, const std::string&, bool,
                                                        const std::string&) {
    records_.push_back({PromptRecord::ChooseFile, title, ""});
    if (files_.empty()) {
        ++unscripted_;
        return std::nullopt;
    }
    auto f = files_.front();
    files_.pop_front();
    return f;
}

std::vector<std::string> ScriptedPrompter::texts() const {
    std::vector<std::string> out;
    for (const auto& r : records_) out.push_back(r.text);
    return out;
}

bool ScriptedPrompter::saw(const std::string& text) const {
    for (const auto& r : records_)
        if (r.text == text) return true;
    return false;
}

}  // namespace karvela::test
