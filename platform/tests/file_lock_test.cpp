/*
 * Checks that acquiring a lock creates its file, keeps existing content, and reports an error when
 * the parent folder is absent.
 */
#include "kovali/platform/file_lock.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "kovali/testing/scratch_folder.hpp"

namespace kovali::platform {
namespace {

TEST(FileLock, CreatesTheFileAndNeverTruncatesIt) {
    ScratchFolder scratch;
    const auto path = scratch.path() / "a.lock";
    {
        auto lock = FileLock::acquire(path);
        ASSERT_TRUE(lock) << lock.error().message();
    }
    EXPECT_TRUE(std::filesystem::exists(path));
    // The first lock has left its scope by now. The temporary stream closes at the semicolon, so
    // "kept" is on disk before the second acquire.
    std::ofstream(path) << "kept";
    {
        auto again = FileLock::acquire(path);
        ASSERT_TRUE(again);
    }
    std::ostringstream text;
    text << std::ifstream(path).rdbuf();
    EXPECT_EQ(text.str(), "kept");
}

TEST(FileLock, AMissingFolderIsAnError) {
    ScratchFolder scratch;
    EXPECT_FALSE(FileLock::acquire(scratch.path() / "missing" / "a.lock"));
}

}  // namespace
}  // namespace kovali::platform
