/*
 * Checks that the running program finds its own absolute path and has a stable, nonzero process
 * id; renaming the platform_tests binary breaks the first test.
 */
#include "kovali/platform/executable_path.hpp"

#include <gtest/gtest.h>

#include "kovali/platform/process_id.hpp"

namespace kovali::platform {
namespace {

TEST(ExecutablePath, NamesThisTestProgram) {
    const auto path = executable_path();
    ASSERT_TRUE(path.has_value()) << path.error().message();
    EXPECT_TRUE(path->is_absolute());
    EXPECT_EQ(path->filename(), "platform_tests");
    EXPECT_TRUE(std::filesystem::is_regular_file(*path));
}

TEST(ProcessId, IsStableWithinTheProcess) {
    EXPECT_NE(process_id(), 0u);
    EXPECT_EQ(process_id(), process_id());
}

}  // namespace
}  // namespace kovali::platform
