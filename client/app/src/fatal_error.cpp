/*
 * Turns failures that end the process into crash reports. install_panic_hook() registers a
 * reporter that saves a report and a terminate handler that passes uncaught exceptions to fatal().
 * Renderer failures take their own path through renderer_error(), which saves its report with the
 * same save_child_error() and then ends the process.
 */
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include <fmt/format.h>

#include "kovali/app/crash_handling.hpp"
#include "kovali/platform/diagnostics.hpp"

namespace kovali::crash_handling {
namespace {

[[noreturn]] void on_terminate() {
    std::string message = "terminate called without an active exception";
    if (const std::exception_ptr current = std::current_exception()) {
        try {
            // Rethrowing is the way to learn the type of an exception held by an exception_ptr;
            // the handlers below catch it again at once.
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

void install_panic_hook() {
    set_fatal_reporter([](std::string_view failure) {
        save_child_error(CrashReport::make(ErrorKind::Panic, std::string(failure)));
    });
    // Replaces the terminate handler for the whole process, whichever thread fails.
    std::set_terminate(on_terminate);
}

void save_child_error(const CrashReport& report) {
    const char* path = std::getenv("KOVALI_CRASH_REPORT");
    // Without the variable no report is written, and the caller carries on.
    if (path == nullptr)
        return;
    // A failed write is reported on standard error and not passed on, so renderer_error() still
    // reaches its own message and exit.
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
    // Serves device_lost and any value outside the enumerators.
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
    // Prints the details held by the report instead of the raw message, so the console line and
    // the saved report carry the same text. The report is saved before this line is written.
    const std::string line =
        fmt::format("KOVALI_FATAL_RENDER_ERROR {}: {}\n", console_code(kind), report.details);
    std::fwrite(line.data(), 1, line.size(), stderr);
    end_process(70);
}

}  // namespace kovali::crash_handling
