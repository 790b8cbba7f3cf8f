#include "kovali/platform/open_in_browser.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "kovali/testing/scratch_folder.hpp"

namespace kovali::platform {
namespace {

// PATH points at a folder with a stand-in "xdg-open" for the test's length.
class FakeOpener : public testing::Test {
  protected:
    void SetUp() override {
        if (const char* path = std::getenv("PATH"))
            saved_path_ = path;
        setenv("PATH", scratch.path().c_str(), 1);
    }
    void TearDown() override { setenv("PATH", saved_path_.c_str(), 1); }
    void install_opener() {
        const auto opener = scratch.path() / "xdg-open";
        // Writes its argument count and arguments, one a line, then renames the file into place.
        std::ofstream(opener) << "#!/bin/sh\nout=\"" << scratch.path().string()
                              << "/args\"\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } "
                                 "> \"$out.tmp\" && /bin/mv \"$out.tmp\" \"$out\"\n";
        std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    }
    ScratchFolder scratch;
    std::string saved_path_;
};

TEST_F(FakeOpener, PassesTheUrlAsTheOnlyArgumentWithoutAShell) {
    install_opener();
    const std::string url = "https://kovali.city/connect?code=a;b&c=$(x)%20`y`";
    ASSERT_TRUE(open_in_browser(url));
    const auto args = scratch.path() / "args";
    // The opener runs detached; wait for its file.
    for (int i = 0; i < 10000 && !std::filesystem::exists(args); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::ostringstream text;
    text << std::ifstream(args).rdbuf();
    EXPECT_EQ(text.str(), "1\n" + url + "\n");
}

TEST_F(FakeOpener, AMissingOpenerIsAnError) {
    auto opened = open_in_browser("https://kovali.city/connect");
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), std::errc::no_such_file_or_directory);
}

}  // namespace
}  // namespace kovali::platform
