/*
 * Writes whole files, creating them with access for the owner only. write_new_file refuses an
 * existing path and syncs the data to disk, while overwrite_file empties what is there and does
 * not sync. Both give their descriptor to write_and_close, which closes it on success and on
 * failure.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "kovali/platform/private_file.hpp"

namespace kovali::platform {
namespace {

std::error_code last_error() {
    return {errno, std::system_category()};
}

std::expected<void, std::error_code> write_and_close(int fd, std::string_view bytes, bool sync) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Saved before close, which may change errno.
            const auto error = last_error();
            close(fd);
            return std::unexpected(error);
        }
        // write may take fewer bytes than offered, so the loop goes on with the rest.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    if (sync && fsync(fd) != 0) {
        const auto error = last_error();
        close(fd);
        return std::unexpected(error);
    }
    // Some file systems report a delayed write error only here.
    if (close(fd) != 0)
        return std::unexpected(last_error());
    return {};
}

}  // namespace

std::expected<bool, std::error_code> write_new_file(const std::filesystem::path& path,
                                                    std::string_view bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        // O_EXCL checks and creates in one step, so of two racing callers only one creates the
        // file.
        if (errno == EEXIST)
            return false;
        return std::unexpected(last_error());
    }
    if (auto written = write_and_close(fd, bytes, true); !written) {
        return std::unexpected(written.error());
    }
    return true;
}

std::expected<void, std::error_code> overwrite_file(const std::filesystem::path& path,
                                                    std::string_view bytes) {
    // The mode counts only on creation; an existing file keeps its own.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return std::unexpected(last_error());
    return write_and_close(fd, bytes, false);
}

}  // namespace kovali::platform
