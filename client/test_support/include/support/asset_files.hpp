#pragma once
// Files a test puts in its scratch asset folder for the real asset server to load.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace asset_files {

// Writes `bytes` to `file`, making its folders first.
inline void write(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

}  // namespace asset_files
