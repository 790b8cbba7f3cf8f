/*
 * Hands a URL to xdg-open, found through PATH, in a process detached from the caller. The parent
 * waits for the short-lived child and for the outcome of the exec, not for the opener to finish.
 */
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "kovali/platform/open_in_browser.hpp"

namespace kovali::platform {
namespace {

std::error_code last_error() {
    return {errno, std::system_category()};
}

}  // namespace

std::expected<void, std::error_code> open_in_browser(const std::string& url) {
    // Copied before the fork, because execvp wants mutable strings and the child should not
    // allocate.
    std::string program = "xdg-open";
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};

    // The grandchild runs the opener; the child ends at once so nobody has to reap the opener.
    // A close-on-exec pipe tells whether the exec worked.
    int status_pipe[2];
    if (pipe2(status_pipe, O_CLOEXEC) != 0)
        return std::unexpected(last_error());
    const pid_t child = fork();
    if (child < 0) {
        const auto error = last_error();
        close(status_pipe[0]);
        close(status_pipe[1]);
        return std::unexpected(error);
    }
    if (child == 0) {
        if (fork() == 0) {
            // A new session keeps the opener clear of signals from the caller's terminal.
            setsid();
            execvp(argv[0], argv);
            const int code = errno;
            ssize_t ignored = write(status_pipe[1], &code, sizeof code);
            (void)ignored;
        }
        _exit(0);
    }
    // With this write end still open, the read below would never see the end of the pipe.
    close(status_pipe[1]);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    int exec_error = 0;
    ssize_t got;
    do {
        got = read(status_pipe[0], &exec_error, sizeof exec_error);
    } while (got < 0 && errno == EINTR);
    close(status_pipe[0]);
    // A successful exec closes the pipe and got is 0; a failed one sends its errno, such as ENOENT
    // when xdg-open is not installed.
    if (got == static_cast<ssize_t>(sizeof exec_error))
        return std::unexpected(std::error_code(exec_error, std::system_category()));
    return {};
}

}  // namespace kovali::platform
