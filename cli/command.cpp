/*
 * Holds the command registry and the argument helpers shared by the subcommands. Each static
 * CommandRegistration object appends its command to a function-local list during static
 * initialisation, and commands() returns that list to the caller. Args answers queries over the
 * raw argument tokens: options are validated by checkOptions, -o is taken out by takeOutput, and
 * positional, value and has read the rest. The parsing and path helpers print to stderr or return
 * a refusal, and usageError turns a reason into kExitBadInput.
 */
#include "cli/command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>

namespace karvela::cli {

namespace {
// The list is a function-local static, so it already exists when a CommandRegistration in another
// file runs its constructor, whatever order the files are initialised in.
std::vector<Command>& registry() {
    static std::vector<Command> list;
    return list;
}
}  // namespace

CommandRegistration::CommandRegistration(Command c) { registry().push_back(c); }

const std::vector<Command>& commands() { return registry(); }

// A token starting with "--" is skipped, and so is the token after it when the option takes a
// value. "--x=v" matches no listed name and skips only itself, and "-o" counts as positional.
std::vector<std::string> Args::positional(const std::vector<std::string>& flagsWithValue) const {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < args_.size(); ++i) {
        const std::string& a = args_[i];
        if (a.rfind("--", 0) == 0) {
            for (const auto& f : flagsWithValue)
                if (a == f) ++i;
            continue;
        }
        out.push_back(a);
    }
    return out;
}

// A value option may be given as "--name=value" or with the value in the next token; that token is
// consumed even when it starts with "-".
Status Args::checkOptions(const std::vector<std::string>& withValue, const std::vector<std::string>& plain) const {
    auto listed = [](const std::vector<std::string>& list, std::string_view name) {
        for (const auto& f : list)
            if (f == name) return true;
        return false;
    };
    std::vector<std::string> seen;
    for (std::size_t i = 0; i < args_.size(); ++i) {
        const std::string& a = args_[i];
        if (a.rfind("--", 0) != 0) continue;
        const std::size_t equals = a.find('=');
        const std::string name = a.substr(0, equals);
        // Repeats are found by the name before "=", so "--class 1 --class=2" is refused.
        if (listed(seen, name)) return refuse(name + " is given more than once");
        seen.push_back(name);
        if (listed(withValue, name)) {
            if (equals != std::string::npos) continue;
            if (i + 1 >= args_.size()) return refuse(name + " needs a value");
            ++i;  // the value, whatever it looks like ("-1")
        } else if (listed(plain, name)) {
            if (equals != std::string::npos) return refuse(name + " takes no value");
        } else {
            return refuse("unknown option " + name);
        }
    }
    return Status::ok();
}

// Matches whole tokens only, so "--class=3" does not count as --class.
bool Args::has(const std::string& flag) const {
    for (const auto& a : args_)
        if (a == flag) return true;
    return false;
}

// Moves every token except "-o" and its value into rest, in order; a second -o, or an -o at the
// end, is refused.
Status Args::takeOutput(std::optional<std::string>& output, std::vector<std::string>& rest) const {
    for (std::size_t i = 0; i < args_.size(); ++i) {
        if (args_[i] != "-o") {
            rest.push_back(args_[i]);
            continue;
        }
        if (output) return refuse("-o is given more than once");
        if (i + 1 >= args_.size()) return refuse("-o needs a value");
        output = args_[++i];
    }
    return Status::ok();
}

// The separate-token form is found first, then "--flag=value"; for example, both {"--class","3"}
// and {"--class=3"} give "3".
std::optional<std::string> Args::value(const std::string& flag) const {
    for (std::size_t i = 0; i + 1 < args_.size(); ++i)
        if (args_[i] == flag) return args_[i + 1];
    for (const auto& a : args_)
        if (a.rfind(flag + "=", 0) == 0) return a.substr(flag.size() + 1);
    return std::nullopt;
}

// Keeps the last message and echoes it to stderr; ask below prints the question and returns the
// default button without reading any input.
void ConsolePrompter::inform(const std::string&, const std::string& text, Severity) {
    lastMessage = text;
    std::fprintf(stderr, "%s\n", text.c_str());
}

Button ConsolePrompter::ask(const std::string&, const std::string& text, const std::vector<Button>&,
                            Button defaultButton) {
    std::fprintf(stderr, "%s\n", text.c_str());
    return defaultButton;
}

Result<int64_t> parseNumber(std::string_view option, std::string_view text, int64_t min, int64_t max) {
    const std::string range = std::to_string(min) + " to " + std::to_string(max);
    int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    // from_chars must consume the whole text, so " 5" and "+5" are "not a whole number". An
    // overflow falls through to the range message, and with min 1 an input of "0" is out of range.
    if (text.empty() || ptr != end || (error != std::errc() && error != std::errc::result_out_of_range))
        return refuse(std::string(option) + ": \"" + std::string(text) + "\" is not a whole number (" + range + ")");
    if (error == std::errc::result_out_of_range || value < min || value > max)
        return refuse(std::string(option) + ": " + std::string(text) + " is out of range (" + range + ")");
    return value;
}

// Splits on commas, and every item must parse; "1,,2" or a trailing comma is refused because the
// empty item fails parseNumber. Duplicates are kept.
Result<std::vector<int>> parseClassList(const std::string& text) {
    std::vector<int> ids;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t comma = text.find(',', begin);
        const std::string item = text.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin);
        auto id = parseNumber("--classes", item, 1, kMaxClassId);
        if (!id) return Refusal{id.message()};
        ids.push_back(static_cast<int>(*id));
        if (comma == std::string::npos) break;
        begin = comma + 1;
    }
    return ids;
}

// Returns false after printing why when the path is missing, unreadable, a directory or not a
// regular file.
bool requireDataFilePath(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            std::fprintf(stderr, "文件 \"%s\" 不存在\n", path.c_str());
        else
            std::fprintf(stderr, "无法读取文件 \"%s\"（%s）\n", path.c_str(), std::strerror(errno));
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "\"%s\" 是一个文件夹，不是数据文件。\n", path.c_str());
        return false;
    }
    // A pipe or a device would block or never end; a data file is a regular file.
    if (!S_ISREG(st.st_mode)) {
        std::fprintf(stderr, "\"%s\" 不是一个普通文件，不是数据文件。\n", path.c_str());
        return false;
    }
    return true;
}

int usageError(const std::string& usageLine, const std::string& why) {
    if (!why.empty()) std::fprintf(stderr, "%s\n", why.c_str());
    std::fprintf(stderr, "%s\n", usageLine.c_str());
    return kExitBadInput;
}

// Relative paths are joined to the working directory without normalising, so "../a" stays in the
// result; if getcwd fails, the path is returned as given.
std::string absolutePath(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd)) return path;
    return std::string(cwd) + "/" + path;
}

}  // namespace karvela::cli
