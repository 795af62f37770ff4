/*
 * Runs the openpyxl helper script on a workbook through a shell and turns each line of its
 * combined output into a fact. A missing Python or openpyxl leaves facts empty and fills why. Any
 * other nonzero exit keeps the lines as facts but also sets failure.
 */
#include "support/spreadsheet_facts.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

namespace karvela::test {

namespace {
// Debian's openpyxl belongs to the system Python; a Python on PATH (pyenv and
// the like) may lack it.
std::string python() {
    // Prefers the system interpreter when it is executable, and otherwise relies on PATH.
    if (::access("/usr/bin/python3", X_OK) == 0) return "/usr/bin/python3";
    return "python3";
}

std::string quoted(const std::string& s) {
    std::string out = "'";
    // Shell single-quoting: each ' becomes '\'', which closes the quote, adds an escaped quote and
    // reopens it, so a'b becomes 'a'\''b'.
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}
}  // namespace

std::string SpreadsheetFacts::startingWith(const std::string& prefix) const {
    std::string out;
    if (!facts) return out;
    for (const auto& f : *facts)
        if (f.rfind(prefix, 0) == 0) out += f + "\n";
    return out;
}

SpreadsheetFacts readSpreadsheetFacts(const std::string& xlsxPath) {
    SpreadsheetFacts result;
    const std::string script = std::string(KARVELA_TEST_DATA_DIR) + "/../support/openpyxl_facts.py";
    // 2>&1 merges stderr into the pipe, so error text ends up in output and then in failure.
    const std::string command = python() + " " + quoted(script) + " " + quoted(xlsxPath) + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        result.why = "cannot run python3: the independent check of written workbooks was skipped";
        return result;
    }
    std::string output;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    const int status = ::pclose(pipe);
    // A child ended by a signal gives code -1, which is reported as a failure below.
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // 127 is the shell's status for a command it cannot find; code 3 is treated the same way, as a
    // skip.
    if (code == 3 || code == 127) {
        result.why = "python3-openpyxl is not installed: the independent check of written workbooks was skipped";
        return result;
    }
    std::set<std::string> facts;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) facts.insert(line);
    if (code != 0) result.failure = output.empty() ? "exit status " + std::to_string(code) : output;
    result.facts = std::move(facts);
    return result;
}

}  // namespace karvela::test
