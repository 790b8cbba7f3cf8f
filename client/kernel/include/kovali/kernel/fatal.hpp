#pragma once
// The program's fatal-error path, callable from any thread: reports the failure through the
// installed reporter and ends the whole process. Without a reporter it prints
// "thread '<name>' panicked at <file>:<line>:<column>:" and the message to standard error (and a
// backtrace when "KOVALI_BACKTRACE" is "1") and ends with exit code 101; with one (the game
// process's, see crash_handling::install_panic_hook) it hands the reporter the failure's text
// first, prints the same and ends with exit code 70.

#include <source_location>
#include <string_view>

namespace kovali::crash_handling {

[[noreturn]] void fatal(std::string_view message,
                        std::source_location location = std::source_location::current());

// The same for a failure without a message.
[[noreturn]] void fatal_without_message(
    std::source_location location = std::source_location::current());

// Records a failure: "panicked at <file>:<line>:<column>" and, with a message, ":\n" and it.
using FatalReporter = void (*)(std::string_view failure);
// Installs the reporter that every later fatal error calls once, before the process ends.
void set_fatal_reporter(FatalReporter reporter);

// What every way of ending on a failure shares (the renderer's error callback too): one failure
// is reported at a time, a second thread failing meanwhile waits for the end, and a failure
// while this thread reports one ends the process at once with `code_if_nested`.
void begin_reporting(int code_if_nested);
// Flushes the standard streams and ends the process without unwinding or static destructors,
// while other threads still run.
[[noreturn]] void end_process(int code);

}  // namespace kovali::crash_handling
