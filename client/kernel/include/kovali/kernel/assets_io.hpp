#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <system_error>
#include <vector>

namespace kovali::assets_io {

// Reads the whole file root / relative (an absolute relative replaces the root). For the fixed
// names the client itself asks for.
std::expected<std::vector<std::uint8_t>, std::error_code> read(
    const std::filesystem::path& root, const std::filesystem::path& relative);

// As read, for paths that come from documents or the server: an absolute path, a root name or
// a ".." component is refused with std::errc::invalid_argument, so the read stays under root.
std::expected<std::vector<std::uint8_t>, std::error_code> read_confined(
    const std::filesystem::path& root, const std::filesystem::path& relative);

// Whether root / relative exists (links followed); any error counts as no.
bool exists(const std::filesystem::path& root, const std::filesystem::path& relative);

}  // namespace kovali::assets_io
