/*
 * Holds an exclusive lock on a file for as long as a FileLock owns the handle; closing the handle
 * gives the lock up. A handle_ of -1 marks an object that owns nothing.
 */
#include <windows.h>

#include "kovali/platform/file_lock.hpp"

namespace kovali::platform {

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        if (handle_ >= 0)
            CloseHandle(reinterpret_cast<HANDLE>(handle_));
        // Leaves the source at -1, so its destructor does not close the handle again.
        handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
}

FileLock::~FileLock() {
    if (handle_ >= 0)
        CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

std::expected<FileLock, std::error_code> FileLock::acquire(const std::filesystem::path& path) {
    // Full sharing lets other processes open the file too, so they wait at the lock instead of
    // failing here.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::unexpected(
            std::error_code(static_cast<int>(GetLastError()), std::system_category()));
    FileLock lock(reinterpret_cast<std::intptr_t>(file));
    // The zero offset starts the locked range at byte 0.
    OVERLAPPED whole{};
    // Without LOCKFILE_FAIL_IMMEDIATELY the call waits until the lock is granted.
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole))
        return std::unexpected(
            std::error_code(static_cast<int>(GetLastError()), std::system_category()));
    return lock;
}

}  // namespace kovali::platform
