// karvela-cli's commands: each command file registers itself with a static
// CommandRegistration; main() dispatches on the first argument.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/prompter.h"

namespace karvela::cli {

class Args {
public:
    explicit Args(std::vector<std::string> args) : args_(std::move(args)) {}
    // Positional arguments (those not starting with "--" and not a flag's value).
    std::vector<std::string> positional(const std::vector<std::string>& flagsWithValue = {}) const;
    bool has(const std::string& flag) const;
    std::optional<std::string> value(const std::string& flag) const;
    const std::vector<std::string>& all() const { return args_; }

private:
    std::vector<std::string> args_;
};

struct Command {
    const char* name;
    const char* usage;  // one line: "new FILE"
    const char* summary;
    int (*run)(const Args& args);
};

struct CommandRegistration {
    explicit CommandRegistration(Command c);
};

const std::vector<Command>& commands();

// Exit statuses shared by the commands.
inline constexpr int kExitOk = 0, kExitFailed = 1, kExitBadInput = 2;

// A prompter for runs without a window: messages go to stderr, every question
// takes its default answer, and nothing is asked for text or files.
class ConsolePrompter : public Prompter {
public:
    void inform(const std::string& title, const std::string& text, Severity severity) override;
    Button ask(const std::string& title, const std::string& text, const std::vector<Button>& buttons,
               Button defaultButton) override;
    std::optional<std::string> askText(const std::string&, const std::string&, const std::string&) override {
        return std::nullopt;
    }
    std::optional<std::string> chooseFile(const std::string&, const std::string&, bool,
                                          const std::string&) override {
        return std::nullopt;
    }
    // The last message shown (empty when none).
    std::string lastMessage;
};

// Full path of a file argument (relative paths are taken from the working folder).
std::string absolutePath(const std::string& path);

}  // namespace karvela::cli
