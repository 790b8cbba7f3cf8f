/*
 * Holds an exclusive flock for as long as a FileLock owns the descriptor; closing it releases the
 * lock. A handle of -1 means that nothing is owned.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "kovali/platform/file_lock.hpp"

namespace kovali::platform {

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        if (handle_ >= 0)
            close(static_cast<int>(handle_));
        handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
}

FileLock::~FileLock() {
    if (handle_ >= 0)
        close(static_cast<int>(handle_));
}

std::expected<FileLock, std::error_code> FileLock::acquire(const std::filesystem::path& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return std::unexpected(std::error_code(errno, std::system_category()));
    // Owned from here on, so the error return below closes the descriptor too.
    FileLock lock(fd);
    while (flock(fd, LOCK_EX) != 0) {
        // A signal may interrupt the wait; only other errors end it.
        if (errno != EINTR)
            return std::unexpected(std::error_code(errno, std::system_category()));
    }
    return lock;
}

}  // namespace kovali::platform
