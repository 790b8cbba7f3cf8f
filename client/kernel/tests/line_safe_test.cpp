/*
 * Compares line_safe with fixed results: ordinary ids pass unchanged, while control characters,
 * quotes and backslashes come out escaped.
 */
#include "kovali/kernel/line_safe.hpp"

#include <string>

#include <gtest/gtest.h>

namespace kovali::mission_visuals {
namespace {

TEST(LineSafe, KeepsOrdinaryIdsAndEscapesWhatWouldBreakTheLine) {
    struct Case {
        std::string in, want;
    };
    // The explicit length 7 keeps the bytes after the embedded zero. The lone byte 0xFF becomes
    // U+FFFD, encoded as EF BF BD.
    const Case cases[] = {
        {"", ""},
        {"heist_01", "heist_01"},
        {"two words", "two words"},
        {"a\nb", "a\\nb"},
        {"tab\there", "tab\\there"},
        {"cr\r", "cr\\r"},
        {"q\"uote", "q\\\"uote"},
        {"back\\slash", "back\\\\slash"},
        {std::string("nul\0end", 7), "nul\\0end"},
        {"\x1b[31m", "\\u{1b}[31m"},
        {"bad\xff", "bad\xef\xbf\xbd"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(line_safe(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace kovali::mission_visuals
