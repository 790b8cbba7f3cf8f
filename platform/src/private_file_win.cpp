/*
 * Writes whole files through handles that write_and_close takes over and closes, whether the write
 * works or not. write_new_file creates the file or returns false if it exists, and flushes the
 * data to disk. overwrite_file replaces the content of any existing file and skips the flush.
 */
#include <windows.h>

#include <algorithm>

#include "kovali/platform/private_file.hpp"

namespace kovali::platform {
namespace {

std::error_code last_error() {
    return {static_cast<int>(GetLastError()), std::system_category()};
}

std::expected<void, std::error_code> write_and_close(HANDLE file, std::string_view bytes,
                                                     bool sync) {
    while (!bytes.empty()) {
        DWORD written = 0;
        // WriteFile takes a 32-bit count, so large data goes out in pieces of at most 1 MiB: 2.5
        // MiB takes three writes of 1, 1 and 0.5 MiB.
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
        if (!WriteFile(file, bytes.data(), want, &written, nullptr)) {
            // Taken before CloseHandle, which may replace the last error.
            const auto error = last_error();
            CloseHandle(file);
            return std::unexpected(error);
        }
        bytes.remove_prefix(written);
    }
    if (sync && !FlushFileBuffers(file)) {
        const auto error = last_error();
        CloseHandle(file);
        return std::unexpected(error);
    }
    CloseHandle(file);
    return {};
}

// The user's folders are private on Windows by default; reparse points are not followed.
HANDLE open_file(const std::filesystem::path& path, DWORD disposition) {
    // While the handle is open, others may read the file but not open it for writing or deletion.
    return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

}  // namespace

std::expected<bool, std::error_code> write_new_file(const std::filesystem::path& path,
                                                    std::string_view bytes) {
    HANDLE file = open_file(path, CREATE_NEW);
    if (file == INVALID_HANDLE_VALUE) {
        // CREATE_NEW tests and creates in one step, so no separate check for the file can go
        // stale.
        if (GetLastError() == ERROR_FILE_EXISTS)
            return false;
        return std::unexpected(last_error());
    }
    if (auto written = write_and_close(file, bytes, true); !written) {
        return std::unexpected(written.error());
    }
    return true;
}

std::expected<void, std::error_code> overwrite_file(const std::filesystem::path& path,
                                                    std::string_view bytes) {
    HANDLE file = open_file(path, CREATE_ALWAYS);
    if (file == INVALID_HANDLE_VALUE)
        return std::unexpected(last_error());
    return write_and_close(file, bytes, false);
}

}  // namespace kovali::platform
