/*
 * Pins the character classes to Unicode properties with sample code points on both sides of each
 * class, and checks white space over the whole code point range.
 */
#include "kovali/text/char_class.hpp"

#include <gtest/gtest.h>

namespace kovali::text {
namespace {

// The classes may overlap: the Roman numeral U+2160 counts as alphabetic here and as numeric in
// the next test, while the Arabic digit U+0660 is numeric only.
TEST(CharClass, LettersOfEveryScriptAreAlphabetic) {
    for (char32_t c : {U'a', U'Z', U'\u00e9', U'\u0416', U'\u4e2d', U'\u05d0', U'\u2160'})
        EXPECT_TRUE(is_alphabetic(c)) << static_cast<unsigned>(c);
    for (char32_t c : {U'0', U'_', U' ', U'\'', U'!', U'\u00b7', U'\U0001F600', U'\u0660'})
        EXPECT_FALSE(is_alphabetic(c)) << static_cast<unsigned>(c);
}

TEST(CharClass, DigitsAndOtherNumbersAreNumeric) {
    for (char32_t c : {U'0', U'9', U'\u0660', U'\u00bd', U'\u2160', U'\u2460'})
        EXPECT_TRUE(is_numeric(c)) << static_cast<unsigned>(c);
    for (char32_t c : {U'a', U'/', U'\u00b7', U'\U0010FFFF'})
        EXPECT_FALSE(is_numeric(c)) << static_cast<unsigned>(c);
}

}  // namespace
}  // namespace kovali::text

namespace kovali::text {
namespace {

TEST(CharClass, LowercaseLettersOfEveryScript) {
    // U+00AA is a letter without an uppercase partner, yet it has the Unicode lowercase property.
    for (char32_t c : {U'a', U'z', U'\u00df', U'\u03c2', U'\u0436', U'\u00aa', U'\u0131'})
        EXPECT_TRUE(is_lowercase(c)) << static_cast<unsigned>(c);
    for (char32_t c : {U'A', U'0', U'\u1E9E', U'\u03a3', U'\u4e2d', U'_'})
        EXPECT_FALSE(is_lowercase(c)) << static_cast<unsigned>(c);
}

TEST(CharClass, WhiteSpaceIsTheUnicodeSet) {
    int count = 0;
    // The exact count catches a wrongly added code point that the short lists below would miss.
    for (char32_t c = 0; c <= 0x10FFFF; ++c)
        count += is_whitespace(c) ? 1 : 0;
    EXPECT_EQ(count, 25);
    for (char32_t c : {U' ', U'\t', U'\n', U'\u0085', U'\u00a0', U'\u2029', U'\u3000'})
        EXPECT_TRUE(is_whitespace(c)) << static_cast<unsigned>(c);
    for (char32_t c : {U'\u200b', U'\ufeff', U'x'})
        EXPECT_FALSE(is_whitespace(c)) << static_cast<unsigned>(c);
}

}  // namespace
}  // namespace kovali::text
