/*
 * Answers prompts from three separate queues: buttons for ask, texts for askText and files for
 * chooseFile. Each kind is consumed in order, independently of the other kinds. Every call,
 * answered or not, is first appended to records_, which texts, saw and last read. When a queue is
 * empty, unscriptedQuestion counts the miss and reports it, and the call returns the default
 * button or nullopt so the code under test can go on.
 */
#include "support/scripted_prompter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace karvela::test {

namespace {
// A function-local static, so one reporter is shared by every instance; setFailureReporter swaps
// it for all of them for the rest of the process.
ScriptedPrompter::FailureReporter& reporter() {
    static ScriptedPrompter::FailureReporter r = [](const std::string& what) { ADD_FAILURE() << what; };
    return r;
}

PromptRecord makeRecord(PromptRecord::Kind kind, const std::string& title, const std::string& text) {
    PromptRecord r;
    r.kind = kind;
    r.title = title;
    r.text = text;
    return r;
}
}  // namespace

void ScriptedPrompter::setFailureReporter(FailureReporter r) { reporter() = std::move(r); }

void ScriptedPrompter::unscriptedQuestion(const std::string& what) {
    // unscripted_ also counts scripted buttons that did not match the question, since ask sends
    // those through here too.
    ++unscripted_;
    reporter()("ScriptedPrompter: " + what);
}

void ScriptedPrompter::checkAllAnswersTaken() const {
    if (pendingAnswers() != 0)
        reporter()("ScriptedPrompter: " + std::to_string(pendingAnswers()) + " scripted answer(s) never asked for");
}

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

void ScriptedPrompter::inform(const std::string& title, const std::string& text, Severity severity) {
    PromptRecord r = makeRecord(PromptRecord::Inform, title, text);
    r.severity = severity;
    records_.push_back(std::move(r));
}

Button ScriptedPrompter::ask(const std::string& title, const std::string& text, const std::vector<Button>& buttons,
                             Button defaultButton) {
    PromptRecord r = makeRecord(PromptRecord::Ask, title, text);
    r.buttons = buttons;
    r.defaultButton = defaultButton;
    records_.push_back(std::move(r));
    if (buttons_.empty()) {
        unscriptedQuestion("no answer scripted for the question \"" + text + "\"");
        return defaultButton;
    }
    // A scripted button that is not among the question's buttons is reported but still consumed
    // and returned, so the code under test receives it.
    Button b = buttons_.front();
    buttons_.pop_front();
    if (std::find(buttons.begin(), buttons.end(), b) == buttons.end())
        unscriptedQuestion("the scripted answer is not a button of \"" + text + "\"");
    return b;
}

std::optional<std::string> ScriptedPrompter::askText(const std::string& title, const std::string& prompt,
                                                     const std::string&) {
    // The prompt is recorded as the text; the initial value is ignored.
    records_.push_back(makeRecord(PromptRecord::AskText, title, prompt));
    if (texts_.empty()) {
        unscriptedQuestion("no text scripted for \"" + prompt + "\"");
        return std::nullopt;
    }
    auto t = texts_.front();
    texts_.pop_front();
    return t;
}

std::optional<std::string> ScriptedPrompter::chooseFile(const std::string& title, const std::string&, bool,
                                                        const std::string&) {
    // File choices record an empty text, so texts() holds "" for each of them and saw("") matches
    // them.
    records_.push_back(makeRecord(PromptRecord::ChooseFile, title, ""));
    if (files_.empty()) {
        unscriptedQuestion("no file scripted for \"" + title + "\"");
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
