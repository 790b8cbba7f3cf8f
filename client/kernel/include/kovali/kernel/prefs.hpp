#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <system_error>

namespace kovali::prefs {

// The whole file as UTF-8 text when it has at most limit bytes; nothing when it is missing,
// unreadable, longer or not UTF-8. Never reads more than limit + 1 bytes.
std::optional<std::string> read_small(const std::filesystem::path& path, std::size_t limit);

// Replaces the file atomically (temporary sibling "<stem>.tmp-<pid>", flushed, renamed),
// creating missing parent folders. The old content survives every failure.
std::expected<void, std::error_code> write_small(const std::filesystem::path& path,
                                                 std::span<const std::uint8_t> bytes);

}  // namespace kovali::prefs
