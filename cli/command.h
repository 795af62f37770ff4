// karvela-cli's commands: each command file registers itself with a static
// CommandRegistration; main() dispatches on the first argument.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/prompter.h"
#include "common/result.h"

namespace karvela::cli {

class Args {
public:
    explicit Args(std::vector<std::string> args) : args_(std::move(args)) {}
    // Positional arguments (those not starting with "--" and not a flag's value).
    std::vector<std::string> positional(const std::vector<std::string>& flagsWithValue = {}) const;
    bool has(const std::string& flag) const;
    // Checks the options against those the command knows: each of `withValue`
    // takes a value ("--seed 5" or "--seed=5"), each of `plain` stands alone.
    // Refused (the text names the option) for an unknown option, a missing
    // value, a value given to a plain option, or an option given twice.
    Status checkOptions(const std::vector<std::string>& withValue, const std::vector<std::string>& plain) const;
    std::optional<std::string> value(const std::string& flag) const;
    // Takes "-o OUT" (the one short option) out of the arguments: `output` gets
    // OUT and `rest` every other argument, to be checked as long options.
    // Refused when -o is given twice or without a value.
    Status takeOutput(std::optional<std::string>& output, std::vector<std::string>& rest) const;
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

// Every number on the command line is read through this: a decimal whole
// number ("-1", "42"; no "+", spaces, fraction or exponent) within [min, max].
// Refused with a text naming the option, the value and the range.
Result<int64_t> parseNumber(std::string_view option, std::string_view text, int64_t min, int64_t max);

// The ranges of the numbers the commands take (README, karvela-cli).
// Seeds stay within what a JSON reader holds exactly (2^53 - 1), so a seed a run
// reports can always be given back.
inline constexpr int64_t kMaxSeed = 9'007'199'254'740'991;
// --stop-time-ms: -1 (stop votes count from the first move) or 0 .. one day.
inline constexpr int64_t kMaxStopTimeMs = 86'400'000;
// --threads: runs made at once by `schedule`.
inline constexpr int64_t kMaxThreads = 256;
// Class ids are positive and fit the data file's integer columns.
inline constexpr int64_t kMaxClassId = 2'147'483'647;

// Says on stderr why `path` cannot be a data file to open: missing ("文件 \"…\"
// 不存在", the text the windows use), unreadable, a folder or not a regular file
// (a pipe would block). True when it is a regular file.
bool requireDataFilePath(const std::string& path);

// The class ids of --classes: "3,5,7". Empty items are refused like any other
// text that is not an id, so a list never silently means "every class".
Result<std::vector<int>> parseClassList(const std::string& text);

// Prints `why` (when not empty) and then `usageLine` on stderr; returns kExitBadInput.
int usageError(const std::string& usageLine, const std::string& why = {});

// Full path of a file argument (relative paths are taken from the working folder).
std::string absolutePath(const std::string& path);

}  // namespace karvela::cli
