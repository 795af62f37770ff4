/*
 * Runs the built karvela-cli at KARVELA_CLI_PATH in a forked child whose stdin, stdout and stderr
 * are pipes. The parent writes the given input, closes stdin, and reads both outputs until each
 * pipe closes, then reaps the child for its exit code. runCli and runCliUnprivileged differ only
 * in whether the child gives up root rights before exec.
 */
#include "support/cli_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

namespace karvela::test {

namespace {

// The uid and gid the child switches to when it drops rights.
constexpr int kNobody = 65534;

// When the pipes cannot be made, the default CliResult comes back with exitCode -1 and empty
// outputs.
CliResult run(const std::vector<std::string>& args, const std::string& input, bool dropRights) {
    int in[2], out[2], err[2];
    if (::pipe(in) || ::pipe(out) || ::pipe(err)) return {};
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        // After dup2 every original pipe end is closed, so the parent sees end-of-file once the
        // program exits.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
        if (dropRights && ::geteuid() == 0) {
            // Supplementary groups and the gid are changed before the uid, since after setuid the
            // process may no longer change them; any failure exits with 126.
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(126);
        }
        std::vector<char*> argv;
        // execv needs non-const char*, so the path and the arguments are copied into mutable
        // strings.
        std::string exe = KARVELA_CLI_PATH;
        argv.push_back(exe.data());
        std::vector<std::string> copy = args;
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(exe.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    // All input is written before any output is read, and closing in[1] then gives the program
    // end-of-file on stdin.
    if (!input.empty()) {
        ssize_t ignored = ::write(in[1], input.data(), input.size());
        (void)ignored;
    }
    ::close(in[1]);
    CliResult r;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open = 2;
    char buf[4096];
    // Polling both pipes keeps the parent from blocking on one while the child fills the other.
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0) break;
        for (int i = 0; i < 2; ++i) {
            // POLLHUP counts too, so a closed pipe is read once more, returns 0 and is closed.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n <= 0) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            } else {
                (i == 0 ? r.out : r.err).append(buf, static_cast<std::size_t>(n));
            }
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by a signal reports -1; 127 means execv failed and 126 that dropping rights
    // failed.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

}  // namespace

CliResult runCli(const std::vector<std::string>& args, const std::string& input) { return run(args, input, false); }

CliResult runCliUnprivileged(const std::vector<std::string>& args, const std::string& input) {
    return run(args, input, true);
}

}  // namespace karvela::test
