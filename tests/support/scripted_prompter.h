// ScriptedPrompter: answers questions from a script and records every message
// and question, so tests can check exactly what the user would have seen.
//
// Strict: a question the script has no answer for, or an answer that is not one
// of the question's buttons, fails the running test at once (GoogleTest by
// default; window tests report through QtTest, see setFailureReporter). The
// question still gets its default answer so the code under test can go on.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/prompter.h"

namespace karvela::test {

struct PromptRecord {
    enum Kind { Inform, Ask, AskText, ChooseFile } kind;
    std::string title;
    std::string text;
    Severity severity = Severity::Information;  // of a message (Inform)
    std::vector<Button> buttons;                 // of a question (Ask), in display order
    Button defaultButton = Button::Ok;           // of a question (Ask)
};

class ScriptedPrompter : public Prompter {
public:
    // Answers for the coming questions, in order.
    ScriptedPrompter& answer(Button b);
    ScriptedPrompter& answerText(std::optional<std::string> text);
    ScriptedPrompter& answerFile(std::optional<std::string> path);

    void inform(const std::string& title, const std::string& text, Severity severity) override;
    Button ask(const std::string& title, const std::string& text, const std::vector<Button>& buttons,
               Button defaultButton) override;
    std::optional<std::string> askText(const std::string& title, const std::string& prompt,
                                       const std::string& initial) override;
    std::optional<std::string> chooseFile(const std::string& title, const std::string& filter, bool forSaving,
                                          const std::string& initialPath) override;

    // How a test fault is reported; the default adds a GoogleTest failure.
    using FailureReporter = std::function<void(const std::string& what)>;
    static void setFailureReporter(FailureReporter reporter);

    const std::vector<PromptRecord>& records() const { return records_; }
    // The texts shown, in order (messages and questions alike).
    std::vector<std::string> texts() const;
    // The text of the last record, "" when none.
    std::string last() const { return records_.empty() ? std::string() : records_.back().text; }
    bool saw(const std::string& text) const;
    void clear() { records_.clear(); }
    // Questions that were asked while no scripted answer was left (each also
    // failed the test when it was asked).
    int unscripted() const { return unscripted_; }
    std::size_t pendingAnswers() const { return buttons_.size() + texts_.size() + files_.size(); }

    // Fails the test when answers are left that no question took; for fixtures'
    // teardown.
    void checkAllAnswersTaken() const;

private:
    void unscriptedQuestion(const std::string& what);

    std::deque<Button> buttons_;
    std::deque<std::optional<std::string>> texts_;
    std::deque<std::optional<std::string>> files_;
    std::vector<PromptRecord> records_;
    int unscripted_ = 0;
};

}  // namespace karvela::test
