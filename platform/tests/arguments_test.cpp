/*
 * Checks that arguments drops argv[0] and that both functions keep bytes unchanged.
 */
#include "kovali/platform/arguments.hpp"

#include <gtest/gtest.h>

namespace kovali::platform {
namespace {

TEST(Arguments, SkipTheProgramNameAndKeepBytes) {
    char program[] = "kovali";
    char first[] = "--name";
    // Neither byte can occur in valid UTF-8, so a conversion on the way would show.
    char second[] = "\xFF\xFE";
    char* argv[] = {program, first, second, nullptr};
    EXPECT_EQ(arguments(3, argv), (std::vector<std::string>{"--name", "\xFF\xFE"}));
    EXPECT_EQ(arguments(1, argv), std::vector<std::string>{});
    EXPECT_EQ(path_from_argument("\xFF\xFE").native(), "\xFF\xFE");
}

}  // namespace
}  // namespace kovali::platform
