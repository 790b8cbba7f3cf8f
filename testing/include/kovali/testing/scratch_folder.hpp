#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

// An empty folder of the running test's own in the temporary folder (TMPDIR), removed again at
// the end. The name carries the test and the process id, so parallel runs (other test programs,
// other checkouts) never share.
class ScratchFolder {
  public:
    ScratchFolder() {
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        // A parameterised test's names carry slashes, which would make folders inside folders
        // that the removal at the end leaves behind: one flat name instead.
        std::string name = "kovali-" + std::string(test->test_suite_name()) + "." + test->name() +
                           "-" + std::to_string(getpid());
        std::ranges::replace(name, '/', '_');
        path_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};
