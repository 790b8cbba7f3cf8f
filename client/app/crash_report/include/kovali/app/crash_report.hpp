#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace kovali {

// What made the game stop. Files carry the names ("GpuOutOfMemory", ...), never the numbers.
enum class ErrorKind : std::uint8_t {
    GpuOutOfMemory,
    Validation,
    DeviceLost,
    Internal,
    Panic,
    UnexpectedExit,
};

std::string_view file_name(ErrorKind kind);
// "GPU_OUT_OF_MEMORY", "RENDER_VALIDATION_ERROR", ...: the kind in console lines and the window.
std::string_view console_code(ErrorKind kind);
std::string_view summary(ErrorKind kind);
std::string_view advice(ErrorKind kind);

inline constexpr std::size_t max_details_bytes = 4096;
inline constexpr std::size_t max_report_file_bytes = 65536;
inline constexpr std::size_t client_log_bytes = 524288;

struct CrashReport {
    std::uint32_t schema_version = 1;
    ErrorKind kind = ErrorKind::UnexpectedExit;
    std::string details;

    // The only way reports are made: schema 1, details cut to 4096 bytes at a character
    // boundary.
    static CrashReport make(ErrorKind kind, std::string_view details);

    // The compact JSON form of "report.json"; fails on details that are not valid UTF-8.
    std::expected<std::string, std::string> to_json() const;

    friend bool operator==(const CrashReport&, const CrashReport&) = default;
};

// Reads "report.json"; nothing on every failure (missing, unreadable, over 65,536 bytes,
// malformed, wrong version, over-long details).
std::optional<CrashReport> read_report(const std::filesystem::path& path);

// Creates the report file only if it does not exist yet (first error wins): true when this call
// wrote it, false when a report was already there, or the I/O error.
std::expected<bool, std::error_code> record_first(const std::filesystem::path& path,
                                                  const CrashReport& report);

// Turns a Panic or UnexpectedExit report into DeviceLost when the console shows the renderer's
// error handler reporting an unknown lost device; the details never change.
CrashReport reconcile_renderer_failure(CrashReport report, std::string_view console);

// The log target under which the engine's render-error handler reports caught errors.
inline constexpr std::string_view render_error_log_target = "kovali::render";

// Replaces the values of secret keys ("session", "token", "password", ...) and every
// occurrence of the extra secrets with "[REDACTED]".
std::string redact(std::string_view text, std::span<const std::string> secrets);

// The last at most limit bytes of the text, starting at a character boundary.
std::string_view bounded_tail(std::string_view text, std::size_t limit);

// The last `capacity` bytes of everything pushed, oldest first. Not locked itself.
class RingLog {
  public:
    explicit RingLog(std::size_t capacity) : capacity_(capacity) {}

    void push(std::span<const std::uint8_t> bytes);
    void push(std::string_view text);
    // The retained bytes as UTF-8 (invalid sequences replaced by U+FFFD), at most capacity bytes.
    std::string text() const;

  private:
    std::deque<std::uint8_t> bytes_;
    std::size_t capacity_;
};

}  // namespace kovali
