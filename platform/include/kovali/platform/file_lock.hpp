#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <system_error>
#include <utility>

namespace kovali::platform {

// An exclusive lock on a whole open file; it lasts while this object holds the file open.
class FileLock {
  public:
    FileLock(FileLock&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

    // Opens the file for writing only (created when missing, never truncated; its folder must
    // exist) and waits until this process holds the exclusive lock of the whole file.
    static std::expected<FileLock, std::error_code> acquire(const std::filesystem::path& path);

  private:
    explicit FileLock(std::intptr_t handle) : handle_(handle) {}
    std::intptr_t handle_ = -1;
};

}  // namespace kovali::platform
