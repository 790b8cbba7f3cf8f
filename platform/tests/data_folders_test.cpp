/*
 * Checks which folder is chosen for local data as environment variables are set, emptied or
 * removed. Each table row sets up one environment and names the folder it must yield. The fixture
 * saves the real values before a row runs and puts them back afterwards, so rows cannot affect
 * each other.
 */
#include "kovali/platform/data_folders.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <optional>
#include <string>

namespace kovali::platform {
namespace {

// In the three variable fields nullptr means unset and "" means set but empty; the table needs
// both.
struct Case {
    const char* label;
    const char* localappdata;
    const char* xdg_data_home;
    const char* home;
    const char* expected;  // nullptr: the temporary folder
};

// saved_ is indexed in parallel with this list, so a variable changed by a test must be listed
// here to be restored.
constexpr std::array<const char*, 4> variables{"LOCALAPPDATA", "XDG_DATA_HOME", "HOME", "TMPDIR"};

// Restores the variables this test changes.
// Names the case in test listings (the default prints raw bytes).
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.label;
}

class DataFolders : public testing::TestWithParam<Case> {
  protected:
    void SetUp() override {
        for (std::size_t i = 0; i < variables.size(); ++i) {
            const char* value = getenv(variables[i]);
            // Copied into a string because a later setenv may invalidate the pointer from getenv;
            // nullopt keeps unset apart from empty.
            saved_[i] = value ? std::optional<std::string>(value) : std::nullopt;
        }
    }
    void TearDown() override {
        for (std::size_t i = 0; i < variables.size(); ++i) {
            if (saved_[i]) {
                setenv(variables[i], saved_[i]->c_str(), 1);
            } else {
                unsetenv(variables[i]);
            }
        }
    }
    static void put(const char* name, const char* value) {
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }

  private:
    std::array<std::optional<std::string>, variables.size()> saved_;
};

TEST_P(DataFolders, FollowsTheEnvironmentInOrder) {
    const Case& c = GetParam();
    put("LOCALAPPDATA", c.localappdata);
    put("XDG_DATA_HOME", c.xdg_data_home);
    put("HOME", c.home);
    // Pinned so that rows expecting the temporary folder have a known answer.
    put("TMPDIR", "/tmp");
    const auto folder = local_data_folder();
    ASSERT_TRUE(folder.has_value());
    EXPECT_EQ(*folder, std::filesystem::path(c.expected ? c.expected : "/tmp"));
}

// In empty_home_skipped, LOCALAPPDATA is unset and the other two are empty, so expected is nullptr
// and the result must be /tmp. Labels become test names, so they must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, DataFolders,
    testing::Values(Case{"localappdata_first", "/l", "/x", "/h", "/l"},
                    Case{"empty_localappdata_skipped", "", "/x", "/h", "/x"},
                    Case{"xdg_data_home", nullptr, "/x", "/h", "/x"},
                    Case{"home_local_share", nullptr, nullptr, "/h", "/h/.local/share"},
                    Case{"empty_home_skipped", nullptr, "", "", nullptr},
                    Case{"temporary_last", nullptr, nullptr, nullptr, nullptr}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace kovali::platform
