// runCli: runs the built karvela-cli with arguments (and optional stdin) and
// returns its exit status, stdout and stderr.
#pragma once

#include <string>
#include <vector>

namespace karvela::test {

struct CliResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

CliResult runCli(const std::vector<std::string>& args, const std::string& input = {});

}  // namespace karvela::test
