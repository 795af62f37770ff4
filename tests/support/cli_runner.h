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

// As runCli, as a user without any special rights: when the tests run as root
// (as CI does, where permission bits do not stop root) the program runs as
// "nobody" (uid and gid 65534); otherwise as this user. The files it is given
// must be reachable by that user.
CliResult runCliUnprivileged(const std::vector<std::string>& args, const std::string& input = {});

}  // namespace karvela::test
