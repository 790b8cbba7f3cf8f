/*
 * Checks UTF-8 handling at three levels: strict validation from a table, lossy decoding that puts
 * U+FFFD in place of bad bytes, and moving byte offsets to character boundaries.
 */
#include "kovali/text/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kovali::text {
namespace {

struct Case {
    const char* label;
    std::string bytes;
    bool valid;
};

// Names the case in test listings (the default prints raw bytes).
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.label;
}

class Utf8Validation : public testing::TestWithParam<Case> {};

TEST_P(Utf8Validation, MatchesTheUnicodeRules) {
    EXPECT_EQ(is_valid_utf8(GetParam().bytes), GetParam().valid);
}

// U+10FFFF (F4 8F BF BF) is the last valid character and F4 90 80 80 the first value beyond it. A
// zero byte and a byte order mark are valid here, although the JSON parser refuses both in its
// input.
INSTANTIATE_TEST_SUITE_P(
    Table, Utf8Validation,
    testing::Values(
        Case{"empty", "", true}, Case{"ascii_with_nul", std::string("a\0b", 3), true},
        Case{"two_byte", "\xC3\xA9", true}, Case{"three_byte_bom", "\xEF\xBB\xBF", true},
        Case{"four_byte_max", "\xF4\x8F\xBF\xBF", true}, Case{"lone_continuation", "\x80", false},
        Case{"overlong_two_byte", "\xC0\xAF", false},
        Case{"overlong_three_byte", "\xE0\x80\xAF", false},
        Case{"overlong_four_byte", "\xF0\x8F\xBF\xBF", false},
        Case{"surrogate", "\xED\xA0\x80", false}, Case{"above_max", "\xF4\x90\x80\x80", false},
        Case{"lead_f5", "\xF5\x80\x80\x80", false}, Case{"cut_at_end", "ab\xE2\x82", false},
        Case{"bad_third_byte", "\xE2\x82\x41", false}, Case{"invalid_ff_fe", "\xFF\xFE", false}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace kovali::text

namespace kovali::text {
namespace {

TEST(DecodeLossy, ReplacesEachMaximalInvalidSubpart) {
    EXPECT_EQ(decode_lossy("ok \xC3\xA9"), "ok \xC3\xA9");
    EXPECT_EQ(decode_lossy("\xff"), "\xEF\xBF\xBD");
    // A truncated three-byte sequence is one replacement, a lone continuation byte another.
    EXPECT_EQ(decode_lossy("\xE2\x82" "a\x80"), "\xEF\xBF\xBD" "a\xEF\xBF\xBD");
    // ED may only be followed by 80 to 9F, so A0 ends the sequence at once. ED, A0 and 80 are then
    // three separate errors, unlike E2 82, a valid beginning that counts once.
    EXPECT_EQ(decode_lossy("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(CharBoundaries, NeverSplitACharacter) {
    const std::string text = "a\xC3\xA9z";  // a é z
    // Byte 2 is inside the é, which fills bytes 1 and 2, so floor gives 1 and ceil 3. An offset
    // already on a boundary stays, and 10 is cut to the size, 4.
    EXPECT_EQ(floor_char_boundary(text, 2), 1u);
    EXPECT_EQ(floor_char_boundary(text, 3), 3u);
    EXPECT_EQ(floor_char_boundary(text, 10), 4u);
    EXPECT_EQ(ceil_char_boundary(text, 2), 3u);
    // The offset is advanced by the call past both bytes of the é, so it ends on the z.
    std::size_t at = 1;
    EXPECT_EQ(next_code_point(text, at), U'\u00E9');
    EXPECT_EQ(at, 3u);
}

}  // namespace
}  // namespace kovali::text
