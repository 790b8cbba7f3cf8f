#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

// A file or folder in the temporary folder that a test program makes once, for all its tests,
// and removes as it exits. The name carries the process id, so parallel programs never share.
class RemovedAtExit {
  public:
    explicit RemovedAtExit(const std::string& stem, const std::string& extension = "")
        : path_(std::filesystem::temp_directory_path() /
                (stem + std::to_string(::getpid()) + extension)) {}
    RemovedAtExit(const RemovedAtExit&) = delete;
    RemovedAtExit& operator=(const RemovedAtExit&) = delete;
    ~RemovedAtExit() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};
