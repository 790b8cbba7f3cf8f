/*
 * Reports an unrecoverable failure, to an installed reporter if there is one and then to stderr,
 * and ends the process without running destructors or exit handlers. The exit code is 70 with a
 * reporter and 101 without.
 */
#include "kovali/kernel/fatal.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include <fmt/format.h>

#include "kovali/platform/diagnostics.hpp"

namespace kovali::crash_handling {

namespace {

// "panicked at file:line:column" and, with a message, ":\n" and the message.
std::string render_failure(std::string_view message, bool has_message,
                           const std::source_location& location) {
    std::string text = fmt::format("panicked at {}:{}:{}", location.file_name(), location.line(),
                                   location.column());
    if (has_message) {
        text += ":\n";
        text += message;
    }
    return text;
}

void default_handler(std::string_view message, bool has_message,
                     const std::source_location& location) {
    const std::string text = fmt::format("\nthread '{}' {}\n", platform::current_thread_name(),
                                         render_failure(message, has_message, location));
    std::fwrite(text.data(), 1, text.size(), stderr);
    const char* backtrace = std::getenv("KOVALI_BACKTRACE");
    if (backtrace != nullptr && std::string_view(backtrace) == "1") {
        std::fputs("stack backtrace:\n", stderr);
        platform::write_backtrace_to_stderr();
    }
}

std::atomic<FatalReporter> reporter{nullptr};
// One failure at a time is reported; a second thread failing meanwhile waits for the end.
std::mutex reporting;
// A failure while a failure is being reported ends the process at once.
thread_local bool reporting_here = false;

[[noreturn]] void handle(std::string_view message, bool has_message,
                         const std::source_location& location) {
    // Loaded once, so the exit code and the path taken agree even if the reporter is changed
    // meanwhile.
    const FatalReporter report = reporter.load();
    begin_reporting(report != nullptr ? 70 : 101);
    if (report != nullptr) {
        // If the reporter itself fails on this thread, begin_reporting exits with 70 before
        // anything more is printed.
        report(render_failure(message, has_message, location));
        default_handler(message, has_message, location);
        end_process(70);
    }
    default_handler(message, has_message, location);
    end_process(101);
}

}  // namespace

void begin_reporting(int code_if_nested) {
    // Must come before the lock: this thread already holds the mutex, and locking it again could
    // hang.
    if (reporting_here)
        std::_Exit(code_if_nested);
    reporting_here = true;
    // Never unlocked; other failing threads wait here until the process ends.
    reporting.lock();
}

void end_process(int code) {
    // std::_Exit need not flush the streams, so buffered output could be lost without this.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}

void fatal(std::string_view message, std::source_location location) {
    handle(message, true, location);
}

void fatal_without_message(std::source_location location) {
    handle({}, false, location);
}

void set_fatal_reporter(FatalReporter installed) {
    // Null removes the reporter, which brings back exit code 101.
    reporter.store(installed);
}

}  // namespace kovali::crash_handling
