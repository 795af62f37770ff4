// karvela-cli: the engine and the data file without windows, for scripts,
// benchmarks and a school's IT person. Progress goes to stderr; with --json a
// command prints one JSON object to stdout at the end.
#include <cstdio>
#include <cstring>
#include <exception>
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
    for (const auto& c : commands()) {
        if (name != c.name) continue;
        // The last line of defence: no exception ends the program. The commands
        // catch what they expect on their own paths (and put the identity block
        // back there); the stack unwinds to here, so every open file is let go
        // signed on the way.
        try {
            return c.run(Args(rest));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", c.name, e.what());
        } catch (...) {
            std::fprintf(stderr, "%s: unexpected error\n", c.name);
        }
        return kExitBadInput;
    }
    std::fprintf(stderr, "unknown command: %s\n", name.c_str());
    usage();
    return kExitBadInput;
}
