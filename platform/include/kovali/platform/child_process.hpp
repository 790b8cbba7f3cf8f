#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace kovali::platform {

// A string as the operating system hands it over: bytes on POSIX, UTF-16 on Windows. Arguments
// are passed on in this form, never reinterpreted.
using NativeString = std::filesystem::path::string_type;

// The process's own arguments after the program name, in their order and native form.
std::vector<NativeString> native_arguments(int argc, char** argv);

struct ChildCommand {
    std::filesystem::path program;
    std::vector<NativeString> arguments;
    // Applied to a copy of this process's environment, in this order.
    std::vector<std::string> unset_environment;
    std::vector<std::pair<std::string, std::string>> set_environment;
};

// The read end of a child's output pipe.
class PipeReader {
  public:
    PipeReader() = default;
    explicit PipeReader(std::intptr_t handle) : handle_(handle) {}
    PipeReader(PipeReader&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}
    PipeReader& operator=(PipeReader&& other) noexcept;
    PipeReader(const PipeReader&) = delete;
    PipeReader& operator=(const PipeReader&) = delete;
    ~PipeReader();

    // Reads up to buffer.size() bytes; 0 at the end of the stream. Interrupted reads are repeated.
    std::expected<std::size_t, std::error_code> read(std::span<std::uint8_t> buffer);

  private:
    std::intptr_t handle_ = -1;
};

// A child process whose standard output and standard error are pipes (standard input is
// inherited). It runs in a group that ends with this object: destroying it, or the death of
// this process, ends the child and every process the child started (a kill-on-close job object
// on Windows; an own process group and a parent-death signal on Linux).
class ChildProcess {
  public:
    static std::expected<ChildProcess, std::error_code> spawn(const ChildCommand& command);

    ChildProcess(ChildProcess&&) noexcept;
    ChildProcess& operator=(ChildProcess&&) noexcept;
    ~ChildProcess();

    PipeReader take_stdout();
    PipeReader take_stderr();

    // Waits for the child to end and gives its exit code. On POSIX a child ended by signal N
    // gives 128 + N.
    std::expected<std::uint32_t, std::error_code> wait();

    // Ends the child at once; errors are ignored.
    void kill();

    struct State;

  private:
    explicit ChildProcess(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// Writes the bytes whole to this process's standard error (to_stderr) or standard output;
// errors are ignored.
void write_console(bool to_stderr, std::span<const std::uint8_t> bytes);

}  // namespace kovali::platform
