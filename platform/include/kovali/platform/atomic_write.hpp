#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <system_error>

namespace kovali::platform {

// The temporary sibling that write_atomically uses for target: the target's extension replaced
// by "tmp-" and the process id ("hud-preferences.json" -> "hud-preferences.tmp-1234").
std::filesystem::path temporary_sibling(const std::filesystem::path& target,
                                        std::uint32_t process_id);

// Replaces target with exactly bytes, so that readers see either the old or the new content:
// creates the missing parent folders, writes the temporary sibling (created or truncated),
// flushes it to the disk and renames it over the target. Returns the error of the first step
// that failed; the target keeps its old content then. A temporary sibling left by a failed
// write is truncated and reused by the next write of the same target.
std::expected<void, std::error_code> write_atomically(const std::filesystem::path& target,
                                                      std::span<const std::uint8_t> bytes);

// What a write does with a temporary file that is already there.
enum class Leftover : std::uint8_t {
    truncate,  // reuse it
    refuse,    // fail (with the "file exists" error) and leave it as it is
};

// The same through a temporary file of the caller's naming, which must be in the target's
// folder.
std::expected<void, std::error_code> write_atomically(const std::filesystem::path& target,
                                                      const std::filesystem::path& temporary,
                                                      std::span<const std::uint8_t> bytes,
                                                      Leftover leftover = Leftover::truncate);

}  // namespace kovali::platform
