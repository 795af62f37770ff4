// karvela-cli: the engine and the data file without windows, for scripts,
// benchmarks and a school's IT person. Progress goes to stderr; with --json a
// command prints one JSON object to stdout at the end.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/command.h"
#include "common/version.h"

using namespace karvela::cli;

namespace {
void usage() {
    std::fprintf(stderr, "usage: karvela-cli COMMAND [ARGS]\n\ncommands:\n");
    for (const auto& c : commands()) std::fprintf(stderr, "  %-40s %s\n", c.usage, c.summary);
    std::fprintf(stderr, "  %-40s %s\n", "--version", "print the version");
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        usage();
        return kExitBadInput;
    }
    const std::string name = argv[1];
    if (name == "--version") {
        std::printf("%s\n", karvela::kVersionText);
        return kExitOk;
    }
    if (name == "--help" || name == "-h" || name == "help") {
        usage();
        return kExitOk;
    }
    std::vector<std::string> rest(argv + 2, argv + argc);
    for (const auto& c : commands())
        if (name == c.name) return c.run(Args(rest));
    std::fprintf(stderr, "unknown command: %s\n", name.c_str());
    usage();
    return kExitBadInput;
}
