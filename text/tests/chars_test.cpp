/*
 * Checks that counting, cutting and trimming work on whole code points, using characters of one to
 * four bytes.
 */
#include "kovali/text/chars.hpp"

#include <gtest/gtest.h>

#include <string>

#include "kovali/text/utf8.hpp"

namespace kovali::text {
namespace {

TEST(Chars, CountsCharactersNotBytes) {
    EXPECT_EQ(char_count(""), 0u);
    EXPECT_EQ(char_count("abc"), 3u);
    EXPECT_EQ(char_count("Straße"), 6u);
    EXPECT_EQ(char_count("⌫↵"), 2u);
    EXPECT_EQ(char_count("\U0001F600x"), 2u);
}

TEST(Chars, CuttingNeverSplitsACharacter) {
    const std::string text = "aß⌫\U0001F600z";
    // Byte offsets after each character, whose sizes are 1, 2, 3, 4 and 1. The loop also asks for
    // a sixth character, which must give the whole text, hence the clamp to 5.
    const std::size_t lengths[] = {0, 1, 3, 6, 10, 11};
    for (std::size_t count = 0; count <= 6; ++count) {
        const std::string_view cut = first_chars(text, count);
        EXPECT_EQ(cut.size(), lengths[std::min<std::size_t>(count, 5)]) << count;
        EXPECT_TRUE(is_valid_utf8(cut)) << count;
        EXPECT_EQ(char_count(cut), std::min<std::size_t>(count, 5)) << count;
    }
}

TEST(Chars, TrimsUnicodeWhiteSpace) {
    // No-break space, ideographic space, line separator, tab and newline are white space; the
    // zero-width space is not.
    const std::string spaces = "\u00A0\u3000\u2028\t\n ";
    EXPECT_EQ(trim(spaces + "mid dle" + spaces), "mid dle");
    EXPECT_EQ(trim_start(spaces + "x "), "x ");
    EXPECT_EQ(trim_end(" x" + spaces), " x");
    EXPECT_EQ(trim(spaces), "");
    // The zero-width spaces must survive at both ends, so trimming cannot treat every invisible
    // character as white space.
    EXPECT_EQ(trim("\u200Bx\u200B"), "\u200Bx\u200B");
    EXPECT_EQ(trim("ß"), "ß");
}

}  // namespace
}  // namespace kovali::text
