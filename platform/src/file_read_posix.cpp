/*
 * Reads a file into memory, up to a byte limit. Longer files are cut at max_bytes without an
 * error, so a result of exactly that size does not tell whether more followed.
 */
#include "kovali/platform/file_read.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace kovali::platform {
namespace {

std::error_code last_error() {
    return {errno, std::system_category()};
}

// Closes the descriptor on each way out of read_file, also when growing the vector throws. Copying
// is deleted because two owners would close it twice.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0)
            close(fd_);
    }
    int get() const { return fd_; }

  private:
    int fd_;
};

constexpr std::size_t chunk_size = 64 * 1024;

}  // namespace

std::expected<std::vector<std::uint8_t>, std::error_code> read_file(
    const std::filesystem::path& path, std::size_t max_bytes) {
    Descriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0)
        return std::unexpected(last_error());

    std::vector<std::uint8_t> bytes;
    // The size is only a hint (the file may grow or be endless), so reading goes on to the end.
    struct stat info {};
    if (fstat(file.get(), &info) == 0 && S_ISREG(info.st_mode)) {
        bytes.reserve(std::min(static_cast<std::size_t>(info.st_size), max_bytes));
    }
    while (bytes.size() < max_bytes) {
        const std::size_t wanted = std::min(chunk_size, max_bytes - bytes.size());
        const std::size_t old_size = bytes.size();
        // Grows first so that read can fill the vector directly. With max_bytes 100000 the first
        // round asks for 65536 bytes and, if that is filled, the second for 34464.
        bytes.resize(old_size + wanted);
        const ssize_t got = read(file.get(), bytes.data() + old_size, wanted);
        if (got < 0) {
            if (errno == EINTR) {
                // Drops the unfilled room, or zero bytes would stay in the result.
                bytes.resize(old_size);
                continue;
            }
            return std::unexpected(last_error());
        }
        bytes.resize(old_size + static_cast<std::size_t>(got));
        // Only 0 means the end; a short read just leads to another round.
        if (got == 0)
            break;
    }
    return bytes;
}

}  // namespace kovali::platform
