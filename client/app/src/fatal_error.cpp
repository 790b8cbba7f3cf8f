#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <string>

#include <fmt/format.h>

#include "kovali/app/crash_handling.hpp"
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

std::atomic<bool> hook_installed{false};
// One failure at a time is reported; a second thread failing meanwhile waits for the end.
std::mutex reporting;
// A failure while a failure is being reported ends the process at once.
thread_local bool reporting_here = false;

void begin_reporting(int code_if_nested) {
    if (reporting_here)
        std::_Exit(code_if_nested);
    reporting_here = true;
    reporting.lock();
}

[[noreturn]] void end_process(int code) {
    std::fflush(stdout);
    std::fflush(stderr);
    // No unwinding and no static destructors while other threads still run.
    std::_Exit(code);
}

[[noreturn]] void handle(std::string_view message, bool has_message,
                         const std::source_location& location) {
    begin_reporting(hook_installed.load() ? 70 : 101);
    if (hook_installed.load()) {
        save_child_error(
            CrashReport::make(ErrorKind::Panic, render_failure(message, has_message, location)));
        default_handler(message, has_message, location);
        end_process(70);
    }
    default_handler(message, has_message, location);
    end_process(101);
}

[[noreturn]] void on_terminate() {
    std::string message = "terminate called without an active exception";
    if (const std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& error) {
            message = fmt::format("uncaught exception: {}", error.what());
        } catch (...) {
            message = "uncaught exception of an unknown type";
        }
    }
    fatal(message);
}

}  // namespace

void fatal(std::string_view message, std::source_location location) {
    handle(message, true, location);
}

void fatal_without_message(std::source_location location) {
    handle({}, false, location);
}

void install_panic_hook() {
    hook_installed.store(true);
    std::set_terminate(on_terminate);
}

void save_child_error(const CrashReport& report) {
    const char* path = std::getenv("KOVALI_CRASH_REPORT");
    if (path == nullptr)
        return;
    if (const auto recorded = record_first(path, report); !recorded) {
        const std::string line =
            fmt::format("Cannot record fatal error: {}\n", recorded.error().message());
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
}

RenderErrorType render_error_type(TestRenderError choice) {
    switch (choice) {
        case TestRenderError::out_of_memory:
            return RenderErrorType::out_of_memory;
        case TestRenderError::validation:
            return RenderErrorType::validation;
        case TestRenderError::device_lost:
            break;
    }
    return RenderErrorType::device_lost;
}

void renderer_error(RenderErrorType type, std::string_view message) {
    ErrorKind kind = ErrorKind::Internal;
    switch (type) {
        case RenderErrorType::internal:
            kind = ErrorKind::Internal;
            break;
        case RenderErrorType::out_of_memory:
            kind = ErrorKind::GpuOutOfMemory;
            break;
        case RenderErrorType::validation:
            kind = ErrorKind::Validation;
            break;
        case RenderErrorType::device_lost:
            kind = ErrorKind::DeviceLost;
            break;
    }
    begin_reporting(70);
    const CrashReport report = CrashReport::make(kind, message);
    save_child_error(report);
    const std::string line =
        fmt::format("KOVALI_FATAL_RENDER_ERROR {}: {}\n", console_code(kind), report.details);
    std::fwrite(line.data(), 1, line.size(), stderr);
    end_process(70);
}

}  // namespace kovali::crash_handling
