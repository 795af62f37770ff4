#include "cli/command.h"

#include <unistd.h>

#include <climits>
#include <cstdio>

namespace karvela::cli {

namespace {
std::vector<Command>& registry() {
    static std::vector<Command> list;
    return list;
}
}  // namespace

CommandRegistration::CommandRegistration(Command c) { registry().push_back(c); }

const std::vector<Command>& commands() { return registry(); }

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

bool Args::has(const std::string& flag) const {
    for (const auto& a : args_)
        if (a == flag) return true;
    return false;
}

std::optional<std::string> Args::value(const std::string& flag) const {
    for (std::size_t i = 0; i + 1 < args_.size(); ++i)
        if (args_[i] == flag) return args_[i + 1];
    for (const auto& a : args_)
        if (a.rfind(flag + "=", 0) == 0) return a.substr(flag.size() + 1);
    return std::nullopt;
}

void ConsolePrompter::inform(const std::string&, const std::string& text, Severity) {
    lastMessage = text;
    std::fprintf(stderr, "%s\n", text.c_str());
}

Button ConsolePrompter::ask(const std::string&, const std::string& text, const std::vector<Button>&,
                            Button defaultButton) {
    std::fprintf(stderr, "%s\n", text.c_str());
    return defaultButton;
}

std::string absolutePath(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd)) return path;
    return std::string(cwd) + "/" + path;
}

}  // namespace karvela::cli
