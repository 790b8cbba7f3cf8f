#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "kovali/platform/child_process.hpp"

extern char** environ;

namespace kovali::platform {
namespace {

std::error_code last_error() {
    return {errno, std::system_category()};
}

void close_fd(int& fd) {
    if (fd >= 0)
        close(fd);
    fd = -1;
}

// The environment for the child, built before fork: the child may only call async-signal-safe
// functions.
std::vector<std::string> child_environment(const ChildCommand& command) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry)
        entries.emplace_back(*entry);
    const auto erase_name = [&](const std::string& name) {
        std::erase_if(entries, [&](const std::string& e) {
            return e.size() > name.size() && e.compare(0, name.size(), name) == 0 &&
                   e[name.size()] == '=';
        });
    };
    for (const auto& name : command.unset_environment)
        erase_name(name);
    for (const auto& [name, value] : command.set_environment) {
        erase_name(name);
        entries.push_back(name + "=" + value);
    }
    return entries;
}

}  // namespace

std::vector<NativeString> native_arguments(int argc, char** argv) {
    std::vector<NativeString> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    return arguments;
}

PipeReader& PipeReader::operator=(PipeReader&& other) noexcept {
    if (this != &other) {
        if (handle_ >= 0)
            close(static_cast<int>(handle_));
        handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
}

PipeReader::~PipeReader() {
    if (handle_ >= 0)
        close(static_cast<int>(handle_));
}

std::expected<std::size_t, std::error_code> PipeReader::read(std::span<std::uint8_t> buffer) {
    if (handle_ < 0)
        return 0;
    for (;;) {
        const ssize_t n = ::read(static_cast<int>(handle_), buffer.data(), buffer.size());
        if (n >= 0)
            return static_cast<std::size_t>(n);
        if (errno != EINTR)
            return std::unexpected(last_error());
    }
}

struct ChildProcess::State {
    pid_t pid = -1;
    bool reaped = false;
    int out = -1;
    int err = -1;
};

ChildProcess::ChildProcess(std::unique_ptr<State> state) : state_(std::move(state)) {}
ChildProcess::ChildProcess(ChildProcess&&) noexcept = default;
ChildProcess& ChildProcess::operator=(ChildProcess&&) noexcept = default;

ChildProcess::~ChildProcess() {
    if (!state_)
        return;
    close_fd(state_->out);
    close_fd(state_->err);
    // Ends whatever is left of the child's group, the processes it started included.
    if (state_->pid > 0)
        killpg(state_->pid, SIGKILL);
    if (state_->pid > 0 && !state_->reaped)
        waitpid(state_->pid, nullptr, 0);
}

std::expected<ChildProcess, std::error_code> ChildProcess::spawn(const ChildCommand& command) {
    int out[2];
    int err[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return std::unexpected(last_error());
    if (pipe2(err, O_CLOEXEC) != 0) {
        const auto error = last_error();
        close(out[0]);
        close(out[1]);
        return std::unexpected(error);
    }

    std::vector<std::string> argument_store;
    argument_store.push_back(command.program.native());
    for (const auto& argument : command.arguments)
        argument_store.push_back(argument);
    std::vector<char*> argv;
    for (auto& argument : argument_store)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    auto environment_store = child_environment(command);
    std::vector<char*> envp;
    for (auto& entry : environment_store)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    // A pipe reports why exec failed; it closes on a successful exec.
    int status_pipe[2];
    if (pipe2(status_pipe, O_CLOEXEC) != 0) {
        const auto error = last_error();
        for (int fd : {out[0], out[1], err[0], err[1]})
            close(fd);
        return std::unexpected(error);
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        const auto error = last_error();
        for (int fd : {out[0], out[1], err[0], err[1], status_pipe[0], status_pipe[1]})
            close(fd);
        return std::unexpected(error);
    }
    if (pid == 0) {
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may have died between fork and prctl.
        if (getppid() != parent)
            _exit(127);
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        execve(argv[0], argv.data(), envp.data());
        const int code = errno;
        ssize_t ignored = write(status_pipe[1], &code, sizeof code);
        (void)ignored;
        _exit(127);
    }
    // Set the group from this side too, so killpg works even before the child ran.
    setpgid(pid, pid);
    close(out[1]);
    close(err[1]);
    close(status_pipe[1]);
    int exec_error = 0;
    ssize_t got;
    do {
        got = ::read(status_pipe[0], &exec_error, sizeof exec_error);
    } while (got < 0 && errno == EINTR);
    close(status_pipe[0]);
    if (got == static_cast<ssize_t>(sizeof exec_error)) {
        waitpid(pid, nullptr, 0);
        close(out[0]);
        close(err[0]);
        return std::unexpected(std::error_code(exec_error, std::system_category()));
    }

    auto state = std::make_unique<State>();
    state->pid = pid;
    state->out = out[0];
    state->err = err[0];
    return ChildProcess(std::move(state));
}

PipeReader ChildProcess::take_stdout() {
    return PipeReader(std::exchange(state_->out, -1));
}
PipeReader ChildProcess::take_stderr() {
    return PipeReader(std::exchange(state_->err, -1));
}

std::expected<std::uint32_t, std::error_code> ChildProcess::wait() {
    int status = 0;
    for (;;) {
        if (waitpid(state_->pid, &status, 0) >= 0)
            break;
        if (errno != EINTR)
            return std::unexpected(last_error());
    }
    state_->reaped = true;
    if (WIFEXITED(status))
        return static_cast<std::uint32_t>(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return static_cast<std::uint32_t>(128 + WTERMSIG(status));
    return 1u;
}

void ChildProcess::kill() {
    if (state_ && state_->pid > 0 && !state_->reaped)
        killpg(state_->pid, SIGKILL);
}

void write_console(bool to_stderr, std::span<const std::uint8_t> bytes) {
    const int fd = to_stderr ? STDERR_FILENO : STDOUT_FILENO;
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
}

}  // namespace kovali::platform
