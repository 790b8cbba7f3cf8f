#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "kovali/app/crash_report.hpp"
#include "kovali/kernel/config.hpp"
#include "kovali/kernel/fatal.hpp"
#include "kovali/platform/child_process.hpp"

namespace kovali::crash_handling {

// Puts the report-writing handler in front of the default one, for the game process: every
// fatal error (uncaught exceptions included) records a Panic report through save_child_error,
// runs the default handler, and ends the process with exit code 70. Called once.
void install_panic_hook();

// The kinds of failure the renderer reports.
enum class RenderErrorType : std::uint8_t { internal, out_of_memory, validation, device_lost };

// The renderer's error callback: records the report, prints
// "KOVALI_FATAL_RENDER_ERROR <code>: <details>" on standard error and ends with exit code 70.
[[noreturn]] void renderer_error(RenderErrorType type, std::string_view message);

// The message of a simulated renderer failure (--test-render-error).
inline constexpr std::string_view simulated_render_error_message =
    "Diagnostic test: simulated renderer failure; no GPU exhaustion was forced.";
RenderErrorType render_error_type(TestRenderError choice);

// Writes the report to the file named by "KOVALI_CRASH_REPORT", keeping an earlier report;
// without that variable it does nothing.
void save_child_error(const CrashReport& report);

// The launcher: starts the game process with the same arguments plus
// "--internal-game-process", supervises it, and turns an unclean end into a report, a console
// block and the error window. Returns 0 after a clean end, else 70.
int launch(const Config& config, std::span<const platform::NativeString> arguments);

}  // namespace kovali::crash_handling
