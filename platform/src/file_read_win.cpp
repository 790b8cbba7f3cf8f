/*
 * Reads a file into memory in chunks of at most 64 KiB, stopping at the end of the file or at
 * max_bytes. Reaching the limit is not an error, so the caller cannot tell a cut file from one of
 * exactly that size.
 */
#include "kovali/platform/file_read.hpp"

#include <windows.h>

#include <algorithm>

namespace kovali::platform {
namespace {

std::error_code last_error() {
    return {static_cast<int>(GetLastError()), std::system_category()};
}

constexpr std::size_t chunk_size = 64 * 1024;

}  // namespace

std::expected<std::vector<std::uint8_t>, std::error_code> read_file(
    const std::filesystem::path& path, std::size_t max_bytes) {
    // Without FILE_FLAG_BACKUP_SEMANTICS a folder cannot be opened, so it fails here.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::unexpected(last_error());

    std::vector<std::uint8_t> bytes;
    LARGE_INTEGER size{};
    // The size only saves reallocations; if it cannot be had, the loop works the same.
    if (GetFileSizeEx(file, &size) && size.QuadPart > 0) {
        bytes.reserve(static_cast<std::size_t>(std::min<unsigned long long>(
            static_cast<unsigned long long>(size.QuadPart), max_bytes)));
    }
    while (bytes.size() < max_bytes) {
        const std::size_t wanted = std::min(chunk_size, max_bytes - bytes.size());
        const std::size_t old_size = bytes.size();
        // Makes room for a whole chunk, then is cut back below to the bytes that arrived.
        bytes.resize(old_size + wanted);
        DWORD got = 0;
        if (!ReadFile(file, bytes.data() + old_size, static_cast<DWORD>(wanted), &got, nullptr)) {
            // Saved before CloseHandle, which may change the last error.
            const auto error = last_error();
            CloseHandle(file);
            return std::unexpected(error);
        }
        bytes.resize(old_size + got);
        // A successful read of 0 bytes marks the end of the file.
        if (got == 0)
            break;
    }
    CloseHandle(file);
    return bytes;
}

}  // namespace kovali::platform
