#include <windows.h>

#include <algorithm>

#include "kovali/platform/atomic_write.hpp"
#include "kovali/platform/process_id.hpp"

namespace kovali::platform {
namespace {

std::error_code last_error() {
    return {static_cast<int>(GetLastError()), std::system_category()};
}

bool write_all(HANDLE file, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), piece, &written, nullptr))
            return false;
        bytes = bytes.subspan(written);
    }
    return true;
}

}  // namespace

std::expected<void, std::error_code> write_atomically(const std::filesystem::path& target,
                                                      std::span<const std::uint8_t> bytes) {
    return write_atomically(target, temporary_sibling(target, process_id()), bytes);
}

std::expected<void, std::error_code> write_atomically(const std::filesystem::path& target,
                                                      const std::filesystem::path& temporary,
                                                      std::span<const std::uint8_t> bytes,
                                                      Leftover leftover) {
    if (target.has_parent_path()) {
        // A failure here shows up as the create's error below.
        std::error_code ignored;
        std::filesystem::create_directories(target.parent_path(), ignored);
    }

    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              leftover == Leftover::refuse ? CREATE_NEW : CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::unexpected(last_error());
    if (!write_all(file, bytes) || !FlushFileBuffers(file)) {
        const auto error = last_error();
        CloseHandle(file);
        return std::unexpected(error);
    }
    // The handle is closed before the rename: MoveFileExW cannot replace the target with a file
    // that this process still holds open for writing.
    if (!CloseHandle(file))
        return std::unexpected(last_error());
    if (!MoveFileExW(temporary.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return std::unexpected(last_error());
    }
    return {};
}

}  // namespace kovali::platform
