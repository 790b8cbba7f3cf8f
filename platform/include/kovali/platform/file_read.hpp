#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <limits>
#include <system_error>
#include <vector>

namespace kovali::platform {

// Reads a file from its start to its end or until max_bytes bytes have been read, whichever
// comes first. The file is opened for reading only and others may read, write or delete it
// meanwhile. A folder, a missing file and a failed read give the operating system's error.
std::expected<std::vector<std::uint8_t>, std::error_code> read_file(
    const std::filesystem::path& path,
    std::size_t max_bytes = std::numeric_limits<std::size_t>::max());

}  // namespace kovali::platform
