#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "kovali/platform/atomic_write.hpp"
#include "kovali/platform/process_id.hpp"

namespace kovali::platform {
namespace {

std::error_code last_error() {
    return {errno, std::system_category()};
}

bool write_all(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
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
        // A failure here shows up as the open's error below.
        std::error_code ignored;
        std::filesystem::create_directories(target.parent_path(), ignored);
    }

    const int kept = leftover == Leftover::refuse ? O_EXCL : O_TRUNC;
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | kept | O_CLOEXEC, 0666);
    if (fd < 0)
        return std::unexpected(last_error());
    if (!write_all(fd, bytes) || fsync(fd) != 0) {
        const auto error = last_error();
        close(fd);
        return std::unexpected(error);
    }
    const bool renamed = std::rename(temporary.c_str(), target.c_str()) == 0;
    const auto rename_error = last_error();
    close(fd);
    if (!renamed)
        return std::unexpected(rename_error);
    return {};
}

}  // namespace kovali::platform
